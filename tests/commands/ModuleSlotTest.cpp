// The single module window: opening after the right check, the close handshake, a window that
// closes itself while loading, tab commands, the tool panel and the tool launchers, from the menu
// and from the side bar.
#include "MainWindowFixture.h"
#include "support/MainWindowHands.h"

#include "commands/MenuDispatch.h"
#include "commands/ToolbarDispatch.h"
#include "platform/widgets/CommandBand.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/NavigationTree.h"
#include "platform/widgets/SideBar.h"
#include "shell/MainWindowTables.h"
#include "shell/WindowRegistry.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

using CloseHandler = ModuleWindow::CloseHandler;

} // namespace

TEST_F(MainWindowTest, AnOpenedModuleShowsMaximisedWithItsToolbarAndTakesItsClicks)
{
    registerModule(QStringLiteral("Location"));
    frmMain& main = openMainWindow();
    DispatchMenuCommand(main, QStringLiteral("mnuSystemLocation"));
    RecordingModuleWindow* location = module(QStringLiteral("Location"));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->loads, 1);
    EXPECT_TRUE(location->isVisible());
    EXPECT_EQ(main.ActiveChildForm(), location);
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("Location"));
    QMdiSubWindow* frame = main.mdiClient->activeSubWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->widget(), location);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_TRUE(main.tbToolbar->isVisible());
    EXPECT_FALSE(main.tbBlack->isVisible());

    // The double enables no such buttons itself, so the test switches on the three it is going to
    // use.
    for (const char* key : { "New", "Modify", "Print" })
        ModuleWindow::SetButtonEnabled(QString::fromLatin1(key), true);
    QTest::mouseClick(main.tbToolbar->widgetForItem(QStringLiteral("Print")), Qt::LeftButton);
    main.tbToolbar->item(QStringLiteral("New"))->click();
    DispatchToolbarCommand(main, QStringLiteral("Modify")); // a pop-up menu's road
    DispatchToolbarCommand(main, QStringLiteral("Up")); // not a button of this module
    // Three different roads, a real mouse click, the item's click and the dispatcher, end in the
    // same subOperate call with index 0. "Up" leaves no entry, so a command the module does not
    // offer is dropped before it reaches the window.
    EXPECT_EQ(location->calls, (QStringList { "Print/0", "New/0", "Modify/0" }));
}

TEST_F(MainWindowTest, OpenersAndLaunchersRefuseWithoutTheirRight)
{
    for (const char* key : { "BaseParam", "BaseCode", "User", "Computer", "MarcIndex", "Press" })
        registerModule(QString::fromLatin1(key));
    for (const char* key : { "frmRebuiltMarcIDX", "frmMarcData" })
        registerToolDialog(QString::fromLatin1(key));
    int wizardLoads = 0;
    // The factory counts its runs, because a refused wizard must not even have its step windows
    // built.
    RegisterToolWizard(QStringLiteral("frmExport"), [&wizardLoads] {
        ++wizardLoads;
        return QList<QDialog*> { new QDialog, new QDialog };
    });
    // Replaces the operator from SetUp by one who lacks 6001, so the entries below have a right to
    // miss.
    logIn(QStringLiteral("LIB2"), { QStringLiteral("6000") });
    frmMain& main = openMainWindow();
    const char* refused[] = { "mnuSystemBaseParam", "L13", "mnuSystemUser", "mnuSystemComputer", "T11",
        "mnuSystemPress", "L31", "L35", "L38" };
    for (const char* key : refused) {
        SCOPED_TRACE(key);
        // A fresh recorder for each key, so every entry has to produce exactly one refusal of its
        // own.
        ScriptedMessages messages;
        DispatchMenuCommand(main, QString::fromLatin1(key));
        EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("ECM504") });
    }
    ScriptedMessages messages;
    // The side bar must refuse like the menu. Modules open there on a single click, tools on a
    // double click.
    ClickSideBarNode(main.tvBaseSet, QStringLiteral("L3"));
    DoubleClickSideBarNode(main.tvTools, QStringLiteral("L5"));
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("ECM504"), QStringLiteral("ECM504") }));
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("Nothing"));
    EXPECT_EQ(main.ActiveChildForm(), nullptr);
    // The pointer is filled by the factory, so null proves that the right is checked before a
    // window is created.
    EXPECT_EQ(module(QStringLiteral("BaseCode")), nullptr) << "nothing is loaded";
    EXPECT_EQ(toolDialog(QStringLiteral("frmRebuiltMarcIDX")), nullptr);
    EXPECT_EQ(wizardLoads, 0) << "no wizard window is loaded";

    logIn(QStringLiteral("ROOT"), {});
    DispatchMenuCommand(main, QStringLiteral("mnuSystemUser"));
    // The two messages are the side bar refusals from above; opening the user window as ROOT, with
    // an empty list of rights, added none.
    EXPECT_EQ(messages.count(), 2) << "ROOT holds every right";
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("User"));
}

