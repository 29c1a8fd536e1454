/*
 * Gathers the start-up registration in one place: first what embedded connections need, then the
 * stored procedures, group by group. A static flag lets the whole run happen once per process.
 */
#include "server/ServerSetup.h"

#include "server/CalendarProcedures.h"
#include "server/CatalogAidProcedures.h"
#include "server/CodeTableProcedures.h"
#include "server/LoanRuleProcedures.h"
#include "server/LocationProcedures.h"
#include "server/MarcProcedures.h"
#include "server/OperatorProcedures.h"
#include "server/ReaderProcedures.h"
#include "server/ReaderTypeProcedures.h"
#include "server/ServerFunctions.h"
#include "server/Sessions.h"
#include "server/SystemProcedures.h"

namespace server {

void InstallServer()
{
    static bool installed = false;
    if (installed)
        return;
    // A second pass would add the session views' open hook again and register each procedure
    // twice.
    installed = true;
    InstallSqliteFunctions();
    InstallSqliteSessionViews();
    RegisterSystemProcedures();
    RegisterMarcProcedures();
    RegisterCodeTableProcedures();
    RegisterCatalogAidProcedures();
    RegisterReaderTypeProcedures();
    RegisterReaderProcedures();
    RegisterLocationProcedures();
    RegisterSessionProcedures();
    RegisterOperatorProcedures();
    RegisterLoanRuleProcedures();
    RegisterCalendarProcedures();
}

} // namespace server
