/*
 * Stores the cells, alignments, colours and column widths that a page is printed from. The setters
 * go through cellItem, which creates an item at the first write, while the getters take a cell
 * without an item as empty, with no alignment and no colour. reset sizes the two per-column lists,
 * so it has to run before widths or merge marks are set. Column widths live in twips in their own
 * list, and the view's pixel widths follow them.
 */
#include "commands/PrintBufferGrid.h"

#include "platform/grid/GridTypes.h"

#include <QHeaderView>

#include <numeric>

PrintBufferGrid::PrintBufferGrid(QWidget* parent)
    : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setWordWrap(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    hide();
}

void PrintBufferGrid::reset(int rows, int cols)
{
    clear();
    setRowCount(0);
    // Going through zero columns discards the old sections, so hidden columns do not carry over to
    // the new shape.
    setColumnCount(0);
    setRowCount(std::max(rows, 0));
    setColumnCount(std::max(cols, 0));
    m_columnTwips = QVector<int>(columnCount(), 0);
    m_mergeable = QVector<bool>(columnCount(), false);
    m_widthTwips = 0;
    for (int col = 0; col < columnCount(); ++col) {
        QTableView::setColumnWidth(col, 0);
        if (rows > 0)
            setCellAlignment(0, col, Qt::AlignCenter);
    }
}

QTableWidgetItem* PrintBufferGrid::cellItem(int row, int col)
{
    QTableWidgetItem* cell = item(row, col);
    if (!cell && row >= 0 && row < rowCount() && col >= 0 && col < columnCount()) {
        // setItem hands the item to the table, which then owns it. For a position outside the grid
        // the result stays null, and the setters do nothing.
        cell = new QTableWidgetItem;
        setItem(row, col, cell);
    }
    return cell;
}

QString PrintBufferGrid::cellText(int row, int col) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

void PrintBufferGrid::setCellText(int row, int col, const QString& text)
{
    if (QTableWidgetItem* cell = cellItem(row, col))
        cell->setText(text);
}

Qt::Alignment PrintBufferGrid::cellAlignment(int row, int col) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell ? Qt::Alignment(cell->data(Qt::TextAlignmentRole).toInt()) : Qt::Alignment();
}

void PrintBufferGrid::setCellAlignment(int row, int col, Qt::Alignment alignment)
{
    if (QTableWidgetItem* cell = cellItem(row, col))
        cell->setData(Qt::TextAlignmentRole, int(alignment));
}

Qt::Alignment PrintBufferGrid::printAlignment(int row, int col) const
{
    const Qt::Alignment own = cellAlignment(row, col);
    // Flags of 0 mean that the cell has no alignment of its own; then 12.5 prints to the right and
    // A12 to the left.
    if (own)
        return own;
    return (IsNumberText(cellText(row, col)) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

bool PrintBufferGrid::IsNumberText(const QString& text)
{
    bool number = false;
    text.trimmed().toDouble(&number);
    return number;
}

QColor PrintBufferGrid::cellBackground(int row, int col) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell && cell->background().style() != Qt::NoBrush ? cell->background().color() : QColor();
}

void PrintBufferGrid::setRowBackground(int row, const QColor& color)
{
    for (int col = 0; col < columnCount(); ++col)
        if (QTableWidgetItem* cell = cellItem(row, col))
            cell->setBackground(color);
}

int PrintBufferGrid::columnWidthTwips(int col) const
{
    return m_columnTwips.value(col);
}

void PrintBufferGrid::setColumnWidthTwips(int col, int twips)
{
    if (col < 0 || col >= m_columnTwips.size())
        return;
    m_columnTwips[col] = std::max(twips, 0);
    // The division drops part pixels, so exact twips cannot be read back from the view.
    QTableView::setColumnWidth(col, m_columnTwips[col] / kTwipsPerPixel);
}

int PrintBufferGrid::sumOfColumnWidths() const
{
    // Hidden columns count too, since hiding a column leaves its twips in the list.
    return std::accumulate(m_columnTwips.begin(), m_columnTwips.end(), 0);
}

void PrintBufferGrid::setColumnMergeable(int col, bool mergeable)
{
    if (col >= 0 && col < m_mergeable.size())
        m_mergeable[col] = mergeable;
}

bool PrintBufferGrid::isColumnMergeable(int col) const
{
    return m_mergeable.value(col);
}
