/*
 * Ties two module keys to factories that each create a new window when called.
 */
#include "locations/LocationWindows.h"

#include "locations/frmLocation.h"
#include "locations/frmOpenClose.h"
#include "shell/WindowRegistry.h"

void RegisterLocationWindows()
{
    RegisterModuleWindow(QStringLiteral("Location"), [] { return new frmLocation; });
    RegisterModuleWindow(QStringLiteral("OpenClose"), [] { return new frmOpenClose; });
}
