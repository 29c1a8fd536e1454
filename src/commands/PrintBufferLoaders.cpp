/*
 * Fills the print buffer from a spread, a workbook view, a table or a list of values, and formats
 * loaded cells. Each loader checks the shape first and returns false before touching the buffer,
 * so a refused load leaves the old contents. Then it calls reset, copies texts and column widths,
 * and ends with finishLoad. FormatWorkListCells and SetColumnAlignment change cells already
 * loaded, so they come after a loader, whose reset would undo them.
 */
#include "commands/PrintBufferLoaders.h"

#include "commands/PrintBufferGrid.h"
#include "core/StoredNumbers.h"
#include "core/TextHelpers.h"
#include "platform/grid/GridTypes.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QTableWidget>

namespace {

// Room on either side of a cell's text, in pixels, when a column is sized to its contents.
constexpr int kCellPaddingPixels = 4;

bool fitsBuffer(int rows, int cols)
{
    return rows >= 0 && cols >= 0 && rows <= kMaxBufferIndex + 1 && cols <= kMaxBufferIndex + 1;
}

void finishLoad(PrintBufferGrid& buffer)
{
    // This has to follow the last column width, because page fitting scales from this sum and
    // reset has put it to 0.
    buffer.setWidthTwips(buffer.sumOfColumnWidths());
}

int contentWidthTwips(const PrintBufferGrid& buffer, int col)
{
    int widest = 0;
    for (int row = 0; row < buffer.rowCount(); ++row)
        for (const QString& line : buffer.cellText(row, col).split(QLatin1Char('\n')))
            widest = std::max(widest, buffer.fontMetrics().horizontalAdvance(line));
    // A widest line of 60 pixels gives 60 + 2 * 4 = 68 pixels; a column without text still gets
    // the 8 pixels of padding.
    return (widest + 2 * kCellPaddingPixels) * kTwipsPerPixel;
}

// Copies rows x cols cells of the source from (firstRow, firstCol) with their column widths; order 1
// numbers the first column from the second row on.
void loadSpreadBlock(
    PrintBufferGrid& buffer, const SpreadSource& source, int firstRow, int firstCol, int rows, int cols, short order)
{
    buffer.reset(rows, cols);
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row)
            buffer.setCellText(row, col, source.text(firstRow + row, firstCol + col));
        buffer.setColumnWidthTwips(col, source.columnWidthTwips(firstCol + col));
    }
    // The numbers overwrite what the source had in the first column; row 0 keeps its text.
    if (order == 1)
        for (int row = 1; row < rows; ++row)
            buffer.setCellText(row, 0, QString::number(row));
    finishLoad(buffer);
}

} // namespace

bool LoadSpreadIntoBuffer(PrintBufferGrid& buffer, const SpreadSource& source, short order)
{
    // maxRows and maxCols are used as the highest indexes, counted from 0: a maxRows of 10 gives
    // 11 rows.
    const int rows = source.maxRows() + 1;
    const int cols = source.maxCols() + 1;
    if (!fitsBuffer(rows, cols))
        return false;
    loadSpreadBlock(buffer, source, 0, 0, rows, cols, order);
    return true;
}

bool LoadSpreadBlockIntoBuffer(
    PrintBufferGrid& buffer, const SpreadSource& source, int row1, int row2, int col1, int col2, short order)
{
    const bool inside = row1 >= 0 && row1 <= row2 && row2 <= source.maxRows() && col1 >= 0 && col1 <= col2
        && col2 <= source.maxCols();
    if (!inside || !fitsBuffer(row2 - row1 + 1, col2 - col1 + 1))
        return false;
    // Both ends belong to the block, and its first row becomes the buffer's header row. Rows 3 to
    // 5 with order 1 give three buffer rows: source row 3 as the header, then rows 4 and 5
    // numbered 1 and 2.
    loadSpreadBlock(buffer, source, row1, col1, row2 - row1 + 1, col2 - col1 + 1, order);
    return true;
}

bool LoadWorkbookIntoBuffer(PrintBufferGrid& buffer, const QTableView& workbook)
{
    const QAbstractItemModel* model = workbook.model();
    // A view without a model counts as 0 by 0: the buffer is emptied and the load succeeds.
    const int rows = model ? model->rowCount() : 0;
    const int cols = model ? model->columnCount() : 0;
    if (!fitsBuffer(rows, cols))
        return false;
    buffer.reset(rows, cols);
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row)
            buffer.setCellText(row, col, model->index(row, col).data().toString());
        // The workbook's widths are 16-bit twips.
        buffer.setColumnWidthTwips(col, std::min(workbook.columnWidth(col) * kTwipsPerPixel, kMaxBufferIndex));
    }
    finishLoad(buffer);
    return true;
}

