// The workstations' roles on the shared server, set up as docs/postgresql.md sets them up (the owner role,
// the page's grant statements for each workstation's role, a program folder for each): an upgrade that
// adds a table gives it to every workstation, run by the page's own steps at a workstation without
// turning its folder into the owner's; the program starts only with every right its work needs, and says
// which it lacks; --grant-to refuses what is not a workstation before it grants anything; a workstation's
// role reaches only its own computer's run marks, as another connection of another role sees it.
#include "InitDb.h"
#include "PageBlocks.h"
#include "ServerCommands.h"

#include "core/ErrorRecord.h"
#include "core/JobRunMarks.h"
#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "server/DatabaseBuilder.h"
#include "server/WorkstationRights.h"
#include "support/ServerRole.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether role holds privilege on the system's table, as the server answers.
bool holds(db::Connection& conn, const QString& role, const QString& table, const char* privilege)
{
    db::RowSet rs;
    EXPECT_TRUE(conn.query(QStringLiteral("SELECT has_table_privilege(?, 'ostrel.' || quote_ident(?), ?)"), rs,
        { role, table, QString::fromLatin1(privilege) }))
        << conn.lastError().toStdString();
    return rs.rows.value(0).value(0).toBool();
}

QString valueOf(db::Connection& conn, const QString& sql, const QVariantList& args = {})
{
    db::RowSet rs;
    EXPECT_TRUE(conn.query(sql, rs, args)) << sql.toStdString() << ": " << conn.lastError().toStdString();
    return rs.rows.value(0).value(0).toString();
}

class WorkstationRightsTest : public OwnServerDatabaseTest
{
protected:
    void SetUp() override
    {
        OwnServerDatabaseTest::SetUp();
        env = serverEnvironment();
        env.insert(QStringLiteral("OSTREL_ROOT_PASSWORD"), QStringLiteral("rootpw"));
    }

    // The page's upgrade line with the program and the folder made the test's.
    QString upgradeLineFor(QString line, const QString& home) const
    {
        line.replace(QStringLiteral("build/tools/ostrel-initdb/ostrel-initdb"), QStringLiteral(OSTREL_INITDB_PROGRAM));
        line.replace(QStringLiteral("/path/to/home"), home);
        return withTestNames(line, databaseName(*database));
    }

    // A workstation's program folder: ostrel.ini names the database and the role, as the tool writes it
    // for a workstation (the test server asks no password).
    void writeFolder(const QTemporaryDir& folder, const QString& role) const
    {
        QUrl dsn(database->superuserConnectInfo().dsn);
        dsn.setUserName(QString());
        QString error;
        ASSERT_TRUE(WriteConfigFile(
            folder.path(), QStringLiteral("OSTREL"), dsn.toString(QUrl::FullyEncoded), role, QString(), &error))
            << error.toStdString();
    }

    // The program started on folder, as a workstation starts it: 0, or the error record's code.
    int startProgramIn(const QTemporaryDir& folder)
    {
        gOraDatabase.reset();
        gOraSession.reset();
        const QByteArray home = qgetenv("OSTREL_HOME");
        qputenv("OSTREL_HOME", folder.path().toUtf8());
        const int status = GetSysEnvironment() == 0 && LIB_DB_Connect() == 0 ? 0 : (gOraCode > 0 ? gOraCode : -1);
        qputenv("OSTREL_HOME", home);
        return status;
    }

    // The database as a library's of the version before job_run_mark had come.
    void makeOlderWithoutRunMarks()
    {
        auto owner = database->openConnection();
        ASSERT_NE(owner, nullptr);
        ASSERT_TRUE(
            owner->execScript(QStringLiteral("DROP TABLE job_run_mark; UPDATE sys_schema_version SET version = 6;")))
            << owner->lastError().toStdString();
    }

    QProcessEnvironment env;
};

} // namespace

