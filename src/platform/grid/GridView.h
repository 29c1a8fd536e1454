#pragma once

#include <QPersistentModelIndex>
#include <QTableView>

#include <functional>

class FrozenColumns;
class LastColumnFit;
class GridModel;

// The table view inside a DataGrid: a press or the space bar on a writable check-box cell
// toggles it, as operators expect of a spreadsheet, and header clicks never select whole columns.
// Tab goes from cell to cell and leaves the grid after its last cell, Shift+Tab before its first, so
// that the rest of the window is reached by keys; Ctrl+Tab leaves it at once. In a grid the operator types
// in, Tab stops only on the cells that take text, and a character typed on a cell that takes none is
// answered by a tip under the grid, never dropped unseen. Enter on a cell that is
// not being edited runs the grid's Enter action (what a double-click does); F4 and Alt+Down on a list
// cell open its list. Tab, Shift+Tab and Enter leave a cell whose text is on its way alike. Escape in a cell being
// edited closes its editor and gives the cell back the text it held when the editor opened (the
// keystrokes were written through as they came); the window's own Cancel is for the whole window. A
// cell left with a number or time still on its way keeps that text and says so in a tip under the grid;
// a time left with an hour of one digit ("7:30") is taken as that hour (07:30).
// In the page of a tab control, Ctrl+Tab and Ctrl+PageDown change the tab (ChangeTabsByKeysFromPages).
class GridView : public QTableView
{
public:
    GridView(GridModel* model, QWidget* parent = nullptr);

    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Closes the open editor, keeping what was typed.
    void finishEditing();
    void setEnterAction(std::function<void(const QModelIndex&)> action) { m_enterAction = std::move(action); }
    // What the grid says in its body while it has no rows (why the list is empty); none unless set.
    void setEmptyText(const QString& text);
    QString emptyText() const { return m_emptyText; }
    // The first `columns` columns stay at the left edge while the others scroll sideways (FrozenColumns);
    // 0 lets every column scroll.
    void setFrozenColumns(int columns);
    FrozenColumns* frozenColumns() const { return m_frozen; }
    // The kept columns take the grid's hidden columns and rows and its selection rules again.
    void followFrozenColumns();
    void setRowHiddenKept(int row, bool hidden);

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;

private:
    // The cell Tab (next) or Shift+Tab would go to comes back round, or there is none: the grid is left.
    bool tabLeaves(bool next);
    bool takesText(int row, int col) const;
    QModelIndex nextTabStop(const QModelIndex& from, bool next) const;
    static bool typesText(const QKeyEvent* event);
    static bool opensList(const QKeyEvent* event);
    bool openCellList(const QModelIndex& index);
    void takeOneDigitHour(const QModelIndex& cell);
    void sayWhenHalfTyped(int row, int col);

    GridModel* m_model;
    std::function<void(const QModelIndex&)> m_enterAction;
    // The cell whose editor is open and the text it held when the editor opened.
    QPersistentModelIndex m_editedCell;
    QString m_textBeforeEdit;
    QString m_emptyText;
    FrozenColumns* m_frozen = nullptr;
    LastColumnFit* m_lastColumnFit = nullptr;
};
