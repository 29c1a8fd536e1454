#pragma once

// The shared server as the administrator meets it in a shell: a page's command line run with the
// server's address in the environment, the pages' names made the test's, a database of the test's own
// set up with the pages' roles, and a connection as one of the library's roles.
#include "PageBlocks.h"

#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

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

inline QString databaseName(const TestDatabase& database)
{
    return QUrl(database.connectInfo().dsn).path().mid(1);
}

// A page's line with the pages' database ("library") and owner role ("librarian") made the test's.
inline QString withTestNames(QString line, const QString& database)
{
    static const QRegularExpression libraryWord(QStringLiteral("\\blibrary\\b"));
    line.replace(QStringLiteral("librarian"), TestOwnerRole());
    line.replace(libraryWord, database);
    return line;
}

// A test on a database of its own on the test server, set up as docs/postgresql.md sets a library's up:
// skipped where the server or the pages' two roles are missing.
class OwnServerDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (TestPostgresUri().isEmpty())
            GTEST_SKIP() << "OSTREL_TEST_PG is not set";
        if (TestOwnerRole().isEmpty() || TestDeskRole().isEmpty())
            GTEST_SKIP() << "the test server has not the pages' roles (scripts/pg-test-server makes them)";
        database = std::make_unique<TestDatabase>(TestDatabase::OwnDatabase {});
        ASSERT_TRUE(database->ok()) << database->error().toStdString();
    }
    void TearDown() override
    {
        gOraDatabase.reset();
        gOraSession.reset();
        database.reset();
    }

    // The page's statements that make role a workstation's ("A workstation's role"), run as written by the
    // owner in psql; the page's own createuser is the test's role, made before.
    void grantAsThePageDoes(const QString& role, const QProcessEnvironment& env) const
    {
        static const QRegularExpression deskWord(QStringLiteral("\\bdesk\\b"));
        const QList<QStringList> blocks
            = codeBlocks(QStringLiteral("docs/postgresql.md"), QStringLiteral("## A workstation's role"));
        ASSERT_FALSE(blocks.isEmpty());
        ASSERT_TRUE(blocks[0].value(0).startsWith(QStringLiteral("createuser"))) << "the role is the test's own";
        const QString script
            = withTestNames(blocks[0].mid(1).join(u'\n'), databaseName(*database)).replace(deskWord, role);
        const CommandRun run = runCommand(script, env);
        ASSERT_EQ(run.exitCode, 0) << script.toStdString() << "\n" << run.output.toStdString();
        ASSERT_FALSE(run.output.contains(QStringLiteral("ERROR"))) << run.output.toStdString();
    }

    std::unique_ptr<TestDatabase> database;
};
