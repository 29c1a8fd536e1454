/*
 * Builds the tree of groups and locations and turns mouse, key, edit and drop events into signals.
 * Each node carries its key in a data role, from which its kind and code are read back. A left
 * press on a location arms the drag, enough movement runs the drag loop, and dragOver and dropAt
 * follow the pointer until endDrag clears the state. The current item stands for the dragged node
 * throughout, so the selection must stay put while a drag is armed. A drop moves no node by
 * itself; it is only reported.
 */
#include "locations/LocationTree.h"

#include "platform/widgets/ProgramIcons.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>

namespace {

constexpr int kKeyRole = Qt::UserRole;

QPixmap dragPixmap(const char* key)
{
    return ProgramIcon(QString::fromLatin1(key)).pixmap(24, 24);
}

// For a last child the index is one past the end, and Qt returns nullptr for it. A null node is
// accepted because scrollForDrag passes on the parent of a node, which is null for a top-level
// one.
QTreeWidgetItem* nextSibling(QTreeWidgetItem* node)
{
    if (!node)
        return nullptr;
    if (QTreeWidgetItem* parent = node->parent())
        return parent->child(parent->indexOfChild(node) + 1);
    QTreeWidget* tree = node->treeWidget();
    return tree->topLevelItem(tree->indexOfTopLevelItem(node) + 1);
}

// Needs a node, unlike nextSibling; dragOver returns before scrolling when none is under the
// pointer.
QTreeWidgetItem* previousSibling(QTreeWidgetItem* node)
{
    if (QTreeWidgetItem* parent = node->parent()) {
        const int index = parent->indexOfChild(node);
        return index > 0 ? parent->child(index - 1) : nullptr;
    }
    QTreeWidget* tree = node->treeWidget();
    const int index = tree->indexOfTopLevelItem(node);
    return index > 0 ? tree->topLevelItem(index - 1) : nullptr;
}

} // namespace

LocationTree::LocationTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // This turns off the view's own item dragging, since startDrag runs the drag instead. The
    // viewport must still accept drops, or the drag events below would not arrive.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    viewport()->setAcceptDrops(true);
    // Both actions are offered because dragMoveEvent answers with a link over the dragged node and
    // with a move over a group that takes it.
    m_dragLoop = [](QDrag& drag) { drag.exec(Qt::MoveAction | Qt::LinkAction, Qt::MoveAction); };
}

QString LocationTree::nodeMimeType()
{
    return QStringLiteral("application/x-ostrel-location-node");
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
    // The key "L12" gives "12"; without a node the key is empty and so is the code.
    return key(node).mid(1);
}

