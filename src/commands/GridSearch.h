#pragma once

#include <QString>

class QWidget;

// Finding a text in the cells of a grid, one match at a time. Two kinds of grid are searched: the
// spreadsheet grid (DataGrid; rows and columns from 1, row 0 its caption row and column 0 its
// row-header column) and the plain table (QTableWidget; rows and columns from 0). Any other control
// yields no match.

enum class SearchGridKind
{
    None,
    Spread,
    Table
};
SearchGridKind SearchGridKindOf(const QWidget* control);
// The grid a control belongs to: the control itself, or the grid it is a part of (the table view or
// the cell editor inside a DataGrid); the control itself when it is part of no grid.
QWidget* GridOfControl(QWidget* control);

enum class FindDirection
{
    Forward, // towards the last cell
    Backward // towards the first cell
};

enum class FindStart
{
    FirstCell,
    LastCell,
    Continue // from the kept position
};

struct GridPosition
{
    int row = 0;
    int col = 0;
};

// Whether a cell's text matches: with matchCase clear both texts are compared in upper case; whole
// asks for equal texts, otherwise the search text must occur in the cell text (an empty search
// text occurs in every non-empty cell and in no empty one). Character codes are compared exactly.
bool MatchCellText(const QString& cellText, const QString& searchText, bool whole, bool matchCase);

// Searches one grid from the start the mode gives: the first cell (0, 0), the last cell, or the
// kept position, which is first brought inside the grid. The spreadsheet scan visits the caption
// row only from the row it starts in and never a row header but the corner; the table scan visits
// every row and column, passing over hidden rows other than the starting one. Hidden columns never
// match. A match becomes the grid's current cell and only selection (a table that lets the operator
// edit opens its editor there), scrolled into view, with the tab or page that holds the grid brought
// forward; a match in a spreadsheet's caption row selects that column. Position moves past the
// match in the direction of the search.
bool FindInGrid(QWidget* grid, const QString& text, FindStart start, FindDirection direction, bool whole,
    bool matchCase, GridPosition& position);

// The selection mode a grid has before the search reaches it (the spreadsheet's mode, the table's
// selection mode; 0 for other controls), and writing it back.
int GetGridSelectMode(const QWidget* grid);
void RestoreGridSelectMode(QWidget* grid, int mode);
