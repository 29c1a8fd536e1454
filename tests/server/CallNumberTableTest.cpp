// The call-number table of a database made before it was keyed by call number and scheme: it is made
// again in its present shape, and a row that does not fit the new key is kept aside, not lost.
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "server/DatabaseBuilder.h"
#include "support/OlderSchemas.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// An upgrade changes a table's shape only while no other program is connected to the shared server's
// database: a database of its own there, the program connected to read it.
class CallNumberTableTest : public ConnectedBackendTest
{
protected:
    CallNumberTableTest() { ownDatabase = true; }
    // The tool's build on conn, the program disconnected meanwhile as an upgrade wants it.
    bool build(db::Connection& conn, server::BuildReport* report)
    {
        gOraDatabase.reset();
        gOraSession.reset();
        EXPECT_TRUE(AwaitNoOtherSessions(conn));
        const bool built = server::BuildDatabase(conn, {}, report);
        EXPECT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
        return built;
    }
    // Makes call_no_lst again in its first shape, with the rows given.
    void makeOlderTable(db::Connection& conn, const QString& rows)
    {
        ASSERT_TRUE(ForgetSchemaVersion(conn)) << conn.lastError().toStdString();
        ASSERT_TRUE(conn.execScript(FirstVersionsCallNumbersTable()
            + QStringLiteral("CREATE INDEX IF NOT EXISTS CALL_NO_LST_REC ON call_no_lst (marc_rec_no);")))
            << conn.lastError().toStdString();
        ASSERT_TRUE(conn.exec(
            QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no, year_circ_times) VALUES ") + rows))
            << conn.lastError().toStdString();
    }
};

TEST_P(CallNumberTableTest, AnOlderTableTakesTheNewKeyAndKeepsTheRowsThatDoNotFitAside)
{
    auto conn = database->openConnection();
    ASSERT_TRUE(conn);
    makeOlderTable(*conn,
        QStringLiteral("('A/1', '01', '0000000001', 3), ('A/1', '01', '0000000002', 0), ('B/1', NULL, "
                       "'0000000003', 0), ('A/1', '02', '0000000004', 0)"));
    server::BuildReport report;
    ASSERT_TRUE(build(*conn, &report)) << conn->lastError().toStdString();
    // The rows held back are named: the table, how many, where they are.
    ASSERT_EQ(report.heldBack.size(), 1);
    EXPECT_EQ(report.heldBack[0].table, QStringLiteral("call_no_lst"));
    EXPECT_EQ(report.heldBack[0].keptIn, QStringLiteral("call_no_lst_prev"));
    EXPECT_EQ(report.heldBack[0].rows, 2);
    EXPECT_FALSE(report.createdTables.contains(QStringLiteral("call_no_lst_prev"))) << "the old table, renamed";
    const QString line = server::HeldBackRowsText(report.heldBack[0]);
    for (const char* part : { "call_no_lst", "2 行", "call_no_lst_prev" })
        EXPECT_TRUE(line.contains(QString::fromUtf8(part))) << line.toStdString();
    // A later run names them again until the library has dealt with them.
    ASSERT_TRUE(build(*conn, &report)) << conn->lastError().toStdString();
    ASSERT_EQ(report.heldBack.size(), 1);
    EXPECT_EQ(report.heldBack[0].rows, 2);

    db::RowSet shape;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT * FROM call_no_lst WHERE 1 = 0"), shape));
    ASSERT_EQ(shape.columns.size(), 11);
    EXPECT_EQ(shape.columns[0].name.toLower(), QStringLiteral("marc_rec_no")) << "the columns in the insert's order";
    EXPECT_EQ(column(QStringLiteral("SELECT marc_rec_no || '|' || call_no || '|' || cls_id || '|' || "
                                    "CAST(year_circ_times AS VARCHAR(10)) FROM call_no_lst ORDER BY cls_id")),
        (QStringList { "0000000001|A/1|01|3", "0000000004|A/1|02|0" }));
    EXPECT_EQ(column(QStringLiteral("SELECT marc_rec_no || '|' || call_no || '|' || COALESCE(cls_id, '-') FROM "
                                    "call_no_lst_prev ORDER BY marc_rec_no")),
        (QStringList { "0000000002|A/1|01", "0000000003|B/1|-" }))
        << "only the rows that did not fit stay aside";
    EXPECT_FALSE(conn->exec(
        QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES ('0000000009', 'A/1', '01')")));
    EXPECT_EQ(UniqueKeyMessage(conn->lastError().toUpper()), QStringLiteral("E索书号重复!"));
    EXPECT_TRUE(conn->exec(
        QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES ('0000000001', 'C/1', '01')")))
        << "one record may hold several call numbers";

    // The library gives one row a scheme and deletes the other: the next run moves the one, and the
    // table aside goes.
    ASSERT_TRUE(
        conn->exec(QStringLiteral("UPDATE call_no_lst_prev SET cls_id = '02' WHERE marc_rec_no = '0000000003'")));
    ASSERT_TRUE(conn->exec(QStringLiteral("DELETE FROM call_no_lst_prev WHERE marc_rec_no = '0000000002'")));
    ASSERT_TRUE(build(*conn, &report)) << conn->lastError().toStdString();
    EXPECT_TRUE(report.heldBack.isEmpty());
    EXPECT_FALSE(conn->tableNames().contains(QStringLiteral("call_no_lst_prev")));
    EXPECT_EQ(
        column(QStringLiteral("SELECT call_no FROM call_no_lst WHERE marc_rec_no = '0000000003' AND cls_id = '02'")),
        QStringList { "B/1" });
}

TEST_P(CallNumberTableTest, AnOlderTableWhoseRowsAllFitIsReplacedWhole)
{
    auto conn = database->openConnection();
    ASSERT_TRUE(conn);
    makeOlderTable(*conn, QStringLiteral("('A/1', '01', '0000000001', 1), ('B/1', '02', '0000000001', 2)"));
    server::BuildReport report;
    ASSERT_TRUE(build(*conn, &report)) << conn->lastError().toStdString();
    EXPECT_TRUE(report.heldBack.isEmpty());
    EXPECT_EQ(column(QStringLiteral("SELECT cls_id || '|' || CAST(year_circ_times AS VARCHAR(10)) FROM call_no_lst "
                                    "ORDER BY cls_id")),
        (QStringList { "01|1", "02|2" }));
    EXPECT_FALSE(conn->tableNames().contains(QStringLiteral("call_no_lst_prev")));
}

OSTREL_BOTH_BACKENDS(CallNumberTableTest);

} // namespace
