// The main of every test program: an offscreen application, the server's procedures and
// functions registered, quick password hashing (each hash keeps its own iteration count), a
// settings store of their own, and no real message box or file box unless a test asks for one; or, in a
// process a test started as another program beside it, that program's job (ChildJobs.h).
#include "core/PasswordHash.h"
#include "platform/text/SystemTexts.h"
#include "platform/widgets/ProgramLook.h"
#include "server/ServerSetup.h"
#include "support/ChildJobs.h"
#include "support/QtWarnings.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-sysadmin-tests"));
    SetPasswordHashIterations(1000);
    KeepSystemTextsStorable(); // as the program does
    ApplyProgramLook(); // Qt's own texts in Chinese and the icon theme, as the program has them
    // The settings store of the tests stays out of the user's own.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    server::InstallServer();
    // Started again as another program beside a test: its job instead of the tests.
    if (const int code = RunChildJobIfAsked(); code >= 0)
        return code;
    InstallUnscriptedMessageGuard();
    InstallUnscriptedFileDialogGuard();
    InstallQtWarningsLog();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