// Two workstations set up by the page's statements, on a library of the version before the run marks. The
// page's upgrade steps, run as written at the first workstation, upgrade the database, name both roles as
// given the new table, and leave the folder as it was; the owner's upgrade without --database-only at the
// second workstation leaves its folder on its own role. Then the program starts as each, and each job's
// check before its first record passes: every mark it writes is its own, and a second connection of the
// other role neither reads, moves on nor deletes it.
TEST_F(WorkstationRightsTest, AnUpgradeGivesEveryWorkstationWhatItAddsAndLeavesTheirFolders)
{
    ServerRole deskA("ostrel_desk_a_", "LOGIN");
    ServerRole deskB("ostrel_desk_b_", "LOGIN");
    for (const ServerRole* role : { &deskA, &deskB })
        ASSERT_TRUE(role->error().isEmpty()) << role->error().toStdString();
    grantAsThePageDoes(deskA.name(), env);
    grantAsThePageDoes(deskB.name(), env);
    QTemporaryDir folderA;
    QTemporaryDir folderB;
    writeFolder(folderA, deskA.name());
    writeFolder(folderB, deskB.name());
    makeOlderWithoutRunMarks();
    if (HasFailure())
        return;
    const QByteArray iniA = fileBytes(folderA.filePath(QStringLiteral("ostrel.ini")));
    const QByteArray iniB = fileBytes(folderB.filePath(QStringLiteral("ostrel.ini")));

    // As the workstation, before the upgrade: refused, saying the tool and how to run it without the folder.
    const CommandRun refused = runCommand(
        QStringLiteral("OSTREL_HOME='%1' '%2'").arg(folderA.path(), QStringLiteral(OSTREL_INITDB_PROGRAM)), env);
    EXPECT_EQ(refused.exitCode, 1) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(QStringLiteral("--user %1 --database-only").arg(TestOwnerRole())))
        << refused.output.toStdString();

    const QList<QStringList> steps
        = codeBlocks(QStringLiteral("docs/postgresql.md"), QStringLiteral("### How an upgrade goes on the server"));
    ASSERT_FALSE(steps.isEmpty());
    ASSERT_TRUE(database->awaitNoSessions());
    const QString upgradeLine = upgradeLineFor(steps[0].join(u' '), folderA.path());
    const CommandRun upgraded = runCommand(upgradeLine, env);
    ASSERT_EQ(upgraded.exitCode, 0) << upgradeLine.toStdString() << "\n" << upgraded.output.toStdString();
    for (const QString& words :
        { QStringLiteral("已给工作站的数据库用户"), deskA.name(), deskB.name(), QStringLiteral("程序文件夹没有改动") })
        EXPECT_TRUE(upgraded.output.contains(words)) << words.toStdString() << " in " << upgraded.output.toStdString();
    EXPECT_EQ(fileBytes(folderA.filePath(QStringLiteral("ostrel.ini"))), iniA);

    // The previous version again, upgraded by the owner at the second workstation without --database-only.
    {
        auto owner = database->openConnection();
        ASSERT_TRUE(owner && MarkSchemaVersion(*owner, server::SchemaVersion() - 1));
    }
    ASSERT_TRUE(database->awaitNoSessions());
    const CommandRun atB = runCommand(QStringLiteral("OSTREL_HOME='%1' '%2' --user %3")
                                          .arg(folderB.path(), QStringLiteral(OSTREL_INITDB_PROGRAM), TestOwnerRole()),
        env);
    ASSERT_EQ(atB.exitCode, 0) << atB.output.toStdString();
    EXPECT_TRUE(atB.output.contains(QStringLiteral("仍用数据库用户 %1").arg(deskB.name()))) << atB.output.toStdString();
    EXPECT_EQ(fileBytes(folderB.filePath(QStringLiteral("ostrel.ini"))), iniB)
        << "the folder keeps UID " << deskB.name().toStdString();

    for (const auto& [role, folder] : { std::pair { &deskA, &folderA }, std::pair { &deskB, &folderB } }) {
        SCOPED_TRACE(role->name().toStdString());
        ASSERT_EQ(startProgramIn(*folder), 0) << gErrDesc.toStdString();
        EXPECT_EQ(RunMarkRightsRefusal(), QString());
        ASSERT_EQ(LIB_DB_BeginTrans(), 0);
        ASSERT_EQ(WriteRunMark(role->name(), QStringLiteral("1 0000000001")), 0) << gErrDesc.toStdString();
        ASSERT_EQ(LIB_DB_CommitTrans(), 0) << gErrDesc.toStdString();
        EXPECT_EQ(LastRunMark(role->name()).value_or(QStringLiteral("<unread>")), QStringLiteral("1 0000000001"));
        gOraDatabase.reset();
        gOraSession.reset();
    }

    // What each role reaches of the other's marks, in a connection of its own.
    QString error;
    auto asB = connectAs(*database, deskB.name(), &error);
    ASSERT_NE(asB, nullptr) << error.toStdString();
    EXPECT_EQ(valueOf(*asB, QStringLiteral("SELECT count(*) FROM job_run_mark")), QStringLiteral("1"));
    qint64 changed = -1;
    EXPECT_TRUE(asB->exec(QStringLiteral("DELETE FROM job_run_mark WHERE run_id = ?"), { deskA.name() }, &changed));
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(asB->exec(
        QStringLiteral("UPDATE job_run_mark SET last_key = 'x' WHERE run_id = ?"), { deskA.name() }, &changed));
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(
        asB->exec(QStringLiteral("INSERT INTO job_run_mark (run_id, last_key, run_role) VALUES ('forged', '1', ?)"),
            { deskA.name() }))
        << "a mark in another role's name";
    auto owner = database->openConnection();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(valueOf(*owner, QStringLiteral("SELECT last_key FROM job_run_mark WHERE run_id = ?"), { deskA.name() }),
        QStringLiteral("1 0000000001"));
    EXPECT_EQ(valueOf(*owner, QStringLiteral("SELECT count(*) FROM job_run_mark")), QStringLiteral("2"));
    asB.reset();
    owner.reset();
    database.reset(); // before the roles its grants name
}

