// What the main window offers under which keys and rights, and the registry through which the
// windows of later folders plug in.
#include "shell/MainWindowTables.h"
#include "shell/ModuleWindow.h"
#include "shell/WindowRegistry.h"

#include <QDialog>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// The smallest window a factory of the registry can return: it ignores the operations it is given,
// as the tests look at identity and lifetime alone.
class PlainModuleWindow : public ModuleWindow
{
public:
    PlainModuleWindow()
        : ModuleWindow(CloseHandler::Consents)
    {
    }
    void subOperate(const QString&, short) override { }
};

// The registry outlives a single test, so it is emptied on both sides of each one. Several
// factories hold references to local variables of their test and must not stay registered after
// it.
class WindowRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearWindowRegistry(); }
    void TearDown() override { ClearWindowRegistry(); }
};

} // namespace

TEST(MainWindowTables, RightsGuardTheModulesAndFourTools)
{
    // Lists, in table order, the modules whose right differs from 6001. Four of the 18 rows do, so
    // the other 14 are guarded by 6001; a new row or a changed order has to be entered here too.
    QStringList byRight;
    for (const ModuleOpener& opener : ModuleOpeners())
        if (opener.right != QLatin1String("6001"))
            byRight << opener.moduleKey + u' ' + opener.right;
    EXPECT_EQ(ModuleOpeners().size(), 18);
    EXPECT_EQ(byRight, (QStringList { "BaseParam 6002", "Computer 6008", "User 6007", "MarcIndex 6003" }));
    EXPECT_EQ(FindModuleOpener(QStringLiteral("Nothing")), nullptr);
    // Keys are compared with their case: "basecode" does not find BaseCode, and an unknown key
    // gives a null pointer.
    EXPECT_EQ(FindModuleOpener(QStringLiteral("basecode")), nullptr);

    // Tools with an empty right are left out, which leaves the four that ask for one of their own.
    QStringList toolRights;
    for (const ToolLauncher& tool : ToolLaunchers())
        if (!tool.right.isEmpty())
            toolRights << tool.toolKey + u' ' + tool.right;
    EXPECT_EQ(
        toolRights, (QStringList { "frmRebuiltMarcIDX 6006", "frmExport 6004", "frmImport 6005", "frmMarcData 6009" }));
}

TEST(MainWindowTables, TheToolPanelListsEachGroupUnderL1Onwards)
{
    EXPECT_EQ(ToolsOfGroup(1).size(), 8);
    EXPECT_EQ(ToolsOfGroup(2).size(), 4);
    EXPECT_EQ(ToolsOfGroup(3).size(), 6);
    EXPECT_TRUE(ToolsOfGroup(4).isEmpty());
    // A panel key is the letter L and the tool's place in its group, counted from 1, so L5 of
    // group 1 is its fifth tool. L7 lies beyond the six tools of group 3, T1 has the wrong letter
    // and group 0 does not exist; each gives an empty string.
    EXPECT_EQ(ToolOfPanelItem(1, QStringLiteral("L5")), QStringLiteral("frmExport"));
    EXPECT_EQ(ToolOfPanelItem(2, QStringLiteral("L4")), QStringLiteral("frmCallNoMaxNo"));
    EXPECT_EQ(ToolOfPanelItem(3, QStringLiteral("L5")), QStringLiteral("frmCheckCode"));
    EXPECT_EQ(ToolOfPanelItem(3, QStringLiteral("L7")), QString());
    EXPECT_EQ(ToolOfPanelItem(3, QStringLiteral("T1")), QString());
    EXPECT_EQ(ToolOfPanelItem(0, QStringLiteral("L1")), QString());
    EXPECT_EQ(FindToolGroup(2)->caption, QStringLiteral("系统工具"));
    EXPECT_EQ(FindToolGroup(3)->caption, QStringLiteral("维护工具"));
}

