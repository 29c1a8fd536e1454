#include "app/InterimMarcIndexParams.h"
#include "server/ServerSetup.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-sysadmin"));
    server::InstallServer();
    SetMarcIndexParamsLoader(LoadInterimMarcIndexParams);
    Main();
    return app.exec();
}
