#include "server/ServerSetup.h"

#include "server/CatalogAidProcedures.h"
#include "server/CodeTableProcedures.h"
#include "server/MarcProcedures.h"
#include "server/ReaderTypeProcedures.h"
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
    RegisterMarcProcedures();
    RegisterCodeTableProcedures();
    RegisterCatalogAidProcedures();
    RegisterReaderTypeProcedures();
}

} // namespace server