TEST_F(WindowRegistryTest, ASharedWindowIsMadeOnFirstUseAndAgainOnlyAfterItWasDeleted)
{
    int made = 0;
    // Registering stores the factory without calling it. Asking whether a key is registered, or
    // asking for a different key, makes no window either, so made is still 0 below.
    RegisterModuleWindow(QStringLiteral("BaseCode"), [&made] {
        ++made;
        return new PlainModuleWindow;
    });
    EXPECT_TRUE(IsModuleWindowRegistered(QStringLiteral("BaseCode")));
    EXPECT_FALSE(IsModuleWindowRegistered(QStringLiteral("BaseParam")));
    EXPECT_EQ(SharedModuleWindow(QStringLiteral("BaseParam")), nullptr);
    EXPECT_EQ(made, 0);
    ModuleWindow* first = SharedModuleWindow(QStringLiteral("BaseCode"));
    EXPECT_EQ(SharedModuleWindow(QStringLiteral("BaseCode")), first);
    EXPECT_EQ(made, 1);
    // The window may be deleted from outside the registry, which must then not hand out the old
    // pointer but call the factory a second time.
    delete first;
    QPointer<ModuleWindow> second = SharedModuleWindow(QStringLiteral("BaseCode"));
    EXPECT_EQ(made, 2);

    // One dialog has no parent and one belongs to this widget. DeleteSharedWindows removes the
    // first and must leave the second, which its parent deletes at the end of the test.
    QWidget owner;
    RegisterToolDialog(QStringLiteral("frmPwdMan"), [] { return new QDialog; });
    RegisterToolDialog(QStringLiteral("frmUnLock"), [&owner] { return new QDialog(&owner); });
    // A QPointer becomes null when its object is deleted, so the checks after DeleteSharedWindows
    // need not touch freed memory.
    QPointer<QDialog> unowned = SharedToolDialog(QStringLiteral("frmPwdMan"));
    QPointer<QDialog> owned = SharedToolDialog(QStringLiteral("frmUnLock"));
    EXPECT_TRUE(IsToolRegistered(QStringLiteral("frmUnLock")));
    EXPECT_FALSE(IsToolRegistered(QStringLiteral("frmExport")));
    EXPECT_TRUE(SharedWizardSteps(QStringLiteral("frmPwdMan")).isEmpty()) << "a dialog is no wizard";
    DeleteSharedWindows();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(unowned.isNull());
    EXPECT_FALSE(owned.isNull()) << "a window with an owner goes with its owner";
}

TEST_F(WindowRegistryTest, WizardStepsAndMenuCommands)
{
    int made = 0;
    RegisterToolWizard(QStringLiteral("frmImport"), [&made] {
        ++made;
        return QList<QDialog*> { new QDialog, new QDialog, new QDialog, new QDialog };
    });
    // The first request runs the factory; the next one returns the same four pointers without
    // running it.
    const QList<QDialog*> steps = SharedWizardSteps(QStringLiteral("frmImport"));
    EXPECT_EQ(steps.size(), 4);
    EXPECT_EQ(SharedWizardSteps(QStringLiteral("frmImport")), steps);
    delete steps[2]; // a step the wizard deleted: the steps are made again as a whole
    EXPECT_EQ(SharedWizardSteps(QStringLiteral("frmImport")).size(), 4);
    EXPECT_EQ(made, 2);
    // The three surviving steps of the first set are deleted here, by hand. steps[2] is already
    // gone, so its pointer is merely compared; deleting it again would be an error.
    for (QDialog* step : steps)
        if (step != steps[2])
            delete step;

    QWidget main;
    QWidget* ranWith = nullptr;
    // With no command registered the call reports false and does nothing. After registration it
    // reports true and passes the given widget on to the command.
    EXPECT_FALSE(RunMenuCommand(QStringLiteral("mnuFindText"), &main));
    RegisterMenuCommand(QStringLiteral("mnuFindText"), [&ranWith](QWidget* owner) { ranWith = owner; });
    EXPECT_TRUE(RunMenuCommand(QStringLiteral("mnuFindText"), &main));
    EXPECT_EQ(ranWith, &main);
}

