#include "commands/ListHighlight.h"

#include "platform/grid/DataGrid.h"

#include <QHash>

#include <algorithm>

namespace {

QString rowKey(const DataGrid& grid, int row, const QList<int>& keyColumns)
{
    QStringList texts;
    for (int col : keyColumns)
        texts << grid.text(row, col);
    return texts.join(QChar(0x1f));
}

QString rowTexts(const DataGrid& grid, int row, const QList<int>& skipped)
{
    QStringList texts;
    for (int col = 1; col <= grid.maxCols(); ++col)
        if (!skipped.contains(col))
            texts << grid.text(row, col);
    return texts.join(QChar(0x1f));
}

// Where each row of the list read again stands against the list before it: the rows found again, the
// rows before the reload by the row that holds the same now (0: gone), and the rows that are new.
struct RowMatch
{
    QList<int> nowAt; // by index into before.rows
    QList<int> added; // grid rows
};

RowMatch matchRows(const DataGrid& grid, const ListHighlight& before, int firstDataRow, const QList<int>& skipped)
{
    // Rows that hold the same are taken in order: the n-th of them before is the n-th of them after.
    QHash<QString, QList<int>> after;
    for (int row = firstDataRow; row <= grid.maxRows(); ++row)
        after[rowTexts(grid, row, skipped)] << row;
    RowMatch match;
    QHash<QString, int> taken;
    for (const QString& texts : before.rows) {
        const QList<int>& rows = after.value(texts);
        int& next = taken[texts];
        match.nowAt << (next < rows.size() ? rows[next] : 0);
        ++next;
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        for (qsizetype i = taken.value(it.key()); i < it.value().size(); ++i)
            match.added << it.value()[i];
    std::sort(match.added.begin(), match.added.end());
    return match;
}

int rowAfterReload(const DataGrid& grid, const ListHighlight& before, const QList<int>& keyColumns, int firstDataRow,
    const RowMatch& match)
{
    const int rows = grid.maxRows();
    if (rows < firstDataRow)
        return 0;
    if (!before.hadRows)
        return firstDataRow;
    if (before.row == 0)
        return 0;
    const int was = before.row - firstDataRow;
    if (was < 0 || was >= match.nowAt.size())
        return 0;
    if (match.nowAt[was] > 0)
        return match.nowAt[was];
    // The row changed: it is the changed row that holds its key, or the one row changed while none went.
    const qsizetype dataRows = rows - firstDataRow + 1;
    if (!match.added.isEmpty() && dataRows >= before.rows.size()) {
        for (int row : match.added)
            if (rowKey(grid, row, keyColumns) == before.key)
                return row;
        if (match.added.size() == 1)
            return match.added.first();
    }
    // No row was found again: the list's columns changed (a scheme's column came or went), so every row
    // reads otherwise. The row keeps its place.
    if (std::all_of(match.nowAt.cbegin(), match.nowAt.cend(), [](int row) { return row == 0; }))
        return before.row <= rows ? before.row : 0;
    // Deleted: the first row after it still there took its place.
    for (qsizetype i = was + 1; i < match.nowAt.size(); ++i)
        if (match.nowAt[i] > 0)
            return match.nowAt[i];
    return 0;
}

} // namespace

ListHighlight HighlightBeforeReload(
    const DataGrid& grid, const QList<int>& keyColumns, int firstDataRow, const QList<int>& skipped)
{
    ListHighlight before;
    before.hadRows = grid.maxRows() >= firstDataRow;
    const int row = grid.highlightedRow();
    if (row >= firstDataRow && !grid.isRowHidden(row)) {
        before.row = row;
        before.key = rowKey(grid, row, keyColumns);
    }
    before.rows = ListRowTexts(grid, firstDataRow, skipped);
    return before;
}

QStringList ListRowTexts(const DataGrid& grid, int firstDataRow, const QList<int>& skipped)
{
    QStringList rows;
    for (int row = firstDataRow; row <= grid.maxRows(); ++row)
        rows << rowTexts(grid, row, skipped);
    return rows;
}

QList<int> HighlightAfterReload(DataGrid& grid, const ListHighlight& before, const QList<int>& keyColumns,
    int firstDataRow, const QList<int>& skipped)
{
    const RowMatch match = matchRows(grid, before, firstDataRow, skipped);
    const int row = rowAfterReload(grid, before, keyColumns, firstDataRow, match);
    if (row > 0)
        grid.selectRow(row);
    else
        grid.clearSelection();
    return before.hadRows ? match.added : QList<int>();
}
