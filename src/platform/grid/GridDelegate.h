#pragma once

#include <QStyledItemDelegate>

class GridModel;

// Editors for the grid's cells by column type: a line edit (with the column's length limit, a
// number or a time validator) or a drop-down list. Every keystroke is written to the model at once,
// a text still on its way to a number or a time included, so the grid reports an edit while the cell
// is still being edited, and the cell's text is always what the operator sees. Check boxes have no
// editor.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Key events of every editor are also shown to `keyWatcher` (an event filter).
    GridDelegate(const GridModel* model, QObject* keyWatcher, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    // Enter leaves a cell whose text is still on its way too (Qt keeps such an editor open and says
    // nothing): the text stays in the cell and the cell says so when it is left.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    const GridModel* m_model;
    QObject* m_keyWatcher;
};
