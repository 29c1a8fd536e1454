#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the main window offers and under which keys: its module openers, the tabs the menu and the
// side bar select, its tool groups and tool launchers, and the side bar's groups and trees. Plain
// data, so the menu, the side bar, the tool panel and the tests read the same tables.

// One command of the main window, as the side bar, the main menu and the tool panel ask for it.
struct MainCommand
{
    enum class Kind
    {
        None,
        Module, // open the module window of a module key
        ModuleTab, // open it and select one of its tabs
        ToolGroup, // open the tool panel with a tool group
        Tool, // launch a tool
    };
    Kind kind = Kind::None;
    QString target; // the module key or the tool key
    int number = 0; // the tab (from 0) or the tool group (1 to 3)

    static MainCommand module(const QString& moduleKey);
    static MainCommand tab(const QString& moduleKey, int tab);
    static MainCommand toolGroup(int group);
    static MainCommand tool(const QString& toolKey);
    bool operator==(const MainCommand&) const = default;
};

// The quick-search boxes a module shows in the Standard toolbar's holder.
enum class QuickSearch
{
    None,
    Publisher, // cmbSearchPress and txtInputPress
    Word, // lblWord and txtInputWord
};

// The module windows the main window opens: one row a window is added to. The side bar's nodes, the
// main menu's commands and their keys, the tabs they select and the Standard toolbar's buttons are
// all read from it; the window itself is registered by its folder (RegisterModuleWindow), and
// ModuleWindowMismatches() names a row without a registered window or a window without a row, which
// the program refuses to start with.
struct ModuleOpener
{
    QString groupKey; // the side bar's group ("System", "Circle"), whose menu lists it as well
    QString moduleKey;
    QString caption; // of its menu command and its side-bar node
    QString right; // the right code the opener checks
    QStringList buttons; // the Standard toolbar's buttons it uses (see ModuleButtons.h)
    QStringList tabCaptions {}; // the tabs the menu and the side bar select, in the window's order
    bool tabsCallHandler = true; // whether the window's tab-change handler runs after a tab is selected
    bool separatorBefore = false; // the menu draws a line before its command
    QuickSearch search = QuickSearch::None;
};
const QList<ModuleOpener>& ModuleOpeners(); // in the order of the menus and the side bar
const ModuleOpener* FindModuleOpener(const QString& moduleKey); // nullptr for an unknown key
QList<ModuleOpener> ModulesOfGroup(const QString& groupKey);

// The keys read from a row. Its side-bar node is the group's prefix and the module key
// ("SystemBaseCode", "CirculateCircBase"), its menu command "mnu" and the node key, in the group's
// menu "mnuSystem" or "mnuCirculate". The modules with tabs of a group take the letters L, V and T in
// their order: the side bar names a tab by its letter and position from 1 ("L3"), the menu by its
// letter, the group's number (1, 2) and the position ("L13": the third tab of the base codes).
QString ModuleNodeKey(const ModuleOpener& module);
QString ModuleMenuKey(const ModuleOpener& module);
QString GroupMenuKey(const QString& groupKey);
QString ModuleTabNodeKey(const ModuleOpener& module, int tab); // tab from 0
QString ModuleTabMenuKey(const ModuleOpener& module, int tab);
// "mnuBar" with the group's number and a count from 1: the menu's separators.
QString GroupSeparatorKey(const QString& groupKey, int count);

// What the table and the registered windows disagree on, one line each: a row without a window
// registered under its key, a window registered under a key without a row. Empty when they agree.
QStringList ModuleWindowMismatches();

// The three tool groups: 1 MARC tools, 2 maintenance tools, 3 other tools. The caption names the
// group in the side bar, in the menu 系统维护工具 and titles the tool panel that shows it.
struct ToolGroup
{
    int group;
    QString nodeKey; // the group's node in the side bar's tool tree
    QString caption;
    QString menuKey; // the group's popup in the menu 系统维护工具
    QString menuItemPrefix; // its tools' menu commands are this and the tool's position from 1 ("L31")
};
const QList<ToolGroup>& ToolGroups();
const ToolGroup* FindToolGroup(int group);

// The tools, in the order of their groups. A tool key is the name of its window ("frmPwdMan"), or of
// its wizard ("frmExport" for the export wizard's steps frmExport01 to frmExport06). Tools without a
// right open for every operator who is logged in.
struct ToolLauncher
{
    QString toolKey;
    QString right;
    int group;
    QString label; // as the side bar and the tool panel list it
    QString menuCaption {}; // the menu's own words for the tool where they are not the label's; empty: the label
};
const QList<ToolLauncher>& ToolLaunchers();
const ToolLauncher* FindToolLauncher(const QString& toolKey);
// The tools of a group in their order; empty for an unknown group.
QList<ToolLauncher> ToolsOfGroup(int group);
// The tool panel lists a group's tools under "L1", "L2" ...; the tool of such an item, or "".
QString ToolOfPanelItem(int group, const QString& itemKey);
// The tool's command in its group's popup of the menu 系统维护工具, and its caption there.
QString ToolMenuKey(const ToolLauncher& tool);
QString ToolMenuCaption(const ToolLauncher& tool);
// The tool a menu command of a group's popup names ("L32"); nullptr for none.
const ToolLauncher* ToolOfMenuKey(const QString& key);

// The side bar: three groups, each with a tree of keyed nodes. A node's click and double click
// each run a command (Kind::None: nothing).
struct NavigationGroup
{
    QString key;
    QString caption;
    QString icon; // the picture of the group and of every node of its tree (ProgramIcon)
};
const QList<NavigationGroup>& NavigationGroups();

struct NavigationNode
{
    QString key;
    QString caption;
    QString parent; // empty for a top-level node
    MainCommand click;
    MainCommand doubleClick;
};
// The tree of a group, in the order its nodes are added; empty for an unknown group key.
QList<NavigationNode> NavigationNodes(const QString& groupKey);
