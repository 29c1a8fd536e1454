// The session list and the lock breaker: the sessions of the embedded database and of the shared
// server (this database's alone), a blocking session found and ended, and refusals that leave the list
// alone.
#include "maintenance/SessionTools.h"
#include "MaintenanceTestSupport.h"
#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "maintenance/MaintenanceWindows.h"
#include "maintenance/frmUnLock.h"
#include "maintenance/frmUserStatus.h"
#include "platform/grid/DataGrid.h"
#include "server/DatabaseBuilder.h"
#include "server/WorkstationRights.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/TestProgramFolder.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

const QRegularExpression kDateTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

class EmbeddedSessionsTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterMaintenanceWindows();
    }
};

} // namespace

TEST_F(EmbeddedSessionsTest, TheProgramsOwnConnectionIsTheOneSessionAndNothingIsLocked)
{
    ScriptedMessages messages;
    QStringList captions;
    QStringList row;
    WithModalDialog([&] { mainWindow().LaunchTool(QStringLiteral("frmUserStatus")); },
        [&](QDialog* shown) {
            auto* list = qobject_cast<frmUserStatus*>(shown);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->spdUserStatus->maxRows(), 1);
            for (int col = 1; col <= list->spdUserStatus->maxCols(); ++col) {
                captions << list->spdUserStatus->columnCaption(col);
                row << list->spdUserStatus->text(1, col);
            }
            QTest::mouseClick(list->cmdRefresh, Qt::LeftButton);
            EXPECT_EQ(list->spdUserStatus->maxRows(), 1);
        });
    EXPECT_EQ(captions, (QStringList { "SID", "用户名", "状态", "操作系统用户", "机器名", "运行程序", "登录时间" }));
    ASSERT_EQ(row.size(), 7);
    EXPECT_EQ(row[0], QStringLiteral("1"));
    EXPECT_EQ(row[2], QStringLiteral("ACTIVE"));
    EXPECT_EQ(row[5], QStringLiteral("ostrel-sysadmin"));
    EXPECT_TRUE(kDateTime.match(row[6]).hasMatch()) << row[6].toStdString();

    int items = -1;
    WithModalDialog([&] { mainWindow().LaunchTool(QStringLiteral("frmUnLock")); },
        [&](QDialog* shown) {
            auto* breaker = qobject_cast<frmUnLock*>(shown);
            ASSERT_NE(breaker, nullptr);
            new QTreeWidgetItem(breaker->lvUnLock, { QStringLiteral("left from before") });
            QTest::mouseClick(breaker->cmdSearch, Qt::LeftButton);
            items = breaker->lvUnLock->topLevelItemCount();
        });
    EXPECT_EQ(items, 0);
    EXPECT_EQ(KillSession({ 1, 0 }), -1);
    EXPECT_EQ(gOraCode, 27);
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(EmbeddedSessionsTest, AFailedSelectReportsAndClosesTheList)
{
    ScriptedMessages messages;
    bool closedOnRefresh = false;
    WithModalDialog([&] { mainWindow().LaunchTool(QStringLiteral("frmUserStatus")); },
        [&](QDialog* shown) {
            auto* list = qobject_cast<frmUserStatus*>(shown);
            ASSERT_NE(list, nullptr);
            execute("DROP VIEW v$session");
            QTest::mouseClick(list->cmdRefresh, Qt::LeftButton);
            closedOnRefresh = !list->isVisible();
        });
    EXPECT_TRUE(closedOnRefresh);
    EXPECT_EQ(messages.argumentCodes(), QStringList { QStringLiteral("ECM012") });

    // At opening the window does not appear at all.
    QDialog* shownAtOpening = nullptr;
    WithModalDialog([&] { mainWindow().LaunchTool(QStringLiteral("frmUserStatus")); },
        [&](QDialog* shown) { shownAtOpening = shown; });
    EXPECT_EQ(shownAtOpening, nullptr);
    EXPECT_EQ(messages.argumentCodes(), (QStringList { QStringLiteral("ECM012"), QStringLiteral("ECM012") }));
}