// A workstation's role that lacks a right on a table the program writes (here the run marks, as a role the
// page granted before an upgrade added them and that the upgrade did not know for one): the program does
// not start, naming the table, the rights and the owner's command; the tool run as that role says the same
// rather than that the database lacks a table; and the jobs' own check before their first record says it too.
TEST_F(WorkstationRightsTest, AWorkstationWithoutTheRightsOnATableIsToldWhatIsMissingAndTheFix)
{
    ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    {
        auto owner = database->openConnection();
        ASSERT_TRUE(owner && owner->exec(QStringLiteral("REVOKE ALL ON job_run_mark FROM %1").arg(TestDeskRole())));
    }
    const QString refusal = RunMarkRightsRefusal();
    for (const QString& words : { QStringLiteral("job_run_mark（SELECT、INSERT、UPDATE、DELETE）"),
             QStringLiteral("没有开始，没有改动任何记录"),
             QStringLiteral("ostrel-initdb --grant-to %1").arg(TestDeskRole()) })
        EXPECT_TRUE(refusal.contains(words)) << refusal.toStdString();
    gOraDatabase.reset();
    gOraSession.reset();

    EXPECT_FALSE(database->connectProgram());
    EXPECT_EQ(gOraCode, 1031);
    for (const QString& words : { QStringLiteral("job_run_mark"), QStringLiteral("程序不能启动"),
             QStringLiteral("ostrel-initdb --grant-to %1").arg(TestDeskRole()) })
        EXPECT_TRUE(gErrDesc.contains(words)) << gErrDesc.toStdString();
    gOraDatabase.reset();
    gOraSession.reset();

    InitDbOptions options;
    options.programFolder = database->folder().path();
    options.dsn = database->programDsn();
    options.rootPassword = QStringLiteral("rootpw");
    const InitDbResult asDesk = InitializeDatabase(options);
    EXPECT_FALSE(asDesk.ok);
    EXPECT_TRUE(asDesk.message.contains(QStringLiteral("job_run_mark"))) << asDesk.message.toStdString();
    EXPECT_TRUE(asDesk.message.contains(QStringLiteral("--grant-to"))) << asDesk.message.toStdString();

    // The owner's --grant-to mends it.
    ASSERT_TRUE(database->awaitNoSessions());
    options.dsn = database->connectInfo().dsn;
    options.grantTo = TestDeskRole();
    const InitDbResult granted = InitializeDatabase(options);
    ASSERT_TRUE(granted.ok) << granted.message.toStdString();
    EXPECT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    EXPECT_EQ(RunMarkRightsRefusal(), QString());
}

