// A power cut while the embedded database is written: every write the database layer reported done is on
// the disk, whatever the cut leaves of the writes made since the last sync, and the file opens whole.
// Runs on the file layer in use (scripts/test runs the suite once more on SQLite's own unix layer).
#include "support/PowerCut.h"
#include "platform/db/Connection.h"
#include "platform/db/SqliteCheckpoints.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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

// Cuts the power after what power recorded, with the log's removal lost or not and with none or all of
// the writes made since the last sync: each time the file opens whole, every row reported saved is
// there and none of the rows refused is.
void expectEachCutKeepsTheReportedRows(
    const PowerCut& power, const std::set<qint64>& reported, const std::set<qint64>& refused = {})
{
    const int unsynced = power.unsyncedWrites();
    for (const bool removalLost : { false, true }) {
        for (const int kept : { 0, unsynced }) {
            SCOPED_TRACE(std::string(removalLost ? "the log's removal lost, " : "") + "keeping "
                + std::to_string(kept) + " of " + std::to_string(unsynced) + " later writes");
            QTemporaryDir disk;
            ASSERT_TRUE(power.cutInto(disk.path(), kept, 0, removalLost));
            const std::set<qint64> found = rowsAfterCut(disk.path());
            ASSERT_NE(found, std::set<qint64> { -1 }) << "the file does not open whole";
            for (qint64 n : reported)
                EXPECT_TRUE(found.count(n)) << "row " << n << " was reported saved and is gone";
            for (qint64 n : refused)
                EXPECT_FALSE(found.count(n)) << "row " << n << " was refused and is there";
        }
    }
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

// A wait for the disk that fails may have cost the pages it was to write, and the system says so once:
// the next wait succeeds without them. Wherever it failed (a bulk job's own wait, a commit's, the copy of
// the log into the database), the connection takes no later wait as a success, writes nothing more, and
// its close leaves the log as it is for SQLite's recovery at the next open: a close that copied the log
// and removed it would leave, after a cut, the log's older pages beside the database's newer ones.
TEST(PowerCut, AFailedWaitForTheDiskIsNeverTrustedAgainAndTheCloseLeavesTheLog)
{
    struct Case
    {
        const char* where;
        // Commits rows from n on and meets the fault.
        std::function<void(db::Connection&, PowerCut&, qint64 n)> meet;
    };
    const QByteArray body(600, 'x');
    const auto insert = [&](db::Connection& c, qint64 n) {
        return c.exec(
            QStringLiteral("INSERT INTO t (n, k, body) VALUES (?, ?, ?)"), { n, QStringLiteral("k%1").arg(n), body });
    };
    const Case cases[] = {
        { "the bulk job's own wait",
            [&](db::Connection& c, PowerCut& power, qint64 n) {
                // Each commit moves keys of rows the database file holds: pages of the index the last
                // synced commit changed too, and pages of it only these change.
                EXPECT_TRUE(c.holdCommitSyncs(true));
                for (int i = 1; i <= 40; ++i)
                    EXPECT_TRUE(c.exec(QStringLiteral("UPDATE t SET k = ? WHERE n = ?"),
                        { QStringLiteral("z%1").arg(n + i), qint64(i) }))
                        << c.lastError().toStdString();
                power.fail(PowerCut::Fault::Sync, 0);
                EXPECT_FALSE(c.syncCommitted());
            } },
        { "a commit's wait",
            [&](db::Connection& c, PowerCut& power, qint64 n) {
                power.fail(PowerCut::Fault::Sync, 0);
                EXPECT_FALSE(insert(c, n));
                // Its pages were written: stored or not, as the next open finds them.
                EXPECT_TRUE(c.commitOutcomeUnknown());
            } },
        { "a wait inside a transaction",
            [&](db::Connection& c, PowerCut& power, qint64) {
                // Its commit would be the first wait the disk lets through after the failed one.
                EXPECT_TRUE(c.begin());
                EXPECT_TRUE(insert(c, 9002)) << c.lastError().toStdString();
                power.fail(PowerCut::Fault::Sync, 0);
                EXPECT_FALSE(c.syncCommitted());
                EXPECT_FALSE(c.commit());
                EXPECT_FALSE(c.commitOutcomeUnknown()) << "refused, it never reached the disk";
            } },
        { "the copy of the log",
            [&](db::Connection& c, PowerCut& power, qint64 n) {
                // A transaction past the pages at which the saving connection waits for a whole copy:
                // the copy's wait for the disk is the first after it.
                EXPECT_TRUE(c.holdCommitSyncs(true));
                power.fail(PowerCut::Fault::Sync, 0);
                const QByteArray page(3000, 'y');
                EXPECT_TRUE(c.begin());
                for (int i = 0; i < 3000; ++i)
                    EXPECT_TRUE(c.exec(QStringLiteral("INSERT INTO t (n, k, body) VALUES (?, ?, ?)"),
                        { n + i, QStringLiteral("k%1").arg(n + i), page }))
                        << c.lastError().toStdString();
                EXPECT_TRUE(c.commit()) << c.lastError().toStdString();
                EXPECT_TRUE(power.faultCame()) << "the copy waited for the disk";
                EXPECT_FALSE(c.syncCommitted());
            } },
    };
    const QString diskSays = QString::fromLocal8Bit(std::strerror(EIO));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.where);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        std::set<qint64> reported;
        {
            PowerCut power;
            db::ConnectInfo info;
            info.dsn = QDir(home.path()).filePath(QStringLiteral("lib.db"));
            info.createSqlite = true;
            QString error;
            auto conn = db::Connection::open(info, &error);
            ASSERT_TRUE(conn) << error.toStdString();
            ASSERT_TRUE(conn->exec(QStringLiteral("CREATE TABLE t (n INTEGER PRIMARY KEY, k TEXT UNIQUE, body BLOB)")));
            // Saved and on the disk before the fault: rows in the database file, then one whose pages the
            // log holds.
            for (qint64 n = 1; n <= 60; ++n) {
                ASSERT_TRUE(insert(*conn, n)) << conn->lastError().toStdString();
                reported.insert(n);
            }
            ASSERT_TRUE(conn->execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
            ASSERT_TRUE(insert(*conn, 61)) << conn->lastError().toStdString();
            reported.insert(61);
            k.meet(*conn, power, 1000);
            ASSERT_TRUE(power.faultCame());
            ASSERT_FALSE(HasFailure());
            const QString fault = conn->lastError();
            EXPECT_TRUE(fault.startsWith(QLatin1String("ORA-01114"))) << fault.toStdString();
            EXPECT_TRUE(fault.contains(diskSays)) << fault.toStdString();
            // Never trusted again: the next wait, which the disk would now let pass, is not made.
            EXPECT_FALSE(conn->syncCommitted());
            EXPECT_EQ(conn->lastError(), fault);
            EXPECT_FALSE(insert(*conn, 9000));
            EXPECT_EQ(conn->lastError(), fault);
            EXPECT_FALSE(conn->commitOutcomeUnknown()) << "a write refused never reached the disk";
            EXPECT_TRUE(conn->begin());
            EXPECT_FALSE(insert(*conn, 9001));
            EXPECT_EQ(conn->lastError(), fault);
            conn->rollback();
            conn.reset();
            // A cut after the close, with the log's removal lost or not, and with or without the writes
            // made since the last sync.
            expectEachCutKeepsTheReportedRows(power, reported, { 9000, 9001, 9002 });
        }
        // No cut: the next open finds every row committed, the log replayed.
        const std::set<qint64> found = rowsAfterCut(home.path());
        ASSERT_NE(found, std::set<qint64> { -1 });
        for (qint64 n : reported)
            EXPECT_TRUE(found.count(n)) << "row " << n;
        EXPECT_FALSE(found.count(9000) || found.count(9001) || found.count(9002));
    }
}

