#include "circulation/CirculationWindows.h"

#include "circulation/frmCircBase.h"
#include "shell/WindowRegistry.h"

void RegisterCirculationWindows()
{
    RegisterModuleWindow(QStringLiteral("CircBase"), [] { return new frmCircBase; });
}