TEST_F(MainWindowTest, WhatNoWindowIsRegisteredForDoesNothingAndSaysNothing)
{
    frmMain& main = openMainWindow();
    // Logging in without rights tells the two checks apart: if the right were tested first, these
    // keys would answer ECM504 instead of staying silent.
    logIn(QStringLiteral("LIB2"), {}); // no right at all: the right check is not even reached
    ScriptedMessages messages;
    for (const char* key : { "mnuSystemBaseCode", "L13", "mnuToolMarc", "L35", "T31", "mnuFindText", "mnuToolTheme",
             "mnuToolAddins", "mnuToolNews", "mnuLastUpdating", "mnuOstrelWeb", "mnuToolIIC" })
        DispatchMenuCommand(main, QString::fromLatin1(key));
    DoubleClickSideBarNode(main.tvTools, QStringLiteral("T1"));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("Nothing"));
    EXPECT_TRUE(main.mdiClient->subWindowList().isEmpty());
    // An unregistered command is not passed on to the add-ins as a shortcut either.
    EXPECT_TRUE(addins->calls.filter(QStringLiteral("RunExtensionShortcut")).isEmpty());
}

TEST_F(MainWindowTest, AWindowWithUnsavedChangesCanRefuseToClose)
{
    registerModule(QStringLiteral("BaseCode"));
    registerModule(QStringLiteral("Location"));
    frmMain& main = openMainWindow();
    main.OpenModule(QStringLiteral("BaseCode"));
    RecordingModuleWindow* baseCode = module(QStringLiteral("BaseCode"));
    // Loading switched both buttons off; enabling them puts the window into the state in which its
    // close handler asks.
    ModuleWindow::SetButtonEnabled(QStringLiteral("Save"), true);
    ModuleWindow::SetButtonEnabled(QStringLiteral("Cancel"), true);
    // Taken after the buttons were changed, as the picture the toolbar must still show once the
    // other module has been refused.
    const QStringList baseCodeButtons = shownButtons();

    ScriptedMessages messages;
    messages.answer(PromptAnswer::Cancel);
    ClickSideBarNode(main.tvBaseSet, QStringLiteral("SystemLocation"));
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("WCM003") });
    EXPECT_FALSE(main.bolUnload);
    EXPECT_TRUE(baseCode->isVisible());
    EXPECT_EQ(baseCode->loads, 1);
    // The pointer is valid although the opening was refused: the new window is created before the
    // old one is asked, but Form_Load waits for the answer.
    EXPECT_EQ(module(QStringLiteral("Location"))->loads, 0) << "the new window is neither loaded nor shown";
    EXPECT_EQ(main.ActiveChildForm(), baseCode);
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("BaseCode"));
    EXPECT_EQ(shownButtons(), baseCodeButtons);
    main.tbToolbar->item(QStringLiteral("Save"))->click();
    EXPECT_EQ(baseCode->calls, QStringList { QStringLiteral("Save/0") }) << "clicks still reach the old window";

    messages.answer(PromptAnswer::Ok);
    ClickSideBarNode(main.tvBaseSet, QStringLiteral("SystemLocation"));
    // The consent sets bolUnload back to true; had the earlier refusal stuck, the new module could
    // not have opened.
    EXPECT_TRUE(main.bolUnload);
    EXPECT_FALSE(baseCode->isVisible());
    EXPECT_FALSE(baseCode->isOpen());
    EXPECT_EQ(module(QStringLiteral("Location"))->loads, 1);
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("Location"));
}

