/*
 * Routes a toolbar click by the active module: a key in the module's button set goes to its
 * window, another key is dropped, and without a set the add-ins get the click.
 */
#include "commands/ToolbarDispatch.h"

#include "commands/ModuleButtons.h"
#include "shell/AddinFramework.h"
#include "shell/ModuleWindow.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"

void DispatchToolbarCommand(frmMain& main, const QString& buttonKey)
{
    const ModuleButtonSet* set = FindModuleButtons(main.ActiveModuleKey());
    if (!set) {
        Addins().RunExtensionShortcut(kToolbarExtensionPath, QStringLiteral("CommandItem"), buttonKey);
        return;
    }
    if (!set->buttons.contains(buttonKey))
        return;
    if (ModuleWindow* window = SharedModuleWindow(set->moduleKey))
        window->subOperate(buttonKey, 0);
}
