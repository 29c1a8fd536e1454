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

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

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
    LocationTree& tree() { return *window->trvLoca; }
    LibText* box(int index) { return window->fraList->txtLocaField[index]; }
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
    QStringList boxes() { return window->fraList->texts(); }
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

    frmLocation* window = nullptr;
};