namespace {

// The program on the shared server, beside connections of the test's own.
class ServerSessionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (TestPostgresUri().isEmpty())
            GTEST_SKIP() << "OSTREL_TEST_PG is not set";
        database = std::make_unique<TestDatabase>(TestBackend::Postgres);
        ASSERT_TRUE(database->ok()) << database->error().toStdString();
        ASSERT_TRUE(database->startProgram()) << gErrDesc.toStdString();
    }
    void TearDown() override { database.reset(); }

    // A connection of its own that waits up to half a minute for a lock.
    // A connection that waits for a lock as long as a test may take, on the test's database or another.
    std::unique_ptr<db::Connection> patientConnection(const TestDatabase* of = nullptr)
    {
        db::ConnectInfo info = (of ? of : database.get())->connectInfo();
        info.lockTimeoutMs = 30000;
        QString error;
        auto conn = db::Connection::open(info, &error);
        EXPECT_NE(conn, nullptr) << error.toStdString();
        return conn;
    }

    static qint64 value(db::Connection& conn, const QString& sql)
    {
        db::RowSet rs;
        EXPECT_TRUE(conn.query(sql, rs)) << conn.lastError().toStdString();
        return rs.rows.value(0).value(0).toLongLong();
    }
    static SessionId sessionOf(db::Connection& conn)
    {
        return { value(conn, QStringLiteral("SELECT pg_backend_pid()")),
            value(conn, QStringLiteral("SELECT serial FROM v$session WHERE sid = pg_backend_pid()")) };
    }

    // Waits until the query, run on a connection of the test's own, answers the number.
    void waitFor(const QString& sql, qint64 expected)
    {
        auto observer = database->openConnection();
        ASSERT_NE(observer, nullptr);
        for (int i = 0; i < 3000; ++i) {
            if (value(*observer, sql) == expected)
                return;
            QThread::msleep(20);
        }
        FAIL() << "never came true: " << sql.toStdString();
    }

    // The items of the lock breaker that name the session.
    static QList<QTreeWidgetItem*> itemsOf(const frmUnLock& breaker, const SessionId& session)
    {
        QList<QTreeWidgetItem*> items;
        for (int i = 0; i < breaker.lvUnLock->topLevelItemCount(); ++i)
            if (frmUnLock::SessionOfItem(breaker.lvUnLock->topLevelItem(i)) == session)
                items << breaker.lvUnLock->topLevelItem(i);
        return items;
    }

    std::unique_ptr<TestDatabase> database;
};

} // namespace

TEST_F(ServerSessionsTest, AConnectionShowsInSidOrderAndGoesWithARefresh)
{
    // Another workstation, logged in with the program's own role: the server shows it in full.
    QString error;
    auto other = db::Connection::open(database->programConnectInfo(), &error);
    ASSERT_NE(other, nullptr) << error.toStdString();
    const SessionId session = sessionOf(*other);
    frmUserStatus list;
    ASSERT_TRUE(list.LoadSessions());
    const QStringList sids = GridColumnTexts(*list.spdUserStatus, 1);
    const int row = int(sids.indexOf(QString::number(session.sid))) + 1;
    ASSERT_GT(row, 0);
    QList<qint64> numbers;
    for (const QString& sid : sids)
        numbers << sid.toLongLong();
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_FALSE(list.spdUserStatus->text(row, 2).isEmpty());
    EXPECT_EQ(list.spdUserStatus->text(row, 4), QString()); // the server does not know the client's user
    EXPECT_EQ(list.spdUserStatus->text(row, 6), QStringLiteral("ostrel-sysadmin"));
    EXPECT_TRUE(kDateTime.match(list.spdUserStatus->text(row, 7)).hasMatch());

    other.reset();
    waitFor(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(session.sid), 0);
    QTest::mouseClick(list.cmdRefresh, Qt::LeftButton);
    EXPECT_FALSE(GridColumnTexts(*list.spdUserStatus, 1).contains(QString::number(session.sid)));
    EXPECT_FALSE(list.spdUserStatus->text(list.spdUserStatus->maxRows(), 1).isEmpty());
}

