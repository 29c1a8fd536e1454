#pragma once

#include <QHash>
#include <QIcon>
#include <QTreeWidget>

// A tree of keyed nodes for the side bar: every node carries the tree's picture, keys are
// unique within the tree, a click reports the node's key and a double-click reports the key of
// the selected node (also when it lands on an empty part of the tree after a node was selected).
class NavigationTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit NavigationTree(const QIcon& nodeIcon = QIcon(), QWidget* parent = nullptr);

    // Adds a node at the root (empty parent key) or as the last child of the parent; nullptr when
    // the key is taken or the parent is unknown.
    QTreeWidgetItem* addNode(const QString& key, const QString& caption, const QString& parentKey = QString());
    QTreeWidgetItem* node(const QString& key) const;
    QString nodeKey(const QTreeWidgetItem* node) const;
    QString selectedKey() const; // empty when no node is selected
    void selectNode(const QString& key);
    // Expanded and in bold, as a top-level node with children is shown.
    void emphasizeNode(const QString& key);
    void clearNodes();
    // The width that shows every node's caption whole (indentation, picture and frame included).
    int contentWidth() const;

signals:
    void nodeClicked(const QString& key);
    void nodeDoubleClicked(const QString& key);

protected:
    // A press on an empty part keeps the selection, so a double-click there acts on it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QIcon m_nodeIcon;
    QHash<QString, QTreeWidgetItem*> m_nodes;
};
