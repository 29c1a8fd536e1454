// The reader-type procedures on both backends, and the renaming of the reader-type key in a
// database made by an older version.
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "server/DatabaseBuilder.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class ReaderTypeProceduresTest : public ConnectedBackendTest
{
protected:
    short call(const QString& text) { return callInOwnTransaction(text, 0); }
    QStringList row(const QString& code)
    {
        return column(
            QStringLiteral(
                "SELECT redr_type_name || '|' || coalesce(redr_attr_1, '-') || coalesce(redr_attr_2, '-') || "
                "coalesce(redr_attr_3, '-') || coalesce(chk_validity_period, '-') || coalesce(code_use_flag, '-') || "
                "'|' || "
                "coalesce(CAST(max_lend_qty AS VARCHAR(20)), '-') || '|' || "
                "CASE WHEN max_debt_amt IS NULL THEN '-' WHEN max_debt_amt = 12.5 THEN '12.5' ELSE '?' END || '|' || "
                "coalesce(CAST(max_preg_qty AS VARCHAR(20)), '-') || '|' || "
                "coalesce(CAST(max_preg_days AS VARCHAR(20)), '-') || '|' || coalesce(remark, '-') || '|' || "
                "coalesce(reg_day, '-') || '|' || coalesce(upt_day, '-') || '|' || coalesce(resp_wkr, '-') "
                "FROM reader_type WHERE redr_type_code = ")
            + QuoteSqlText(code));
    }
};

} // namespace

TEST_P(ReaderTypeProceduresTest, InsertRefusesAStoredCodeAndUpdateKeepsTheThirdAttribute)
{
    ASSERT_EQ(call(QStringLiteral("insert_reader_type '01','本科生','1','0', NULL,'1','10','12.5','3','7','1','说明',"
                                  "'2020-01-02','2020-01-03','ROOT'")),
        0)
        << gErrDesc.toStdString();
    EXPECT_EQ(row(QStringLiteral("01")), QStringList { "本科生|10-11|10|12.5|3|7|说明|2020-01-02|2020-01-03|ROOT" });
    // Blank limits arrive as '' and are stored as none.
    ASSERT_EQ(call(QStringLiteral("insert_reader_type '02','','0','0', NULL,'0','','','','','0','','d','d','W1'")), 0)
        << gErrDesc.toStdString();

    // A stored code is refused by the key, whose name the error reporter answers with ECM010.
    EXPECT_EQ(
        call(QStringLiteral("insert_reader_type '01','教师','0','0', NULL,'1','','','','','1','','d','d','W1'")), -1);
    EXPECT_EQ(gOraCode, 1);
    EXPECT_EQ(UniqueKeyMessage(gErrDesc.toUpper()), QStringLiteral("ECM010")) << gErrDesc.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT redr_type_name FROM reader_type WHERE redr_type_code = '01'")),
        QStringList { "本科生" });

    // The change leaves redr_attr_3 and the date of entry, stamps the server's date and the operator.
    ASSERT_TRUE(
        LIB_DB_Execute(QStringLiteral("UPDATE reader_type SET redr_attr_3 = 'X' WHERE redr_type_code = '01'")) == 0);
    ASSERT_EQ(call(QStringLiteral("XT_reader_type '01','研究生','0','1', NULL,'0','20','','5','','0','','W2'")), 0)
        << gErrDesc.toStdString();
    const QString today
        = column(QStringLiteral("SELECT upt_day FROM reader_type WHERE redr_type_code = '01'")).value(0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(today).hasMatch())
        << today.toStdString();
    EXPECT_EQ(row(QStringLiteral("01")),
        QStringList { QStringLiteral("研究生|01X00|20|-|5|-|-|2020-01-02|") + today + QStringLiteral("|W2") });

    // A code no row has (deleted meanwhile) is no change: an error, nothing written.
    EXPECT_EQ(call(QStringLiteral("XT_reader_type '09','X','0','0', NULL,'0','','','','','0','','W2'")), -1);
    EXPECT_EQ(gOraCode, 20001);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM reader_type")), QStringList { "2" });
}