// --grant-to refuses, before it grants anything and naming why: the owner of the system's tables (whose
// writes on the tables the program only reads its upgrades need, and keep), a role that is not there, and
// a run whose own role is a workstation's (with no server warning before the refusal).
TEST_F(WorkstationRightsTest, GrantToRefusesWhatIsNotAWorkstationBeforeItGrantsAnything)
{
    QTemporaryDir ownerFolder;
    QTemporaryDir deskFolder;
    QUrl dsn(database->superuserConnectInfo().dsn);
    dsn.setUserName(QString());
    ASSERT_TRUE(WriteConfigFile(
        ownerFolder.path(), QStringLiteral("OSTREL"), dsn.toString(QUrl::FullyEncoded), TestOwnerRole(), QString()));
    ASSERT_TRUE(WriteConfigFile(
        deskFolder.path(), QStringLiteral("OSTREL"), dsn.toString(QUrl::FullyEncoded), TestDeskRole(), QString()));
    const auto grant = [&](const QTemporaryDir& folder, const QString& role) {
        return runCommand(QStringLiteral("OSTREL_HOME='%1' '%2' --grant-to '%3'")
                              .arg(folder.path(), QStringLiteral(OSTREL_INITDB_PROGRAM), role),
            env);
    };

    const CommandRun toOwner = grant(ownerFolder, TestOwnerRole());
    EXPECT_EQ(toOwner.exitCode, 1) << toOwner.output.toStdString();
    EXPECT_TRUE(toOwner.output.contains(QStringLiteral("是本系统的表的所有者"))) << toOwner.output.toStdString();
    auto owner = database->openConnection();
    ASSERT_NE(owner, nullptr);
    for (const QString& table : server::TablesWorkstationsOnlyRead()) {
        if (table.startsWith(u'v'))
            continue;
        EXPECT_TRUE(holds(*owner, TestOwnerRole(), table, "UPDATE")) << table.toStdString();
    }

    const CommandRun toNobody = grant(ownerFolder, QStringLiteral("nosuchrole"));
    EXPECT_EQ(toNobody.exitCode, 1) << toNobody.output.toStdString();
    EXPECT_TRUE(
        toNobody.output.contains(QStringLiteral("数据库用户 nosuchrole 不存在：请先在服务器上建立它（createuser）")))
        << toNobody.output.toStdString();
    EXPECT_FALSE(toNobody.output.contains(QStringLiteral("所有者"))) << toNobody.output.toStdString();

    ServerRole other("ostrel_other_", "LOGIN");
    ASSERT_TRUE(other.error().isEmpty()) << other.error().toStdString();
    const CommandRun asDesk = grant(deskFolder, other.name());
    EXPECT_EQ(asDesk.exitCode, 1) << asDesk.output.toStdString();
    EXPECT_TRUE(asDesk.output.contains(QStringLiteral("授权要由本系统的表的所有者 %1 运行").arg(TestOwnerRole())))
        << asDesk.output.toStdString();
    EXPECT_FALSE(asDesk.output.contains(QStringLiteral("WARNING"))) << asDesk.output.toStdString();
    EXPECT_FALSE(holds(*owner, other.name(), QStringLiteral("lib_worker"), "SELECT"));
    owner.reset();
    database.reset();
}

