#pragma once

#include <QList>
#include <QString>

class DataGrid;

// The highlight of a list that reads itself again after a write (a Modify saved, a row deleted, a search
// repeated): the next command takes the row the operator sees highlighted, so the reload keeps the
// highlight where the operator left it. On the same row (by its key) after a change; on the row that took
// its place after a delete; on none when no row did, or when none was highlighted. A list read the first
// time, or that held no rows, starts with its first data row highlighted.
struct ListHighlight
{
    bool hadRows = false;
    int row = 0; // 0: none highlighted
    QString key;
};

// keyColumns: the columns whose texts tell one row from another; firstDataRow: rows above it are no data.
ListHighlight HighlightBeforeReload(const DataGrid& grid, const QList<int>& keyColumns, int firstDataRow = 1);
void HighlightAfterReload(
    DataGrid& grid, const ListHighlight& before, const QList<int>& keyColumns, int firstDataRow = 1);
