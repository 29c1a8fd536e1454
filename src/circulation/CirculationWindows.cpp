#include "circulation/CirculationWindows.h"

#include "circulation/frmCurrent.h"
#include "circulation/frmReaderType.h"
#include "shell/WindowRegistry.h"

void RegisterCirculationWindows()
{
    RegisterModuleWindow(QStringLiteral("ReaderType"), [] { return new frmReaderType; });
    RegisterModuleWindow(QStringLiteral("Current"), [] { return new frmCurrent; });
}
