// The database's own settings on the shared server, as docs/postgresql.md has a library set it up (an
// owner role for the tool, a workstations' role for the program): a backup restored by
// docs/backup-and-restore.md's own commands keeps them, so the program, another client that names the
// tables without a schema and the pages' checks all work on it; and a database that lost its default
// search path (restored without them) gets it back, or a warning, at the tool's next run.
#include "InitDb.h"
#include "PageBlocks.h"

#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The pages' names made the test's: its database, its owner role, its dump file.
struct PageNames
{
    QString database;
    QString owner;
    QString dump;

    QString apply(QString line) const
    {
        static const QRegularExpression dumpFile(QStringLiteral("library-[0-9-]+\\.dump"));
        static const QRegularExpression libraryWord(QStringLiteral("\\blibrary\\b"));
        line.replace(dumpFile, dump);
        line.replace(QStringLiteral("library_check"), database + QStringLiteral("_check"));
        line.replace(QStringLiteral("librarian"), owner);
        line.replace(libraryWord, database);
        return line;
    }
};

struct CommandRun
{
    int exitCode = -1;
    QString output;
};

// A page's command line as the server's administrator types it in a shell on a computer whose
// environment names the test server (PGHOST, PGPORT, and PGUSER for the administrator).
CommandRun runCommand(const QString& line, const QProcessEnvironment& environment)
{
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), line });
    CommandRun run;
    if (shell.waitForFinished(120000) && shell.exitStatus() == QProcess::NormalExit)
        run.exitCode = shell.exitCode();
    run.output = QString::fromLocal8Bit(shell.readAll());
    return run;
}

QProcessEnvironment serverEnvironment()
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

QString databaseName(const TestDatabase& database)
{
    return QUrl(database.connectInfo().dsn).path().mid(1);
}

// The database-wide settings, as "name=value" lines.
QStringList databaseSettings(db::Connection& conn)
{
    db::RowSet rs;
    EXPECT_TRUE(conn.query(QStringLiteral("SELECT c FROM pg_db_role_setting s, unnest(s.setconfig) c "
                                          "WHERE s.setdatabase = (SELECT oid FROM pg_database WHERE datname = "
                                          "current_database()) AND s.setrole = 0 ORDER BY 1"),
        rs))
        << conn.lastError().toStdString();
    QStringList settings;
    for (const auto& row : std::as_const(rs.rows))
        settings << row.value(0).toString();
    return settings;
}

class ServerSettingsTest : public ::testing::Test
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
    InitDbOptions toolOptions(const QString& dsn) const
    {
        InitDbOptions options;
        options.programFolder = database->folder().path();
        options.dsn = dsn;
        options.rootPassword = QStringLiteral("rootpw");
        return options;
    }
    std::unique_ptr<TestDatabase> database;
};

} // namespace

// The database's default search path lost (as a dump restored without its settings loses it): the tool's
// next run as the owner sets it again and says so, though the schema wants nothing; a run as the
// workstations' role, which may not, warns and gives the statement; once set, a run says nothing of it.
TEST_F(ServerSettingsTest, AMissingDefaultSearchPathIsSetAgainOrWarnedOfAtEveryRun)
{
    auto owner = database->openConnection();
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(databaseSettings(*owner).join(u' ').contains(QStringLiteral("ostrel")));
    const QString reset = QStringLiteral("ALTER DATABASE %1 RESET search_path").arg(databaseName(*database));
    ASSERT_TRUE(owner->exec(reset)) << owner->lastError().toStdString();

    InitDbResult asDesk = InitializeDatabase(toolOptions(database->programDsn()));
    ASSERT_TRUE(asDesk.ok) << asDesk.message.toStdString();
    ASSERT_EQ(asDesk.warnings.size(), 1) << asDesk.warnings.join(u'\n').toStdString();
    for (const QString& words : { QStringLiteral("默认 search_path 没有它"), QStringLiteral("不是数据库的所有者"),
             QStringLiteral("ALTER DATABASE \"%1\" SET search_path").arg(databaseName(*database)) })
        EXPECT_TRUE(asDesk.warnings[0].contains(words)) << asDesk.warnings[0].toStdString();
    EXPECT_EQ(databaseSettings(*owner), QStringList()) << "the role changed nothing";

    const InitDbResult asOwner = InitializeDatabase(toolOptions(database->connectInfo().dsn));
    ASSERT_TRUE(asOwner.ok) << asOwner.message.toStdString();
    ASSERT_EQ(asOwner.warnings.size(), 1) << asOwner.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(asOwner.warnings[0].contains(QStringLiteral("已重新设为"))) << asOwner.warnings[0].toStdString();
    EXPECT_EQ(databaseSettings(*owner), QStringList { QStringLiteral("search_path=\"$user\", ostrel, public") });

    const InitDbResult again = InitializeDatabase(toolOptions(database->connectInfo().dsn));
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_TRUE(again.warnings.isEmpty()) << again.warnings.join(u'\n').toStdString();
}

