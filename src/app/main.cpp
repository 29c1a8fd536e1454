#include "app/ProgramWiring.h"
#include "server/ServerSetup.h"
#include "shell/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-sysadmin"));
    server::InstallServer();
    WireProgram();
    Main();
    return app.exec();
}
