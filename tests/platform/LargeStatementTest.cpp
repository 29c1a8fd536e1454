// Statements whose undo record runs to tens of megabytes inside a transaction (every key of a large table
// changed, a table remade) run through the embedded database's connection as SQLite runs them anywhere,
// and one that fails at its last row is undone alone, leaving the transaction's other work whole.
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kRows = 300000;

QStringList cells(db::Connection& conn, const QString& sql)
{
    db::RowSet rs;
    EXPECT_TRUE(conn.query(sql, rs)) << conn.lastError().toStdString();
    QStringList out;
    for (const QVariantList& row : std::as_const(rs.rows))
        for (const QVariant& v : row)
            out << v.toString();
    return out;
}

struct Step
{
    const char* what;
    QString sql;
    QStringList after; // count, first key, last key
};

} // namespace

TEST(LargeStatement, EveryKeyOfALargeTableChangesInOneTransactionAndAFailedOneIsUndoneAlone)
{
    TestDatabase database;
    auto conn = database.openConnection();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->execScript(
        QStringLiteral("CREATE TABLE t (n INTEGER PRIMARY KEY, k VARCHAR(40) NOT NULL, body VARCHAR(100));"
                       "CREATE UNIQUE INDEX t_k ON t (k);"
                       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                       "INSERT INTO t SELECT x, 'P' || x, printf('%.60c', 'b') FROM c;")
            .arg(kRows)))
        << conn->lastError().toStdString();
    const QString shape = QStringLiteral("SELECT count(*), min(k), max(k) FROM t");
    const Step steps[] = {
        { "every key changed", QStringLiteral("UPDATE t SET k = k || 'X'"), { "300000", "P100000X", "P9X" } },
        // The last row takes the key the first row was just given: refused after every other row was changed, and the
        // statement alone is undone.
        { "every key changed, the last refused",
            QStringLiteral("UPDATE t SET k = CASE WHEN n = %1 THEN 'P1XY' ELSE k || 'Y' END").arg(kRows),
            { "300000", "P100000X", "P9X" } },
        { "the table remade",
            QStringLiteral("CREATE TABLE t_new (n INTEGER PRIMARY KEY, k VARCHAR(40) NOT NULL, body VARCHAR(100)); "
                           "INSERT INTO t_new SELECT * FROM t; DROP TABLE t; ALTER TABLE t_new RENAME TO t; "
                           "CREATE UNIQUE INDEX t_k ON t (k);"),
            { "300000", "P100000X", "P9X" } },
        { "every row deleted", QStringLiteral("DELETE FROM t"), { "0", "", "" } },
    };
    ASSERT_TRUE(conn->begin());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const bool refused = QString::fromLatin1(step.what).contains(QLatin1String("refused"));
        const bool ran = conn->execScript(step.sql);
        EXPECT_EQ(ran, !refused) << conn->lastError().toStdString();
        if (refused) {
            EXPECT_EQ(db::oraCodeOf(conn->lastError()), 1) << conn->lastError().toStdString();
        }
        EXPECT_EQ(cells(*conn, shape), step.after);
        // The same inside a unit of its own, undone on the way out: nothing of it stays.
        if (!refused && step.after.first() != QLatin1String("0")) {
            EXPECT_FALSE(conn->atomically([&] {
                return conn->exec(QStringLiteral("UPDATE t SET k = k || 'Z'"))
                    && conn->exec(QStringLiteral("SELECT x"));
            }));
            EXPECT_EQ(cells(*conn, shape), step.after);
        }
        if (step.after.first() == QLatin1String("300000")) {
            ASSERT_TRUE(conn->commit()) << conn->lastError().toStdString();
        }
        ASSERT_TRUE(conn->begin());
    }
    ASSERT_TRUE(conn->rollback());
    EXPECT_EQ(cells(*conn, shape), (QStringList { "300000", "P100000X", "P9X" }));
    EXPECT_EQ(cells(*conn, QStringLiteral("PRAGMA integrity_check")), QStringList { "ok" });
}
