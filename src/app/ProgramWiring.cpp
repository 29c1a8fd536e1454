/*
 * Connects the folders of the program by handing functions to one another's hooks and registries,
 * so that the shell need not include the windows it opens. It first sets the MARC hooks and the
 * main window's commands and opener, then lets each folder register its windows. main() compares
 * the registrations with the module table right after this call and ends with code 1 on a
 * mismatch, so a module window's registration has to be reached from here.
 */
#include "app/ProgramWiring.h"

#include "addins/AddinHooks.h"
#include "addins/frmThemeManager.h"
#include "basecodes/BaseCodeWindows.h"
#include "catalogaids/CatalogAidWindows.h"
#include "circulation/CirculationWindows.h"
#include "commands/MainWindowCommands.h"
#include "commands/MainWindowFindSource.h"
#include "core/ErrorReporter.h"
#include "infocentre/InfoCentreWindows.h"
#include "loanrules/LoanRuleWindows.h"
#include "locations/LocationWindows.h"
#include "maintenance/MaintenanceWindows.h"
#include "marc/IndexParams.h"
#include "marc/MarcErrors.h"
#include "marcexchange/MarcExchangeWindows.h"
#include "marctools/MarcToolWindows.h"
#include "operators/OperatorWindows.h"
#include "shell/ShellHooks.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"

void WireProgram()
{
    SetMarcIndexParamsLoader(LoadMarcIndexParams);
    SetMarcErrorReporter([] { ShowDbError(); });
    InstallMainWindowCommands();
    RegisterMenuCommand(QStringLiteral("mnuFindText"), ShowFindTextOverMainWindow);
    SetMainWindowOpener(ShowMainForm);
    RegisterBaseCodeWindows();
    RegisterCatalogAidWindows();
    RegisterLocationWindows();
    RegisterMarcToolWindows();
    RegisterMarcExchangeWindows();
    RegisterMaintenanceWindows();
    RegisterCirculationWindows();
    RegisterOperatorWindows();
    InstallAddinFramework();
    RegisterAddinWindows();
    RegisterLoanRuleWindows();
    RegisterInfoCentreWindows();
}
