/*
 * Lays out a list from a print buffer and draws it page by page. The entry points set up a surface
 * and a painter, and a helper class built on them measures the visible rows first, since page
 * breaks depend on their heights. Its print step then splits the rows into pages and draws each
 * one: margins' texts, title on the first page, rows, closing text. Lengths come in as twips and
 * are scaled once to device units. Measuring and drawing share the same painter, whose font is
 * state: code that measures or draws text relies on the right font having been set just before.
 */
#include "commands/GridPrintDocument.h"

#include "commands/PageLayout.h"
#include "commands/PrintBufferGrid.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <cmath>

namespace {

// These lengths are twips, 20 to a point, so a row is at least 15 points high and a grid line half
// a point wide.
constexpr int kMinRowHeight = 300;
constexpr int kParagraphSpacing = 200;
constexpr int kCellPaddingX = 60;
constexpr int kCellPaddingY = 30;
constexpr int kGridLineWidth = 10;
// A word longer than this many digits may break within itself rather than widen its column.
constexpr int kLongestUnbrokenWord = 12;
// Measured widths leave this much over, so that a text measured to fit is laid out on the lines
// measured, whatever the rounding of the device.
constexpr int kFitAllowance = 30;
const QColor kGridLineColor(0x80, 0x80, 0x80);

// Splits a cell's text at its own line breaks. CR LF has to be replaced before a lone CR: in the
// other order "a\r\nb" would give three lines with an empty one between, not two. An empty text
// gives one empty line.
QStringList textLines(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines.split(QLatin1Char('\n'));
}

// The widest piece of the line between two places where it may break (a word, an ideograph),
// blanks the break leaves at a line's end not counted.
double widestUnbreakable(const QString& line, const QFontMetricsF& metrics)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
    double widest = 0;
    qsizetype start = 0;
    while (start < line.size()) {
        qsizetype end = breaks.toNextBoundary();
        // At the end of the text the finder answers -1. Taking the line's end instead keeps the
        // last piece and lets the loop finish.
        if (end <= start)
            end = line.size();
        widest = std::max(widest, metrics.horizontalAdvance(line.mid(start, end - start).trimmed()));
        start = end;
    }
    return widest;
}

