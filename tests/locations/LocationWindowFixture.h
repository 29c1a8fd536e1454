#pragma once

// The holding-location editor as the operator drives it: opened by the main window on a fresh
// database with two branches and five locations, its tree clicked, its boxes typed into.
#include "commands/LocationMenus.h"
#include "core/LibDb.h"
#include "locations/LocationDetails.h"
#include "locations/LocationPanel.h"
#include "locations/LocationTree.h"
#include "locations/LocationWindows.h"
#include "locations/frmLocation.h"
#include "platform/widgets/LibText.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"

#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTest>

using Picture = LocationTree::DragPicture;

// A click on the entry at row of a list, as the operator makes it (Shift or Ctrl held when given).
inline void ClickListEntry(QListWidget* list, int row, Qt::KeyboardModifiers keys = {})
{
    ASSERT_NE(list->item(row), nullptr) << "no entry " << row;
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, list->visualItemRect(list->item(row)).center());
}

class LocationWindowTest : public ModuleWindowTest
{
protected:
    explicit LocationWindowTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterLocationWindows();
        execute("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0001', '东区分馆', '1')");
        execute("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0002', '西区分馆', '1')");
        addLocation("01", "总馆书库", "'0001'", "01,02");
        addLocation("02", "阅览室", "'0001'", "02");
        addLocation("03", "期刊室", "'0002'", "03");
        addLocation("04", "流通库", "NULL", "04");
        addLocation("00", "采访部", "'0009'", "00"); // a branch that does not exist
    }

    void addLocation(const char* code, const char* name, const char* group, const char* lend)
    {
        execute(QStringLiteral("INSERT INTO location_lst (location, location_name, short_loca_name, location_dept, "
                               "lend_location, ret_location, fine_location, location_property, circ_type, group_id) "
                               "VALUES ('%1', '%2', ' ', '总馆', '%3', '%3', ' ', '00', '0', %4)")
                    .arg(QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(lend),
                        QString::fromUtf8(group)));
    }

    frmLocation& open()
    {
        window = openModule<frmLocation>(QStringLiteral("Location"));
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // The tree and the location panel of the window under test (the campus editor's in its tests).
    virtual LocationTree& tree() { return *window->trvLoca; }
    virtual LibText* box(int index) { return window->fraList->txtLocaField[index]; }
    QTreeWidgetItem* node(const QString& key) { return tree().node(key); }
    QString selectedKey() { return LocationTree::key(tree().selectedNode()); }
    // The keys of a node's children, in order.
    QStringList children(const QString& key)
    {
        QStringList keys;
        QTreeWidgetItem* parent = node(key);
        for (int i = 0; parent && i < parent->childCount(); ++i)
            keys << LocationTree::key(parent->child(i));
        return keys;
    }
    QPoint nodePoint(const QString& key)
    {
        QTreeWidgetItem* item = node(key);
        EXPECT_NE(item, nullptr) << key.toStdString();
        tree().scrollToItem(item);
        return tree().visualItemRect(item).center();
    }
    void clickNode(const QString& key) { QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, nodePoint(key)); }
    void rightClickNode(const QString& key)
    {
        QTest::mouseClick(tree().viewport(), Qt::RightButton, {}, nodePoint(key));
    }
    void type(int index, const QString& text)
    {
        box(index)->setFocus();
        TypeText(box(index), text);
    }
    void retype(int index, const QString& text)
    {
        box(index)->selectAll();
        QTest::keyClick(box(index), Qt::Key_Delete);
        type(index, text);
    }
    QStringList buttonsOn()
    {
        QStringList on;
        for (const char* key : { "New", "Modify", "Delete", "Save", "Cancel" })
            if (enabled(QString::fromLatin1(key)))
                on << QString::fromLatin1(key);
        return on;
    }
    virtual QStringList boxes() { return window->fraList->texts(); }
    QStringList stored(const QString& code)
    {
        ResultShape result;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT location_name,short_loca_name,location_dept,lend_location,"
                                               "ret_location,fine_location,location_property,group_id,resp_wkr "
                                               "FROM location_lst WHERE location='%1'")
                                    .arg(code),
                      result),
            0);
        QStringList cells;
        for (int col = 0; result.recordCount() > 0 && col < result.fieldCount(); ++col)
            cells << result.text(col, 0);
        return cells;
    }
    LocationMenus& menus() { return *LocationMenus::of(mainWindow()); }
    // The label editor of the tree, once label editing has started.
    QLineEdit* labelEditor()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QLineEdit* editor : tree().viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    void finishLabel(const QString& text)
    {
        QLineEdit* editor = labelEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Opens the window and starts renaming the location, unsaved.
    void startRenaming(const QString& key, const QString& name)
    {
        open();
        clickNode(key);
        click("Modify");
        retype(1, name);
    }

    // Drags the node `fromKey` to `to` (in the tree's viewport) and drops it there. The press and the
    // move that starts the drag are the operator's mouse events; the drag loop, which offscreen Qt
    // does not run, is played by the drag's own events sent to the tree: it enters, moves to the
    // target and drops. Returns the picture shown over the target (None when no drag started).
    Picture dragTo(const QString& fromKey, const QPoint& to)
    {
        Picture shown = Picture::None;
        tree().setDragLoop([&](QDrag& drag) {
            const Qt::DropActions actions = Qt::MoveAction | Qt::LinkAction;
            const QPoint start = nodePoint(fromKey);
            QDragEnterEvent enter(start, actions, drag.mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(tree().viewport(), &enter);
            EXPECT_TRUE(enter.isAccepted());
            QDragMoveEvent move(to, actions, drag.mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(tree().viewport(), &move);
            shown = tree().dragPicture();
            // the pointer takes the picture of the drop action the tree accepts
            const Qt::DropAction action = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
            const Qt::DropAction expected = shown == Picture::Begin ? Qt::LinkAction
                : shown == Picture::End                             ? Qt::MoveAction
                                                                    : Qt::IgnoreAction;
            EXPECT_EQ(action, expected);
            EXPECT_FALSE(drag.dragCursor(action).isNull());
            if (move.isAccepted()) {
                QDropEvent drop(to, actions, drag.mimeData(), Qt::LeftButton, {});
                QApplication::sendEvent(tree().viewport(), &drop);
            }
        });
        const QPoint from = nodePoint(fromKey);
        QTest::mousePress(tree().viewport(), Qt::LeftButton, {}, from);
        EXPECT_EQ(tree().dragArmed(), fromKey.startsWith('L'));
        QTest::mouseMove(tree().viewport(), from + QPoint(QApplication::startDragDistance() + 2, 0));
        QTest::mouseRelease(tree().viewport(), Qt::LeftButton, {}, to);
        EXPECT_FALSE(tree().dragArmed());
        EXPECT_EQ(tree().dropHighlight(), nullptr);
        return shown;
    }
    QPoint emptySpace() { return QPoint(5, tree().viewport()->height() - 3); }

    // Right-clicks the node, opens the move sub-menu (moveTo's) of the pop-up with the keyboard and
    // returns the enabled state of its items; chooses item `choose` when it is not -1, else closes.
    QList<bool> moveMenu(const QString& key, QMenu* popup, QAction* moveTo, MenuItemArray* items, int choose)
    {
        rightClickNode(key);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
        popup->setActiveAction(moveTo);
        QTest::keyClick(popup, Qt::Key_Right);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(items->menu()));
        QList<bool> states;
        for (int i = 0; i < items->count(); ++i)
            states << items->item(i)->isEnabled();
        if (choose >= 0) {
            items->menu()->setActiveAction(items->item(choose));
            QTest::keyClick(items->menu(), Qt::Key_Return);
        }
        popup->hide();
        return states;
    }

    frmLocation* window = nullptr;
};
