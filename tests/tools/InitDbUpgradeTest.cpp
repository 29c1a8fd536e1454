// ostrel-initdb on a database made when the record-number registers and the counters were INTEGER: the
// run makes them BIGINT, on the shared server with its rows kept and on the embedded database with its
// rows and indexes, and a ten-digit record number then fits on both.
#include "InitDb.h"

#include "server/DatabaseBuilder.h"
#include "server/WholeRangeColumns.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Each test rebuilds the affected tables in their INTEGER shape, fills them, lets go of its
// connection, runs InitializeDatabase and then compares what a new connection reads with what was
// there before. The helpers reduce column types and rows to plain strings, so one expected value
// serves both databases.
class InitDbUpgrade : public BackendTest
{
protected:
    // An upgrade of the shared server's schema runs with no other program connected.
    InitDbUpgrade() { ownDatabase = true; }

    // The tables of the columns that grew to BIGINT, in the shape they had before: their statements of
    // the schema with INTEGER in place of BIGINT.
    void makeOlderTables(db::Connection& conn)
    {
        ASSERT_TRUE(ForgetSchemaVersion(conn)) << conn.lastError().toStdString();
        const QString schema = server::SchemaText({});
        // The list goes by column, so a table with several such columns appears more than once;
        // the set makes sure each table is dropped and built again a single time.
        QSet<QString> tables;
        for (const server::WholeRangeColumn& c : server::WholeRangeColumns())
            tables.insert(QString::fromLatin1(c.table));
        for (const QString& table : std::as_const(tables)) {
            // The lazy match ends at the first line that starts with ");", so brackets inside a
            // column such as VARCHAR(10) don't cut it short. The blank and bracket after the name
            // keep one table from matching a longer name that begins the same way. This relies on
            // the layout of the schema text.
            const QRegularExpression create(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 \\((.*?)\\n\\);").arg(table),
                QRegularExpression::DotMatchesEverythingOption);
            const QRegularExpressionMatch m = create.match(schema);
            ASSERT_TRUE(m.hasMatch()) << table.toStdString();
            QString older = m.captured(0);
            // Every BIGINT in the statement is replaced, not only those of the listed columns.
            older.replace(QStringLiteral("BIGINT"), QStringLiteral("INTEGER"));
            // The drop has to come first: the statement says IF NOT EXISTS and would otherwise
            // leave the BIGINT table as it is. It also takes the table's indexes away, which is
            // why the whole schema is run once more after the loop.
            ASSERT_TRUE(conn.exec(QStringLiteral("DROP TABLE %1").arg(table))) << conn.lastError().toStdString();
            ASSERT_TRUE(conn.execScript(older)) << conn.lastError().toStdString();
        }
        // Their indexes, as the schema makes them.
        ASSERT_TRUE(conn.execScript(schema)) << conn.lastError().toStdString();
    }

    static QString declaredType(db::Connection& conn, const QString& table, const QString& column)
    {
        db::RowSet rs;
        const bool pg = conn.backend() == db::Backend::Postgres;
        // PostgreSQL reports the type in lower case and SQLite as it was written in the CREATE
        // statement, so upper() brings both to one form. The current_schema() condition keeps out
        // tables of the same name in other schemas.
        EXPECT_TRUE(conn.query(pg ? QStringLiteral("SELECT upper(data_type) FROM information_schema.columns WHERE "
                                                   "table_schema = current_schema() AND table_name = ? AND "
                                                   "column_name = ?")
                                  : QStringLiteral("SELECT upper(type) FROM pragma_table_info(?) WHERE name = ?"),
            rs, { table, column }))
            << conn.lastError().toStdString();
        // An unknown table or column gives no row and so an empty string, which fails the caller's
        // comparison instead of reading past the end.
        return rs.rows.value(0).value(0).toString();
    }

