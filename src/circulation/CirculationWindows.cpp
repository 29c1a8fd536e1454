/*
 * Ties three module keys to factories without captures; each call of a factory returns a newly
 * allocated window that has no parent yet.
 */
#include "circulation/CirculationWindows.h"

#include "circulation/frmCircBase.h"
#include "circulation/frmCurrent.h"
#include "circulation/frmReaderType.h"
#include "shell/WindowRegistry.h"

void RegisterCirculationWindows()
{
    RegisterModuleWindow(QStringLiteral("CircBase"), [] { return new frmCircBase; });
    RegisterModuleWindow(QStringLiteral("ReaderType"), [] { return new frmReaderType; });
    RegisterModuleWindow(QStringLiteral("Current"), [] { return new frmCurrent; });
}
