#include "operators/OperatorWindows.h"

#include "operators/frmComputer.h"
#include "shell/WindowRegistry.h"

void RegisterOperatorWindows()
{
    RegisterModuleWindow(QStringLiteral("Computer"), [] { return new frmComputer; });
}