// The log is copied into the database by a thread of its own, beside the saving connection. A copy that
// fails at the disk (its wait for the log, its wait for the database, a write) while the job waits for its
// last commits is that wait's failure, whichever of the two came first to the disk; one that fails after
// the job's last wait, as the connection closes, is the close's: it leaves the log for SQLite's recovery at
// the next open. A close that copied the log again and removed it would leave, after a cut, the log's
// older pages (as the failed wait left it on the disk) beside the database's newer ones.
TEST(PowerCut, ACopyOfTheLogThatFailsBesideTheJobsLastWaitIsTheJobsAndTheCloseLeavesTheLog)
{
    const QByteArray body(600, 'x');
    const QByteArray page(3000, 'y');
    const auto insert = [](db::Connection& c, qint64 n, const QByteArray& bytes) {
        return c.exec(
            QStringLiteral("INSERT INTO t (n, k, body) VALUES (?, ?, ?)"), { n, QStringLiteral("k%1").arg(n), bytes });
    };
    // The rows saved before the fault: 1-60 in the database file, 61 in the log.
    const std::set<qint64> reported = [] {
        std::set<qint64> rows;
        for (qint64 n = 1; n <= 61; ++n)
            rows.insert(n);
        return rows;
    }();
    struct Counts
    {
        int syncs = 0;
        int writes = 0;
    };
    // One job on a database of its own in folder: the rows reported, then one commit, its syncs held,
    // that moves the keys of the rows the database file holds and adds enough pages for the thread to copy
    // the log. fault armed before that commit; the job then waits for the disk (lastWait) or the
    // connection closes at once, once the fault came. The syncs and writes from the fault's arming on.
    const auto runJob = [&](PowerCut& power, const QString& folder, const std::function<void()>& arm, bool lastWait,
                            const std::function<void(db::Connection&, bool synced)>& check) {
        Counts made;
        db::ConnectInfo info;
        info.dsn = QDir(folder).filePath(QStringLiteral("lib.db"));
        info.createSqlite = true;
        QString error;
        auto conn = db::Connection::open(info, &error);
        EXPECT_TRUE(conn) << error.toStdString();
        if (!conn)
            return made;
        EXPECT_TRUE(conn->exec(QStringLiteral("CREATE TABLE t (n INTEGER PRIMARY KEY, k TEXT UNIQUE, body BLOB)")));
        for (qint64 n = 1; n <= 60; ++n)
            EXPECT_TRUE(insert(*conn, n, body)) << conn->lastError().toStdString();
        EXPECT_TRUE(conn->execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        EXPECT_TRUE(insert(*conn, 61, body)) << conn->lastError().toStdString();
        EXPECT_TRUE(conn->holdCommitSyncs(true));
        const int syncsFrom = power.syncs();
        const int writesFrom = power.writes();
        arm();
        EXPECT_TRUE(conn->begin());
        for (qint64 n = 1; n <= 60; ++n)
            EXPECT_TRUE(
                conn->exec(QStringLiteral("UPDATE t SET k = ? WHERE n = ?"), { QStringLiteral("z%1").arg(n), n }));
        const int pages = db::SqliteCheckpoints::kStartPages + db::SqliteCheckpoints::kStartPages / 10;
        for (qint64 n = 1000; n < 1000 + pages; ++n)
            EXPECT_TRUE(insert(*conn, n, page)) << conn->lastError().toStdString();
        EXPECT_TRUE(conn->commit()) << conn->lastError().toStdString();
        if (lastWait) {
            const bool synced = conn->syncCommitted();
            check(*conn, synced);
        } else {
            // The copy asked for by the commit is under way: the close comes while it fails.
            EXPECT_TRUE(QTest::qWaitFor([&] { return power.faultCame(); }, 120000)) << "the copy met the fault";
        }
        made = { power.syncs() - syncsFrom, power.writes() - writesFrom };
        conn.reset();
        return made;
    };

    // The syncs and writes of a job on a disk that works: with the copy settled before the job's own wait,
    // the copy's wait for the log, its wait for the database, then the job's wait for the log; the copy's
    // writes into the database last.
    Counts whole;
    {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        PowerCut power;
        whole = runJob(power, home.path(), [] {}, true, [](db::Connection& c, bool synced) {
            EXPECT_TRUE(synced) << c.lastError().toStdString();
        });
        ASSERT_FALSE(HasFailure());
    }
    ASSERT_GE(whole.syncs, 3) << "the copy's two waits and the job's came before the job's wait returned";
    ASSERT_GT(whole.writes, db::SqliteCheckpoints::kStartPages) << "the copy's writes came before the job's wait returned";

    const struct
    {
        const char* what;
        PowerCut::Fault fault;
        int at;
        const char* words; // what the job is told failed
    } faults[] = {
        { "the copy's wait for the log", PowerCut::Fault::Sync, whole.syncs - 3, "a wait for the disk failed" },
        { "the copy's wait for the database", PowerCut::Fault::Sync, whole.syncs - 2, "a wait for the disk failed" },
        { "a write of the copy", PowerCut::Fault::Write, whole.writes - 2, "a write failed" },
    };
    const QString diskSays = QString::fromLocal8Bit(std::strerror(EIO));
    for (const auto& f : faults) {
        for (const bool lastWait : { true, false }) {
            SCOPED_TRACE(std::string(f.what) + (lastWait ? ", the job's last wait" : ", the close"));
            QTemporaryDir home;
            ASSERT_TRUE(home.isValid());
            {
                PowerCut power;
                runJob(
                    power, home.path(), [&] { power.fail(f.fault, f.at, EIO); }, lastWait,
                    [&](db::Connection& c, bool synced) {
                        EXPECT_TRUE(power.faultCame()) << "the copy ended before the job's wait returned";
                        EXPECT_FALSE(synced) << "the job is told its commits are on the disk";
                        const QString fault = c.lastError();
                        EXPECT_TRUE(fault.startsWith(QLatin1String("ORA-01114"))) << fault.toStdString();
                        EXPECT_TRUE(fault.contains(diskSays)) << fault.toStdString();
                        EXPECT_TRUE(fault.contains(QLatin1String(f.words))) << fault.toStdString();
                    });
                ASSERT_FALSE(HasFailure());
                expectEachCutKeepsTheReportedRows(power, reported);
            }
            // No cut: the next open finds the database whole, every row reported in it.
            const std::set<qint64> found = rowsAfterCut(home.path());
            ASSERT_NE(found, std::set<qint64> { -1 });
            for (qint64 n : reported)
                EXPECT_TRUE(found.count(n)) << "row " << n;
        }
    }
}
