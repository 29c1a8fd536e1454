// The database tool on a database that other programs use, on both backends: a ROOT another program
// writes while the tool runs is read again under the tool's lock and kept, and an upgrade that would
// change a table's shape waits for no running workstation: it is refused, naming them, and changes nothing.
#include "InitDb.h"

#include "core/PasswordHash.h"
#include "support/BackendCases.h"
#include "support/OlderSchemas.h"
#include "support/OtherWorkstation.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

InitDbOptions optionsFor(const TestDatabase& database, const QString& rootPassword)
{
    const db::ConnectInfo info = database.connectInfo();
    InitDbOptions options;
    options.programFolder = database.folder().path();
    options.dsn = info.dsn;
    options.user = info.user;
    options.dbPassword = info.password;
    options.rootPassword = rootPassword;
    return options;
}

QString storedRootPassword(const TestDatabase& database)
{
    auto conn = database.openConnection();
    db::RowSet rs;
    EXPECT_TRUE(conn && conn->query(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = 'ROOT'"), rs));
    return rs.rows.value(0).value(0).toString();
}

struct RootCase
{
    const char* name;
    const char* before; // ROOT as the tool first finds it
    const char* other; // what the other program writes, held open while the tool runs
};

const RootCase kRootCases[] = {
    { "PasswordGivenMeanwhile",
        "INSERT INTO lib_worker (wkr_no, password, wkr_name, code1, code2, wkr_flag) "
        "VALUES ('ROOT', NULL, '系统管理员', '6', '1', '1')",
        "UPDATE lib_worker SET password = '%1' WHERE wkr_no = 'ROOT'" },
    { "RootStoredMeanwhile", nullptr,
        "INSERT INTO lib_worker (wkr_no, password, wkr_name, code1, code2, wkr_flag) "
        "VALUES ('ROOT', '%1', '管理员', '6', '1', '1')" },
};

class InitDbRootTest : public ::testing::TestWithParam<std::tuple<RootCase, TestBackend>>
{
protected:
    void SetUp() override
    {
        if (std::get<1>(GetParam()) == TestBackend::Postgres && TestPostgresUri().isEmpty())
            GTEST_SKIP() << "OSTREL_TEST_PG is not set";
        database = std::make_unique<TestDatabase>(std::get<1>(GetParam()));
        ASSERT_TRUE(database->ok()) << database->error().toStdString();
    }
    std::unique_ptr<TestDatabase> database;
};

} // namespace

// ROOT has no password when the tool starts; another program gives it one (or stores ROOT itself) and
// holds its transaction open while the tool runs. The tool reads ROOT again under its lock once the other
// program committed, and leaves the password that program gave.
TEST_P(InitDbRootTest, AWriteOfRootMeanwhileStays)
{
    const RootCase& c = std::get<0>(GetParam());
    if (c.before) {
        auto conn = database->openConnection();
        ASSERT_TRUE(conn && conn->exec(QString::fromUtf8(c.before))) << (conn ? conn->lastError().toStdString() : "");
    }
    const QString theirs = HashPassword(QStringLiteral("theirs"));
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.hold({ QString::fromUtf8(c.other).arg(theirs) })) << other.lastError().toStdString();
    InitDbResult result;
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { result = InitializeDatabase(optionsFor(*database, "mine")); }));
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_FALSE(result.rootCreated);
    EXPECT_EQ(storedRootPassword(*database), theirs);
}

OSTREL_BOTH_BACKENDS_OF_CASES(
    InitDbRootTest, ::testing::ValuesIn(kRootCases), [](const RootCase& c) { return c.name; });

namespace {

// A database of its own on the shared server: the sessions on it are the test's alone.
class DatabaseUpgradeTest : public BackendTest
{
protected:
    DatabaseUpgradeTest() { ownDatabase = true; }

    // Makes call_no_lst again in the shape of the first versions, with one row.
    void makeOlderCallNumbers()
    {
        auto conn = database->openConnection();
        ASSERT_TRUE(conn);
        ASSERT_TRUE(ForgetSchemaVersion(*conn)) << conn->lastError().toStdString();
        ASSERT_TRUE(conn->execScript(FirstVersionsCallNumbersTable()
            + QStringLiteral(
                "INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ('A/1', '01', '0000000001');")))
            << conn->lastError().toStdString();
    }
    // The first column of call_no_lst and the tables there are.
    QString callNumbersShape()
    {
        auto conn = database->openConnection();
        db::RowSet rs;
        EXPECT_TRUE(conn && conn->query(QStringLiteral("SELECT * FROM call_no_lst WHERE 1 = 0"), rs));
        const QStringList tables = conn ? conn->tableNames() : QStringList();
        return rs.columns.value(0).name.toLower()
            + (tables.contains(QStringLiteral("call_no_lst_prev")) ? QStringLiteral(" +prev") : QString());
    }
};

} // namespace

// An upgrade that makes call_no_lst again in its present shape, while another program uses the database:
// on the shared server a workstation that is connected, on the embedded database one that is writing.
// The run is refused, says why, and the table stays in its former shape with its row; once the other
// program is gone, the same run upgrades it.
TEST_P(DatabaseUpgradeTest, AnUpgradeWithAnotherProgramConnectedIsRefusedAndChangesNothing)
{
    makeOlderCallNumbers();
    ASSERT_EQ(callNumbersShape(), QStringLiteral("call_no"));
    ASSERT_TRUE(database->awaitNoSessions());
    InitDbOptions options = optionsFor(*database, QStringLiteral("rootpw"));
    options.lockWaitMs = 300;
    {
        OtherWorkstation workstation(*database);
        // the embedded database's other programs show only as writers
        if (GetParam() == TestBackend::Sqlite) {
            ASSERT_TRUE(workstation.hold({ "UPDATE sys_comm_para SET sys_para_value = sys_para_value" }));
        }
        const InitDbResult refused = InitializeDatabase(options);
        EXPECT_FALSE(refused.ok);
        const QString why = GetParam() == TestBackend::Postgres ? QStringLiteral("而数据库还有 1 个其他连接：")
                                                                : QStringLiteral("正被另一个程序使用");
        EXPECT_TRUE(refused.message.contains(why)) << refused.message.toStdString();
        EXPECT_EQ(callNumbersShape(), QStringLiteral("call_no")) << "nothing is changed";
    }
    ASSERT_TRUE(database->awaitNoSessions()) << "the workstation's session ends";
    const InitDbResult upgraded = InitializeDatabase(options);
    EXPECT_TRUE(upgraded.ok) << upgraded.message.toStdString();
    EXPECT_EQ(callNumbersShape(), QStringLiteral("marc_rec_no"));
}

OSTREL_BOTH_BACKENDS(DatabaseUpgradeTest);
