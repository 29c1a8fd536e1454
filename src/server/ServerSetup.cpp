#include "server/ServerSetup.h"

#include "server/CodeTableProcedures.h"
#include "server/ServerFunctions.h"
#include "server/SystemProcedures.h"

namespace server {

void InstallServer()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    InstallSqliteFunctions();
    RegisterSystemProcedures();
    RegisterCodeTableProcedures();
}

} // namespace server
