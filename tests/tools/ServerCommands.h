#pragma once

// The shared server as the administrator meets it in a shell: a page's command line run with the
// server's address in the environment, and a connection as one of the library's roles.
#include "support/TestDatabase.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

struct CommandRun
{
    int exitCode = -1;
    QString output;
};

// A page's command line as the server's administrator types it in a shell on a computer whose
// environment names the test server (PGHOST, PGPORT, and PGUSER for the administrator); nothing on its
// standard input.
inline CommandRun runCommand(const QString& line, const QProcessEnvironment& environment)
{
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), line });
    shell.closeWriteChannel();
    CommandRun run;
    if (shell.waitForFinished(120000) && shell.exitStatus() == QProcess::NormalExit)
        run.exitCode = shell.exitCode();
    run.output = QString::fromLocal8Bit(shell.readAll());
    return run;
}

inline QProcessEnvironment serverEnvironment()
{
    const QUrl server(TestPostgresUri());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), server.host());
    env.insert(QStringLiteral("PGPORT"), QString::number(server.port(5432)));
    env.insert(QStringLiteral("PGUSER"), server.userName());
    env.remove(QStringLiteral("PGDATABASE"));
    env.remove(QStringLiteral("PGOPTIONS"));
    return env;
}

// A connection to the test's database as role, beside any other.
inline std::unique_ptr<db::Connection> connectAs(const TestDatabase& database, const QString& role, QString* error)
{
    db::ConnectInfo info;
    info.dsn = UriAsRole(database.superuserConnectInfo().dsn, role);
    return db::Connection::open(info, error);
}
