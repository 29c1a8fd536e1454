#include "commands/GridPrintDocument.h"

#include "commands/PageLayout.h"
#include "commands/PrintBufferGrid.h"

#include <QPainter>
#include <QPrinter>

namespace {

constexpr int kMinRowHeight = 300;
constexpr int kParagraphSpacing = 200;
constexpr int kCellPaddingX = 60;
constexpr int kCellPaddingY = 30;
constexpr int kGridLineWidth = 10;
const QColor kGridLineColor(0x80, 0x80, 0x80);

// Draws one list on one painter; lengths in device units, converted from twips by `scale`.
class ListPainter
{
public:
    ListPainter(QPrinter& printer, QPainter& painter, const GridPrintSetup& setup)
        : m_printer(printer)
        , m_painter(painter)
        , m_setup(setup)
        , m_scale(printer.resolution() / double(kTwipsPerInch))
        , m_page(printer.pageLayout().fullRectPixels(printer.resolution()))
    {
        m_left = setup.leftMargin * m_scale;
        m_top = setup.topMargin * m_scale;
        m_bottom = m_page.height() - setup.bottomMargin * m_scale;
        m_bodyWidth = m_page.width() - (setup.leftMargin + setup.rightMargin) * m_scale;
        collectRowsAndColumns();
    }

    int print(const std::function<bool(int)>& pageDone)
    {
        const double titleSpace = paragraphHeight(m_setup.title);
        const QList<QList<int>> pages = PaginateRows(
            m_heights, m_bottom - m_top - titleSpace, m_bottom - m_top, m_rows.size() > 1 && m_rows.first() == 0);
        int count = 0;
        for (const QList<int>& rows : pages) {
            if (count > 0)
                m_printer.newPage();
            drawDecorations(++count);
            double y = count == 1 ? drawParagraph(m_setup.title, m_top, false) : m_top;
            y = drawRows(rows, y);
            if (count == pages.size() && !m_setup.closing.text.isEmpty()
                && y + paragraphHeight(m_setup.closing) > m_bottom) {
                if (pageDone && !pageDone(count))
                    return abort(count);
                m_printer.newPage();
                drawDecorations(++count);
                y = m_top;
            }
            if (count >= pages.size())
                drawParagraph(m_setup.closing, y, true);
            if (pageDone && !pageDone(count))
                return abort(count);
        }
        return count;
    }

private:
    double twips(int value) const { return value * m_scale; }

    int abort(int pages)
    {
        m_printer.abort();
        return pages;
    }