TEST_F(ServerSessionsTest, TheBlockingSessionIsListedPerHeldLockAndEnded)
{
    ScriptedMessages messages;
    ASSERT_EQ(LIB_DB_Execute("INSERT INTO reader (cert_id, year_lend_qty) VALUES ('R1', 5)"), 0);
    // Another workstation of the program's own role, which the role may end.
    QString error;
    auto holder = db::Connection::open(database->programConnectInfo(), &error);
    ASSERT_NE(holder, nullptr) << error.toStdString();
    const SessionId held = sessionOf(*holder);
    ASSERT_TRUE(holder->begin());
    ASSERT_TRUE(holder->exec(QStringLiteral("UPDATE reader SET year_lend_qty = 6 WHERE cert_id = 'R1'")));
    db::RowSet ignored;
    ASSERT_TRUE(holder->query(QStringLiteral("SELECT pg_advisory_xact_lock(4711)"), ignored));

    // Two sessions wait: one for the row, one for the advisory lock.
    auto rowWaiter = patientConnection();
    auto lockWaiter = patientConnection();
    ASSERT_TRUE(rowWaiter && lockWaiter);
    const qint64 rowWaiterPid = sessionOf(*rowWaiter).sid;
    const qint64 lockWaiterPid = sessionOf(*lockWaiter).sid;
    std::atomic<bool> rowDone { false };
    std::atomic<bool> lockDone { false };
    std::thread rowThread(
        [&] { rowDone = rowWaiter->exec(QStringLiteral("UPDATE reader SET year_lend_qty = 7 WHERE cert_id = 'R1'")); });
    std::thread lockThread([&] {
        db::RowSet rs;
        lockDone = lockWaiter->query(QStringLiteral("SELECT pg_advisory_xact_lock(4711)"), rs);
    });
    waitFor(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid IN (%1, %2)")
                .arg(rowWaiterPid)
                .arg(lockWaiterPid),
        2);

    // Other programs may block each other meanwhile: only the items of this holder count here.
    frmUnLock breaker;
    breaker.show();
    QTest::mouseClick(breaker.cmdSearch, Qt::LeftButton);
    const QString statement = QStringLiteral("alter system kill session'%1,%2'").arg(held.sid).arg(held.serial);
    QList<QTreeWidgetItem*> items = itemsOf(breaker, held);
    ASSERT_EQ(items.size(), 2);
    for (QTreeWidgetItem* item : items)
        EXPECT_EQ(item->text(0), statement);

    // A serial that does not match names no session: the holder lives on.
    EXPECT_EQ(KillSession({ held.sid, held.serial + 1 }), -1);
    EXPECT_EQ(gOraCode, 30);

    items[1]->setSelected(true);
    QTest::mouseClick(breaker.cmdUnLock, Qt::LeftButton);
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.texts().join(u'|').toStdString();
    items = itemsOf(breaker, held);
    ASSERT_EQ(items.size(), 1);
    rowThread.join();
    lockThread.join();
    EXPECT_TRUE(rowDone);
    EXPECT_TRUE(lockDone);
    EXPECT_FALSE(holder->exec(QStringLiteral("SELECT 1")));
    EXPECT_EQ(value(*rowWaiter, QStringLiteral("SELECT year_lend_qty FROM reader")), 7);

    // The other item names the session that has ended meanwhile: the refusal is reported and the list
    // is read again, the ended session gone from it.
    breaker.lvUnLock->clearSelection();
    items[0]->setSelected(true);
    QTest::mouseClick(breaker.cmdUnLock, Qt::LeftButton);
    EXPECT_EQ(messages.argumentCodes(), QStringList { QStringLiteral("ECM012") });
    EXPECT_TRUE(itemsOf(breaker, held).isEmpty());
}

TEST_F(ServerSessionsTest, TheProgramNeverEndsItsOwnSession)
{
    ResultShape own;
    ASSERT_EQ(LIB_DB_Select("SELECT sid, serial FROM v$session WHERE sid = pg_backend_pid()", own), 0);
    EXPECT_EQ(KillSession({ qint64(own.number(0, 0)), qint64(own.number(1, 0)) }), -1);
    EXPECT_EQ(gOraCode, 27);
    ResultShape still;
    EXPECT_EQ(LIB_DB_Select("SELECT 1", still), 0);
}

namespace {

class UnlockWindowTest : public ProgramOnBackendTest
{
};

} // namespace

