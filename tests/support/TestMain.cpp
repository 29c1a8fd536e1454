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
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Nothing the tests do is written into the home folder, which may be read-only or absent: what Qt,
    // the file boxes (their history) and the libraries below them keep for the user goes to a folder of
    // the run's own, and so does it for the programs a test starts.
    const QTemporaryDir userDir;
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME" })
        qputenv(name, QFile::encodeName(userDir.filePath(QString::fromLatin1(name))));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-sysadmin-tests"));
    SetPasswordHashIterations(1000);
    KeepSystemTextsStorable(); // as the program does
    ApplyProgramLook(); // Qt's own texts in Chinese and the icon theme, as the program has them
    // The settings store of the tests stays out of the user's own, in either format (Qt's file box keeps
    // its history in the native one).
    for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
        QSettings::setPath(format, QSettings::UserScope, userDir.filePath(QStringLiteral("settings")));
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
