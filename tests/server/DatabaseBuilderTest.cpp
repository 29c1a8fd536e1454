/*
 * Checks that building a database can be repeated: a second build keeps edited rows and names no
 * created table, while a dropped table comes back filled and is the one table named. Those two
 * tests run on both backends against a database that is already built when they start. The last
 * one uses SQLite alone and reads the column sizes a wide schema declares.
 */
#include "server/DatabaseBuilder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// A change of the shared server's schema runs with no other program connected.
class DatabaseBuilderTest : public BackendTest
{
protected:
    DatabaseBuilderTest() { ownDatabase = true; }
};

// A failed query fails the test without stopping it; value() on a missing row or cell then makes
// the result 0.
qint64 scalar(db::Connection& c, const QString& sql)
{
    db::RowSet rs;
    EXPECT_TRUE(c.query(sql, rs)) << c.lastError().toStdString();
    return rs.rows.value(0).value(0).toLongLong();
}

} // namespace

TEST_P(DatabaseBuilderTest, ABuiltDatabaseIsBuiltAgainWithoutChange)
{
    auto conn = database->openConnection();
    ASSERT_TRUE(conn);
    // Marks a starting row, so that a build writing its starting rows over existing ones would
    // show in the last check.
    ASSERT_TRUE(
        conn->exec(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = 'Mine' WHERE sys_para_code = '01'")));
    const qint64 params = scalar(*conn, QStringLiteral("SELECT count(*) FROM sys_comm_para"));
    QStringList created;
    ASSERT_TRUE(server::BuildDatabase(*conn, {}, &created)) << conn->lastError().toStdString();
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT count(*) FROM sys_comm_para")), params);
    db::RowSet rs;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT sys_para_value FROM sys_comm_para WHERE sys_para_code = '01'"), rs));
    EXPECT_EQ(rs.rows[0][0].toString(), QStringLiteral("Mine"));
}

TEST_P(DatabaseBuilderTest, AMissingTableIsAddedWithItsStartingRows)
{
    auto conn = database->openConnection();
    ASSERT_TRUE(conn->exec(QStringLiteral("DROP TABLE sys_comm_para")));
    QStringList created;
    ASSERT_TRUE(server::BuildDatabase(*conn, {}, &created)) << conn->lastError().toStdString();
    EXPECT_EQ(created, QStringList { QStringLiteral("sys_comm_para") });
    EXPECT_GT(scalar(*conn, QStringLiteral("SELECT count(*) FROM sys_comm_para")), 0);
}

OSTREL_BOTH_BACKENDS(DatabaseBuilderTest);

TEST(DatabaseBuilder, WideMarcDeclaresWiderColumns)
{
    TestDatabase wide(TestBackend::Sqlite, server::SchemaOptions { true });
    ASSERT_TRUE(wide.ok()) << wide.error().toStdString();
    auto conn = wide.openConnection();
    db::RowSet rs;
    // Only the column's size is looked at, so the table may be empty.
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT marc03 FROM marc_data LIMIT 1"), rs));
    EXPECT_GT(rs.columns[0].size, 2000);
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT marc_idx_cont FROM marc_idx LIMIT 1"), rs));
    EXPECT_GT(rs.columns[0].size, 60);
}