// In a schema another role owns (an administrator made it, and the system's owner the tables in it),
// --grant-to still refuses the owner of the system's tables: it is their owner, not the schema's, that a
// workstation must not be.
TEST_F(WorkstationRightsTest, GrantToRefusesTheTablesOwnerWhereAnotherRoleOwnsTheSchema)
{
    if (TestOwnerRole().isEmpty())
        GTEST_SKIP() << "the test server names no owner role (OSTREL_TEST_PG_OWNER)";
    QTemporaryDir ownerFolder;
    writeFolder(ownerFolder, TestOwnerRole());
    ServerRole keeper("ostrel_keeper_", "NOLOGIN");
    ASSERT_TRUE(keeper.error().isEmpty()) << keeper.error().toStdString();
    QString error;
    auto superuser = db::Connection::open(database->superuserConnectInfo(), &error);
    ASSERT_NE(superuser, nullptr) << error.toStdString();
    const QString schemaOwner = valueOf(
        *superuser, QStringLiteral("SELECT nspowner::regrole::text FROM pg_namespace WHERE nspname = 'ostrel'"));
    // The administrator lets the system's owner work in the schema, as it must to make its tables there.
    ASSERT_TRUE(superuser->execScript(QStringLiteral("ALTER SCHEMA ostrel OWNER TO %1; GRANT USAGE, CREATE ON SCHEMA "
                                                     "ostrel TO %2;")
                                          .arg(keeper.name(), TestOwnerRole())))
        << superuser->lastError().toStdString();
    const CommandRun run
        = runCommand(QStringLiteral("OSTREL_HOME='%1' '%2' --grant-to '%3'")
                         .arg(ownerFolder.path(), QStringLiteral(OSTREL_INITDB_PROGRAM), TestOwnerRole()),
            env);
    // The role goes with the test: the schema is given back first.
    EXPECT_TRUE(superuser->execScript(QStringLiteral("ALTER SCHEMA ostrel OWNER TO %1; REVOKE ALL ON SCHEMA ostrel "
                                                     "FROM %2;")
                                          .arg(schemaOwner, keeper.name())))
        << superuser->lastError().toStdString();
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("是本系统的表的所有者"))) << run.output.toStdString();
}

// A role that held every right on every table before it was made a workstation's keeps, on the tables the
// program only reads, nothing but SELECT: not TRUNCATE, REFERENCES or TRIGGER either (with TRUNCATE it could
// empty sys_schema_version). What it keeps beyond a workstation's rights elsewhere is named, and a write on
// a table only read, given after, is named too.
TEST_F(WorkstationRightsTest, ARoleThatHeldEveryRightKeepsOnlyTheReadingOfWhatTheProgramOnlyReads)
{
    ServerRole role("ostrel_all_", "LOGIN");
    ASSERT_TRUE(role.error().isEmpty()) << role.error().toStdString();
    auto owner = database->openConnection();
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(owner->execScript(QStringLiteral("GRANT USAGE ON SCHEMA ostrel TO %1; "
                                                 "GRANT ALL ON ALL TABLES IN SCHEMA ostrel TO %1;")
                                      .arg(role.name())))
        << owner->lastError().toStdString();
    ASSERT_TRUE(server::GrantWorkstationRights(*owner, role.name())) << owner->lastError().toStdString();
    for (const QString& table : server::TablesWorkstationsOnlyRead()) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_TRUE(holds(*owner, role.name(), table, "SELECT"));
        for (const char* privilege : { "INSERT", "UPDATE", "DELETE", "TRUNCATE", "REFERENCES", "TRIGGER" })
            EXPECT_FALSE(holds(*owner, role.name(), table, privilege)) << privilege;
    }
    QString error;
    auto asRole = connectAs(*database, role.name(), &error);
    ASSERT_NE(asRole, nullptr) << error.toStdString();
    EXPECT_FALSE(asRole->exec(QStringLiteral("TRUNCATE sys_schema_version")));
    asRole.reset();

    QStringList beyond;
    ASSERT_TRUE(server::WorkstationRightsBeyond(*owner, role.name(), &beyond)) << owner->lastError().toStdString();
    EXPECT_TRUE(beyond.contains(QStringLiteral("表 lib_worker：TRUNCATE、REFERENCES、TRIGGER")))
        << beyond.join(u'\n').toStdString();
    ASSERT_TRUE(owner->exec(QStringLiteral("GRANT INSERT, UPDATE ON msg_mst TO %1").arg(role.name())));
    ASSERT_TRUE(server::WorkstationRightsBeyond(*owner, role.name(), &beyond)) << owner->lastError().toStdString();
    EXPECT_TRUE(beyond.contains(QStringLiteral("表 msg_mst：INSERT、UPDATE"))) << beyond.join(u'\n').toStdString();
    owner.reset();
    database.reset();
}
