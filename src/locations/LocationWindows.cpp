#include "locations/LocationWindows.h"

#include "locations/frmLocation.h"
#include "shell/WindowRegistry.h"

void RegisterLocationWindows()
{
    RegisterModuleWindow(QStringLiteral("Location"), [] { return new frmLocation; });
}