TEST_P(ReaderTypeProceduresTest, ALimitThatIsNoNumberFailsAsTheServerWould)
{
    EXPECT_EQ(
        call(QStringLiteral("insert_reader_type '01','A','0','0', NULL,'0','x1','','','','0','','d','d','W'")), -1);
    EXPECT_EQ(gOraCode, 1722);
    EXPECT_EQ(call(QStringLiteral("insert_reader_type '','A','0','0', NULL,'0','','','','','0','','d','d','W'")), -1);
    EXPECT_EQ(gOraCode, 1400);
    ASSERT_EQ(call(QStringLiteral("insert_reader_type '01','A','0','0', NULL,'0','','','','','0','','d','d','W'")), 0);
    EXPECT_EQ(call(QStringLiteral("XT_reader_type '01','A','0','0', NULL,'0','','1.5.','','','0','','W'")), -1);
    EXPECT_EQ(gOraCode, 1722);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM reader_type")), QStringList { "1" });
}

namespace {

// The key's rename is an upgrade: refused while another program is connected to the shared server's
// database, so the test has a database of its own there.
class ReaderTypeKeyUpgradeTest : public BackendTest
{
protected:
    ReaderTypeKeyUpgradeTest() { ownDatabase = true; }
};

} // namespace

// A database made before the key was renamed gets the new name, and keeps its rows.
TEST_P(ReaderTypeKeyUpgradeTest, AnOlderDatabaseHasItsReaderTypeKeyRenamed)
{
    auto conn = database->openConnection();
    ASSERT_TRUE(conn);
    const QRegularExpression create(QStringLiteral("CREATE TABLE IF NOT EXISTS reader_type \\([^;]*\\);"));
    QString older = create.match(server::SchemaText({})).captured(0);
    ASSERT_FALSE(older.isEmpty());
    older.replace(QStringLiteral("PK_REDR_TYPE"), QStringLiteral("PK_READER_TYPE"));
    ASSERT_TRUE(ForgetSchemaVersion(*conn)) << conn->lastError().toStdString();
    ASSERT_TRUE(conn->exec(QStringLiteral("DROP TABLE reader_type"))) << conn->lastError().toStdString();
    ASSERT_TRUE(conn->execScript(older)) << conn->lastError().toStdString();
    ASSERT_TRUE(
        conn->exec(QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name) VALUES ('01', 'A')")));
    EXPECT_FALSE(conn->exec(QStringLiteral("INSERT INTO reader_type (redr_type_code) VALUES ('01')")));
    EXPECT_TRUE(conn->lastError().toUpper().contains(QLatin1String("PK_READER_TYPE")))
        << conn->lastError().toStdString();

    ASSERT_TRUE(server::BuildDatabase(*conn, {})) << conn->lastError().toStdString();
    ASSERT_TRUE(server::BuildDatabase(*conn, {})) << conn->lastError().toStdString(); // once is enough
    EXPECT_FALSE(conn->exec(QStringLiteral("INSERT INTO reader_type (redr_type_code) VALUES ('01')")));
    EXPECT_TRUE(conn->lastError().toUpper().contains(QLatin1String("PK_REDR_TYPE"))) << conn->lastError().toStdString();
    EXPECT_EQ(UniqueKeyMessage(conn->lastError().toUpper()), QStringLiteral("ECM010"));
    db::RowSet rs;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT redr_type_name FROM reader_type"), rs));
    ASSERT_EQ(rs.rows.size(), 1);
    EXPECT_EQ(rs.rows[0][0].toString(), QStringLiteral("A"));
}

OSTREL_BOTH_BACKENDS(ReaderTypeProceduresTest);
OSTREL_BOTH_BACKENDS(ReaderTypeKeyUpgradeTest);
