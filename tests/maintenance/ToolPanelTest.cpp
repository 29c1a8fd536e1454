// The tool panel: which tool a double click opens, the click timing, the entry's picture while a
// tool is open, and the launcher's right check.
#include "MaintenanceTestSupport.h"
#include "basecodes/BaseCodeWindows.h"
#include "maintenance/MaintenanceWindows.h"
#include "maintenance/frmPwdMan.h"
#include "maintenance/frmSysTool.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/NavigationTree.h"
#include "platform/widgets/SideBar.h"
#include "shell/WindowRegistry.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace {

// Works the panel with real mouse events on the main window's tool tree and on the panel's list,
// so the click timing is tested along with the choice of tool.
class ToolPanelTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterMaintenanceWindows();
    }

    // Opens a group as the side bar does: a click on the group's node in the tool tree.
    frmSysTool* openGroup(const QString& nodeKey)
    {
        // The side bar group is opened first and the node scrolled into view, because the click
        // needs a place inside the visible tree. The result is null when the node is missing or
        // the active child is another window, so callers must check it.
        frmMain& main = mainWindow();
        main.sbLeft->setCurrentGroup(QStringLiteral("Tool"));
        QTreeWidgetItem* node = main.tvTools->node(nodeKey);
        if (!node)
            return nullptr;
        main.tvTools->scrollToItem(node);
        QTest::mouseClick(main.tvTools->viewport(), Qt::LeftButton, {}, main.tvTools->visualItemRect(node).center());
        return qobject_cast<frmSysTool*>(main.ActiveChildForm());
    }

    QPoint centreOf(frmSysTool& panel, const QString& key)
    {
        // The point is in viewport coordinates, which is why the events are sent to the list's
        // viewport and not to the list.
        return panel.lstSysTool->visualItemRect(panel.findItem(key)).center();
    }
    void clickEntry(frmSysTool& panel, const QString& key)
    {
        QTest::mouseClick(panel.lstSysTool->viewport(), Qt::LeftButton, {}, centreOf(panel, key));
    }
    // The second press of a double click, as the window system reports it after the first click.
    void doubleClickEntry(frmSysTool& panel, const QString& key)
    {
        const QPoint at = centreOf(panel, key);
        QWidget* viewport = panel.lstSysTool->viewport();
        // Built by hand because QTest's own double click would send the first click too. This way
        // a test decides what happens between clickEntry and the second press, such as the timer
        // running out.
        QMouseEvent press(
            QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
};

} // namespace

TEST_F(ToolPanelTest, ADoubleClickSoonAfterTheClickOpensTheToolWhichShowsOpenMeanwhile)
{
    frmSysTool* panel = openGroup(QStringLiteral("OtherTools"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->currentGroup(), 3);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("维护工具"));
    EXPECT_EQ(panel->hcSysTool()->caption(), QStringLiteral("维护工具"));
    EXPECT_EQ(mainWindow().ActiveModuleKey(), QStringLiteral("Nothing"));
    ASSERT_EQ(panel->lstSysTool->count(), 6);
    QListWidgetItem* entry = panel->findItem(QStringLiteral("L1"));
    EXPECT_EQ(entry->text(), QStringLiteral("密码管理"));
    // Picture 1 is the entry at rest and 2 is the entry while its tool is open; the checks below
    // follow it from 1 to 2 and back.
    EXPECT_EQ(frmSysTool::IconIndex(entry), 1);

    clickEntry(*panel, QStringLiteral("L1"));
    // The first click sets the flag and starts a 300 ms timer. A double click opens the tool only
    // while the flag stands.
    EXPECT_TRUE(panel->clickFlag());
    EXPECT_TRUE(panel->tmrSysTool->isActive());
    EXPECT_EQ(panel->tmrSysTool->interval(), 300);
    QString opened;
    int iconWhileOpen = 0;
    WithModalDialog([&] { doubleClickEntry(*panel, QStringLiteral("L1")); },
        [&](QDialog* dialog) {
            opened = dialog ? dialog->objectName() : QString();
            // Has to be read here, while the tool is open: the picture is back at 1 by the time
            // the double click returns.
            iconWhileOpen = frmSysTool::IconIndex(entry);
        });
    EXPECT_EQ(opened, QStringLiteral("frmPwdMan"));
    EXPECT_EQ(iconWhileOpen, 2);
    EXPECT_EQ(frmSysTool::IconIndex(entry), 1);

    // The timer ran out between the click and the double click: nothing opens.
    panel->tmrSysTool_Timer();
    clickEntry(*panel, QStringLiteral("L1"));
    // Calling the timer's handler directly stands in for waiting 300 ms and keeps the test
    // independent of the machine's speed. It must clear the flag and also stop the timer.
    panel->tmrSysTool_Timer();
    EXPECT_FALSE(panel->clickFlag());
    EXPECT_FALSE(panel->tmrSysTool->isActive());
    opened.clear();
    // The function is called with a null dialog when none opens. Since opened was cleared before,
    // "nothing" shows that it was called and found no window.
    WithModalDialog([&] { doubleClickEntry(*panel, QStringLiteral("L1")); },
        [&](QDialog* dialog) { opened = dialog ? dialog->objectName() : QStringLiteral("nothing"); });
    EXPECT_EQ(opened, QStringLiteral("nothing"));
}

