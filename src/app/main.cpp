#include "app/ProgramWiring.h"
#include "app/TestScript.h"
#include "core/LibDb.h"
#include "platform/text/SystemTexts.h"
#include "platform/widgets/ProgramLook.h"
#include "server/ServerSetup.h"
#include "shell/MainWindowTables.h"
#include "shell/Startup.h"
#include "shell/WindowRegistry.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The database tool's passwords, left in the environment by whoever started it: the program reads
    // neither, and every program it starts (a file viewer through the desktop included) would inherit them.
    qunsetenv("OSTREL_DB_PASSWORD");
    qunsetenv("OSTREL_ROOT_PASSWORD");
    // Every file box is Qt's own, over the file lists' name-only icons (FileListIcons.h): a desktop's
    // file box runs inside this process and reads the files it lists, the database's among them.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-sysadmin"));
    KeepSystemTextsStorable();
    ApplyProgramLook();
    server::InstallServer();
    WireProgram();
    // A module window added to the module table but registered by no folder (or the other way
    // round) would be offered and do nothing: such a build does not start.
    if (const QStringList mismatches = ModuleWindowMismatches(); !mismatches.isEmpty()) {
        for (const QString& mismatch : mismatches)
            qCritical("%s", qPrintable(mismatch));
        return 1;
    }
    StartTestScriptFromEnvironment();
    Main();
    const int exitCode = app.exec();
    DeleteSharedWindows();
    // However the last window went, the database is closed before anything static goes.
    LIB_DB_Close();
    return exitCode;
}
