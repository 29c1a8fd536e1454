#include "app/ProgramWiring.h"
#include "platform/widgets/ProgramLook.h"
#include "server/ServerSetup.h"
#include "shell/Startup.h"
#include "shell/WindowRegistry.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Every file box is Qt's own, over the file lists' name-only icons (FileListIcons.h): a desktop's
    // file box runs inside this process and reads the files it lists, the database's among them.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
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
