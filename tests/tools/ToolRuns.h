#pragma once

// The database tool as a test runs it: in the test's process, or as an administrator runs it, a process of its own, its environment the test's
// without the tool's own variables but those given, its standard input given and then closed. The file
// that includes it defines OSTREL_INITDB_PROGRAM (tests/tools/CMakeLists.txt).
#include "InitDb.h"

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// A first set-up of a program folder on the embedded database "lib.db", ROOT's password given.
inline InitDbOptions sqliteOptions(const QString& folder, const QString& rootPassword)
{
    InitDbOptions options;
    options.programFolder = folder;
    options.dsn = QStringLiteral("lib.db");
    options.rootPassword = rootPassword;
    return options;
}

struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

inline ToolRun runTool(
    const QStringList& arguments, const QMap<QString, QString>& environment, const QByteArray& input = {})
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "OSTREL_HOME", "OSTREL_ROOT_PASSWORD", "OSTREL_DB_PASSWORD", "OSTREL_DB_SSLPASSWORD" })
        env.remove(QString::fromLatin1(name));
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(OSTREL_INITDB_PROGRAM), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(300000)) << "the tool did not end";
    return { tool.exitCode(), QString::fromLocal8Bit(tool.readAllStandardOutput()),
        QString::fromLocal8Bit(tool.readAllStandardError()) };
}

// The SQLite database "lib.db" of a program folder, opened as another program beside the test opens it;
// null (and a failure) when it cannot be.
inline std::unique_ptr<db::Connection> openFolderDatabase(const QString& folder)
{
    db::ConnectInfo info;
    info.dsn = QStringLiteral("lib.db");
    info.baseFolder = folder;
    QString error;
    auto conn = db::Connection::open(info, &error);
    EXPECT_TRUE(conn) << error.toStdString();
    return conn;
}
