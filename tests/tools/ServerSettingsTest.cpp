// The database's own settings on the shared server, as docs/postgresql.md has a library set it up (an
// owner role for the tool, a workstations' role for the program): a backup restored by
// docs/backup-and-restore.md's own commands keeps them, so the program, another client that names the
// tables without a schema and the pages' checks all work on it; and a database that lost its default
// search path (restored without them) gets it back, or a warning, at the tool's next run.
#include "InitDb.h"
#include "PageBlocks.h"
#include "ServerCommands.h"

#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "server/WorkstationRights.h"
#include "support/ServerRole.h"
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
        static const QRegularExpression dumpFile(QStringLiteral("(backup/)?library-[0-9-]+\\.dump"));
        line.replace(dumpFile, dump);
        line.replace(QStringLiteral("library_check"), database + QStringLiteral("_check"));
        return withTestNames(line, database);
    }
};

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

class ServerSettingsTest : public OwnServerDatabaseTest
{
protected:
    InitDbOptions toolOptions(const QString& dsn) const
    {
        InitDbOptions options;
        options.programFolder = database->folder().path();
        options.dsn = dsn;
        options.rootPassword = QStringLiteral("rootpw");
        return options;
    }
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

    const QList<QStringList> clock
        = codeBlocks(QStringLiteral("docs/postgresql.md"), QStringLiteral("## The server's clock and time zone"));
    ASSERT_FALSE(clock.isEmpty());
    const QString zone = names.apply(clock[0].value(0));
    ASSERT_TRUE(zone.startsWith(QStringLiteral("ALTER DATABASE"))) << zone.toStdString();
    const CommandRun zoneSet
        = runCommand(QStringLiteral("psql -d %1 -U %2 -c \"%3\"").arg(names.database, names.owner, zone), env);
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