// The library's time zone set as docs/postgresql.md says, an operator stored by the program, a backup by
// docs/backup-and-restore.md's commands, checked by its commands, and the database restored by its
// steps: the settings are there again. The program (the workstations' role) finds the operator, another
// client that names the table without a schema counts it and stamps by the library's zone, and the
// forgotten-ROOT steps of docs/operators.md work on it.
TEST_F(ServerSettingsTest, ARestoreByThePagesStepsKeepsTheDatabasesSettings)
{
    const QProcessEnvironment env = serverEnvironment();
    QTemporaryDir dumps;
    ASSERT_TRUE(dumps.isValid());
    const PageNames names { databaseName(*database), TestOwnerRole(), dumps.filePath(QStringLiteral("backup.dump")) };

    const QList<QStringList> clock = codeBlocks(QStringLiteral("docs/postgresql.md"),
        QStringLiteral("## The server's clock and time zone"));
    ASSERT_FALSE(clock.isEmpty());
    const QString zone = names.apply(clock[0].value(0));
    ASSERT_TRUE(zone.startsWith(QStringLiteral("ALTER DATABASE"))) << zone.toStdString();
    const CommandRun zoneSet = runCommand(QStringLiteral("psql -d %1 -U %2 -c \"%3\"").arg(names.database, names.owner, zone), env);
    ASSERT_EQ(zoneSet.exitCode, 0) << zoneSet.output.toStdString();

    ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, wkr_name, code1, code2, wkr_flag) "
                                            "VALUES ('0002', '流通员', '4', '0', '1')")),
        0)
        << gErrDesc.toStdString();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code1, code2, "
                                            "wkr_flag) VALUES ('ROOT', 'forgotten', '系统管理员', '6', '1', '1')")),
        0)
        << gErrDesc.toStdString();
    ResultShape counted;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT COUNT(*) FROM lib_worker"), counted), 0);
    const QString operators = counted.text(0, 0);
    gOraDatabase.reset();
    gOraSession.reset();

    const QList<QStringList> steps
        = codeBlocks(QStringLiteral("docs/backup-and-restore.md"), QStringLiteral("## A PostgreSQL server"));
    ASSERT_EQ(steps.size(), 4) << "the backup, its check, the restore and the check after it";
    for (const QStringList& block : steps.mid(0, 2)) {
        for (const QString& line : block) {
            const CommandRun run = runCommand(names.apply(line), env);
            EXPECT_EQ(run.exitCode, 0) << names.apply(line).toStdString() << "\n" << run.output.toStdString();
            if (line.contains(QLatin1String("COUNT(*)")))
                EXPECT_TRUE(run.output.contains(operators)) << run.output.toStdString();
        }
    }
    ASSERT_TRUE(database->awaitNoSessions());
    for (const QString& line : steps[2]) {
        const CommandRun run = runCommand(names.apply(line), env);
        ASSERT_EQ(run.exitCode, 0) << names.apply(line).toStdString() << "\n" << run.output.toStdString();
    }
    for (const QString& line : steps[3]) {
        const CommandRun run = runCommand(names.apply(line), env);
        ASSERT_EQ(run.exitCode, 0) << names.apply(line).toStdString() << "\n" << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(operators)) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("Asia/Shanghai"))) << run.output.toStdString();
    }

    // The program, as the workstations' role: the rights granted on the rows came back with the rows.
    ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    ResultShape found;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT wkr_name FROM lib_worker WHERE wkr_no = '0002'"), found), 0)
        << gErrDesc.toStdString();
    EXPECT_EQ(found.text(0, 0), QStringLiteral("流通员"));
    ResultShape shown;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT current_setting('TimeZone')"), shown), 0);
    EXPECT_EQ(shown.text(0, 0), QStringLiteral("Asia/Shanghai"));
    gOraDatabase.reset();
    gOraSession.reset();

    // A client with the default search path, as the workstations' role.
    const CommandRun other = runCommand(
        QStringLiteral("psql -At -d %1 -U %2 -c \"SELECT wkr_name FROM lib_worker WHERE wkr_no = '0002'\"")
            .arg(names.database, TestDeskRole()),
        env);
    EXPECT_EQ(other.exitCode, 0) << other.output.toStdString();
    EXPECT_EQ(other.output.trimmed(), QStringLiteral("流通员"));

    // A forgotten ROOT password on the restored database.
    const QList<QStringList> forgotten
        = codeBlocks(QStringLiteral("docs/operators.md"), QStringLiteral("### A forgotten ROOT password"));
    ASSERT_EQ(forgotten.size(), 2) << "the embedded database's steps, then the server's";
    const QString update = forgotten[1].value(0);
    ASSERT_TRUE(update.startsWith(QStringLiteral("psql"))) << update.toStdString();
    const CommandRun cleared = runCommand(names.apply(update), env);
    EXPECT_EQ(cleared.exitCode, 0) << cleared.output.toStdString();
    EXPECT_TRUE(cleared.output.contains(QStringLiteral("UPDATE 1"))) << cleared.output.toStdString();
    QProcessEnvironment tool = env;
    tool.insert(QStringLiteral("OSTREL_HOME"), database->folder().path());
    tool.insert(QStringLiteral("OSTREL_ROOT_PASSWORD"), QStringLiteral("new root"));
    const CommandRun rooted = runCommand(QStringLiteral("'%1' </dev/null").arg(QStringLiteral(OSTREL_INITDB_PROGRAM)), tool);
    EXPECT_EQ(rooted.exitCode, 0) << rooted.output.toStdString();
    auto owner = database->openConnection();
    ASSERT_NE(owner, nullptr);
    db::RowSet root;
    ASSERT_TRUE(owner->query(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = 'ROOT'"), root));
    const QString stored = root.rows.value(0).value(0).toString();
    EXPECT_FALSE(stored.isEmpty() || stored == QStringLiteral("forgotten")) << "ROOT has its new password";
}