QTreeWidgetItem* LocationTree::addNode(
    QTreeWidgetItem* parent, const QString& key, const QString& text, const QString& icon)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kKeyRole, key);
    item->setIcon(0, ProgramIcon(icon));
    // Without ItemIsEditable editItem opens no editor; addGroup adds the flag for the groups.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* LocationTree::resetRoot(const QString& libraryName)
{
    // The items are deleted here, so node pointers obtained earlier are invalid afterwards.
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

// The root must exist already: without it the first group would become the top-level item that
// root() returns, and the later groups would hang under that group.
void LocationTree::addNodes(
    const ResultShape& groups, const ResultShape& details, int groupColumn, bool orphansUnderRoot)
{
    QHash<QString, QTreeWidgetItem*> groupNodes;
    for (int i = 0; i < groups.recordCount(); ++i) {
        const QString id = groups.text(0, i);
        QTreeWidgetItem* item = addGroup(id, groups.text(1, i));
        // Rows that repeat an id each get a node, but the locations of that id hang under the
        // first one.
        if (!groupNodes.contains(id))
            groupNodes.insert(id, item);
    }
    for (int i = 0; i < details.recordCount(); ++i) {
        QTreeWidgetItem* parent = groupNodes.value(details.text(groupColumn, i), orphansUnderRoot ? root() : nullptr);
        if (parent)
            addLocation(parent, details.text(0, i), details.text(1, i));
    }
}

QTreeWidgetItem* LocationTree::rehangLocation(QTreeWidgetItem* location, QTreeWidgetItem* newParent)
{
    // Both texts live in the item and must be copied before it is deleted. The caller's pointer is
    // dead after that; only the returned node may be used.
    const QString code = LocationTree::code(location);
    const QString text = location->text(0);
    delete location;
    QTreeWidgetItem* node = addLocation(newParent, code, text);
    newParent->setExpanded(true);
    selectNode(node);
    node->setExpanded(true);
    return node;
}

QTreeWidgetItem* LocationTree::node(const QString& key) const
{
    // The iterator takes a non-const tree, hence the cast; nothing is changed. The walk goes
    // through the tree from the top, so the first of several nodes with the same key is found.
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
    // The tree takes one label edit at a time. The edit of this very node goes on as it is (a branch
    // just made is still being named); that of another node ends first, its text stored under its
    // own key before the key changes.
    if (state() == QAbstractItemView::EditingState) {
        if (node == currentItem())
            return;
        setCurrentItem(node);
    }
    // Kept as a key and not as a pointer, because commitData looks the node up again and a node
    // rebuilt meanwhile has another address.
    m_editedKey = key(node);
    scrollToItem(node);
    editItem(node);
}

// A right press neither selects nor moves the current node: the pop-up's states follow the node
// selected before. A left press that selects a node shows it, and on a location arms a drag; a press
// on a node's expand mark only opens or closes it.
void LocationTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // The base class goes first: the test below compares the item under the pointer with the
    // current item, which this press may just have set.
    QTreeWidget::mousePressEvent(event);
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !item || item != currentItem())
        return;
    emit nodeClicked(item);
    // The click may have rebuilt the node (a repair saves the location); the drag takes the one
    // selected now.
    m_dragArmed = kind(currentItem()) == QLatin1Char('L');
    m_pressPos = event->position().toPoint();
}

void LocationTree::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no button of its own, so the buttons held down are asked instead.
    if (!m_dragArmed || !(event->buttons() & Qt::LeftButton)) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // While armed the selection stays on the dragged node.
    event->accept();
    // The distance is the sum of both directions: with a start distance of 10, a move of 6 across
    // and 4 down starts the drag.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        startDrag();
}

void LocationTree::mouseReleaseEvent(QMouseEvent* event)
{
    // Disarms a press that never moved far enough to start a drag; otherwise the next move with
    // the button held could start one.
    endDrag();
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
    // A key that leaves the current node where it was, such as Up on the first node, reports
    // nothing, nor does one that leaves an editor open.
    if (currentItem() && currentItem() != before && state() != QAbstractItemView::EditingState)
        emit nodeClicked(currentItem());
}

// The base class is not called, so the typed text does not reach the item by itself. If no node
// has the edited key any more, the text is dropped.
void LocationTree::commitData(QWidget* editor)
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    QTreeWidgetItem* item = node(m_editedKey);
    if (line && item)
        emit labelEdited(item, line->text());
}

void LocationTree::setDragLoop(DragLoop loop)
{
    m_dragLoop = std::move(loop);
}