    // Gives one string for each row with its cells joined by a bar, so the item row P1, 1, 9
    // becomes "P1|1|9". A NULL reads the same as an empty text. Rows come in the order of the
    // query, so one that can return several needs an ORDER BY.
    static QStringList values(db::Connection& conn, const QString& sql)
    {
        db::RowSet rs;
        EXPECT_TRUE(conn.query(sql, rs)) << conn.lastError().toStdString();
        QStringList out;
        for (const QVariantList& row : std::as_const(rs.rows)) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            out << cells.join(u'|');
        }
        return out;
    }
};

} // namespace

TEST_P(InitDbUpgrade, GrowingNumberColumnsBecomeBigintWithTheirRowsKept)
{
    auto conn = database->openConnection();
    ASSERT_TRUE(conn);
    makeOlderTables(*conn);
    // A failed ASSERT inside makeOlderTables returns from that helper only, so the test has to
    // stop itself here.
    ASSERT_FALSE(HasFatalFailure());
    // The values sit at the edges: 2147483647 is the largest a 32-bit INTEGER holds, 2147483000
    // lies just under it, and 0 and 12 are small registers that must not be reset.
    ASSERT_TRUE(conn->execScript(QStringLiteral(
        "INSERT INTO marc_number (marc_number) VALUES (2147483000);"
        "INSERT INTO asord_marc_number (marc_number) VALUES (12);"
        "INSERT INTO au_marc_number (marc_number) VALUES (0);"
        "INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id, year_circ_times, circ_times) VALUES "
        "('2147483000', 'A/1', '01', 3, 2147483647);"
        "INSERT INTO item (prop_no, marc_rec_no, year_circ_times, circ_times) VALUES ('P1', '2147483000', 1, 9);"
        "INSERT INTO reader (cert_id, year_lend_qty) VALUES ('R1', 5);"
        "INSERT INTO transfer_doc (move_batch, marc_rec_no, copys) VALUES ('B1', '2147483000', 4);")))
        << conn->lastError().toStdString();
    // Proves the starting point. If the column were BIGINT already, the type checks after the run
    // would pass without any upgrade.
    EXPECT_EQ(
        declaredType(*conn, QStringLiteral("marc_number"), QStringLiteral("marc_number")), QStringLiteral("INTEGER"));
    conn.reset();

    InitDbOptions options;
    options.programFolder = database->folder().path();
    options.dsn = database->connectInfo().dsn;
    options.rootPassword = QStringLiteral("first");
    options.changeBackend = true;
    const InitDbResult result = InitializeDatabase(options);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    // All tables exist before the run, so a widened table must not be reported as a created one.
    EXPECT_TRUE(result.createdTables.isEmpty()) << result.createdTables.join(u' ').toStdString();

    conn = database->openConnection();
    ASSERT_TRUE(conn);
    for (const server::WholeRangeColumn& c : server::WholeRangeColumns())
        EXPECT_EQ(
            declaredType(*conn, QString::fromLatin1(c.table), QString::fromLatin1(c.column)), QStringLiteral("BIGINT"))
            << c.table << "." << c.column;
    EXPECT_EQ(values(*conn, QStringLiteral("SELECT marc_number FROM marc_number")), QStringList { "2147483000" });
    EXPECT_EQ(values(*conn, QStringLiteral("SELECT marc_number FROM asord_marc_number")), QStringList { "12" });
    EXPECT_EQ(values(*conn, QStringLiteral("SELECT marc_number FROM au_marc_number")), QStringList { "0" });
    // read_times was not among the inserted columns, so its 0 shows that a column the test never
    // set comes through as well.
    EXPECT_EQ(values(*conn,
                  QStringLiteral("SELECT marc_rec_no, call_no, cls_id, year_circ_times, circ_times, read_times FROM "
                                 "call_no_lst")),
        QStringList { "2147483000|A/1|01|3|2147483647|0" });
    EXPECT_EQ(values(*conn, QStringLiteral("SELECT prop_no, year_circ_times, circ_times FROM item")),
        QStringList { "P1|1|9" });
    EXPECT_EQ(values(*conn, QStringLiteral("SELECT cert_id, year_lend_qty FROM reader")), QStringList { "R1|5" });
    EXPECT_EQ(values(*conn, QStringLiteral("SELECT move_batch, copys FROM transfer_doc")), QStringList { "B1|4" });

    // The keys and the indexes are there as before: a second call number of the key is refused, and a
    // run again finds nothing to change.
    EXPECT_FALSE(conn->exec(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id) VALUES ('A/1', '01')")));
    // 1 is Oracle's number for a broken unique constraint, so the insert must fail because of the
    // key and not for some other reason.
    EXPECT_EQ(db::oraCodeOf(conn->lastError()), 1) << conn->lastError().toStdString();
    if (conn->backend() == db::Backend::Sqlite) {
        // SQLite keeps no SQL text for the indexes it makes itself for keys, so the NOT NULL
        // condition leaves only those made by CREATE INDEX.
        EXPECT_EQ(values(*conn,
                      QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'call_no_lst' "
                                     "AND sql IS NOT NULL ORDER BY name")),
            (QStringList { "CALL_NO_LST_CLS", "CALL_NO_LST_NO", "CALL_NO_LST_REC" }));
    }
    // A ten-digit record number and a counter past 32 bits fit now, alike on both databases.
    EXPECT_TRUE(conn->exec(QStringLiteral("UPDATE marc_number SET marc_number = 9999999999")))
        << conn->lastError().toStdString();
    // The one row holds 2147483647, so this gives 2147483648, which a PostgreSQL INTEGER column
    // would refuse as out of range.
    EXPECT_TRUE(conn->exec(QStringLiteral("UPDATE call_no_lst SET circ_times = circ_times + 1")))
        << conn->lastError().toStdString();
    EXPECT_EQ(values(*conn, QStringLiteral("SELECT marc_number FROM marc_number")), QStringList { "9999999999" });
    EXPECT_EQ(values(*conn, QStringLiteral("SELECT circ_times FROM call_no_lst")), QStringList { "2147483648" });
    conn.reset();

    const InitDbResult again = InitializeDatabase(options);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    conn = database->openConnection();
    ASSERT_TRUE(conn);
    // The number is too large for 32 bits, so finding it unchanged also shows that the second run
    // didn't narrow the column.
    EXPECT_EQ(values(*conn, QStringLiteral("SELECT marc_number FROM marc_number")), QStringList { "9999999999" });
}

