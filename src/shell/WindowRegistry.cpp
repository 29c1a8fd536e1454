/*
 * Maps string keys to factories and to the windows those factories have made, all in one static
 * Registry. Registering stores only the factory; the first Shared... call builds the window, and
 * later calls return the same one while it lives. QPointer notices a deletion made elsewhere, so
 * the next call builds a new window instead of returning a dangling pointer.
 */
#include "shell/WindowRegistry.h"

#include "shell/ModuleWindow.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

namespace {

// One shared window, made by its factory on first use and again after it has been deleted.
template <class Window> struct SharedWindow
{
    std::function<Window*()> create;
    QPointer<Window> window;

    Window* get()
    {
        // An empty factory is skipped, so the result is then nullptr and callers have to test it.
        if (!window && create)
            window = create();
        return window;
    }
};

struct SharedWizard
{
    std::function<QList<QDialog*>()> create;
    QList<QPointer<QDialog>> steps;

    QList<QDialog*> get()
    {
        // One deleted step out of three makes the wizard incomplete, and the whole set is then
        // created again in order. An empty list also counts as incomplete, because all_of alone
        // would be true for it.
        const bool whole
            = !steps.isEmpty() && std::all_of(steps.begin(), steps.end(), [](auto& s) { return !s.isNull(); });
        if (!whole && create) {
            steps.clear();
            for (QDialog* step : create())
                steps.append(step);
        }
        QList<QDialog*> result;
        for (const QPointer<QDialog>& step : steps)
            result.append(step);
        return result;
    }
};

struct Registry
{
    QHash<QString, SharedWindow<ModuleWindow>> modules;
    SharedWindow<ToolPanelWindow> toolPanel;
    QHash<QString, SharedWindow<QDialog>> toolDialogs;
    QHash<QString, SharedWizard> wizards;
    QHash<QString, std::function<void(QWidget*)>> menuCommands;
};

Registry& registry()
{
    static Registry r;
    return r;
}

template <class Window> void deleteIfUnowned(QPointer<Window>& window)
{
    // A window with a parent is left alone, since Qt deletes children with their parent. Module
    // windows gain one when frmMain puts them in a frame, wizard steps when runWizard adopts them.
    if (window && !window->parent())
        delete window.data();
}

} // namespace

void RegisterModuleWindow(const QString& moduleKey, ModuleWindowFactory create)
{
    // Registering a key again replaces its factory and starts with no window.
    registry().modules[moduleKey] = { std::move(create), nullptr };
}

bool IsModuleWindowRegistered(const QString& moduleKey)
{
    return registry().modules.contains(moduleKey);
}

QStringList RegisteredModuleKeys()
{
    QStringList keys = registry().modules.keys();
    // QHash has no fixed key order; sorting makes the list the same on each run.
    keys.sort();
    return keys;
}

ModuleWindow* SharedModuleWindow(const QString& moduleKey)
{
    // find() is used because operator[] would insert an empty entry, and IsModuleWindowRegistered
    // would then be true for an unknown key.
    auto it = registry().modules.find(moduleKey);
    return it == registry().modules.end() ? nullptr : it->get();
}

void RegisterToolPanel(std::function<ToolPanelWindow*()> create)
{
    registry().toolPanel = { std::move(create), nullptr };
}

ToolPanelWindow* SharedToolPanel()
{
    return registry().toolPanel.get();
}

void RegisterToolDialog(const QString& toolKey, std::function<QDialog*()> create)
{
    registry().toolDialogs[toolKey] = { std::move(create), nullptr };
}

void RegisterToolWizard(const QString& toolKey, std::function<QList<QDialog*>()> createSteps)
{
    registry().wizards[toolKey] = { std::move(createSteps), {} };
}

bool IsToolRegistered(const QString& toolKey)
{
    return registry().toolDialogs.contains(toolKey) || registry().wizards.contains(toolKey);
}

QDialog* SharedToolDialog(const QString& toolKey)
{
    auto it = registry().toolDialogs.find(toolKey);
    return it == registry().toolDialogs.end() ? nullptr : it->get();
}

QList<QDialog*> SharedWizardSteps(const QString& toolKey)
{
    auto it = registry().wizards.find(toolKey);
    return it == registry().wizards.end() ? QList<QDialog*>() : it->get();
}

void RegisterMenuCommand(const QString& menuKey, std::function<void(QWidget*)> run)
{
    registry().menuCommands[menuKey] = std::move(run);
}

bool RunMenuCommand(const QString& menuKey, QWidget* mainWindow)
{
    // A key registered with an empty function counts as not registered.
    const auto it = registry().menuCommands.constFind(menuKey);
    if (it == registry().menuCommands.constEnd() || !*it)
        return false;
    (*it)(mainWindow);
    return true;
}

void DeleteSharedWindows()
{
    // The factories stay, so a later request can build a deleted window again.
    Registry& r = registry();
    for (auto& module : r.modules)
        deleteIfUnowned(module.window);
    deleteIfUnowned(r.toolPanel.window);
    for (auto& dialog : r.toolDialogs)
        deleteIfUnowned(dialog.window);
    for (auto& wizard : r.wizards)
        for (QPointer<QDialog>& step : wizard.steps)
            deleteIfUnowned(step);
}

void ClearWindowRegistry()
{
    // This has to come before the reset, which drops the QPointers through which the unowned
    // windows are found.
    DeleteSharedWindows();
    registry() = Registry();
}
