/*
 * Ties the main window to the add-in and theme collections, and starts the updater.
 * InstallAddinFramework hands an AddinHost to the shell; its overrides then act on the globals
 * gAddins, gThemes and gCurrentTheme, directly or through the free functions further down. Loading
 * has to come first, since shortcuts, release and purge work on what gAddins holds at that moment.
 * Purging has to come before ReleaseCollections, which clears gAddins. The updater uses neither
 * collection: it works from the settings and the operator's globals.
 */
#include "addins/AddinHooks.h"

#include "addins/cAddinsCollection.h"
#include "addins/cThemesCollection.h"
#include "core/FileHelpers.h"
#include "core/FileJobPaths.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "core/WindowHelpers.h"
#include "shell/AddinFramework.h"
#include "shell/ProgramInfo.h"
#include "shell/WindowRegistry.h"

#include <QFileInfo>
#include <QProcessEnvironment>

namespace {

const QString kApplicationTitle = QStringLiteral("系统管理");

// Running a program reads its file: one of the database's files (whatever path names it) is never taken
// for the updater, neither chosen nor as the settings name it. Says so when it is one.
bool refusedAsUpdater(const QString& updater)
{
    if (!DatabaseFileAmong({ updater }).isEmpty()) {
        ShowMessage(QStringLiteral("E没有运行升级程序：") + DatabaseFileReason(updater));
        return true;
    }
    if (const QString why = CodeOthersCanChange(updater); !why.isEmpty()) {
        ShowMessage(QStringLiteral("E升级程序 ") + why);
        return true;
    }
    return false;
}

// The framework the main window calls, over gAddins and the hooks.
class AddinHost : public AddinFramework
{
public:
    void LoadAddins(QWidget* mainForm, const QString& configFile, const QString& folder) override
    {
        gAddins.MainForm = mainForm;
        gAddins.ConfigFile = configFile;
        gAddins.LoadAddins(folder);
    }
    // The leading :: picks the free function; without it the override would call itself without
    // end. The three other overrides that forward to a function of the same name need it too.
    void RunAddinInitShortcuts() override { ::RunAddinInitShortcuts(); }
    // itemType is compared with an item's element name, and key with its "id" attribute.
    void RunExtensionShortcut(const QString& path, const QString& itemType, const QString& key) override
    {
        ::RunExtensionShortcut(path, itemType, key);
    }
    QList<ExtensionPointData> ExtensionsUnder(const QString& path) const override
    {
        QList<std::shared_ptr<cExtension>> found;
        gAddins.GetExtensByPath(path, found);
        QList<ExtensionPointData> points;
        for (const auto& extension : found)
            points.append(extension->data());
        return points;
    }
    void ReleaseAddinAssemblies() override { ::ReleaseAddinAssemblies(); }
    void PurgeRemovedAddins() override { ::PurgeRemovedAddins(); }
    QStringList LoadThemes(int module, const QString& configFile, const QString& folder) override
    {
        gThemes.Module = module;
        gThemes.ConfigFile = configFile;
        gThemes.LoadThemes(folder);
        QStringList ids;
        for (const auto& theme : gThemes.Themes())
            ids.append(theme->ID);
        return ids;
    }
    void ApplyTheme(const QString& id) override
    {
        const auto theme = gThemes.theme(id);
        if (!theme)
            return;
        // Set before loading and applying, so code that runs during them already finds the new
        // theme. An unknown id has returned above and leaves the current theme in place.
        gCurrentTheme = theme;
        theme->LoadTheme();
        theme->ApplyTheme();
    }
    void ReleaseCollections() override
    {
        AddinFramework::ReleaseCollections();
        gCurrentTheme.reset();
        gThemes.Clear();
        gAddins.Clear();
        gAddins.MainForm = nullptr;
    }
};

} // namespace

void RunAddinInitShortcuts()
{
    // A copy of the list, so a shortcut that adds or removes an add-in does not disturb the loop.
    const auto addins = gAddins.Addins();
    for (const auto& addin : addins)
        for (const cAddinShortCut& shortcut : addin->AddinInitProcess)
            gAddins.ExcuteExtenShortcut(shortcut.ClassName, shortcut.ShortCut);
}

