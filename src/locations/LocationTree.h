#pragma once

#include "core/ResultShape.h"

#include <QTreeWidget>

#include <functional>

class QDrag;
class QMimeData;

// The tree of the location windows: the library at the root, the groups under it (the virtual
// branches in the location editor, the campuses in the campus editor) and each location under its
// group, or under the root when no group has it. A node's key is its only link to its row: "R" the
// root, "T" + the group's code, "L" + the location's code; its first character is the node's kind.
//
// The tree reports a click on a node (a left press that selects it, also a move of the selection by
// key), a right-button release (which leaves the selection alone) and the end of a label edit; only
// group nodes can be edited, and only when the window asks for it (editLabel). The window decides the
// label: the edited text is handed over and the node keeps its label unless the window sets a new one.
//
// A location node can be dragged onto a group node. A left press on a location arms the drag, moving
// the pointer with the button held starts it; while it runs, the node under the pointer is the drop
// highlight and the pointer shows "Begin" over the dragged node, "End" over a group that is not the
// location's own and "Error" anywhere else; near the top and bottom edges the tree scrolls node by
// node. A drop on such a group reports locationDropped, and the window moves the location; any other
// drop, or the button's release, ends the drag with nothing changed.
class LocationTree : public QTreeWidget
{
    Q_OBJECT

public:
    enum class DragPicture
    {
        None, // no drag armed
        Begin,
        End,
        Error
    };
    // The bands at the top and the bottom edge of the tree in which a drag scrolls (100 and 600 twips).
    static constexpr int kScrollUpBand = 7;
    static constexpr int kScrollDownBand = 40;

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
    // details (column 0 the code, 1 the name, groupColumn the group) under its group; a location of
    // no group shown goes under the root, or is left out when orphansUnderRoot is false.
    void addNodes(const ResultShape& groups, const ResultShape& details, int groupColumn, bool orphansUnderRoot = true);
    // Hangs the location node as the last child of newParent (same key and text), opens newParent
    // and selects the node; returns the new node.
    QTreeWidgetItem* rehangLocation(QTreeWidgetItem* location, QTreeWidgetItem* newParent);

    QTreeWidgetItem* node(const QString& key) const;
    QTreeWidgetItem* selectedNode() const { return currentItem(); }
    // Makes the node the selected one without reporting a click.
    void selectNode(QTreeWidgetItem* node);
    // Starts editing the label of a group node.
    void editLabel(QTreeWidgetItem* node);

    // The drag. Its steps are public so that the events of a drag can be played where no drag loop
    // runs; positions are in the coordinates of the tree's viewport.
    bool dragArmed() const { return m_dragArmed; }
    DragPicture dragPicture() const { return m_dragPicture; }
    QTreeWidgetItem* dropHighlight() const { return m_dropHighlight; }
    // The pointer is over pos: the highlight, the picture and the scrolling follow it.
    DragPicture dragOver(const QPoint& pos);
    // The drop at pos: reports the move when it lands on another group; the drag ends either way.
    void dropAt(const QPoint& pos);
    // Disarms the drag and clears its picture and highlight.
    void endDrag();
    // Runs a started drag until its drop; QDrag::exec unless replaced (a test plays the events).
    using DragLoop = std::function<void(QDrag&)>;
    void setDragLoop(DragLoop loop);
    // The MIME type of a dragged node: its key, as UTF-8.
    static QString nodeMimeType();

signals:
    void nodeClicked(QTreeWidgetItem* node);
    // The right button was released over nodeUnderPointer (nullptr over empty space).
    void rightButtonReleased(QTreeWidgetItem* nodeUnderPointer, const QPoint& globalPos);
    // A label edit ended with the text typed.
    void labelEdited(QTreeWidgetItem* node, const QString& text);
    // A location node was dropped on a group node that is not its parent.
    void locationDropped(QTreeWidgetItem* location, QTreeWidgetItem* group);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void commitData(QWidget* editor) override;

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, const QString& icon);
    void startDrag();
    bool takesDrop(const QTreeWidgetItem* node) const;
    void setDropHighlight(QTreeWidgetItem* node);
    void scrollForDrag(const QTreeWidgetItem* over, int y);
    bool ownDrag(const QMimeData* data) const;

    QString m_editedKey; // the node whose label is being edited
    bool m_dragArmed = false;
    QPoint m_pressPos;
    DragPicture m_dragPicture = DragPicture::None;
    QTreeWidgetItem* m_dropHighlight = nullptr;
    DragLoop m_dragLoop;
    const QMimeData* m_dragData = nullptr; // the data of the drag running now
};
