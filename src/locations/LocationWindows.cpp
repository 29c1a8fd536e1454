#include "locations/LocationWindows.h"

#include "locations/frmCampus.h"
#include "locations/frmLocation.h"
#include "locations/frmLocationSort.h"
#include "locations/frmOpenClose.h"
#include "shell/WindowRegistry.h"

void RegisterLocationWindows()
{
    RegisterModuleWindow(QStringLiteral("Location"), [] { return new frmLocation; });
    RegisterModuleWindow(QStringLiteral("Campus"), [] { return new frmCampus; });
    RegisterModuleWindow(QStringLiteral("LocationSort"), [] { return new frmLocationSort; });
    RegisterModuleWindow(QStringLiteral("OpenClose"), [] { return new frmOpenClose; });
}
