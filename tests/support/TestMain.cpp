// The main of every test program: an offscreen application, the server's procedures and
// functions registered, and quick password hashing (each hash keeps its own iteration count).
#include "core/PasswordHash.h"
#include "server/ServerSetup.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-sysadmin-tests"));
    SetPasswordHashIterations(1000);
    server::InstallServer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
