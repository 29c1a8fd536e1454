#include "commands/ListHighlight.h"

#include "platform/grid/DataGrid.h"

#include <QStringList>

namespace {

QString rowKey(const DataGrid& grid, int row, const QList<int>& keyColumns)
{
    QStringList texts;
    for (int col : keyColumns)
        texts << grid.text(row, col);
    return texts.join(QChar(0x1f));
}

int rowAfterReload(const DataGrid& grid, const ListHighlight& before, const QList<int>& keyColumns, int firstDataRow)
{
    const int rows = grid.maxRows();
    if (rows < firstDataRow)
        return 0;
    if (!before.hadRows)
        return firstDataRow;
    if (before.row == 0)
        return 0;
    if (before.row <= rows && rowKey(grid, before.row, keyColumns) == before.key)
        return before.row;
    for (int row = firstDataRow; row <= rows; ++row)
        if (rowKey(grid, row, keyColumns) == before.key)
            return row;
    return before.row <= rows ? before.row : 0; // the row that took the deleted one's place
}

} // namespace

ListHighlight HighlightBeforeReload(const DataGrid& grid, const QList<int>& keyColumns, int firstDataRow)
{
    ListHighlight before;
    before.hadRows = grid.maxRows() >= firstDataRow;
    const int row = grid.highlightedRow();
    if (row >= firstDataRow && !grid.isRowHidden(row)) {
        before.row = row;
        before.key = rowKey(grid, row, keyColumns);
    }
    return before;
}

void HighlightAfterReload(DataGrid& grid, const ListHighlight& before, const QList<int>& keyColumns, int firstDataRow)
{
    const int row = rowAfterReload(grid, before, keyColumns, firstDataRow);
    if (row > 0)
        grid.selectRow(row);
    else
        grid.clearSelection();
}
