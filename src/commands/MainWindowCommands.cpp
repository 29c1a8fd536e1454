/*
 * Puts the main window's bars together and routes their clicks: BuildCommandBars runs the builders
 * and then ties each click signal to its dispatcher, and InstallMainWindowCommands hands that
 * function to the shell with two others.
 */
#include "commands/MainWindowCommands.h"

#include "commands/AddinMenuMerge.h"
#include "commands/LocationMenus.h"
#include "commands/MainMenu.h"
#include "commands/MainWindowFindSource.h"
#include "commands/MenuDispatch.h"
#include "commands/QuickSearchBoxes.h"
#include "commands/StandardToolbar.h"
#include "commands/ToolbarDispatch.h"
#include "platform/widgets/CommandBar.h"
#include "shell/ShellHooks.h"
#include "shell/frmMain.h"

void BuildCommandBars(frmMain& main)
{
    BuildMainMenu(*main.cmdBar);
    BuildStandardToolbar(main);
    BuildEmptyToolbar(main);
    ConnectQuickSearchBoxes(main);
    BuildLocationMenus(main);
    MainWindowFindSource::of(main); // the find dialog follows the windows opened from now on
    // The main window is the connection's context object, so Qt drops the connection when the
    // window is destroyed and the captured reference is not used after that.
    QObject::connect(
        main.cmdBar, &CommandBar::itemClicked, &main, [&main](const QString& key) { DispatchMenuCommand(main, key); });
    QObject::connect(main.tbToolbar, &CommandBar::itemClicked, &main,
        [&main](const QString& key) { DispatchToolbarCommand(main, key); });
}

void InstallMainWindowCommands()
{
    MainWindowCommandSteps steps;
    steps.buildCommandBars = BuildCommandBars;
    steps.showModuleToolbar = ShowModuleToolbar;
    steps.mergeAddinMenus = MergeAddinMenus;
    SetMainWindowCommandSteps(std::move(steps));
}
