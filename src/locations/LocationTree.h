#pragma once

#include "core/ResultShape.h"

#include <QTreeWidget>

// The tree of the location windows: the library at the root, the groups under it (the virtual
// branches in the location editor, the campuses in the campus editor) and each location under its
// group, or under the root when no group has it. A node's key is its only link to its row: "R" the
// root, "T" + the group's code, "L" + the location's code; its first character is the node's kind.
//
// The tree reports a click on a node (also a move of the selection by key), a right-button release
// (which leaves the selection alone) and the end of a label edit; only group nodes can be edited,
// and only when the window asks for it (editLabel). The window decides the label: the edited text
// is handed over and the node keeps its label unless the window sets a new one.
class LocationTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit LocationTree(QWidget* parent = nullptr);

    static QString key(const QTreeWidgetItem* node);
    // "R", "T" or "L"; a null character for no node.
    static QChar kind(const QTreeWidgetItem* node);
    // The key without its kind: the group's or the location's code.
    static QString code(const QTreeWidgetItem* node);

    // Removes every node and adds the root.
    QTreeWidgetItem* resetRoot(const QString& libraryName);
    QTreeWidgetItem* root() const;
    QTreeWidgetItem* addGroup(const QString& id, const QString& name);
    QTreeWidgetItem* addLocation(QTreeWidgetItem* parent, const QString& code, const QString& name);
    // The groups (column 0 the id, column 1 the name, in order) under the root, then each location of
    // details (column 0 the code, 1 the name, groupColumn the group) under its group or the root.
    void addNodes(const ResultShape& groups, const ResultShape& details, int groupColumn);

    QTreeWidgetItem* node(const QString& key) const;
    QTreeWidgetItem* selectedNode() const { return currentItem(); }
    // Makes the node the selected one without reporting a click.
    void selectNode(QTreeWidgetItem* node);
    // Starts editing the label of a group node.
    void editLabel(QTreeWidgetItem* node);

signals:
    void nodeClicked(QTreeWidgetItem* node);
    // The right button was released over nodeUnderPointer (nullptr over empty space).
    void rightButtonReleased(QTreeWidgetItem* nodeUnderPointer, const QPoint& globalPos);
    // A label edit ended with the text typed.
    void labelEdited(QTreeWidgetItem* node, const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void commitData(QWidget* editor) override;

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, const QString& icon);

    QString m_editedKey; // the node whose label is being edited
};
