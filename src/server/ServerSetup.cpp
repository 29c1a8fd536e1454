#include "server/ServerSetup.h"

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
}

} // namespace server