TEST_F(MainWindowTest, EachCloseHandlerAnswersAsItsKindSays)
{
    // Three kinds side by side: Press agrees without asking, NewBook has no handler at all, and
    // CircBase uses the default, which asks when there are unsaved changes.
    registerModule(QStringLiteral("Press"), CloseHandler::Consents);
    registerModule(QStringLiteral("NewBook"), CloseHandler::None);
    registerModule(QStringLiteral("CircBase"));
    frmMain& main = openMainWindow();
    ScriptedMessages messages;
    main.OpenModule(QStringLiteral("Press"));
    // Marks the window as unsaved, which would bring up WCM003 if its handler were the asking
    // kind.
    ModuleWindow::SetButtonEnabled(QStringLiteral("Cancel"), true);
    main.txtInputPress->setText(QStringLiteral("中华"));
    main.OpenModule(QStringLiteral("NewBook"));
    EXPECT_EQ(messages.count(), 0) << "the publisher window closes without a question";
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("NewBook"));

    // NewBook does not touch the flag, so whatever value it holds decides. With false the opening
    // of CircBase stops, without any message to explain it.
    main.bolUnload = false; // as a close handler that ran before might have left it
    main.OpenModule(QStringLiteral("CircBase"));
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("NewBook")) << "a window without a handler leaves bolUnload";
    // Set by hand for the same reason: the window in the slot would never turn the flag back
    // itself.
    main.bolUnload = true;
    main.OpenModule(QStringLiteral("Press"));
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("Press"));
    EXPECT_TRUE(main.txtInputPress->text().isEmpty()) << "the opener empties the publisher box";
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainWindowTest, OpeningTheOpenModuleReloadsItAfterTheQuestion)
{
    registerModule(QStringLiteral("BaseParam"));
    // Replaces the rights 6000 and 6001 from SetUp; the openings below therefore succeed with 6002
    // alone.
    logIn(QStringLiteral("LIB1"), { QStringLiteral("6002") });
    frmMain& main = openMainWindow();
    main.OpenModule(QStringLiteral("BaseParam"));
    main.OpenModule(QStringLiteral("BaseParam"));
    // Opening the module that is already open goes through the full close and load. No question
    // comes up here, because nothing is unsaved yet.
    EXPECT_EQ(module(QStringLiteral("BaseParam"))->loads, 2);
    ModuleWindow::SetButtonEnabled(QStringLiteral("Cancel"), true);
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Cancel);
    main.OpenModule(QStringLiteral("BaseParam"));
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("WCM003") });
    // Cancel stops the reload before Form_Load, so the count stays at 2 and the operator's changes
    // are not overwritten.
    EXPECT_EQ(module(QStringLiteral("BaseParam"))->loads, 2);
    EXPECT_TRUE(module(QStringLiteral("BaseParam"))->isVisible());
}

TEST_F(MainWindowTest, AWindowThatClosesItselfLeavesTheEmptyToolbar)
{
    registerModule(QStringLiteral("BaseCode"));
    // The flag is set through configure, since the window does not exist before its first opening
    // and closes itself during that very load.
    registerModule(QStringLiteral("CircBase"), CloseHandler::AsksWhenUnsaved, 0,
        [](RecordingModuleWindow& w) { w.failLoad = true; });
    frmMain& main = openMainWindow();
    main.OpenModule(QStringLiteral("BaseCode"));
    ModuleWindow::SetButtonEnabled(QStringLiteral("Cancel"), true);
    ScriptedMessages messages;
    // One answer is enough: it is for BaseCode, which has unsaved changes. The failing window must
    // close without asking.
    messages.answer(PromptAnswer::Ok);
    main.OpenModule(QStringLiteral("CircBase"));
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("WCM003") }) << "no question for the failed window";
    EXPECT_FALSE(module(QStringLiteral("BaseCode"))->isOpen());
    EXPECT_FALSE(module(QStringLiteral("CircBase"))->isVisible());
    // BaseCode had already gone when CircBase gave up, so there is no window to return to and the
    // slot ends up empty.
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("Nothing"));
    EXPECT_TRUE(main.tbBlack->isVisible());
    DispatchToolbarCommand(main, QStringLiteral("New"));
    EXPECT_TRUE(module(QStringLiteral("CircBase"))->calls.isEmpty());
    // With the slot empty, the New command goes to the add-ins as a single extension shortcut
    // instead of to the closed window.
    EXPECT_EQ(addins->calls.filter(QStringLiteral("RunExtensionShortcut")).size(), 1);

    // The next opening proceeds normally; an open window that closes itself later does the same.
    main.OpenModule(QStringLiteral("BaseCode"));
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("BaseCode"));
    // Closes the window directly and not through the main window, which still has to notice it and
    // empty the slot.
    module(QStringLiteral("BaseCode"))->close();
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("Nothing"));
}

