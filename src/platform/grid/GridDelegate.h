#pragma once

#include <QStyledItemDelegate>

class GridModel;

// Editors for the grid's cells by column type: a line edit (with the column's length limit, a
// number or a time validator) or a drop-down list. Every keystroke that leaves an acceptable text
// is written to the model at once, so the grid reports an edit while the cell is still being
// edited, and the cell's text is always what the operator sees. Check boxes have no editor.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Key events of every editor are also shown to `keyWatcher` (an event filter).
    GridDelegate(const GridModel* model, QObject* keyWatcher, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    const GridModel* m_model;
    QObject* m_keyWatcher;
};
