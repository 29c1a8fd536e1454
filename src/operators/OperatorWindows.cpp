/*
 * Ties the two module keys to factories that each build a fresh window when called.
 */
#include "operators/OperatorWindows.h"

#include "operators/frmComputer.h"
#include "operators/frmUser.h"
#include "shell/WindowRegistry.h"

void RegisterOperatorWindows()
{
    RegisterModuleWindow(QStringLiteral("Computer"), [] { return new frmComputer; });
    RegisterModuleWindow(QStringLiteral("User"), [] { return new frmUser; });
}