TEST_F(MainWindowTest, TabCommandsOpenTheModuleSelectTheTabAndCallItsHandlerOnce)
{
    // The tab counts must cover the highest index chosen below: 4 of 7 in BaseCode, 3 of 6 in
    // LocationSort and 1 of 2 in OpenClose.
    registerModule(QStringLiteral("BaseCode"), CloseHandler::AsksWhenUnsaved, 7);
    registerModule(QStringLiteral("LocationSort"), CloseHandler::AsksWhenUnsaved, 6);
    registerModule(QStringLiteral("OpenClose"), CloseHandler::AsksWhenUnsaved, 2);
    frmMain& main = openMainWindow();
    ASSERT_TRUE(ChooseMenuCommand(*main.cmdBar, QStringLiteral("L13"), MenuHand::Keyboard));
    RecordingModuleWindow* baseCode = module(QStringLiteral("BaseCode"));
    EXPECT_EQ(baseCode->tabs->currentIndex(), 2);
    // The command passes the tab shown before, 0. There is no -1 beside it, so the tab control's
    // own signal did not call the handler a second time.
    EXPECT_EQ(baseCode->tabClicks, QList<short> { 0 });

    baseCode->tabClicks.clear();
    ClickSideBarNode(main.tvBaseSet, QStringLiteral("L5"));
    EXPECT_EQ(baseCode->loads, 2) << "the open module is loaded again";
    EXPECT_EQ(baseCode->tabs->currentIndex(), 4);
    // The window stood at tab 2, but the reload went back to 0 before tab 4 was chosen, so the
    // previous tab is 0 and not 2.
    EXPECT_EQ(baseCode->tabClicks, QList<short> { 0 }) << "the freshly loaded window showed tab 0";

    ModuleWindow::SetButtonEnabled(QStringLiteral("Cancel"), true);
    baseCode->tabClicks.clear();
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Cancel);
    DispatchMenuCommand(main, QStringLiteral("L12"));
    EXPECT_EQ(baseCode->tabs->currentIndex(), 4) << "Cancel keeps the window and its tab";
    EXPECT_TRUE(baseCode->tabClicks.isEmpty());
    // Kept for the next command: BaseCode is still unsaved and asks again when V14 opens
    // LocationSort.
    messages.answer(PromptAnswer::Ok);

    ASSERT_TRUE(ChooseMenuCommand(*main.cmdBar, QStringLiteral("V14"), MenuHand::Mouse));
    RecordingModuleWindow* sort = module(QStringLiteral("LocationSort"));
    EXPECT_EQ(sort->tabs->currentIndex(), 3);
    // The tab does move to 3, but the list stays empty: neither a direct call nor the window's own
    // signal reached the handler.
    EXPECT_TRUE(sort->tabClicks.isEmpty()) << "the location order has no tab-change handler";
    ClickSideBarNode(main.tvRecycleParam, QStringLiteral("V2"));
    EXPECT_EQ(module(QStringLiteral("OpenClose"))->tabs->currentIndex(), 1);
    EXPECT_EQ(module(QStringLiteral("OpenClose"))->tabClicks, QList<short> { 0 });
}