    void collectRowsAndColumns()
    {
        const PrintBufferGrid* grid = m_setup.grid;
        if (!grid)
            return;
        for (int col = 0; col < grid->columnCount(); ++col)
            if (!grid->isColumnHidden(col))
                m_cols.append(col);
        if (m_cols.isEmpty())
            return;
        m_painter.setFont(grid->font());
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->isRowHidden(row))
                continue;
            m_rows.append(row);
            m_heights.append(rowHeight(row));
        }
    }

    QRectF textArea(const QRectF& cell) const
    {
        return cell.adjusted(twips(kCellPaddingX), twips(kCellPaddingY), -twips(kCellPaddingX), -twips(kCellPaddingY));
    }

    double rowHeight(int row) const
    {
        double height = twips(kMinRowHeight);
        for (int col : m_cols) {
            const QRectF cell(0, 0, twips(m_setup.grid->columnWidthTwips(col)), 1e9);
            const QRectF needed = m_painter.boundingRect(
                textArea(cell), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), m_setup.grid->cellText(row, col));
            height = std::max(height, needed.height() + 2 * twips(kCellPaddingY));
        }
        return height;
    }

    double paragraphHeight(const PrintParagraph& paragraph) const
    {
        if (paragraph.text.isEmpty())
            return 0;
        m_painter.setFont(paragraph.font);
        const QRectF needed
            = m_painter.boundingRect(QRectF(0, 0, m_bodyWidth, 1e9), int(Qt::TextWordWrap), paragraph.text);
        return needed.height() + twips(kParagraphSpacing);
    }

    // A paragraph with its spacing after it (title) or before it (closing); returns the y below it.
    double drawParagraph(const PrintParagraph& paragraph, double y, bool spacingBefore)
    {
        if (paragraph.text.isEmpty())
            return y;
        const double height = paragraphHeight(paragraph) - twips(kParagraphSpacing);
        const double top = spacingBefore ? y + twips(kParagraphSpacing) : y;
        m_painter.setFont(paragraph.font);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRectF(m_left, top, m_bodyWidth, height), int(Qt::TextWordWrap), paragraph.text);
        return y + height + twips(kParagraphSpacing);
    }

    void drawDecorations(int page)
    {
        m_painter.setPen(Qt::black);
        const QRectF header(m_left, 0, m_bodyWidth, m_top);
        const QRectF footer(m_left, m_bottom, m_bodyWidth, m_page.height() - m_bottom);
        drawPageText(SplitPageText(m_setup.pageHeader, page), header, m_setup.headerFont);
        drawPageText(SplitPageText(m_setup.pageFooter, page), footer, m_setup.footerFont);
    }

    void drawPageText(const PageTextParts& parts, const QRectF& band, const QFont& font)
    {
        m_painter.setFont(font);
        m_painter.drawText(band, int(Qt::AlignLeft | Qt::AlignVCenter), parts.left);
        m_painter.drawText(band, int(Qt::AlignHCenter | Qt::AlignVCenter), parts.centre);
        m_painter.drawText(band, int(Qt::AlignRight | Qt::AlignVCenter), parts.right);
    }

    // The number of rows from position `at` of the page on that show the same text in a mergeable
    // column; 0 when the cell belongs to a merge begun above it.
    int mergedSpan(const QList<int>& pageRows, int at, int col) const
    {
        const PrintBufferGrid& grid = *m_setup.grid;
        const int row = pageRows[at];
        if (!grid.isColumnMergeable(col) || row == 0)
            return 1;
        const QString text = grid.cellText(row, col);
        if (at > 0 && pageRows[at - 1] != 0 && grid.cellText(pageRows[at - 1], col) == text)
            return 0;
        int span = 1;
        while (at + span < pageRows.size() && grid.cellText(pageRows[at + span], col) == text)
            ++span;
        return span;
    }

    double drawRows(const QList<int>& indexes, double y)
    {
        QList<int> pageRows;
        QList<double> heights;
        for (int index : indexes) {
            pageRows.append(m_rows[index]);
            heights.append(m_heights[index]);
        }
        m_painter.setFont(m_setup.grid->font());
        for (int at = 0; at < pageRows.size(); ++at) {
            double x = m_left;
            for (int col : m_cols) {
                const double width = twips(m_setup.grid->columnWidthTwips(col));
                const int span = mergedSpan(pageRows, at, col);
                double height = 0;
                for (int k = at; k < at + span; ++k)
                    height += heights[k];
                if (span > 0)
                    drawCell(pageRows[at], col, QRectF(x, y, width, height));
                x += width;
            }
            y += heights[at];
        }
        return y;
    }

    void drawCell(int row, int col, const QRectF& cell)
    {
        const PrintBufferGrid& grid = *m_setup.grid;
        const QColor background = grid.cellBackground(row, col);
        if (background.isValid())
            m_painter.fillRect(cell, background);
        m_painter.setPen(QPen(kGridLineColor, std::max(1.0, twips(kGridLineWidth))));
        m_painter.drawRect(cell);
        m_painter.setPen(Qt::black);
        m_painter.drawText(
            textArea(cell), int(grid.printAlignment(row, col) | Qt::TextWordWrap), grid.cellText(row, col));
    }

    QPrinter& m_printer;
    QPainter& m_painter;
    const GridPrintSetup& m_setup;
    double m_scale;
    QRectF m_page;
    double m_left = 0;
    double m_top = 0;
    double m_bottom = 0;
    double m_bodyWidth = 0;
    QList<int> m_cols; // columns that print
    QList<int> m_rows; // rows that print
    QList<double> m_heights; // their heights
};

} // namespace

int PageWidthTwips(const QPrinter& printer)
{
    // Millimetres are the one unit in which the standard paper sizes are exact.
    return qRound(printer.pageLayout().fullRect(QPageLayout::Millimeter).width() * kTwipsPerInch / 25.4);
}

int PrintGridDocument(QPrinter& printer, const GridPrintSetup& setup, const std::function<bool(int)>& pageDone)
{
    printer.setFullPage(true); // the margins are the document's own
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    ListPainter list(printer, painter, setup);
    const int pages = list.print(pageDone);
    painter.end();
    return pages;
}
