// A power cut while the embedded database is written: every write the database layer reported done is on
// the disk, whatever the cut leaves of the writes made since the last sync, and the file opens whole.
// Runs on the file layer in use (scripts/test runs the suite once more on SQLite's own unix layer).
#include "support/PowerCut.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// The rows of t in the database file of folder as the next start finds them (its log replayed), read
// with SQLite alone; {-1} when the file does not open whole.
std::set<qint64> rowsAfterCut(const QString& folder)
{
    sqlite3* h = nullptr;
    const QByteArray path = QDir(folder).filePath(QStringLiteral("lib.db")).toUtf8();
    std::set<qint64> rows;
    bool whole = sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK;
    const auto collect = [](void* out, int, char** cells, char**) {
        if (cells[0])
            static_cast<std::set<qint64>*>(out)->insert(QByteArray(cells[0]).toLongLong());
        return 0;
    };
    whole = whole
        && sqlite3_exec(
               h, "PRAGMA integrity_check",
               [](void*, int, char** cells, char**) { return cells[0] && QByteArray(cells[0]) == "ok" ? 0 : 1; },
               nullptr, nullptr)
            == SQLITE_OK;
    // A table missing is a schema lost: no row at all.
    if (whole)
        sqlite3_exec(h, "SELECT n FROM t", collect, &rows, nullptr);
    sqlite3_close_v2(h);
    return whole ? rows : std::set<qint64> { -1 };
}

struct Save
{
    const char* how;
    std::function<bool(db::Connection&, qint64 n)> write;
};

const QString kInsert = QStringLiteral("INSERT INTO t (n, body) VALUES (?, ?)");

} // namespace

TEST(PowerCut, EverySaveReportedDoneOutlivesACutAndTheFileOpensWhole)
{
    const QByteArray body(600, 'x');
    const Save saves[] = {
        { "statement",
            [&](db::Connection& c, qint64 n) {
                return c.exec(kInsert, { n, body });
            } },
        { "transaction",
            [&](db::Connection& c, qint64 n) {
                return c.begin() && c.exec(kInsert, { n, body }) && c.commit();
            } },
        { "unit",
            [&](db::Connection& c, qint64 n) { return c.atomically([&] {
                                                   return c.exec(kInsert, { n, body });
                                               }); } },
        { "batch committed",
            [&](db::Connection& c, qint64 n) {
                return c.begin() && c.batchedCommit([&] { return c.exec(kInsert, { n, body }); });
            } },
        { "script",
            [](db::Connection& c, qint64 n) {
                return c.execScript(QStringLiteral("INSERT INTO t (n) VALUES (%1);").arg(n));
            } },
    };
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    PowerCut power;
    db::ConnectInfo info;
    info.dsn = QDir(home.path()).filePath(QStringLiteral("lib.db"));
    info.createSqlite = true;
    QString error;
    auto conn = db::Connection::open(info, &error);
    ASSERT_TRUE(conn) << error.toStdString();
    ASSERT_TRUE(conn->exec(QStringLiteral("CREATE TABLE t (n INTEGER PRIMARY KEY, body BLOB)")));

    std::set<qint64> reported;
    qint64 next = 1;
    const auto cutNow = [&](const std::string& after) {
        // No write after the last sync, half of them, all but a torn last one, all of them.
        const int unsynced = power.unsyncedWrites();
        const std::pair<int, int> states[] = { { 0, 0 }, { unsynced / 2, 0 }, { unsynced - 1, 512 }, { unsynced, 0 } };
        for (const auto& [kept, torn] : states) {
            SCOPED_TRACE(
                after + ", cut keeping " + std::to_string(kept) + " of " + std::to_string(unsynced) + " later writes");
            QTemporaryDir disk;
            ASSERT_TRUE(power.cutInto(disk.path(), std::max(kept, 0), torn));
            const std::set<qint64> found = rowsAfterCut(disk.path());
            ASSERT_NE(found, std::set<qint64> { -1 }) << "the file does not open whole";
            for (qint64 n : reported)
                ASSERT_TRUE(found.count(n)) << "row " << n << " was reported saved and is gone";
        }
    };
    cutNow("the table made");
    for (int round = 0; round < 4; ++round) {
        for (const Save& save : saves) {
            const qint64 n = next++;
            ASSERT_TRUE(save.write(*conn, n)) << save.how << ": " << conn->lastError().toStdString();
            reported.insert(n);
            cutNow(std::string(save.how) + " of row " + std::to_string(n));
            ASSERT_FALSE(HasFatalFailure());
        }
        if (round % 2 == 0)
            continue;
        // A transaction large enough for the log to be copied into the database behind it.
        ASSERT_TRUE(conn->begin());
        const QByteArray page(3000, 'y');
        for (int i = 0; i < 1500; ++i)
            ASSERT_TRUE(conn->exec(kInsert, { next + i, page })) << conn->lastError().toStdString();
        ASSERT_TRUE(conn->commit()) << conn->lastError().toStdString();
        for (int i = 0; i < 1500; ++i)
            reported.insert(next + i);
        next += 1500;
        cutNow("a large transaction");
        ASSERT_FALSE(HasFatalFailure());
    }
    conn.reset();
    cutNow("the close");
}
