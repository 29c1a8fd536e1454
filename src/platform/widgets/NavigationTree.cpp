/*
 * Keeps a tree widget and a map from key to item in step, so that callers address nodes by key.
 * Each item also carries its key as user data, which turns a clicked or selected item back into
 * the key the signals report. Nodes enter through addNode, parents before children, and leave
 * through clearNodes.
 */
#include "platform/widgets/NavigationTree.h"

#include <QStyle>

#include <QFontMetrics>

#include <QMouseEvent>

NavigationTree::NavigationTree(const QIcon& nodeIcon, QWidget* parent)
    : QTreeWidget(parent)
    , m_nodeIcon(nodeIcon)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(20, 20));
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { emit nodeClicked(nodeKey(item)); });
}

QTreeWidgetItem* NavigationTree::addNode(const QString& key, const QString& caption, const QString& parentKey)
{
    // An empty key is refused because it stands for "root" as a parent and "nothing selected" in
    // selectedKey.
    if (key.isEmpty() || m_nodes.contains(key))
        return nullptr;
    QTreeWidgetItem* parentNode = nullptr;
    if (!parentKey.isEmpty()) {
        parentNode = node(parentKey);
        if (!parentNode)
            return nullptr;
    }
    auto* item = parentNode ? new QTreeWidgetItem(parentNode) : new QTreeWidgetItem(this);
    item->setText(0, caption);
    item->setIcon(0, m_nodeIcon);
    item->setData(0, Qt::UserRole, key);
    m_nodes.insert(key, item);
    return item;
}

QTreeWidgetItem* NavigationTree::node(const QString& key) const
{
    return m_nodes.value(key);
}

QString NavigationTree::nodeKey(const QTreeWidgetItem* node) const
{
    return node ? node->data(0, Qt::UserRole).toString() : QString();
}

QString NavigationTree::selectedKey() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : nodeKey(selected.first());
}

void NavigationTree::selectNode(const QString& key)
{
    if (QTreeWidgetItem* item = node(key))
        setCurrentItem(item);
}

void NavigationTree::emphasizeNode(const QString& key)
{
    QTreeWidgetItem* item = node(key);
    if (!item)
        return;
    item->setExpanded(true);
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
}

void NavigationTree::clearNodes()
{
    clear();
    // The tree has just deleted the items; pointers left in the map would dangle, and addNode
    // would refuse their keys.
    m_nodes.clear();
}

void NavigationTree::mousePressEvent(QMouseEvent* event)
{
    // The base class would clear the selection on such a press, so it is not passed on.
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void NavigationTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    // Read from the selection, not the position, so a double-click on an empty part reports the
    // node still selected.
    const QString key = selectedKey();
    if (!key.isEmpty())
        emit nodeDoubleClicked(key);
}

int NavigationTree::contentWidth() const
{
    const int icon
        = iconSize().isValid() ? iconSize().width() : style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    int widest = 0;
    for (QTreeWidgetItem* item : m_nodes) {
        // A root node has depth 1, its child 2: with an indentation of 20 and icons 20 wide, a
        // child's caption starts at 2 * 20 + 20 = 60.
        int depth = 1; // the root decoration counts as one level
        for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
            ++depth;
        QFont font = this->font();
        // Only boldness comes from the item; the rest is the tree's font, since an item without a
        // font of its own returns a default one.
        font.setBold(item->font(0).bold());
        const int text = QFontMetrics(font).horizontalAdvance(item->text(0));
        widest = std::max(widest, depth * indentation() + icon + text);
    }
    // Room for the item's own margins, the frame and a vertical scroll bar.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return widest + 4 * fontMetrics().averageCharWidth() + 2 * frameWidth() + scrollBar;
}
