#pragma once

#include <QTableView>

class GridModel;

// The table view inside a DataGrid: a press or the space bar on a writable check-box cell
// toggles it, as operators expect of a spreadsheet, and header clicks never select whole columns.
class GridView : public QTableView
{
public:
    GridView(GridModel* model, QWidget* parent = nullptr);

    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Closes the open editor, keeping what was typed.
    void finishEditing();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    GridModel* m_model;
};
