#pragma once

#include <QList>
#include <QString>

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

// The module windows the main window opens, with the right each opener checks.
struct ModuleOpener
{
    QString moduleKey;
    QString right;
};
const QList<ModuleOpener>& ModuleOpeners();
const ModuleOpener* FindModuleOpener(const QString& moduleKey); // nullptr for an unknown key

// The modules whose tabs the menu and the side bar select: how many tabs, and whether the window's
// tab-change handler runs after a tab is selected (the location-order window has none).
struct ModuleTabs
{
    QString moduleKey;
    int count;
    bool callsHandler;
};
const ModuleTabs* FindModuleTabs(const QString& moduleKey);

// The three tool groups: 1 MARC tools, 2 maintenance tools, 3 other tools. The caption names the
// group in the side bar and titles the tool panel that shows it.
struct ToolGroup
{
    int group;
    QString nodeKey; // the group's node in the side bar's tool tree
    QString caption;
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
};
const QList<ToolLauncher>& ToolLaunchers();
const ToolLauncher* FindToolLauncher(const QString& toolKey);
// The tools of a group in their order; empty for an unknown group.
QList<ToolLauncher> ToolsOfGroup(int group);
// The tool panel lists a group's tools under "L1", "L2" ...; the tool of such an item, or "".
QString ToolOfPanelItem(int group, const QString& itemKey);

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