// A row without a registered window, or a window without a row, stops the start-up; each is named.
TEST_F(WindowRegistryTest, TheModuleTableAndTheRegisteredWindowsMustAgree)
{
    struct Case
    {
        const char* what;
        QStringList left; // rows whose window is not registered
        QStringList extra; // windows registered without a row
        QStringList expected;
    };
    // Rows without a window are reported before windows without a row. The last case gives both:
    // "press" does not serve the row "Press", as keys are compared with their case.
    const QList<Case> cases = {
        { "all registered", {}, {}, {} },
        { "a row without a window", { "Word" }, {}, { "模块 Word 没有登记窗口" } },
        { "two rows without", { "BaseParam", "Current" }, {},
            { "模块 BaseParam 没有登记窗口", "模块 Current 没有登记窗口" } },
        { "a window without a row", {}, { "Stray" }, { "窗口 Stray 不在模块表中" } },
        { "a key differing in case", { "Press" }, { "press" },
            { "模块 Press 没有登记窗口", "窗口 press 不在模块表中" } },
    };
    for (const Case& c : cases) {
        // Each case starts from an empty registry, or the windows of the case before would hide
        // the rows left out in this one.
        ClearWindowRegistry();
        for (const ModuleOpener& module : ModuleOpeners())
            if (!c.left.contains(module.moduleKey))
                RegisterModuleWindow(module.moduleKey, [] { return new PlainModuleWindow; });
        for (const QString& key : c.extra)
            RegisterModuleWindow(key, [] { return new PlainModuleWindow; });
        EXPECT_EQ(ModuleWindowMismatches(), c.expected) << c.what;
    }
    // With nothing registered, each row of the table yields one mismatch.
    ClearWindowRegistry();
    EXPECT_EQ(ModuleWindowMismatches().size(), ModuleOpeners().size()) << "nothing registered";
}

// The keys the menu and the side bar use are read from a row: its group's prefix, its tab letter in
// the group's order of modules with tabs, the group's number.
TEST(MainWindowTables, TheKeysOfAModuleAreReadFromItsRow)
{
    struct Case
    {
        const char* module;
        const char* node;
        const char* menu;
        const char* firstTabNode;
        const char* lastTabMenu;
    };
    // Tab letters start again in each group: BaseCode and CircBase are both L, so both have a node
    // L1. The menu key puts the group number between letter and tab number: L17 is group 1, tab 7,
    // and L26 is group 2, tab 6. Modules without tabs have empty strings here.
    const Case cases[] = {
        { "BaseParam", "SystemBaseParam", "mnuSystemBaseParam", "", "" },
        { "BaseCode", "SystemBaseCode", "mnuSystemBaseCode", "L1", "L17" },
        { "LocationSort", "SystemLocationSort", "mnuSystemLocationSort", "V1", "V16" },
        { "MarcIndex", "SystemMarcIndex", "mnuSystemMarcIndex", "T1", "T14" },
        { "CircBase", "CirculateCircBase", "mnuCirculateCircBase", "L1", "L26" },
        { "OpenClose", "CirculateOpenClose", "mnuCirculateOpenClose", "V1", "V22" },
        { "Current", "CirculateCurrent", "mnuCirculateCurrent", "", "" },
    };
    for (const Case& c : cases) {
        const ModuleOpener* module = FindModuleOpener(QString::fromLatin1(c.module));
        ASSERT_NE(module, nullptr) << c.module;
        EXPECT_EQ(ModuleNodeKey(*module), QString::fromLatin1(c.node));
        EXPECT_EQ(ModuleMenuKey(*module), QString::fromLatin1(c.menu));
        // A module without tabs has no tab 0, and tabs - 1 would be -1, so the tab functions are
        // not called for it.
        const int tabs = int(module->tabCaptions.size());
        EXPECT_EQ(tabs ? ModuleTabNodeKey(*module, 0) : QString(), QString::fromLatin1(c.firstTabNode)) << c.module;
        EXPECT_EQ(tabs ? ModuleTabMenuKey(*module, tabs - 1) : QString(), QString::fromLatin1(c.lastTabMenu))
            << c.module;
    }
    // The group's key and its prefix can differ: Circle gives mnuCirculate. The separator key
    // joins the group number and the position, 1 and 4 for mnuBar14.
    EXPECT_EQ(GroupMenuKey(QStringLiteral("Circle")), QStringLiteral("mnuCirculate"));
    EXPECT_EQ(GroupSeparatorKey(QStringLiteral("System"), 4), QStringLiteral("mnuBar14"));
    EXPECT_FALSE(FindModuleOpener(QStringLiteral("LocationSort"))->tabsCallHandler);
    EXPECT_TRUE(FindModuleOpener(QStringLiteral("OpenClose"))->tabsCallHandler);
}
