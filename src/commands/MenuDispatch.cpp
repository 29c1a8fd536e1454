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
        QHash<QString, MainCommand> keyed = {
            { QStringLiteral("mnuToolMarc"), MainCommand::toolGroup(1) },
            { QStringLiteral("mnuToolVindicate"), MainCommand::toolGroup(2) },
            { QStringLiteral("mnuToolOther"), MainCommand::toolGroup(3) },
        };
        for (const ModuleOpener& module : ModuleOpeners()) {
            keyed.insert(ModuleMenuKey(module), MainCommand::module(module.moduleKey));
            for (int tab = 0; tab < module.tabCaptions.size(); ++tab)
                keyed.insert(ModuleTabMenuKey(module, tab), MainCommand::tab(module.moduleKey, tab));
        }
        return keyed;
    }();
    return commands;
}

// Tool keys are a prefix and a position from 1 ("L32": the second tool of the MARC tools).
struct ToolKeys
{
    const char* prefix;
    int group;
};
const ToolKeys kToolKeys[] = { { "L3", 1 }, { "V3", 2 }, { "T3", 3 } };

// The position a key names after the prefix: one digit from 1 to count; 0 when it names none.
int positionAfter(const QString& key, const char* prefix, int count)
{
    const QString start = QString::fromLatin1(prefix);
    if (key.size() != start.size() + 1 || !key.startsWith(start))
        return 0;
    const int position = key.back().digitValue();
    return position >= 1 && position <= count ? position : 0;
}

MainCommand toolCommand(const QString& key)
{
    for (const ToolKeys& tools : kToolKeys) {
        const QList<ToolLauncher> group = ToolsOfGroup(tools.group);
        if (const int position = positionAfter(key, tools.prefix, int(group.size())))
            return MainCommand::tool(group[position - 1].toolKey);
    }
    return {};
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
    if (!page.isValid())
        return {};
    if (menuKey == QLatin1String("mnuOstrelBBS")) {
        page.setPath(kForumPath);
        page.setQuery(QString());
        page.setFragment(QString());
    }
    return page;
}
