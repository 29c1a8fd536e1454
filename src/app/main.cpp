#include "app/InterimMarcIndexParams.h"
#include "commands/MainWindowCommands.h"
#include "server/ServerSetup.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-sysadmin"));
    server::InstallServer();
    SetMarcIndexParamsLoader(LoadInterimMarcIndexParams);
    InstallMainWindowCommands();
    SetMainWindowOpener(ShowMainForm);
    Main();
    const int exitCode = app.exec();
    DeleteSharedWindows();
    return exitCode;
}