// How a cell's text is laid out: a number stays on one line; text wraps where a line may break, and
// within a word longer than the cell.
QTextOption textOption(const PrintBufferGrid& grid, int row, int col, Qt::Alignment alignment)
{
    // Row heights and drawing both take their wrapping from here, so a text is drawn with the line
    // breaks it was measured with.
    QTextOption option(alignment);
    const bool number = PrintBufferGrid::IsNumberText(grid.cellText(row, col));
    option.setWrapMode(number ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Draws one list on one painter; lengths in device units, converted from twips by `scale`.
class ListPainter
{
public:
    ListPainter(const PrintSurface& surface, QPainter& painter, const GridPrintSetup& setup)
        : m_surface(surface)
        , m_painter(painter)
        , m_setup(setup)
        , m_scale(surface.resolution / double(kTwipsPerInch))
        , m_page(surface.page)
    {
        // From here on the edges are device units counted from the page's top left corner. The
        // bottom is a y position, not a margin: rows and closing text must end above it, and the
        // footer band starts there.
        m_left = setup.leftMargin * m_scale;
        m_top = setup.topMargin * m_scale;
        m_bottom = m_page.height() - setup.bottomMargin * m_scale;
        m_bodyWidth = m_page.width() - (setup.leftMargin + setup.rightMargin) * m_scale;
        collectRowsAndColumns();
    }

    // Draws the pages in order and returns how many were drawn, including a last page that holds
    // the closing text alone. The title takes its space from the first page's room only; the
    // further pages have the full body height.
    int print(const std::function<bool(int)>& pageDone)
    {
        const double titleSpace = paragraphHeight(m_setup.title);
        // The answer holds positions in the lists of printing rows and heights, not grid row
        // numbers. The header row is repeated only if grid row 0 prints and another row follows
        // it; the size test also keeps first() from being called on an empty list.
        const QList<QList<int>> pages = PaginateRows(
            m_heights, m_bottom - m_top - titleSpace, m_bottom - m_top, m_rows.size() > 1 && m_rows.first() == 0);
        int count = 0;
        for (const QList<int>& rows : pages) {
            if (count > 0)
                m_surface.newPage();
            drawDecorations(++count);
            double y = count == 1 ? drawParagraph(m_setup.title, m_top, false) : m_top;
            y = drawRows(rows, y);
            // A closing text that does not fit below the last rows moves whole to a page of its
            // own. With 3 pages of rows, page 3 is reported to pageDone here, page 4 gets its
            // header and footer, and the count of 4 still passes the test below, so the text is
            // drawn there and page 4 is reported in its turn.
            if (count == pages.size() && !m_setup.closing.text.isEmpty()
                && y + paragraphHeight(m_setup.closing) > m_bottom) {
                if (pageDone && !pageDone(count))
                    return abort(count);
                m_surface.newPage();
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

    // The job's abort callback may be left unset. The page just finished still counts in the
    // result.
    int abort(int pages)
    {
        if (m_surface.abort)
            m_surface.abort();
        return pages;
    }

    // Fills the row and height lists in step, so one position serves both. Without a grid or a
    // printing column they stay empty. The grid's font is set before the loop because the row
    // heights are measured with the painter's current font.
    void collectRowsAndColumns()
    {
        const PrintBufferGrid* grid = m_setup.grid;
        if (!grid)
            return;
        m_cols = PrintedColumns(*grid);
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

    // The height of the tallest cell with its text wrapped to the column's width, but not less
    // than the minimum. The cell measured is practically endless in height, so only the width
    // limits the text. Merged cells are measured row by row like any others, so a merged cell, as
    // high as its rows together, has room for its text.
    double rowHeight(int row) const
    {
        double height = twips(kMinRowHeight);
        for (int col : m_cols) {
            const QRectF cell(0, 0, twips(m_setup.grid->columnWidthTwips(col)), 1e9);
            const QRectF needed = m_painter.boundingRect(textArea(cell), m_setup.grid->cellText(row, col),
                textOption(*m_setup.grid, row, col, Qt::AlignLeft | Qt::AlignTop));
            height = std::max(height, needed.height() + 2 * twips(kCellPaddingY));
        }
        return height;
    }

    // The height includes the spacing. The painter is left with the paragraph's font, so a caller
    // that draws something else next must set its own.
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
        // The measured height contains the spacing once; it is taken off here and added again on
        // the side asked for. The returned y is the same either way.
        const double height = paragraphHeight(paragraph) - twips(kParagraphSpacing);
        const double top = spacingBefore ? y + twips(kParagraphSpacing) : y;
        m_painter.setFont(paragraph.font);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRectF(m_left, top, m_bodyWidth, height), int(Qt::TextWordWrap), paragraph.text);
        return y + height + twips(kParagraphSpacing);
    }

    // The header is centred vertically between the page's top edge and the body, the footer
    // between the body and the page's bottom edge. The three parts of a text share one band and
    // differ only in alignment, so long parts can overlap.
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
        // The header row never merges with the rows below it, even when a cell repeats the
        // caption. For a page showing header, A, A, B the spans are 1, 2, 0, 1. Only rows of the
        // same page are compared, so a run cut by a page break starts again with its text on the
        // next page. Equal empty cells merge too.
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

    // Draws the rows of one page from y down and returns the y below the last one, where the
    // closing text may follow.
    double drawRows(const QList<int>& indexes, double y)
    {
        QList<int> pageRows;
        QList<double> heights;
        for (int index : indexes) {
            pageRows.append(m_rows[index]);
            heights.append(m_heights[index]);
        }
        // The page header, footer and title have left their own fonts on the painter.
        m_painter.setFont(m_setup.grid->font());
        for (int at = 0; at < pageRows.size(); ++at) {
            double x = m_left;
            for (int col : m_cols) {
                const double width = twips(m_setup.grid->columnWidthTwips(col));
                const int span = mergedSpan(pageRows, at, col);
                double height = 0;
                for (int k = at; k < at + span; ++k)
                    height += heights[k];
                // A cell covered by a merge from above is not drawn, which would paint over the
                // merged text, but its width still moves x on for the next column. Below, y
                // advances by one row's height, not by the span's.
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
        // The background goes first so that it covers neither the border nor the text. The border
        // is at least one device unit wide: at 96 units per inch its 10 twips would be only 0.67.
        if (background.isValid())
            m_painter.fillRect(cell, background);
        m_painter.setPen(QPen(kGridLineColor, std::max(1.0, twips(kGridLineWidth))));
        m_painter.drawRect(cell);
        m_painter.setPen(Qt::black);
        m_painter.drawText(
            textArea(cell), grid.cellText(row, col), textOption(grid, row, col, grid.printAlignment(row, col)));
    }

    // These are references: surface, painter and setup must outlive this object.
    const PrintSurface& m_surface;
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

// A page 210 mm wide gives 210 * 1440 / 25.4 = 11905.5, rounded to 11906 twips.
int PageWidthTwips(const QPrinter& printer)
{
    // Millimetres are the one unit in which the standard paper sizes are exact.
    return qRound(printer.pageLayout().fullRect(QPageLayout::Millimeter).width() * kTwipsPerInch / 25.4);
}

QList<int> PrintedColumns(const PrintBufferGrid& grid)
{
    QList<int> cols;
    for (int col = 0; col < grid.columnCount(); ++col)
        if (!grid.isColumnHidden(col) && grid.columnWidthTwips(col) > 0)
            cols.append(col);
    return cols;
}

// Gives two widths per column, in the order of cols: first the one at which lines need not wrap
// (captions excepted), then the least one that breaks no number and no word of up to the long-word
// limit. Hidden rows do not count. A column without visible rows still needs the padding and
// allowance, 150 twips.
QVector<ColumnNeed> MeasurePrintedColumns(
    const PrintBufferGrid& grid, const QList<int>& cols, const QFont& font, QPaintDevice& device)
{
    const QFontMetricsF metrics(font, &device);
    const double twipsPerUnit = kTwipsPerInch / double(device.logicalDpiX());
    const int room = 2 * kCellPaddingX + kFitAllowance;
    const double longWord = kLongestUnbrokenWord * metrics.horizontalAdvance(QLatin1Char('0'));
    QVector<ColumnNeed> needs;
    for (int col : cols) {
        double natural = 0;
        double minimum = 0;
        for (int row = 0; row < grid.rowCount(); ++row) {
            if (grid.isRowHidden(row))
                continue;
            const QString text = grid.cellText(row, col);
            const bool number = PrintBufferGrid::IsNumberText(text);
            for (const QString& line : textLines(text)) {
                const double width = metrics.horizontalAdvance(line);
                // A number is never wrapped, so its whole width is the minimum, whatever its
                // length. For text the widest word counts, up to the width of 12 zeros. A caption
                // 80 wide whose widest word is 30 asks for a natural width of 40; with a widest
                // word of 50 it asks for 50.
                const double piece = number ? width : std::min(widestUnbreakable(line, metrics), longWord);
                // A caption reads as well on two lines: the cells' own text comes first.
                natural = std::max(natural, row == 0 && !number ? std::max(width / 2, piece) : width);
                minimum = std::max(minimum, piece);
            }
        }
        // Rounding up before the room is added keeps the result from falling below the measured
        // width.
        needs.append({ int(std::ceil(natural * twipsPerUnit)) + room, int(std::ceil(minimum * twipsPerUnit)) + room });
    }
    return needs;
}

int PaintGridDocument(const PrintSurface& surface, const GridPrintSetup& setup, const std::function<bool(int)>& pageDone)
{
    QPainter painter;
    if (!surface.device || !painter.begin(surface.device))
        return 0;
    // The painter must be active by now, because the constructor already measures the rows with
    // it.
    ListPainter list(surface, painter, setup);
    const int pages = list.print(pageDone);
    painter.end();
    return pages;
}

int PrintGridDocument(QPrinter& printer, const GridPrintSetup& setup, const std::function<bool(int)>& pageDone)
{
    printer.setFullPage(true); // the margins are the document's own
    PrintSurface surface;
    surface.device = &printer;
    surface.resolution = printer.resolution();
    // The page is taken in pixels of the same resolution that scales the twips, so margins,
    // columns and page edges agree.
    surface.page = printer.pageLayout().fullRectPixels(printer.resolution());
    surface.newPage = [&printer] { printer.newPage(); };
    surface.abort = [&printer] { printer.abort(); };
    return PaintGridDocument(surface, setup, pageDone);
}