// A window menu runs no command of an entry that opens further entries; each such entry offers
// its own command as the first of those entries.
TEST_F(MainWindowTest, EntriesThatOpenFurtherEntriesRunTheirOwnCommandByMouseAndByKeyboard)
{
    for (const char* key : { "BaseCode", "LocationSort", "MarcIndex", "CircBase", "OpenClose" })
        registerModule(QString::fromLatin1(key));
    registerToolPanel();
    frmMain& main = openMainWindow();
    // ROOT logs in once the main window is open; rights are looked up when a command runs, so the
    // new session counts at once.
    logIn(QStringLiteral("ROOT"), {}); // every module's right
    // A null module marks a tool group: that row is checked against the tool panel and its group
    // number instead of a module key.
    const struct
    {
        const char* item;
        const char* module; // or a tool group
        short group;
    } cases[] = {
        { "mnuSystemBaseCode", "BaseCode", 0 },
        { "mnuSystemLocationSort", "LocationSort", 0 },
        { "mnuSystemMarcIndex", "MarcIndex", 0 },
        { "mnuCirculateCircBase", "CircBase", 0 },
        { "mnuCirculateOpenClose", "OpenClose", 0 },
        { "mnuToolMarc", nullptr, 1 },
        { "mnuToolVindicate", nullptr, 2 },
        { "mnuToolOther", nullptr, 3 },
    };
    // The keyboard round repeats the same rows on windows that already exist, which is why the
    // checks below compare with counts taken just before.
    for (const MenuHand hand : { MenuHand::Mouse, MenuHand::Keyboard }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.item) + (hand == MenuHand::Mouse ? " by mouse" : " by keyboard"));
            const QString moduleKey = QString::fromLatin1(c.module ? c.module : "");
            // Before the first opening the pointer is null and the count starts at 0; on the
            // keyboard round it starts at the loads made so far.
            const int loads = c.module && module(moduleKey) ? module(moduleKey)->loads : 0;
            const qsizetype listed = toolPanel() ? toolPanel()->groups.size() : 0;
            ASSERT_TRUE(ChooseMenuCommand(*main.cmdBar, QString::fromLatin1(c.item), hand));
            if (c.module) {
                EXPECT_EQ(main.ActiveModuleKey(), moduleKey);
                ASSERT_NE(module(moduleKey), nullptr);
                // Exactly one more load: the command ran, and it did not run twice for one choice.
                EXPECT_EQ(module(moduleKey)->loads, loads + 1);
            } else {
                ASSERT_NE(toolPanel(), nullptr);
                // This also shows that the panel is reused: a newly created one would hold a
                // single group, while the second row already expects two.
                ASSERT_EQ(toolPanel()->groups.size(), listed + 1);
                EXPECT_EQ(toolPanel()->groups.last(), c.group);
                EXPECT_TRUE(toolPanel()->isVisible());
            }
        }
    }
    // The entry's own first entry follows it: a hidden or disabled entry offers nothing.
    CommandItem* baseCode = main.cmdBar->item(QStringLiteral("mnuSystemBaseCode"));
    // The leading entry has to follow its owner's state; otherwise a disabled command could still
    // be chosen inside the popup.
    baseCode->setEnabled(false);
    EXPECT_FALSE(baseCode->popupBar()->leadEntry()->isEnabled());
    EXPECT_EQ(baseCode->popupBar()->leadEntry()->text(), QStringLiteral("系统基本代码管理"));
    EXPECT_EQ(baseCode->popupBar()->items().size(), 7) << "the bar's own items are unchanged";
    EXPECT_EQ(main.cmdBar->item(QStringLiteral("mnuSystem"))->popupBar()->leadEntry(), nullptr)
        << "the menu bar's own entries only open their popups";
}

