#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DataGrid;

// The highlight of a list that reads itself again after a write (a Modify saved, a row deleted, a search
// repeated): the next command takes the row the operator sees highlighted, so the reload keeps the
// highlight where the operator left it. A row is followed by what it holds, not by its place:
// - a row read again as it was stays highlighted (the same one of rows that hold the same);
// - a row changed by the write stays highlighted whatever its key became: the list read again holds the
//   same number of rows, one of them changed, and the highlighted one is gone;
// - after a delete (of one row or several), the row that took its place: the first row after it that is
//   still there; none when no row after it is left, or when none was highlighted.
// A list read the first time, or that held no rows, starts with its first data row highlighted.
struct ListHighlight
{
    bool hadRows = false;
    int row = 0; // 0: none highlighted
    QString key;
    // What each data row held before the reload (its texts in the compared columns), in list order.
    QStringList rows;
};

// keyColumns: the columns whose texts tell one row from another; firstDataRow: rows above it are no data.
// A row is compared by the texts of every column but the skipped ones (a column that numbers the rows).
ListHighlight HighlightBeforeReload(
    const DataGrid& grid, const QList<int>& keyColumns, int firstDataRow = 1, const QList<int>& skipped = {});
// What each data row holds, as a ListHighlight compares rows (the texts of every column but the skipped).
QStringList ListRowTexts(const DataGrid& grid, int firstDataRow, const QList<int>& skipped);
// Returns the rows the reload brought that were not in the list before (a row saved or added), in list order.
QList<int> HighlightAfterReload(DataGrid& grid, const ListHighlight& before, const QList<int>& keyColumns,
    int firstDataRow = 1, const QList<int>& skipped = {});