// Another workstation holds a row that a third waits for. On the shared server 查找 lists the holder; it
// ends by itself meanwhile, and 解锁 on its item is refused and the list read again without it. The
// embedded database has no session but the program's own to list or end: 查找 lists nothing and the
// holder goes on to its commit.
TEST_P(UnlockWindowTest, ASessionThatEndedMeanwhileIsRefusedAndTheListReadAgain)
{
    execute("INSERT INTO reader (cert_id, year_lend_qty) VALUES ('R1', 5)");
    auto holder = std::make_unique<OtherWorkstation>(*database);
    ASSERT_TRUE(holder->hold({ "UPDATE reader SET year_lend_qty = 6 WHERE cert_id = 'R1'" }))
        << holder->lastError().toStdString();
    db::ConnectInfo patient = database->connectInfo();
    patient.lockTimeoutMs = 30000;
    QString error;
    auto waiter = db::Connection::open(patient, &error);
    ASSERT_NE(waiter, nullptr) << error.toStdString();
    std::atomic<bool> waited { false };
    std::thread waiting(
        [&] { waited = waiter->exec(QStringLiteral("UPDATE reader SET year_lend_qty = 7 WHERE cert_id = 'R1'")); });
    ScriptedMessages messages;
    frmUnLock breaker;
    breaker.show();
    if (GetParam() == TestBackend::Postgres) {
        // the waiter is seen waiting before the holders are looked for
        for (int i = 0; i < 3000 && scalar("SELECT count(*) FROM pg_locks WHERE NOT granted") == "0"; ++i)
            QThread::msleep(20);
    }
    QTest::mouseClick(breaker.cmdSearch, Qt::LeftButton);
    if (GetParam() == TestBackend::Sqlite) {
        EXPECT_EQ(breaker.lvUnLock->topLevelItemCount(), 0);
        EXPECT_TRUE(holder->connection().commit()) << "the holder is never ended";
        waiting.join();
        EXPECT_TRUE(waited);
        EXPECT_EQ(scalar("SELECT year_lend_qty FROM reader"), QStringLiteral("7"));
        EXPECT_TRUE(messages.arguments().isEmpty());
        return;
    }
    const qint64 holderPid = [&] {
        db::RowSet rs;
        EXPECT_TRUE(holder->connection().query(QStringLiteral("SELECT pg_backend_pid()"), rs));
        return rs.rows.value(0).value(0).toLongLong();
    }();
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < breaker.lvUnLock->topLevelItemCount(); ++i) {
        if (frmUnLock::SessionOfItem(breaker.lvUnLock->topLevelItem(i)).sid == holderPid)
            item = breaker.lvUnLock->topLevelItem(i);
    }
    ASSERT_NE(item, nullptr) << "the holder is listed";
    holder.reset(); // it ends by itself: its transaction rolled back, the waiter goes on
    waiting.join();
    EXPECT_TRUE(waited);
    for (int i = 0; i < 3000
         && scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(holderPid)) != "0";
         ++i)
        QThread::msleep(20);
    item->setSelected(true);
    QTest::mouseClick(breaker.cmdUnLock, Qt::LeftButton);
    // The refusal names its cause: the session is gone.
    ASSERT_EQ(messages.arguments().size(), 1);
    EXPECT_TRUE(messages.arguments()[0].startsWith(QStringLiteral("ECM012"))) << messages.arguments()[0].toStdString();
    EXPECT_TRUE(messages.arguments()[0].contains(QStringLiteral("ORA-00030"))) << messages.arguments()[0].toStdString();
    for (int i = 0; i < breaker.lvUnLock->topLevelItemCount(); ++i)
        EXPECT_NE(frmUnLock::SessionOfItem(breaker.lvUnLock->topLevelItem(i)).sid, holderPid);
    EXPECT_EQ(scalar("SELECT year_lend_qty FROM reader"), QStringLiteral("7"));
}

