// The embedded database's write lock keeps no queue: a writer that runs one transaction after another
// and pauses between them hands the lock to a connection that waits for it, however late the waiter
// wakes. Here every try of a wait sleeps far longer than the writer's pause, as on a busy machine, and
// the writer holds each transaction open until the waiter has tried and missed it: without the hand-over
// the waiter finds the lock taken at every try, and gives up.
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteWaitMarks.h"
#include "support/FileProbes.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Longer than the writer's pause many times over.
constexpr int kLateTryMs = 100;

class LockHandOver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto first = connect(1000);
        ASSERT_TRUE(first);
        ASSERT_TRUE(first->execScript(QStringLiteral("CREATE TABLE t (n INTEGER)")));
    }
    void TearDown() override { db::HoldLockWaitTriesForTest(0); }

    std::unique_ptr<db::Connection> connect(int lockTimeoutMs)
    {
        QString error;
        auto conn = OpenEmbeddedDatabase(dir.path(), QStringLiteral("hand-over.db"), lockTimeoutMs, &error);
        EXPECT_TRUE(conn) << error.toStdString();
        return conn;
    }

    // The writer's transactions, each held until another connection has tried the lock and missed it,
    // with the writer making way between two of them, until done. Returns how many it committed.
    static int writeInBatches(db::Connection& writer, const std::atomic<bool>& done, std::atomic<bool>& holding)
    {
        int batches = 0;
        writer.holdCommitSyncs(true);
        while (!done) {
            if (batches > 0)
                writer.makeWayForWaitingWriters();
            if (!writer.begin() || !writer.exec(QStringLiteral("INSERT INTO t VALUES (?)"), { batches })) {
                writer.rollback();
                continue;
            }
            holding = true;
            const unsigned long waits = db::SqliteLockWaits();
            while (!done && db::SqliteLockWaits() == waits)
                std::this_thread::yield();
            if (!writer.commit())
                break;
            ++batches;
        }
        writer.holdCommitSyncs(false);
        return batches;
    }

    QTemporaryDir dir;
};

// The waiter takes the lock between two batches, and lets go of its mark with its answer: the writer's
// later batches go on without waiting for anyone.
TEST_F(LockHandOver, AWaiterWokenLaterThanTheWritersPauseIsHandedTheLockAndLetsGoOfItsMark)
{
    auto writer = connect(5000);
    auto waiter = connect(3000);
    ASSERT_TRUE(writer && waiter);
    db::HoldLockWaitTriesForTest(kLateTryMs);
    std::atomic<bool> done { false };
    std::atomic<bool> holding { false };
    int batches = 0;
    std::thread writing([&] { batches = writeInBatches(*writer, done, holding); });
    while (!holding)
        std::this_thread::yield();
    const unsigned long handOversBefore = db::SqliteHandOvers();
    const bool saved = waiter->exec(QStringLiteral("INSERT INTO t VALUES (-1)"));
    done = true;
    writing.join();
    EXPECT_TRUE(saved) << waiter->lastError().toStdString();
    EXPECT_GT(db::SqliteHandOvers(), handOversBefore);
    EXPECT_GT(batches, 0);

    // The waiter has its answer and is still connected: nobody waits, so making way waits for nobody.
    db::HoldLockWaitTriesForTest(0);
    const unsigned long handOversAfter = db::SqliteHandOvers();
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(writer->exec(QStringLiteral("INSERT INTO t VALUES (?)"), { 1000 + n }));
        writer->makeWayForWaitingWriters();
    }
    EXPECT_EQ(db::SqliteHandOvers(), handOversAfter) << "a mark outlived the wait that took it";
}

// Where no mark can be made beside the database (something else stands at its name), the waiter still
// waits and saves once the writer commits, and the writer makes way with its pause alone.
TEST_F(LockHandOver, WithoutAPlaceForTheMarkTheWaitAndTheWriterGoOnAsBefore)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("hand-over.db-waiting")));
    auto writer = connect(5000);
    auto waiter = connect(5000);
    ASSERT_TRUE(writer && waiter);
    ASSERT_TRUE(writer->begin());
    ASSERT_TRUE(writer->exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    const unsigned long waits = db::SqliteLockWaits();
    bool saved = false;
    std::thread waiting([&] { saved = waiter->exec(QStringLiteral("INSERT INTO t VALUES (2)")); });
    while (db::SqliteLockWaits() == waits)
        std::this_thread::yield();
    ASSERT_TRUE(writer->commit());
    const unsigned long handOvers = db::SqliteHandOvers();
    writer->makeWayForWaitingWriters();
    waiting.join();
    EXPECT_TRUE(saved) << waiter->lastError().toStdString();
    EXPECT_EQ(db::SqliteHandOvers(), handOvers);
    db::RowSet rows;
    ASSERT_TRUE(writer->query(QStringLiteral("SELECT count(*) FROM t"), rows));
    EXPECT_EQ(rows.rows.value(0).value(0).toInt(), 2);
}

} // namespace