void LocationTree::startDrag()
{
    auto* data = new QMimeData;
    data->setData(nodeMimeType(), key(currentItem()).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The drag owns the data; only its address is kept here, as the mark by which ownDrag knows
    // this drag.
    m_dragData = data;
    // The pointer is the picture: "Begin" where the drop would link the node to itself, "End" where
    // it moves it, "Error" where nothing takes it.
    drag->setDragCursor(dragPixmap("Begin"), Qt::LinkAction);
    drag->setDragCursor(dragPixmap("End"), Qt::MoveAction);
    drag->setDragCursor(dragPixmap("Error"), Qt::IgnoreAction);
    m_dragPicture = DragPicture::Begin;
    m_dragLoop(*drag);
    // Cleared as soon as the loop returns, because the data goes away with the drag object.
    m_dragData = nullptr;
    drag->deleteLater();
    // Needed for a drag that ended without a drop on the tree; after dropAt the state is already
    // clear and the call changes nothing.
    endDrag();
}

// A location directly under the root can go to any group, as its parent is no group. That the
// current item is a location is not tested here: both callers look at m_dragArmed first.
bool LocationTree::takesDrop(const QTreeWidgetItem* node) const
{
    const QTreeWidgetItem* dragged = currentItem();
    return kind(node) == QLatin1Char('T') && dragged && node != dragged->parent();
}

void LocationTree::setDropHighlight(QTreeWidgetItem* node)
{
    if (m_dropHighlight == node)
        return;
    // An invalid value removes the node's own background, so the view's normal one shows again.
    if (m_dropHighlight)
        m_dropHighlight->setData(0, Qt::BackgroundRole, QVariant());
    m_dropHighlight = node;
    if (node)
        node->setData(0, Qt::BackgroundRole, palette().brush(QPalette::Highlight));
}

LocationTree::DragPicture LocationTree::dragOver(const QPoint& pos)
{
    QTreeWidgetItem* over = itemAt(pos);
    // The highlight marks whatever node is under the pointer, even one that takes no drop, and
    // dropAt reads its target from it.
    setDropHighlight(over);
    if (!m_dragArmed)
        return m_dragPicture = DragPicture::None;
    if (!over)
        return m_dragPicture = DragPicture::Error;
    if (over == currentItem())
        m_dragPicture = DragPicture::Begin;
    else
        m_dragPicture = takesDrop(over) ? DragPicture::End : DragPicture::Error;
    scrollForDrag(over, pos.y());
    return m_dragPicture;
}

// Near the top edge the node before the one under the pointer comes into view, near the bottom edge
// the one after it.
void LocationTree::scrollForDrag(const QTreeWidgetItem* over, int y)
{
    auto* node = const_cast<QTreeWidgetItem*>(over);
    QTreeWidgetItem* shown = nullptr;
    // With a viewport 300 high, y from 0 to 6 scrolls up and y from 261 on scrolls down (300 - 261
    // = 39, below 40). A first child has no sibling before it, so its parent is shown; after a
    // last child comes the parent's next sibling.
    if (y < kScrollUpBand) {
        shown = previousSibling(node);
        if (!shown)
            shown = node->parent();
    } else if (viewport()->height() - y < kScrollDownBand && node != root()) {
        shown = nextSibling(node);
        if (!shown)
            shown = nextSibling(node->parent());
    }
    if (shown)
        scrollToItem(shown);
}

void LocationTree::dropAt(const QPoint& pos)
{
    // Repeated for the drop point, so that the target is the node there and not the one of the
    // last move event.
    dragOver(pos);
    QTreeWidgetItem* location = currentItem();
    QTreeWidgetItem* group = m_dropHighlight;
    // Decided before endDrag, which clears both the armed flag and the highlight. The signal comes
    // last, so a receiver that rebuilds the tree finds no drag state pointing at old nodes.
    const bool moves = m_dragArmed && takesDrop(group);
    endDrag();
    if (moves)
        emit locationDropped(location, group);
}

void LocationTree::endDrag()
{
    m_dragArmed = false;
    m_dragPicture = DragPicture::None;
    setDropHighlight(nullptr);
}

// Only the drag this tree started is taken: a node of another tree or program is refused.
bool LocationTree::ownDrag(const QMimeData* data) const
{
    // Outside a drag m_dragData is null; the first test keeps an event without data from matching
    // it.
    return data && data == m_dragData;
}

void LocationTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (ownDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LocationTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (!ownDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // The action chosen here selects the cursor set in startDrag; an ignored event shows the one
    // for IgnoreAction.
    switch (dragOver(event->position().toPoint())) {
    case DragPicture::Begin:
        event->setDropAction(Qt::LinkAction);
        event->accept();
        break;
    case DragPicture::End:
        event->setDropAction(Qt::MoveAction);
        event->accept();
        break;
    default:
        event->ignore();
        break;
    }
}

void LocationTree::dropEvent(QDropEvent* event)
{
    if (!ownDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // Accepted as a move wherever it lands; dropAt decides whether a move is reported.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    dropAt(event->position().toPoint());
}
