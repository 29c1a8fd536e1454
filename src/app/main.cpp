#include "app/ProgramWiring.h"
#include "platform/widgets/ProgramLook.h"
#include "server/ServerSetup.h"
#include "shell/Startup.h"
#include "shell/WindowRegistry.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-sysadmin"));
    ApplyProgramLook();
    server::InstallServer();
    WireProgram();
    Main();
    const int exitCode = app.exec();
    DeleteSharedWindows();
    return exitCode;
}