// A library of realistic size: the widened tables are remade with every row, past any size the undo of one
// statement could be held to, and the counters keep their values.
TEST_P(InitDbUpgrade, ALibraryOfRealisticSizeUpgradesWithEveryRowKept)
{
    constexpr int kCallNumbers = 100000;
    constexpr int kCopies = 250000;
    auto conn = database->openConnection();
    ASSERT_TRUE(conn);
    makeOlderTables(*conn);
    ASSERT_FALSE(HasFatalFailure());
    // Counts from 1 up to the number put in for %1, so each INSERT makes its rows inside the
    // database in one statement.
    const QString numbers
        = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) ");
    ASSERT_TRUE(conn->begin());
    // Row 1 alone gets the 32-bit maximum; the others get x * 7, at most 700000. Row 8, for
    // example, is TP311/8 with 8 and 56.
    ASSERT_TRUE(conn->exec(numbers.arg(kCallNumbers)
        + QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id, year_circ_times, circ_times) "
                         "SELECT CAST(x AS VARCHAR(10)), 'TP311/' || x, '01', x % 50, "
                         "CASE WHEN x = 1 THEN 2147483647 ELSE x * 7 END FROM c")))
        << conn->lastError().toStdString();
    // The copies go round the call numbers: copy 100001 belongs to TP311/1 again and copy 250000
    // to TP311/50000. The last arg() applies to the second literal alone and fills both of its %1
    // marks, while the count was already put into the first part.
    ASSERT_TRUE(conn->exec(numbers.arg(kCopies)
        + QStringLiteral("INSERT INTO item (prop_no, marc_rec_no, call_no, bar_code, year_circ_times, circ_times) "
                         "SELECT 'P' || x, CAST((x - 1) % %1 + 1 AS VARCHAR(10)), 'TP311/' || ((x - 1) % %1 + 1), "
                         "'B' || x, x % 9, x * 3 FROM c")
              .arg(kCallNumbers)))
        << conn->lastError().toStdString();
    ASSERT_TRUE(conn->commit()) << conn->lastError().toStdString();
    // The sums as text: the shared server sums an INTEGER column to a BIGINT and a BIGINT one to a NUMERIC.
    const QString callNumbers
        = QStringLiteral("SELECT count(*), CAST(sum(circ_times) AS VARCHAR(30)), "
                         "CAST(sum(year_circ_times) AS VARCHAR(30)), max(circ_times) FROM call_no_lst");
    const QString copies
        = QStringLiteral("SELECT count(*), CAST(sum(circ_times) AS VARCHAR(30)), "
                         "CAST(sum(year_circ_times) AS VARCHAR(30)), count(DISTINCT bar_code) FROM item");
    // Taken before the run as the measure for afterwards. The sums show a lost row or a changed
    // counter, but not values exchanged between rows.
    const QStringList callNumbersBefore = values(*conn, callNumbers);
    const QStringList copiesBefore = values(*conn, copies);
    // Without these two checks, empty tables before and after would compare as equal.
    ASSERT_EQ(callNumbersBefore.value(0).section(u'|', 0, 0), QString::number(kCallNumbers));
    ASSERT_EQ(copiesBefore.value(0).section(u'|', 0, 0), QString::number(kCopies));
    conn.reset();

    InitDbOptions options;
    options.programFolder = database->folder().path();
    options.dsn = database->connectInfo().dsn;
    options.rootPassword = QStringLiteral("first");
    options.changeBackend = true;
    const InitDbResult result = InitializeDatabase(options);
    ASSERT_TRUE(result.ok) << result.message.toStdString();

    conn = database->openConnection();
    ASSERT_TRUE(conn);
    for (const char* table : { "call_no_lst", "item" })
        EXPECT_EQ(
            declaredType(*conn, QString::fromLatin1(table), QStringLiteral("circ_times")), QStringLiteral("BIGINT"))
            << table;
    EXPECT_EQ(values(*conn, callNumbers), callNumbersBefore);
    EXPECT_EQ(values(*conn, copies), copiesBefore);
    // Ties values to their own rows, which the sums can't do: copy 1 has 1 * 3 = 3 and copy 250000
    // has 250000 * 3 = 750000.
    EXPECT_EQ(values(*conn,
                  QStringLiteral("SELECT prop_no, call_no, bar_code, circ_times FROM item WHERE prop_no IN "
                                 "('P1', 'P250000') ORDER BY prop_no")),
        (QStringList { "P1|TP311/1|B1|3", "P250000|TP311/50000|B250000|750000" }));
    // Its keys hold as before, and a counter now passes 32 bits.
    EXPECT_FALSE(conn->exec(QStringLiteral("INSERT INTO item (prop_no) VALUES ('P250000')")));
    EXPECT_EQ(db::oraCodeOf(conn->lastError()), 1) << conn->lastError().toStdString();
    EXPECT_TRUE(
        conn->exec(QStringLiteral("UPDATE call_no_lst SET circ_times = circ_times + 1 WHERE call_no = 'TP311/1'")))
        << conn->lastError().toStdString();
    EXPECT_EQ(values(*conn, QStringLiteral("SELECT circ_times FROM call_no_lst WHERE call_no = 'TP311/1'")),
        QStringList { "2147483648" });
    if (conn->backend() == db::Backend::Sqlite) {
        // SQLite answers with the single row "ok" when it finds nothing wrong; the check also
        // compares index entries with the table rows.
        EXPECT_EQ(values(*conn, QStringLiteral("PRAGMA integrity_check")), QStringList { "ok" });
    }
}

OSTREL_BOTH_BACKENDS(InitDbUpgrade);
