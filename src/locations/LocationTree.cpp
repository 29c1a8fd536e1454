#include "locations/LocationTree.h"

#include "platform/widgets/ProgramIcons.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

constexpr int kKeyRole = Qt::UserRole;

} // namespace

LocationTree::LocationTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { emit nodeClicked(item); });
}

QString LocationTree::key(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kKeyRole).toString() : QString();
}

QChar LocationTree::kind(const QTreeWidgetItem* node)
{
    const QString k = key(node);
    return k.isEmpty() ? QChar() : k.front();
}

QString LocationTree::code(const QTreeWidgetItem* node)
{
    return key(node).mid(1);
}

QTreeWidgetItem* LocationTree::addNode(
    QTreeWidgetItem* parent, const QString& key, const QString& text, const QString& icon)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kKeyRole, key);
    item->setIcon(0, ProgramIcon(icon));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* LocationTree::resetRoot(const QString& libraryName)
{
    clear();
    return addNode(nullptr, QStringLiteral("R"), libraryName, QStringLiteral("Library"));
}

QTreeWidgetItem* LocationTree::root() const
{
    return topLevelItem(0);
}

QTreeWidgetItem* LocationTree::addGroup(const QString& id, const QString& name)
{
    QTreeWidgetItem* item = addNode(root(), QStringLiteral("T") + id, name, QStringLiteral("Branch"));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

QTreeWidgetItem* LocationTree::addLocation(QTreeWidgetItem* parent, const QString& code, const QString& name)
{
    return addNode(parent, QStringLiteral("L") + code, name, QStringLiteral("Location"));
}

void LocationTree::addNodes(const ResultShape& groups, const ResultShape& details, int groupColumn)
{
    QHash<QString, QTreeWidgetItem*> groupNodes;
    for (int i = 0; i < groups.recordCount(); ++i) {
        const QString id = groups.text(0, i);
        QTreeWidgetItem* item = addGroup(id, groups.text(1, i));
        if (!groupNodes.contains(id))
            groupNodes.insert(id, item);
    }
    for (int i = 0; i < details.recordCount(); ++i) {
        QTreeWidgetItem* parent = groupNodes.value(details.text(groupColumn, i), root());
        addLocation(parent, details.text(0, i), details.text(1, i));
    }
}

QTreeWidgetItem* LocationTree::node(const QString& key) const
{
    for (QTreeWidgetItemIterator it(const_cast<LocationTree*>(this)); *it; ++it)
        if (LocationTree::key(*it) == key)
            return *it;
    return nullptr;
}

void LocationTree::selectNode(QTreeWidgetItem* node)
{
    setCurrentItem(node);
}

void LocationTree::editLabel(QTreeWidgetItem* node)
{
    if (kind(node) != QLatin1Char('T'))
        return;
    m_editedKey = key(node);
    scrollToItem(node);
    editItem(node);
}

// A right press neither selects nor moves the current node: the pop-up's states follow the node
// selected before.
void LocationTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void LocationTree::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        emit rightButtonReleased(itemAt(event->position().toPoint()), event->globalPosition().toPoint());
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

// Moving the selection by key shows the node as a click does.
void LocationTree::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    if (currentItem() && currentItem() != before && state() != QAbstractItemView::EditingState)
        emit nodeClicked(currentItem());
}

void LocationTree::commitData(QWidget* editor)
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    QTreeWidgetItem* item = node(m_editedKey);
    if (line && item)
        emit labelEdited(item, line->text());
}
