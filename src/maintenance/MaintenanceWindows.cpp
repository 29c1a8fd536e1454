/*
 * Hands the window registry a factory for the tool panel and, with a name for each, factories for
 * the tool dialogs. No window is built here: a lambda creates a new one when it is called and
 * returns it as a raw pointer.
 */
#include "maintenance/MaintenanceWindows.h"

#include "maintenance/frmPwdMan.h"
#include "maintenance/frmRebuiltCallNo.h"
#include "maintenance/frmSomeTool.h"
#include "maintenance/frmSysTool.h"
#include "maintenance/frmTableOptimize.h"
#include "maintenance/frmUnLock.h"
#include "maintenance/frmUserStatus.h"
#include "maintenance/frmynumini.h"
#include "shell/WindowRegistry.h"

void RegisterMaintenanceWindows()
{
    RegisterToolPanel([] { return new frmSysTool; });
    // The factories capture nothing, so they can be called after this function has returned.
    RegisterToolDialog(QStringLiteral("frmTableOptimize"), [] { return new frmTableOptimize; });
    RegisterToolDialog(QStringLiteral("frmUserStatus"), [] { return new frmUserStatus; });
    RegisterToolDialog(QStringLiteral("frmUnLock"), [] { return new frmUnLock; });
    RegisterToolDialog(QStringLiteral("frmPwdMan"), [] { return new frmPwdMan; });
    RegisterToolDialog(QStringLiteral("frmynumini"), [] { return new frmynumini; });
    RegisterToolDialog(QStringLiteral("frmRebuiltCallNo"), [] { return new frmRebuiltCallNo; });
    RegisterToolDialog(QStringLiteral("frmSomeTool"), [] { return new frmSomeTool; });
}
