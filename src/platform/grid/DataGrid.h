#pragma once

#include "platform/grid/GridTypes.h"

#include <QColor>
#include <QWidget>

class GridModel;
class GridView;
class QTableView;

// The spreadsheet grid of the editors and tools. Rows and columns count from 1; row 0 is the
// caption row and column 0 the row-header column, and both read and write through text() and
// setText() like any cell. The cells live in a GridModel behind a table view, so a list of
// 100,000 rows loads in a fraction of a second (switch the redraw off while filling).
//
// Edits: `edited` tells of every change the operator makes (each keystroke that changes a cell
// being edited, a ticked or cleared check box, a choice from a drop-down list); the program's own
// writes never raise it, so a load leaves Save and Cancel alone. The grid never sorts by itself;
// sortRows() sorts when the window asks.
class DataGrid : public QWidget
{
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);

    // Shape. A lower row count drops the rows beyond it, 0 empties the grid.
    int maxRows() const;
    int maxCols() const;
    void setMaxRows(int rows);
    void setMaxCols(int cols);
    // Sets the column count and the captions of columns 1 .. n in one go.
    void setColumnCaptions(const QStringList& captions);
    // Inserts `count` empty rows before `row` (maxRows() + 1 appends); removes rows from `row` on.
    void insertRows(int row, int count = 1);
    void removeRows(int row, int count = 1);
    int appendRow(); // the new row's number
    void sortRows(int col, Qt::SortOrder order = Qt::AscendingOrder);

    // Cells: text of a check box is "1" ticked or "0" cleared (an empty cell shows cleared).
    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    bool isChecked(int row, int col) const;
    void setChecked(int row, int col, bool checked);

    // Columns.
    QString columnCaption(int col) const { return text(0, col); }
    void setColumnCaption(int col, const QString& caption) { setText(0, col, caption); }
    GridCellType columnType(int col) const;
    void setColumnType(int col, GridCellType type);
    void setColumnMaxLength(int col, int maxLength); // 0: no limit; 60 until set
    int columnMaxLength(int col) const;
    void setColumnNumberFormat(int col, int decimals, double minimum, double maximum);
    void setColumnItems(int col, const QStringList& items); // the drop-down list of a combo column
    QStringList columnItems(int col) const;
    // Column 0 is the row-header column: hiding it hides the row headers.
    void setColumnHidden(int col, bool hidden);
    bool isColumnHidden(int col) const;
    // Widths in grid units (the width of a digit in the grid's font); read back in twips.
    void setColumnWidth(int col, double units);
    int columnWidthTwips(int col) const;
    // Widens each shown column that is narrower than its caption or than a number in its rows, so
    // that neither is cut; longer text cells stay elided, their whole text as tool tip.
    void widenColumnsToFit();

    // Locks: a locked cell cannot be edited or ticked. Locking a column covers every row, rows
    // added later too, and drops the cell locks set before in that column; a cell lock then
    // overrides its column for that cell alone.
    void setColumnLocked(int col, bool locked);
    bool isColumnLocked(int col) const;
    void setCellLocked(int row, int col, bool locked);
    bool isCellLocked(int row, int col) const;

    // Rows: a header text in column 0 in place of the row number, hidden rows, colours.
    void setRowHeader(int row, const QString& header) { setText(row, 0, header); }
    void setRowHidden(int row, bool hidden);
    bool isRowHidden(int row) const;
    void setRowBackground(int row, const QColor& color);
    void setRowForeground(int row, const QColor& color);
    QColor rowBackground(int row) const;
    QColor rowForeground(int row) const;

    // The active cell (0, 0 when there is none) and the selection.
    int activeRow() const;
    int activeCol() const;
    // Makes the cell active and selects it (its whole row in the row modes).
    void setActiveCell(int row, int col);
    // Makes the row active and its only selection.
    void selectRow(int row);
    // Makes the cell active and its only selection, in every mode.
    void selectCell(int row, int col);
    bool isRowSelected(int row) const;
    QList<int> selectedRows() const; // ascending
    // The row a list's commands take: the active row while it is highlighted (selected), 0 while it
    // is not. A Ctrl+click takes the highlight off the active row and leaves its focus frame, which
    // marks no row the operator chose.
    int highlightedRow() const;
    void clearSelection();

    void setMode(GridMode mode);
    GridMode mode() const { return m_mode; }
    bool isEditing() const;
    // Off while filling: nothing is repainted or announced until it is switched on again.
    void setRedraw(bool redraw);
    bool redraw() const { return m_redraw; }

    GridModel* model() const { return m_model; }
    QTableView* view() const;
    // What the grid says in its body while it holds no rows: why the list is empty. None unless set.
    void setEmptyText(const QString& text);
    QString emptyText() const;

signals:
    void edited(int row, int col);
    // Row 0 is the caption row, column 0 the row-header column.
    void cellClicked(int row, int col);
    void cellDoubleClicked(int row, int col);
    void activeCellChanged(int row, int col, int previousRow, int previousCol);

private:
    void updateColumn(int col, const std::function<void(GridColumn&)>& change);
    void connectView();
    bool validColumn(int col) const { return col >= 1 && col <= maxCols(); }

    GridModel* m_model;
    GridView* m_view;
    GridMode m_mode = GridMode::Normal;
    bool m_redraw = true;
};