TEST_F(ToolPanelTest, AnotherGroupMapsTheSameKeysToItsOwnTools)
{
    int maxima = 0;
    int indexRebuild = 0;
    // Stubs take the place of both tools, and each counts in its own variable, so a key looked up
    // in the wrong group shows up as a count in indexRebuild.
    RegisterToolDialog(QStringLiteral("frmClsMan"), [&] { return new StubTool(&maxima); });
    RegisterToolDialog(QStringLiteral("frmRebuiltMarcIDX"), [&] { return new StubTool(&indexRebuild); });
    frmSysTool* panel = openGroup(QStringLiteral("MarcTools"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->lstSysTool->count(), 8);
    // Refills the open panel without going through the tree. The eight entries of the earlier
    // group must go, so L5 can no longer be found, and L1 must now lead to frmClsMan.
    panel->AddList(2);
    ASSERT_EQ(panel->lstSysTool->count(), 4);
    EXPECT_EQ(panel->findItem(QStringLiteral("L1"))->text(), QStringLiteral("分类号种次号管理"));
    EXPECT_EQ(panel->findItem(QStringLiteral("L5")), nullptr);
    clickEntry(*panel, QStringLiteral("L1"));
    doubleClickEntry(*panel, QStringLiteral("L1"));
    EXPECT_EQ(maxima, 1);
    EXPECT_EQ(indexRebuild, 0);

    panel->AddList(7); // no such group: an empty sheet
    EXPECT_EQ(panel->lstSysTool->count(), 0);
}

TEST_F(ToolPanelTest, ARefusedRightShowsTheRefusalAndTheEntryComesBackToRest)
{
    int exports = 0;
    RegisterToolDialog(QStringLiteral("frmExport"), [&] { return new StubTool(&exports); });
    // The user has right 6000 but not 6004. The panel itself opens, and the refusal comes only at
    // the double click on the entry.
    logIn(QStringLiteral("LIB1"), { QStringLiteral("6000") });
    frmSysTool* panel = openGroup(QStringLiteral("MarcTools"));
    ASSERT_NE(panel, nullptr);
    ScriptedMessages messages;
    clickEntry(*panel, QStringLiteral("L5"));
    doubleClickEntry(*panel, QStringLiteral("L5"));
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("ECM504") });
    EXPECT_EQ(exports, 0);
    // The refusal must put the picture back as well, or the entry would look open with no tool
    // behind it.
    EXPECT_EQ(frmSysTool::IconIndex(panel->findItem(QStringLiteral("L5"))), 1);

    // The same panel is used again after the new login, so the right has to be checked at every
    // opening and not remembered from when the panel was filled.
    logIn(QStringLiteral("LIB1"), { QStringLiteral("6000"), QStringLiteral("6004") });
    clickEntry(*panel, QStringLiteral("L5"));
    doubleClickEntry(*panel, QStringLiteral("L5"));
    EXPECT_EQ(exports, 1);
    // Still the one refusal from before: the permitted opening adds no message.
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(ToolPanelTest, ThePanelNeverRefusesToClose)
{
    RegisterBaseCodeWindows();
    frmSysTool* panel = openGroup(QStringLiteral("VindicateTools"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->lstSysTool->count(), 4);
    // Set to false beforehand, so the true found at the end must have been written while the panel
    // was closing.
    mainWindow().bolUnload = false;
    EXPECT_NE(openModule<ModuleWindow>(QStringLiteral("BaseCode")), nullptr);
    // The panel is still read after it has closed, so closing must not delete it at once.
    EXPECT_FALSE(panel->isOpen());
    EXPECT_TRUE(mainWindow().bolUnload);
}

TEST_F(ToolPanelTest, TheRebuildAndTheRepairJobsOpenFromTheirEntries)
{
    // Each row names the tree node, the entry's key and the object name of the window that must
    // open. L3 and L4 have a meaning only within their group.
    const struct
    {
        const char* group;
        const char* entry;
        const char* tool;
    } entries[] = {
        { "VindicateTools", "L3", "frmRebuiltCallNo" },
        { "OtherTools", "L4", "frmSomeTool" },
    };
    for (const auto& e : entries) {
        frmSysTool* panel = openGroup(QString::fromLatin1(e.group));
        ASSERT_NE(panel, nullptr) << e.group;
        clickEntry(*panel, QString::fromLatin1(e.entry));
        QString opened;
        WithModalDialog([&] { doubleClickEntry(*panel, QString::fromLatin1(e.entry)); },
            [&](QDialog* dialog) { opened = dialog ? dialog->objectName() : QStringLiteral("nothing"); });
        EXPECT_EQ(opened, QString::fromLatin1(e.tool));
        // Ends the pending click by hand, so the next pass starts with the flag cleared and the
        // timer stopped.
        panel->tmrSysTool_Timer();
    }
}