bool LoadTableIntoBuffer(PrintBufferGrid& buffer, const QTableWidget& source, short group)
{
    const int rows = source.rowCount();
    const int cols = source.columnCount();
    // Loading a buffer into itself is refused, because reset would wipe the texts before they are
    // copied.
    if (&buffer == &source || !fitsBuffer(rows, cols))
        return false;
    const auto* sourceBuffer = qobject_cast<const PrintBufferGrid*>(&source);
    buffer.reset(rows, cols);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            if (const QTableWidgetItem* cell = source.item(row, col))
                buffer.setCellText(row, col, cell->text());
    for (int col = 0; col < cols; ++col) {
        // Another print buffer gives its exact twips, without the loss of going through whole
        // pixels.
        buffer.setColumnWidthTwips(
            col, sourceBuffer ? sourceBuffer->columnWidthTwips(col) : source.columnWidth(col) * kTwipsPerPixel);
        buffer.setColumnHidden(col, source.isColumnHidden(col));
        // group is the last mergeable column: 1 marks columns 0 and 1, a negative value marks
        // none.
        buffer.setColumnMergeable(col, col <= group);
    }
    finishLoad(buffer);
    return true;
}

namespace {

// A value as the page shows it: a number in plain digits, never with an exponent.
QString valueText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return PlainNumberText(value.toDouble());
    return value.toString();
}

} // namespace

bool LoadArrayIntoBuffer(PrintBufferGrid& buffer, const QList<QVariantList>& rows)
{
    int cols = 0;
    // The longest row sets the column count; shorter rows leave their last cells empty.
    for (const QVariantList& row : rows)
        cols = std::max(cols, int(row.size()));
    if (!fitsBuffer(int(rows.size()) + 1, cols))
        return false;
    // The extra row is the header row, left empty here, so the values start at row 1.
    buffer.reset(int(rows.size()) + 1, cols);
    for (int row = 0; row < rows.size(); ++row)
        for (int col = 0; col < rows[row].size(); ++col)
            buffer.setCellText(row + 1, col, valueText(rows[row][col]));
    for (int col = 0; col < cols; ++col)
        buffer.setColumnWidthTwips(col, contentWidthTwips(buffer, col));
    finishLoad(buffer);
    return true;
}

QString FormatWorkListData(const QString& data, short mode)
{
    int start = 1;
    QString text = ReplaceText(data, QString(QChar(31)), QStringLiteral("$"), start);
    const qsizetype first = text.indexOf(QLatin1Char('$'));
    if (mode == 1 || first < 0)
        return text;
    start = 1;
    // The text up to the first "$" is set aside, so no line break goes before that one: of A$B$C
    // only B$C reaches the second replacement.
    return text.left(first + 1) + ReplaceText(text.mid(first + 1), QStringLiteral("$"), QStringLiteral("\r\n$"), start);
}

bool FormatWorkListCells(PrintBufferGrid& buffer, short mode)
{
    // Columns 2 and 3 are rewritten below, so four columns are the least; a refused buffer stays
    // unchanged.
    if (buffer.columnCount() < 4)
        return false;
    // Row 0 is included, so the header loses the centring that reset gave it.
    for (int row = 0; row < buffer.rowCount(); ++row)
        for (int col = 0; col < buffer.columnCount(); ++col)
            buffer.setCellAlignment(row, col, Qt::AlignLeft | Qt::AlignTop);
    for (int row = 1; row < buffer.rowCount(); ++row) {
        int start = 1;
        buffer.setCellText(
            row, 2, ReplaceText(buffer.cellText(row, 2), QStringLiteral(" "), QStringLiteral("_"), start));
        buffer.setCellText(row, 3, FormatWorkListData(buffer.cellText(row, 3), mode));
    }
    return true;
}

void SetColumnAlignment(PrintBufferGrid& buffer, int col, int align)
{
    if (col < 0 || col >= buffer.columnCount())
        return;
    // Values other than 0, 1 and 2 leave the flags at 0, which returns the cells to the general
    // alignment by their text.
    Qt::Alignment alignment;
    if (align == 0)
        alignment = Qt::AlignCenter;
    else if (align == 1)
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    else if (align == 2)
        alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Row 0 is left out, so the header keeps the alignment it has.
    for (int row = 1; row < buffer.rowCount(); ++row)
        buffer.setCellAlignment(row, col, alignment);
}