TEST_F(MainWindowTest, ToolGroupsOpenTheToolPanelWithTheCaptionsOfTheSideBar)
{
    registerModule(QStringLiteral("Press"));
    registerToolPanel();
    frmMain& main = openMainWindow();
    // A module is opened first, so the test can see the tool panel take its place.
    main.OpenModule(QStringLiteral("Press"));
    ASSERT_TRUE(ChooseMenuCommand(*main.cmdBar, QStringLiteral("mnuToolVindicate"), MenuHand::Mouse));
    RecordingToolPanel* panel = toolPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->groups, QList<short> { 2 });
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("系统工具"));
    EXPECT_EQ(panel->hcSysTool()->caption(), QStringLiteral("系统工具"));
    // The panel occupies the window area without counting as a module, so the key goes back to
    // "Nothing" and the empty toolbar returns.
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("Nothing"));
    EXPECT_TRUE(main.tbBlack->isVisible());
    EXPECT_FALSE(module(QStringLiteral("Press"))->isOpen());

    ClickSideBarNode(main.tvTools, QStringLiteral("OtherTools"));
    // The pointer from the first opening is still the panel in use, and its list grows from { 2 }
    // to { 2, 3 } instead of starting anew.
    EXPECT_EQ(panel->groups, (QList<short> { 2, 3 }));
    EXPECT_EQ(panel->hcSysTool()->caption(), QStringLiteral("维护工具"));
    ClickSideBarNode(main.tvTools, QStringLiteral("MarcTools"));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("MARC工具"));
    ClickSideBarNode(main.tvTools, QStringLiteral("L1")); // a single click on a tool does nothing
    // The three are groups 2, 3 and 1 from the clicks above; the click on L1 added nothing.
    EXPECT_EQ(panel->groups.size(), 3);
}

TEST_F(MainWindowTest, AToolStartsAlikeFromTheSideBarTheMenuAndTheToolPanel)
{
    registerModule(QStringLiteral("BaseCode"));
    registerToolDialog(QStringLiteral("frmPwdMan"));
    frmMain& main = openMainWindow();
    main.OpenModule(QStringLiteral("BaseCode"));
    // Unsaved changes make a wrong path visible: if a launch tried to close the module window, it
    // would have to ask first.
    ModuleWindow::SetButtonEnabled(QStringLiteral("Cancel"), true);
    DispatchMenuCommand(main, QStringLiteral("T31"));
    DoubleClickSideBarNode(main.tvTools, QStringLiteral("T1"));
    // Item L1 in group 3 of the panel leads to the same tool as menu key T31 and side bar node T1.
    main.LaunchTool(ToolOfPanelItem(3, QStringLiteral("L1")));
    RecordingToolDialog* tool = toolDialog(QStringLiteral("frmPwdMan"));
    ASSERT_NE(tool, nullptr);
    // A count of 3 on one object means that each road showed the same dialog; one built anew per
    // launch would have counted 1. Each launch returned because the dialog accepts itself.
    EXPECT_EQ(tool->shown, 3);
    EXPECT_TRUE(tool->modalWithoutOwner);
    EXPECT_TRUE(module(QStringLiteral("BaseCode"))->isOpen()) << "the module window stays behind the tool";
    EXPECT_TRUE(ModuleWindow::HasUnsavedChanges());
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("BaseCode"));

    DoubleClickSideBarNode(main.tvTools, QStringLiteral("OtherTools")); // a group node launches nothing
    EXPECT_EQ(tool->shown, 3);
}

TEST_F(MainWindowTest, AfterTheWizardNoStepWindowStaysOpen)
{
    logIn(QStringLiteral("LIB1"), { QStringLiteral("6004") });
    // The steps live outside the factory, so the test can still examine them after the launcher
    // has returned.
    QList<QPointer<QDialog>> steps;
    bool secondShown = false;
    RegisterToolWizard(QStringLiteral("frmExport"), [&steps, &secondShown] {
        for (int i = 0; i < 6; ++i)
            steps << new QDialog;
        // "Next" of the first step shows the second one, then the first step is left.
        QObject::connect(steps[0], &QDialog::finished, [&steps, &secondShown] {
            steps[1]->show();
            // Noted at this moment, because at the end every step must be hidden. Without it the
            // final check would also pass if the second step had never appeared.
            secondShown = steps[1]->isVisible();
        });
        // Queued before the list is returned, so it takes effect once the launcher runs the first
        // step and an event loop is turning.
        QTimer::singleShot(0, steps[0], &QDialog::accept);
        return QList<QDialog*>(steps.begin(), steps.end());
    });
    frmMain& main = openMainWindow();
    DoubleClickSideBarNode(main.tvTools, QStringLiteral("L5"));
    // The factory appends on every run, so exactly 6 also means that it ran once; a second run
    // would make 12.
    ASSERT_EQ(steps.size(), 6);
    EXPECT_TRUE(secondShown);
    for (const QPointer<QDialog>& step : steps)
        EXPECT_FALSE(step->isVisible());
}