    QList<QStringList> steps
        = codeBlocks(QStringLiteral("docs/backup-and-restore.md"), QStringLiteral("## A PostgreSQL server"));
    // The roles' definitions are the server's administrator's to keep, not the owner's this test works as.
    steps.removeIf([](const QStringList& block) { return block.join(u'\n').contains(QLatin1String("pg_dumpall")); });
    ASSERT_EQ(steps.size(), 4) << "the backup, its check, the restore and the check after it";
    for (const QStringList& block : steps.mid(0, 2)) {
        for (const QString& line : block) {
            const CommandRun run = runCommand(names.apply(line), env);
            EXPECT_EQ(run.exitCode, 0) << names.apply(line).toStdString() << "\n" << run.output.toStdString();
            if (line.contains(QLatin1String("COUNT(*)"))) {
                EXPECT_TRUE(run.output.contains(operators)) << run.output.toStdString();
            }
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
    const CommandRun other
        = runCommand(QStringLiteral("psql -At -d %1 -U %2 -c \"SELECT wkr_name FROM lib_worker WHERE wkr_no = '0002'\"")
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
    const CommandRun rooted
        = runCommand(QStringLiteral("'%1' </dev/null").arg(QStringLiteral(OSTREL_INITDB_PROGRAM)), tool);
    EXPECT_EQ(rooted.exitCode, 0) << rooted.output.toStdString();
    auto owner = database->openConnection();
    ASSERT_NE(owner, nullptr);
    db::RowSet root;
    ASSERT_TRUE(owner->query(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = 'ROOT'"), root));
    const QString stored = root.rows.value(0).value(0).toString();
    EXPECT_FALSE(stored.isEmpty() || stored == QStringLiteral("forgotten")) << "ROOT has its new password";
}

namespace {

// What a role may do in the database, as lines "what: yes|no": connecting, creating, temporary tables,
// the schema's use and creation, every right on every table and view of the system's schema, and the use
// of its sequences.
QStringList rightsOf(db::Connection& conn, const QString& role)
{
    db::RowSet rs;
    EXPECT_TRUE(conn.query(
        QStringLiteral(
            "SELECT 'database ' || p, has_database_privilege(?, current_database(), p) "
            "FROM unnest(ARRAY['CONNECT', 'CREATE', 'TEMPORARY']) p "
            "UNION ALL SELECT 'schema ' || p, has_schema_privilege(?, 'ostrel', p) FROM unnest(ARRAY['USAGE', "
            "'CREATE']) p "
            "UNION ALL SELECT c.relname || ' ' || p, has_table_privilege(?, c.oid, p) FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace CROSS JOIN unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', "
            "'DELETE', 'TRUNCATE', 'REFERENCES', 'TRIGGER']) p WHERE n.nspname = 'ostrel' AND c.relkind IN ('r', 'v') "
            "UNION ALL SELECT c.relname || ' ' || p, has_sequence_privilege(?, c.oid, p) FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace CROSS JOIN unnest(ARRAY['USAGE', 'SELECT', 'UPDATE']) p "
            "WHERE n.nspname = 'ostrel' AND c.relkind = 'S' ORDER BY 1"),
        rs, { role, role, role, role }))
        << conn.lastError().toStdString();
    QStringList rights;
    for (const auto& row : std::as_const(rs.rows))
        rights << row.value(0).toString() + (row.value(1).toBool() ? QStringLiteral(": yes") : QStringLiteral(": no"));
    return rights;
}

} // namespace

// The page's statements, run as written on a database createdb made: PUBLIC can no longer connect or make
// temporary tables there, and the tool, which warned while it could, says nothing more. A role the real
// ostrel-initdb gives a workstation's rights (--grant-to) holds exactly what the page's statements give
// another: it reads every table, writes those the program writes, and is refused any write to those the
// program only reads (the schema's version set to 99 would make every program refuse the database). The
// tool then names what a role holds beyond them.
TEST_F(ServerSettingsTest, ThePagesGrantsAndTheToolsGiveAWorkstationWhatTheProgramUsesAndNoMore)
{
    const QProcessEnvironment env = serverEnvironment();
    const QString name = databaseName(*database);
    ServerRole pageRole("ostrel_page_", "LOGIN");
    ServerRole toolRole("ostrel_tool_", "LOGIN");
    ServerRole stranger("ostrel_stranger_", "LOGIN");
    for (const ServerRole* role : { &pageRole, &toolRole, &stranger })
        ASSERT_TRUE(role->error().isEmpty()) << role->error().toStdString();
    {
        // The database as createdb leaves it: PUBLIC connects and makes temporary tables.
        auto admin = db::Connection::open(database->superuserConnectInfo(), nullptr);
        ASSERT_NE(admin, nullptr);
        ASSERT_TRUE(admin->exec(QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO PUBLIC").arg(name)));
    }
    const InitDbResult before = InitializeDatabase(toolOptions(database->connectInfo().dsn));
    ASSERT_TRUE(before.ok) << before.message.toStdString();
    ASSERT_EQ(before.warnings.filter(QStringLiteral("PUBLIC")).size(), 1) << before.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(before.warnings.filter(QStringLiteral("PUBLIC"))[0].contains(
        QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE \"%1\" FROM PUBLIC").arg(name)));
    QString error;
    {
        auto strangers = connectAs(*database, stranger.name(), &error);
        ASSERT_NE(strangers, nullptr) << error.toStdString();
        EXPECT_TRUE(strangers->exec(QStringLiteral("CREATE TEMP TABLE planted (a int)")));
    }

    grantAsThePageDoes(pageRole.name(), env);
    if (HasFatalFailure())
        return;

    EXPECT_EQ(connectAs(*database, stranger.name(), &error), nullptr) << "PUBLIC connects no more";
    {
        auto desk = connectAs(*database, pageRole.name(), &error);
        ASSERT_NE(desk, nullptr) << error.toStdString();
        EXPECT_FALSE(desk->exec(QStringLiteral("CREATE TEMP TABLE planted (a int)"))) << "nor makes temporary tables";
    }

    // The real tool, as the owner its folder names, for another role.
    QProcessEnvironment tool = env;
    tool.insert(QStringLiteral("OSTREL_HOME"), database->folder().path());
    const CommandRun given = runCommand(
        QStringLiteral("'%1' --grant-to '%2' </dev/null").arg(QStringLiteral(OSTREL_INITDB_PROGRAM), toolRole.name()),
        tool);
    ASSERT_EQ(given.exitCode, 0) << given.output.toStdString();
    EXPECT_TRUE(given.output.contains(QStringLiteral("已给数据库用户 %1 授予工作站所需的权限").arg(toolRole.name())))
        << given.output.toStdString();
    EXPECT_TRUE(given.output.contains(QStringLiteral("它没有别的权限"))) << given.output.toStdString();
    EXPECT_FALSE(given.output.contains(QStringLiteral("PUBLIC"))) << given.output.toStdString();

    auto owner = database->openConnection();
    ASSERT_NE(owner, nullptr);
    const QStringList pageRights = rightsOf(*owner, pageRole.name());
    ASSERT_FALSE(pageRights.isEmpty());
    EXPECT_EQ(rightsOf(*owner, toolRole.name()), pageRights) << "the page and the tool give the same";
    for (const char* right :
        { "database CONNECT: yes", "database TEMPORARY: no", "database CREATE: no", "schema CREATE: no",
            "msg_mst SELECT: yes", "msg_mst UPDATE: no", "lib_worker INSERT: yes", "lib_worker TRUNCATE: no" })
        EXPECT_TRUE(pageRights.contains(QString::fromUtf8(right))) << right;

    // As the tool's role: every table the program only reads is read and refused every write; the tables
    // the program writes take its writes.
    auto desk = connectAs(*database, toolRole.name(), &error);
    ASSERT_NE(desk, nullptr) << error.toStdString();
    for (const QString& table : server::TablesWorkstationsOnlyRead()) {
        SCOPED_TRACE(table.toStdString());
        const QString quoted = u'"' + table + u'"';
        EXPECT_TRUE(desk->exec(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(quoted)))
            << desk->lastError().toStdString();
        QStringList writes { QStringLiteral("DELETE FROM %1"), QStringLiteral("INSERT INTO %1 DEFAULT VALUES") };
        if (!table.startsWith(QLatin1String("v$")))
            writes << QStringLiteral("TRUNCATE %1");
        for (const QString& write : writes) {
            EXPECT_FALSE(desk->exec(write.arg(quoted))) << write.toStdString();
            // A view of the server's own tables is refused any write before any right is looked at.
            if (!table.startsWith(QLatin1String("v$"))) {
                EXPECT_EQ(db::oraCodeOf(desk->lastError()), 1031) << desk->lastError().toStdString();
            }
        }
    }
    EXPECT_FALSE(desk->exec(QStringLiteral("UPDATE sys_schema_version SET version = 99")));
    EXPECT_EQ(db::oraCodeOf(desk->lastError()), 1031) << desk->lastError().toStdString();
    EXPECT_TRUE(desk->exec(QStringLiteral("INSERT INTO lib_worker (wkr_no, wkr_name, code1, code2, wkr_flag) "
                                          "VALUES ('0009', 'x', '4', '0', '1')")))
        << desk->lastError().toStdString();
    EXPECT_TRUE(desk->exec(QStringLiteral("DELETE FROM lib_worker WHERE wkr_no = '0009'")));
    desk.reset();
    db::RowSet version;
    ASSERT_TRUE(owner->query(QStringLiteral("SELECT version FROM sys_schema_version"), version));
    EXPECT_EQ(version.rows.value(0).value(0).toInt(), server::SchemaVersion());

    // What a role holds beyond a workstation's rights is named.
    {
        auto admin = db::Connection::open(database->superuserConnectInfo(), nullptr);
        ASSERT_NE(admin, nullptr);
        ASSERT_TRUE(
            admin->execScript(QStringLiteral("GRANT pg_read_all_stats TO %1; GRANT TRUNCATE ON ostrel.lib_worker "
                                             "TO %1; GRANT INSERT ON ostrel.msg_mst TO %1")
                                  .arg(toolRole.name())));
    }
    const CommandRun again = runCommand(
        QStringLiteral("'%1' --grant-to '%2' </dev/null").arg(QStringLiteral(OSTREL_INITDB_PROGRAM), toolRole.name()),
        tool);
    ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
    for (const QString& words : { QStringLiteral("pg_read_all_stats"), QStringLiteral("别的数据库的查询"),
             QStringLiteral("表 lib_worker：TRUNCATE") })
        EXPECT_TRUE(again.output.contains(words)) << words.toStdString() << " in " << again.output.toStdString();
    EXPECT_FALSE(again.output.contains(QStringLiteral("msg_mst"))) << "the run took the write to msg_mst back";
    owner.reset();
    database.reset(); // before the roles its grants name
}

// The tool run as the workstations' role on a database due for an upgrade is refused before it changes
// anything, naming the owner role the upgrade runs as, not with the server's "permission denied".
TEST_F(ServerSettingsTest, AnUpgradeAsTheWorkstationsRoleIsRefusedNamingTheOwnerRole)
{
    {
        auto owner = database->openConnection();
        ASSERT_NE(owner, nullptr);
        ASSERT_TRUE(MarkSchemaVersion(*owner, server::SchemaVersion() - 1)) << owner->lastError().toStdString();
    }
    ASSERT_TRUE(database->awaitNoSessions());
    const InitDbResult asDesk = InitializeDatabase(toolOptions(database->programDsn()));
    EXPECT_FALSE(asDesk.ok);
    for (const QString& words : { QStringLiteral("数据库要从版本 %1 升级到版本 %2")
                                      .arg(server::SchemaVersion() - 1)
                                      .arg(server::SchemaVersion()),
             QStringLiteral("升级要用本系统的表的所有者 %1 运行 ostrel-initdb").arg(TestOwnerRole()), TestDeskRole() })
        EXPECT_TRUE(asDesk.message.contains(words)) << asDesk.message.toStdString();
    EXPECT_FALSE(asDesk.message.contains(QStringLiteral("permission denied"))) << asDesk.message.toStdString();
    auto owner = database->openConnection();
    ASSERT_NE(owner, nullptr);
    db::RowSet version;
    ASSERT_TRUE(owner->query(QStringLiteral("SELECT version FROM sys_schema_version"), version));
    EXPECT_EQ(version.rows.value(0).value(0).toInt(), server::SchemaVersion() - 1);
    owner.reset();
    ASSERT_TRUE(database->awaitNoSessions());
    const InitDbResult asOwner = InitializeDatabase(toolOptions(database->connectInfo().dsn));
    EXPECT_TRUE(asOwner.ok) << asOwner.message.toStdString();
}
