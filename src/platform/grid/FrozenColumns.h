#pragma once

#include <QTableView>

class DataGrid;
class GridView;

// Keeps the grid's first `columns` columns (a list's code and name) at its left edge while the other
// columns scroll sideways beneath them, so that a list wider than its window still says which row is
// which when End or the scroll bar takes it to its last column. 0 lets every column scroll again.
void KeepColumnsInView(DataGrid& grid, int columns);

// The kept columns: a view of the grid's own cells laid over the grid's left side. It shares the grid's
// model and highlight, takes no focus and hands its presses and clicks to the grid, so the rows behave
// as the grid's wherever they are clicked.
class FrozenColumns : public QTableView
{
    Q_OBJECT

public:
    FrozenColumns(GridView* grid, int columns);

    int columns() const { return m_columns; }
    // The pixels the kept columns cover from the left edge of the grid's cells.
    int coveredWidth() const;
    // Takes the grid's hidden columns, widths, hidden rows, selection rules and place again.
    void followGrid();
    void followRowHidden(int row, bool hidden) { setRowHidden(row, hidden); }

private:
    void connectToGrid();
    void place();

    GridView* m_grid;
    int m_columns;
};