void RunExtensionShortcut(const QString& path, const QString& itemKey, const QString& id)
{
    QList<std::shared_ptr<cExtension>> extensions;
    gAddins.GetExtensByPath(path, extensions);
    for (const auto& extension : extensions)
        for (const auto& item : extension->Items())
            if (item->ItemKey().compare(itemKey, Qt::CaseInsensitive) == 0
                && item->GetAttributeValue(QStringLiteral("id")).compare(id, Qt::CaseInsensitive) == 0)
                gAddins.ExcuteExtenShortcut(item->GetAttributeValue(QStringLiteral("class")),
                    item->GetAttributeValue(QStringLiteral("Shortcut")));
}

void ReleaseAddinAssemblies()
{
    for (const auto& addin : gAddins.Addins())
        for (const auto& component : addin->Assemblys())
            component->Release();
}

void PurgeRemovedAddins()
{
    // Each round removes one add-in and scans again from the start, because removing changes the
    // list being walked. With statuses 2, 1, 2 there are three rounds: two remove an add-in, the
    // third finds none and returns.
    for (;;) {
        std::shared_ptr<cAddin> removed;
        for (const auto& addin : gAddins.Addins())
            if (addin->Status == 2) {
                removed = addin;
                break;
            }
        if (!removed)
            return;
        for (const auto& component : removed->Assemblys())
            component->UnRegisteLibrary();
        // Copied because the add-in is let go before its folder is deleted; that order lets the
        // component objects it alone holds go before their files.
        const QString folder = removed->AddinPath;
        gAddins.remove(removed);
        removed.reset();
        if (!folder.isEmpty() && !gAddins.Path.isEmpty())
            DeleteFolder(folder, true, gAddins.Path);
    }
}

void RunLiveUpdate(const QString& editions, QWidget* owner)
{
    const QString programFolder = gPaths.value(PathIndex::Program);
    QString updater = GetSetting(kApplicationTitle, QStringLiteral("Settings"), QStringLiteral("UpdateExcute"),
        programFolder + QStringLiteral("LiveUpdate"));
    if (!QFileInfo(updater).isFile()) {
        const short answer = MsgBox(QStringLiteral("没有找到默认的智能升级程序，是否选择新的升级程序文件？"),
            PromptButtons::YesNoCancel, PromptIcon::Question, QStringLiteral("提示"));
        if (answer == PromptAnswer::Yes) {
            const QString chosen
                = ChooseFile(owner, QStringLiteral("选择升级执行程序"), QStringLiteral("执行程序(*)"), programFolder);
            if (chosen.isEmpty() || refusedAsUpdater(chosen))
                return;
            // Saved only after the check, so a refused file never becomes the stored updater.
            SaveSetting(kApplicationTitle, QStringLiteral("Settings"), QStringLiteral("UpdateExcute"), chosen);
            updater = chosen;
        }
    }
    // Needed for a path that came from the settings or the default, which the check above has not
    // seen.
    if (refusedAsUpdater(updater))
        return;
    QProcessEnvironment environment = ChildProcessEnvironment();
    environment.insert(QStringLiteral("OSTREL_OPERATOR_HASH"), gOperatorPwd);
    // For the menu command's "sys" the second argument becomes "editions=sys:3.5.0000".
    const QString version = FormatProgramVersion(kProgramMajorVersion, kProgramMinorVersion, kProgramRevision);
    ShellAndWait(updater, { gOperator, QStringLiteral("editions=") + editions + u':' + version }, environment);
}

void InstallAddinFramework()
{
    // The argument selects the overload that takes ownership of the host, so this is no recursion.
    InstallAddinFramework(std::make_unique<AddinHost>());
    RegisterMenuCommand(
        QStringLiteral("mnuToolUpgrade"), [](QWidget* main) { RunLiveUpdate(QStringLiteral("sys"), main); });
}
