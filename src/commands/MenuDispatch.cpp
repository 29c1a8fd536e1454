/*
 * Turns a menu key into an action. DispatchMenuCommand tries three stages in order: the module,
 * tab, tool-group and tool commands from the shell's tables, then the fixed window commands here,
 * and last the add-ins. The first stage that knows the key ends the search, so an add-in cannot
 * take over a key that an earlier stage handles. Both lookup tables are function-local statics,
 * filled at first use and unchanged afterwards.
 */
#include "commands/MenuDispatch.h"

#include "core/SysEnvironment.h"
#include "core/WindowHelpers.h"
#include "shell/AddinFramework.h"
#include "shell/ProgramInfo.h"
#include "shell/ShellHooks.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"

#include <QDesktopServices>
#include <QHash>

#include <functional>

namespace {

const QString kReleaseNotesSignature = QStringLiteral("qz.ostrel.sys");
const QString kForumPath = QStringLiteral("/club/index.php");

// The menu's module commands and the tabs they open, keyed as the module table's rows give them;
// the tool groups beside them.
const QHash<QString, MainCommand>& moduleCommands()
{
    static const QHash<QString, MainCommand> commands = [] {
        QHash<QString, MainCommand> keyed;
        // insert() replaces an existing entry, so on equal keys a module or tab added below wins
        // over a tool group.
        for (const ToolGroup& group : ToolGroups())
            keyed.insert(group.menuKey, MainCommand::toolGroup(group.group));
        for (const ModuleOpener& module : ModuleOpeners()) {
            keyed.insert(ModuleMenuKey(module), MainCommand::module(module.moduleKey));
            // Tab commands carry the caption's index from 0: three captions give tabs 0, 1 and 2.
            for (int tab = 0; tab < module.tabCaptions.size(); ++tab)
                keyed.insert(ModuleTabMenuKey(module, tab), MainCommand::tab(module.moduleKey, tab));
        }
        return keyed;
    }();
    return commands;
}

MainCommand toolCommand(const QString& key)
{
    const ToolLauncher* tool = ToolOfMenuKey(key);
    // An unknown key gives a default command, which DispatchMenuCommand sees as Kind::None before
    // it goes on to the next stage.
    return tool ? MainCommand::tool(tool->toolKey) : MainCommand {};
}

void openPage(const QString& menuKey)
{
    const QUrl page = OstrelPageAddress(menuKey);
    if (page.isValid())
        QDesktopServices::openUrl(page);
}

void showReleaseNotes()
{
    OpenReleaseNotes(
        kReleaseNotesSignature, gPaths.value(PathIndex::Program) + QStringLiteral("Update/系统管理"), nullptr);
}

using WindowCommand = std::function<void(frmMain&, const QString& key)>;

// The commands that are neither modules nor tools.
const QHash<QString, WindowCommand>& windowCommands()
{
    const WindowCommand registered = [](frmMain& main, const QString& key) { RunMenuCommand(key, &main); };
    const WindowCommand page = [](frmMain&, const QString& key) { openPage(key); };
    // The table outlives a single call, so its functions capture no window and get the main window
    // as an argument. An entry with an empty body still claims its key: the click ends there and
    // does not go on to the add-ins.
    static const QHash<QString, WindowCommand> commands = {
        { QStringLiteral("mnuLogin"), [](frmMain& main, const QString&) { main.ReLogin(); } },
        { QStringLiteral("mnuExit"), [](frmMain& main, const QString&) { main.QuitSystem(); } },
        { QStringLiteral("mnuFindText"), registered },
        { QStringLiteral("mnuToolTheme"), registered },
        { QStringLiteral("mnuToolAddins"), registered },
        { QStringLiteral("mnuToolNews"), registered },
        { QStringLiteral("mnuToolUpgrade"), registered },
        { QStringLiteral("mnuToolIIC"), [](frmMain&, const QString&) {} },
        { QStringLiteral("mnuViewToolbar"), [](frmMain& main, const QString&) { main.ToggleToolbar(); } },
        { QStringLiteral("mnuViewStatusBar"), [](frmMain& main, const QString&) { main.ToggleStatusBar(); } },
        { QStringLiteral("mnuViewExplorer"), [](frmMain& main, const QString&) { main.ToggleExplorer(); } },
        { QStringLiteral("mnuHelpContents"), [](frmMain& main, const QString&) { main.ShowHelpContents(); } },
        { QStringLiteral("mnuLastUpdating"), [](frmMain&, const QString&) { showReleaseNotes(); } },
        { QStringLiteral("mnuHelpAbout"), [](frmMain& main, const QString&) { main.ShowAbout(); } },
        { QStringLiteral("mnuOstrelWeb"), page },
        { QStringLiteral("mnuOstrelBBS"), page },
    };
    return commands;
}

} // namespace

MainCommand MenuCommandOf(const QString& key)
{
    // Tools are looked up only for keys the module table lacks.
    const auto it = moduleCommands().constFind(key);
    return it != moduleCommands().constEnd() ? *it : toolCommand(key);
}

void DispatchMenuCommand(frmMain& main, const QString& key)
{
    const MainCommand command = MenuCommandOf(key);
    if (command.kind != MainCommand::Kind::None) {
        main.RunCommand(command);
        return;
    }
    const auto it = windowCommands().constFind(key);
    if (it != windowCommands().constEnd()) {
        (*it)(main, key);
        return;
    }
    Addins().RunExtensionShortcut(kMenuExtensionPath, QStringLiteral("MenuItem"), key);
}

QUrl OstrelPageAddress(const QString& menuKey)
{
    QUrl page = ProgramHomePage();
    // An invalid address goes back as an empty one, and openPage then opens nothing.
    if (!page.isValid())
        return {};
    // Only path, query and fragment change; scheme, host and port stay as the home page has them.
    // Other keys get the home page unchanged.
    if (menuKey == QLatin1String("mnuOstrelBBS")) {
        page.setPath(kForumPath);
        page.setQuery(QString());
        page.setFragment(QString());
    }
    return page;
}