OSTREL_BOTH_BACKENDS(UnlockWindowTest);
// The server holds another database (another library's, another system's): its sessions and locks are
// not listed, and a session of it is never ended, even when its holder blocks another of its sessions.
TEST_F(ServerSessionsTest, TheSessionsOfAnotherDatabaseAreNeitherListedNorEnded)
{
    ScriptedMessages messages;
    auto elsewhere = TestDatabase::postgresWithSettings({});
    ASSERT_TRUE(elsewhere->ok()) << elsewhere->error().toStdString();
    auto holder = elsewhere->openConnection();
    auto waiter = patientConnection(elsewhere.get());
    ASSERT_TRUE(holder && waiter);
    const SessionId held { value(*holder, QStringLiteral("SELECT pg_backend_pid()")),
        value(*holder,
            QStringLiteral("SELECT floor(extract(epoch FROM backend_start)) FROM pg_stat_activity "
                           "WHERE pid = pg_backend_pid()")) };
    ASSERT_TRUE(holder->exec(QStringLiteral("INSERT INTO reader (cert_id, year_lend_qty) VALUES ('R1', 5)")));
    ASSERT_TRUE(holder->begin());
    ASSERT_TRUE(holder->exec(QStringLiteral("UPDATE reader SET year_lend_qty = 6 WHERE cert_id = 'R1'")));
    const qint64 waiterPid = value(*waiter, QStringLiteral("SELECT pg_backend_pid()"));
    std::atomic<bool> waited { false };
    std::thread waiting(
        [&] { waited = waiter->exec(QStringLiteral("UPDATE reader SET year_lend_qty = 7 WHERE cert_id = 'R1'")); });
    waitFor(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = %1").arg(waiterPid), 1);

    frmUserStatus list;
    ASSERT_TRUE(list.LoadSessions());
    const QStringList sids = GridColumnTexts(*list.spdUserStatus, 1);
    EXPECT_FALSE(sids.contains(QString::number(held.sid)));
    EXPECT_FALSE(sids.contains(QString::number(waiterPid)));
    ResultShape own;
    ASSERT_EQ(LIB_DB_Select("SELECT count(*) FROM v$session WHERE sid = pg_backend_pid()", own), 0);
    EXPECT_EQ(own.number(0, 0), 1) << "the program's own session is listed";

    frmUnLock breaker;
    breaker.show();
    QTest::mouseClick(breaker.cmdSearch, Qt::LeftButton);
    EXPECT_TRUE(itemsOf(breaker, held).isEmpty());

    EXPECT_EQ(KillSession(held), -1);
    EXPECT_EQ(gOraCode, 30);
    EXPECT_TRUE(holder->exec(QStringLiteral("SELECT 1"))) << "the other database's session lives on";
    EXPECT_TRUE(holder->rollback());
    waiting.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// The server lets an ordinary role end its own sessions in every database: the program, logged in as
// such a role, still ends none outside its own database.
TEST(RoleSessions, AnOrdinaryRolesSessionInAnotherDatabaseIsNotEnded)
{
    PasswordRole role;
    if (!role.unusable().isEmpty())
        GTEST_SKIP() << role.unusable().toStdString();
    db::ConnectInfo own;
    own.dsn = role.uri();
    own.user = role.name();
    own.password = role.password();
    QString error;
    {
        auto builder = db::Connection::open(own, &error);
        ASSERT_NE(builder, nullptr) << error.toStdString();
        ASSERT_TRUE(server::BuildDatabase(*builder, {})) << builder->lastError().toStdString();
    }
    TestProgramFolder folder;
    ASSERT_TRUE(WriteConfigFile(folder.path(), QStringLiteral("TEST"), role.uri(), role.name(), role.password()));
    ASSERT_EQ(GetSysEnvironment(), 0);
    ASSERT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();

    // The same role in the test server's own database.
    db::ConnectInfo other = own;
    QUrl elsewhere(TestPostgresUri());
    elsewhere.setUserName(role.name());
    other.dsn = elsewhere.toString(QUrl::FullyEncoded);
    auto session = db::Connection::open(other, &error);
    ASSERT_NE(session, nullptr) << error.toStdString();
    db::RowSet rs;
    ASSERT_TRUE(session->query(QStringLiteral("SELECT pg_backend_pid(), floor(extract(epoch FROM backend_start)) "
                                              "FROM pg_stat_activity WHERE pid = pg_backend_pid()"),
        rs));
    const SessionId id { rs.rows[0][0].toLongLong(), rs.rows[0][1].toLongLong() };

    QList<ListedSession> sessions;
    ASSERT_EQ(LoadSessionList(sessions), 0);
    for (const ListedSession& listed : sessions)
        EXPECT_NE(listed.sid, QString::number(id.sid));
    EXPECT_EQ(KillSession(id), -1);
    EXPECT_EQ(gOraCode, 30);
    EXPECT_TRUE(session->exec(QStringLiteral("SELECT 1"))) << "the role's other session lives on";
    LIB_DB_Close();
    gOraDatabase.reset();
    gOraSession.reset();
}

namespace {

// A workstations' role of its own on the test server, with the rights on the rows of the test's schema
// that docs/postgresql.md grants and the server's roles given (for the rights that hold server-wide and
// so are never given to the role other tests share). Dropped at the end.
class WorkstationRole
{
public:
    // The name begins with the prefix given; it may hold any character but the double quote.
    WorkstationRole(const TestDatabase& database, const QString& serverRoles,
        const QString& prefix = QStringLiteral("ostrel_desk_"))
        : m_name(prefix + QString::number(QRandomGenerator::global()->generate64(), 16))
    {
        QString error;
        auto admin = db::Connection::open(database.superuserConnectInfo(), &error);
        db::RowSet where;
        m_ok = admin
            && admin->execScript(QStringLiteral("CREATE ROLE \"%1\" LOGIN%2;")
                                     .arg(m_name,
                                         serverRoles.isEmpty() ? QString() : QStringLiteral(" IN ROLE ") + serverRoles))
            && admin->query(QStringLiteral("SELECT current_database(), current_schema()"), where);
        if (m_ok)
            for (const QString& grant : server::WorkstationGrantStatements(
                     where.rows.value(0).value(0).toString(), where.rows.value(0).value(1).toString(), m_name))
                m_ok = m_ok && GrantRetryingConcurrentUpdates(*admin, [&] { return admin->exec(grant); });
        if (admin && !m_ok)
            m_error = admin->lastError();
        m_admin = database.superuserConnectInfo();
    }
    ~WorkstationRole()
    {
        QString error;
        if (auto admin = db::Connection::open(m_admin, &error))
            admin->execScript(QStringLiteral("DROP OWNED BY \"%1\"; DROP ROLE \"%1\";").arg(m_name));
    }
    bool ok() const { return m_ok; }
    const QString& name() const { return m_name; }
    const QString& error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
    bool m_ok = false;
    db::ConnectInfo m_admin;
};

// The program connected again as the role.
bool connectProgramAs(const TestDatabase& database, const QString& role)
{
    gOraDatabase.reset();
    gOraSession.reset();
    return WriteConfigFile(database.folder().path(), QStringLiteral("TEST"), UriAsRole(database.programDsn(), role),
               QString(), QString())
        && GetSysEnvironment() == 0 && LIB_DB_Connect() == 0;
}

} // namespace

// The program works as the workstations' role the pages document, which the server shows another role's
// session only as there, whose and its program. "用户状态" lists it with what the server shows and says
// under the list which right the role lacks; a role given pg_read_all_stats sees it whole and is told
// nothing.
TEST_F(ServerSessionsTest, AnotherRolesSessionShowsWhatTheServerLetsTheRoleSee)
{
    if (TestDeskRole().isEmpty() || TestOwnerRole().isEmpty())
        GTEST_SKIP() << "the test server has no workstations' role (scripts/pg-test-server makes it)";
    auto owners = database->openConnection();
    ASSERT_NE(owners, nullptr);
    const qint64 pid = value(*owners, QStringLiteral("SELECT pg_backend_pid()"));
    const auto rowOf = [&](frmUserStatus& list) {
        return int(GridColumnTexts(*list.spdUserStatus, 1).indexOf(QString::number(pid))) + 1;
    };
    {
        frmUserStatus list;
        ASSERT_TRUE(list.LoadSessions());
        const int row = rowOf(list);
        ASSERT_GT(row, 0) << "the other role's session is listed";
        EXPECT_EQ(list.spdUserStatus->text(row, 2), TestOwnerRole());
        EXPECT_EQ(list.spdUserStatus->text(row, 6), QStringLiteral("ostrel-sysadmin"));
        for (int col : { 3, 5, 7 })
            EXPECT_EQ(list.spdUserStatus->text(row, col), QString()) << "column " << col;
        EXPECT_FALSE(list.lblHidden->isHidden());
        for (const QString& words : { TestDeskRole(), QStringLiteral("看不到其他数据库用户的"),
                 QStringLiteral("状态、机器名和登录时间"), QStringLiteral("pg_read_all_stats") })
            EXPECT_TRUE(list.lblHidden->text().contains(words)) << list.lblHidden->text().toStdString();
    }

    WorkstationRole seeing(*database, QStringLiteral("pg_read_all_stats"));
    ASSERT_TRUE(seeing.ok()) << seeing.error().toStdString();
    ASSERT_TRUE(connectProgramAs(*database, seeing.name())) << gErrDesc.toStdString();
    frmUserStatus list;
    ASSERT_TRUE(list.LoadSessions());
    const int row = rowOf(list);
    ASSERT_GT(row, 0);
    EXPECT_FALSE(list.spdUserStatus->text(row, 3).isEmpty());
    EXPECT_EQ(list.spdUserStatus->text(row, 5), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(kDateTime.match(list.spdUserStatus->text(row, 7)).hasMatch());
    EXPECT_TRUE(list.lblHidden->isHidden()) << list.lblHidden->text().toStdString();
    gOraDatabase.reset();
    gOraSession.reset();
}

// "用户状态" lists the clients' sessions only: a worker process the server starts for another session's
// query (a parallel worker, as an autovacuum worker) is no user's session. Seen by a role that may see
// every session's kind (pg_read_all_stats); the owner's session itself is listed.
TEST_F(ServerSessionsTest, AServerWorkerIsNoUsersSessionAndIsNotListed)
{
    WorkstationRole seeing(*database, QStringLiteral("pg_read_all_stats"));
    ASSERT_TRUE(seeing.ok()) << seeing.error().toStdString();
    ASSERT_TRUE(connectProgramAs(*database, seeing.name())) << gErrDesc.toStdString();
    auto querying = database->openConnection();
    ASSERT_NE(querying, nullptr);
    const qint64 leader = value(*querying, QStringLiteral("SELECT pg_backend_pid()"));
    ASSERT_TRUE(querying->execScript(QStringLiteral("SET force_parallel_mode = on; SET parallel_setup_cost = 0; "
                                                    "SET parallel_tuple_cost = 0;")));
    auto admin = db::Connection::open(database->superuserConnectInfo(), nullptr);
    ASSERT_NE(admin, nullptr);
    // The query runs until the test has listed the sessions and ends it, however long a loaded machine
    // takes to get there.
    std::thread running([&] { querying->exec(QStringLiteral("SELECT pg_sleep(600)")); });
    const auto workerOf = [&] {
        return value(*admin,
            QStringLiteral("SELECT COALESCE(max(pid), 0) FROM pg_stat_activity WHERE leader_pid = %1 "
                           "AND backend_type = 'parallel worker'")
                .arg(leader));
    };
    const auto endQuery = [&] {
        value(*admin, QStringLiteral("SELECT pg_cancel_backend(%1)::int").arg(leader));
        running.join();
    };
    qint64 worker = 0;
    // A guard against a hang: the worker starts with the query.
    for (QDeadlineTimer deadline(60000); worker == 0 && !deadline.hasExpired(); QThread::msleep(10))
        worker = workerOf();
    if (worker == 0)
        endQuery();
    ASSERT_NE(worker, 0) << "the server started a worker for the query";
    frmUserStatus list;
    const bool loaded = list.LoadSessions();
    const bool workerThroughout = workerOf() == worker; // the list was read while the worker ran
    endQuery();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(workerThroughout);
    const QStringList sids = GridColumnTexts(*list.spdUserStatus, 1);
    EXPECT_TRUE(sids.contains(QString::number(leader))) << sids.join(u' ').toStdString();
    EXPECT_FALSE(sids.contains(QString::number(worker))) << sids.join(u' ').toStdString();
    gOraDatabase.reset();
    gOraSession.reset();
}

namespace {

// A lock held by a session of the owner role, which the program's role did not log in with, and what
// the lock breaker does about it with the server's roles given to the program's role.
struct OtherRoleHolderCase
{
    const char* name;
    const char* serverRoles; // "" for the workstations' role as the pages make it
    bool ended;
    const char* words; // what the refusal says the role lacks
    const char* rolePrefix = nullptr; // a role made for the case, its name beginning so, in place of the pages'
};

class OtherRoleHolderTest : public ServerSessionsTest, public ::testing::WithParamInterface<OtherRoleHolderCase>
{
};

} // namespace

// Listed always, since the server shows every role that a session holds what another waits for. Without
// the rights the breaker ends nothing and says in its words which the role lacks, never that the session
// does not exist: the holder still holds and the waiter still waits. With both it ends the holder.
TEST_P(OtherRoleHolderTest, IsListedAndEndedOnlyWithTheServersRights)
{
    if (TestDeskRole().isEmpty() || TestOwnerRole().isEmpty())
        GTEST_SKIP() << "the test server has no workstations' role (scripts/pg-test-server makes it)";
    const OtherRoleHolderCase& c = GetParam();
    std::unique_ptr<WorkstationRole> role;
    QString programRole = TestDeskRole();
    if (*c.serverRoles || c.rolePrefix) {
        role = std::make_unique<WorkstationRole>(*database, QString::fromUtf8(c.serverRoles),
            c.rolePrefix ? QString::fromUtf8(c.rolePrefix) : QStringLiteral("ostrel_desk_"));
        ASSERT_TRUE(role->ok()) << role->error().toStdString();
        ASSERT_TRUE(connectProgramAs(*database, role->name())) << gErrDesc.toStdString();
        programRole = role->name();
    }
    ScriptedMessages messages;
    ASSERT_EQ(LIB_DB_Execute("INSERT INTO reader (cert_id, year_lend_qty) VALUES ('R1', 5)"), 0);
    auto holder = database->openConnection();
    ASSERT_NE(holder, nullptr);
    const qint64 holderPid = value(*holder, QStringLiteral("SELECT pg_backend_pid()"));
    ASSERT_TRUE(holder->begin());
    ASSERT_TRUE(holder->exec(QStringLiteral("UPDATE reader SET year_lend_qty = 6 WHERE cert_id = 'R1'")));
    auto waiter = patientConnection();
    ASSERT_NE(waiter, nullptr);
    const qint64 waiterPid = value(*waiter, QStringLiteral("SELECT pg_backend_pid()"));
    std::atomic<bool> waited { false };
    std::thread waiting(
        [&] { waited = waiter->exec(QStringLiteral("UPDATE reader SET year_lend_qty = 7 WHERE cert_id = 'R1'")); });
    waitFor(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = %1").arg(waiterPid), 1);

    frmUnLock breaker;
    breaker.show();
    QTest::mouseClick(breaker.cmdSearch, Qt::LeftButton);
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < breaker.lvUnLock->topLevelItemCount(); ++i)
        if (frmUnLock::SessionOfItem(breaker.lvUnLock->topLevelItem(i)).sid == holderPid)
            item = breaker.lvUnLock->topLevelItem(i);
    ASSERT_NE(item, nullptr) << "the holder is listed";
    const bool seen = QString::fromUtf8(c.serverRoles).contains(QLatin1String("pg_read_all_stats"));
    // A holder the role may not look into is named by whose it is and its program, not as a statement.
    if (!seen) {
        EXPECT_EQ(item->text(0), QStringLiteral("数据库用户 %1 的会话 %2（ostrel-sysadmin）").arg(TestOwnerRole()).arg(holderPid));
    }
    EXPECT_EQ(breaker.lblHidden->isHidden(), seen) << breaker.lblHidden->text().toStdString();
    if (!seen) {
        EXPECT_TRUE(breaker.lblHidden->text().contains(programRole)) << breaker.lblHidden->text().toStdString();
    }
    item->setSelected(true);
    QTest::mouseClick(breaker.cmdUnLock, Qt::LeftButton);

    if (c.ended) {
        EXPECT_TRUE(messages.arguments().isEmpty()) << messages.texts().join(u'|').toStdString();
        waiting.join();
        EXPECT_TRUE(waited);
        EXPECT_FALSE(holder->exec(QStringLiteral("SELECT 1"))) << "the holder was ended";
    } else {
        ASSERT_EQ(messages.arguments().size(), 1);
        const QString told = messages.texts().join(u'|');
        for (const QString& words : { QStringLiteral("ORA-01031"), programRole,
                 TestOwnerRole(), QString::fromUtf8(c.words) })
            EXPECT_TRUE(told.contains(words)) << words.toStdString() << " in " << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("ORA-00030")) || told.contains(QStringLiteral("does not exist")))
            << told.toStdString();
        EXPECT_TRUE(holder->exec(QStringLiteral("SELECT 1"))) << "the holder lives on";
        // The waiter's update has not ended, and the server shows it waiting for the holder's lock (read
        // again for a moment: a loaded server's lock table may be read between two of the waiter's steps).
        EXPECT_FALSE(waited) << "the waiter still waits";
        waitFor(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = %1").arg(waiterPid), 1);
        EXPECT_TRUE(holder->rollback());
        waiting.join();
        EXPECT_TRUE(waited);
    }
    gOraDatabase.reset();
    gOraSession.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherRoleHolderTest,
    ::testing::Values(OtherRoleHolderCase { "AsThePagesMakeTheRole", "", false, "pg_read_all_stats" },
        OtherRoleHolderCase { "SeeingButNotEnding", "pg_read_all_stats", false, "pg_signal_backend" },
        OtherRoleHolderCase { "SeeingAndEnding", "pg_read_all_stats, pg_signal_backend", true, "" },
        // Allowed to end it, yet unable to tell it from a later session that got its number.
        OtherRoleHolderCase { "EndingButNotSeeing", "pg_signal_backend", false, "pg_read_all_stats" },
        // A role named like the messages' places is named whole: the numbers never land in its name.
        OtherRoleHolderCase { "ARoleNamedLikeTheMessagesPlaces", "", false, "pg_read_all_stats", "ostrel%1_desk_" },
        OtherRoleHolderCase { "ASeeingRoleNamedLikeTheMessagesPlaces", "pg_read_all_stats", false, "pg_signal_backend",
            "ostrel%2_desk_" }),
    [](const ::testing::TestParamInfo<OtherRoleHolderCase>& info) { return std::string(info.param.name); });
