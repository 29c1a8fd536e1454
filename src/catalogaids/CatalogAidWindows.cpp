/*
 * Ties each window key to a factory that makes a new window whenever it is called, with module
 * windows and tool dialogs going through separate registration calls.
 */
#include "catalogaids/CatalogAidWindows.h"

#include "catalogaids/frmCallNoMaxNo.h"
#include "catalogaids/frmClsMan.h"
#include "catalogaids/frmNewBook.h"
#include "catalogaids/frmPress.h"
#include "catalogaids/frmWord.h"
#include "shell/WindowRegistry.h"

void RegisterCatalogAidWindows()
{
    RegisterModuleWindow(QStringLiteral("Press"), [] { return new frmPress; });
    RegisterModuleWindow(QStringLiteral("Word"), [] { return new frmWord; });
    RegisterModuleWindow(QStringLiteral("NewBook"), [] { return new frmNewBook; });
    RegisterToolDialog(QStringLiteral("frmCallNoMaxNo"), [] { return new frmCallNoMaxNo; });
    RegisterToolDialog(QStringLiteral("frmClsMan"), [] { return new frmClsMan; });
}
