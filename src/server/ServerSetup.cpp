#include "server/ServerSetup.h"

#include "server/CodeTableProcedures.h"
#include "server/MarcProcedures.h"
#include "server/ServerFunctions.h"
#include "server/Sessions.h"
#include "server/SystemProcedures.h"

namespace server {

void InstallServer()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    InstallSqliteFunctions();
    InstallSqliteSessionViews();
    RegisterSystemProcedures();
    RegisterMarcProcedures();
    RegisterCodeTableProcedures();
    RegisterSessionProcedures();
}

} // namespace server
