// The embedded database's file taken from its folder while the program has it open: removed, renamed,
// or replaced by another file. The program keeps the file it opened, so a write would report success
// for rows nobody finds again; every write is refused instead, and says what happened.
#include "platform/db/SqliteConnection.h"
#include "support/TestDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kInsertRow = QStringLiteral("INSERT INTO t VALUES (?)");

struct Write
{
    const char* what;
    std::function<bool(db::Connection&)> before; // while the file is in place
    std::function<bool(db::Connection&)> after;
};

struct Away
{
    const char* what;
    std::function<bool(const QString& file)> take;
};

class IgnoredRows : public db::RowSink
{
public:
    void columns(const QVector<db::Column>&, qsizetype) override { }
    void row(const db::CellRef*) override { }
};

qint64 rowsIn(const QString& file)
{
    db::ConnectInfo info;
    info.dsn = file;
    QString error;
    auto conn = db::Connection::open(info, &error);
    db::RowSet rs;
    if (!conn || !conn->query(QStringLiteral("SELECT count(*) FROM t"), rs))
        return -1;
    return rs.rows.value(0).value(0).toLongLong();
}

TEST(SqliteFileGone, EveryWriteIsRefusedAndSaysTheFileIsNoLongerThereWhileReadsGoOn)
{
    IgnoredRows sink;
    const Write writes[] = {
        { "statement", {}, [](db::Connection& c) { return c.exec(kInsertRow, { 2 }); } },
        { "statement without parameters", {},
            [](db::Connection& c) { return c.exec(QStringLiteral("DELETE FROM t")); } },
        { "statement in a transaction", {},
            [](db::Connection& c) { return c.begin() && c.exec(kInsertRow, { 2 }) && c.commit(); } },
        { "commit of a transaction that wrote before",
            [](db::Connection& c) { return c.begin() && c.exec(kInsertRow, { 2 }); },
            [](db::Connection& c) { return c.commit(); } },
        { "more writes and the commit of a transaction that wrote before",
            [](db::Connection& c) { return c.begin() && c.exec(kInsertRow, { 2 }); },
            [](db::Connection& c) { return c.exec(kInsertRow, { 3 }) && c.commit(); } },
        { "batch", {},
            [](db::Connection& c) {
                return c.batched([&] { return c.exec(kInsertRow, { 2 }) && c.exec(kInsertRow, { 3 }); });
            } },
        { "rows of text", {},
            [](db::Connection& c) {
                return c.insertTextRows(
                    QStringLiteral("t"), { QStringLiteral("n") }, { { QStringLiteral("2") }, { QStringLiteral("3") } });
            } },
        { "write that answers rows", {},
            [&](db::Connection& c) {
                return c.queryRows(QStringLiteral("UPDATE t SET n = n + 1 RETURNING n"), sink);
            } },
        { "script", {}, [](db::Connection& c) { return c.execScript(QStringLiteral("INSERT INTO t VALUES (2);")); } },
    };
    const Away ways[] = {
        { "removed", [](const QString& f) { return QFile::remove(f); } },
        { "renamed", [](const QString& f) { return QFile::rename(f, f + QStringLiteral(".moved")); } },
        { "replaced",
            [](const QString& f) {
                return QFile::rename(f, f + QStringLiteral(".moved")) && QFile::copy(f + QStringLiteral(".moved"), f);
            } },
    };
    for (const Away& away : ways) {
        for (const Write& write : writes) {
            SCOPED_TRACE(std::string(away.what) + ", " + write.what);
            TestDatabase database;
            auto conn = database.openConnection();
            ASSERT_TRUE(conn);
            // Everything in the file itself, nothing left in its log: a copy of the file holds it all.
            ASSERT_TRUE(conn->execScript(QStringLiteral(
                "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1); PRAGMA wal_checkpoint(TRUNCATE);")));
            ASSERT_TRUE(!write.before || write.before(*conn)) << conn->lastError().toStdString();
            const QString file = database.sqliteFile();
            ASSERT_TRUE(away.take(file));
            EXPECT_FALSE(write.after(*conn));
            EXPECT_EQ(db::oraCodeOf(conn->lastError()), 1116) << conn->lastError().toStdString();
            EXPECT_TRUE(db::isStorageError(1116));
            EXPECT_TRUE(conn->lastError().contains(file)) << conn->lastError().toStdString();
            db::RowSet rs;
            EXPECT_TRUE(conn->query(QStringLiteral("SELECT count(*) FROM t"), rs)) << conn->lastError().toStdString();
            conn->rollback(); // as every caller does after a failure
            conn.reset();
            // The file the program had open, and the one now in its place, hold what they held before.
            for (const QString& kept : { file, file + QStringLiteral(".moved") })
                EXPECT_TRUE(!QFile::exists(kept) || rowsIn(kept) == 1) << kept.toStdString();
        }
    }
}

// A file in its place takes writes as ever, inside and outside a transaction.
TEST(SqliteFileGone, AFileInItsPlaceTakesWrites)
{
    TestDatabase database;
    auto conn = database.openConnection();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->execScript(QStringLiteral("CREATE TABLE t (n INTEGER);")));
    EXPECT_TRUE(conn->exec(kInsertRow, { 1 }));
    EXPECT_TRUE(conn->begin() && conn->exec(kInsertRow, { 2 }) && conn->commit()) << conn->lastError().toStdString();
    conn.reset();
    EXPECT_EQ(rowsIn(database.sqliteFile()), 2);
}

} // namespace
