#include "app/ProgramWiring.h"

#include "core/ErrorReporter.h"
#include "marc/IndexParams.h"
#include "marc/MarcErrors.h"
#include "shell/ShellHooks.h"

void WireProgram()
{
    SetMarcIndexParamsLoader(LoadMarcIndexParams);
    SetMarcErrorReporter([] { ShowDbError(); });
}
