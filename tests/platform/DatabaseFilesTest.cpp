// The embedded database's files while the program has it open: another program must find it in use
// however often something else in the process opens and closes its files, and free once SQLite itself
// has closed it; its log stays small however many transactions are committed.
#include "platform/db/Connection.h"
#include "platform/db/SqliteCheckpoints.h"
#include "platform/db/SqliteConnection.h"
#include "support/FileProbes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

class DatabaseLocks : public ::testing::Test
{
protected:
    // A connection that waits lockTimeoutMs for another's lock, as the program's own do.
    std::unique_ptr<db::Connection> connect(int lockTimeoutMs = 200)
    {
        QString error;
        auto conn = OpenEmbeddedDatabase(dir.path(), name, lockTimeoutMs, &error);
        EXPECT_TRUE(conn) << error.toStdString();
        return conn;
    }
    QString file(const char* suffix = "") const { return dir.filePath(name) + suffix; }
    // What another program finds on the database file and its -shm.
    std::pair<OtherProgramSees, OtherProgramSees> seen() const
    {
        return { LockSeenByOtherProgram(file()), LockSeenByOtherProgram(file("-shm")) };
    }

    QTemporaryDir dir;
    QString name = QStringLiteral("locks.db"); // the database file's name in dir
};

// Long enough for any wait for another connection's lock to end on a loaded machine: a bound, not a pace.
constexpr int kPatient = 60000;

const std::pair<OtherProgramSees, OtherProgramSees> kInUse { OtherProgramSees::ReadLock, OtherProgramSees::ReadLock };

} // namespace

TEST_F(DatabaseLocks, FilesOpenedAndClosedElsewhereInTheProcessLeaveTheDatabaseInUse)
{
    auto conn = connect();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->execScript(QStringLiteral("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1);")));
    ASSERT_EQ(seen(), kInUse);
    // What a file list does to tell a file's type, a print box to try its output, a job to read a
    // file the operator picked.
    for (const QString& path : { file(), file("-wal"), file("-shm") }) {
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::ReadOnly)) << path.toStdString();
        other.read(512);
        other.close();
        EXPECT_EQ(seen(), kInUse) << "after a close of " << path.toStdString();
    }
    EXPECT_TRUE(conn->exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    db::RowSet rows;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT count(*) FROM t"), rows));
    EXPECT_EQ(rows.rows.value(0).value(0).toInt(), 2);
    EXPECT_EQ(seen(), kInUse);
}

TEST_F(DatabaseLocks, SqliteClosingItsLastConnectionFreesTheDatabase)
{
    auto first = connect();
    auto second = connect();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->execScript(QStringLiteral("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1);")));
    db::RowSet rows;
    ASSERT_TRUE(second->query(QStringLiteral("SELECT count(*) FROM t"), rows));
    // One connection closing leaves the other's locks.
    first.reset();
    EXPECT_EQ(seen(), kInUse);
    ASSERT_TRUE(second->exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    EXPECT_TRUE(db::SqliteConnection::openDatabaseFiles().contains(file("-wal")));
    // The last one copies the log into the database and removes it, as SQLite does for a database
    // nobody else uses, and lets go of every lock.
    second.reset();
    EXPECT_FALSE(QFile::exists(file("-wal")));
    EXPECT_EQ(LockSeenByOtherProgram(file()), OtherProgramSees::NoLock);
    EXPECT_TRUE(db::SqliteConnection::openDatabaseFiles().isEmpty());
    auto again = connect();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->query(QStringLiteral("SELECT count(*) FROM t"), rows));
    EXPECT_EQ(rows.rows.value(0).value(0).toInt(), 2);
}

// Many small transactions, as a bulk job commits one record after the other, faster than the log can be
// copied into the database: the log begins again every thousand pages or so, two thousand at most
// (8 MB), and never grows to tens of megabytes beside a small database (on a small disk the saving
// would stop).
TEST_F(DatabaseLocks, TheLogStaysSmallWhileTransactionsAreCommitted)
{
    auto conn = connect();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->execScript(QStringLiteral("CREATE TABLE t (n INTEGER, v BLOB); CREATE INDEX t_v ON t (v);")));
    qint64 largest = 0;
    for (int n = 0; n < 6000; ++n) {
        ASSERT_TRUE(conn->exec(QStringLiteral("INSERT INTO t VALUES (?, randomblob(2000))"), { n }))
            << conn->lastError().toStdString();
        largest = std::max(largest, QFileInfo(file("-wal")).size());
    }
    EXPECT_LT(largest, 9 * 1024 * 1024) << "the log grew to " << largest << " bytes";
    db::RowSet rows;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT count(*) FROM t"), rows));
    EXPECT_EQ(rows.rows.value(0).value(0).toInt(), 6000);
}

// The log as another program reads it from the disk: its header's checkpoint sequence, which every start
// anew raises, and how many frames of the current log it holds (frames carry the salts of the header
// they were written under; those of the log before follow them, with other salts).
struct WalState
{
    quint32 sequence = 0;
    qint64 frames = 0;
    qint64 frameSize = 0;
};

WalState readWal(const QString& path)
{
    QFile f(path);
    WalState state;
    if (!f.open(QIODevice::ReadOnly))
        return state;
    const auto word = [&f](qint64 at) -> std::optional<quint32> {
        if (!f.seek(at))
            return std::nullopt;
        const QByteArray b = f.read(4);
        if (b.size() != 4)
            return std::nullopt;
        return quint32(uchar(b[0])) << 24 | quint32(uchar(b[1])) << 16 | quint32(uchar(b[2])) << 8 | uchar(b[3]);
    };
    constexpr qint64 kHeader = 32;
    const auto pageSize = word(8);
    const auto sequence = word(12);
    const auto salt1 = word(16);
    const auto salt2 = word(20);
    if (!pageSize || !sequence || !salt1 || !salt2 || *pageSize == 0)
        return state;
    state.sequence = *sequence;
    const qint64 frame = 24 + qint64(*pageSize);
    state.frameSize = frame;
    const auto current = [&](qint64 n) {
        const qint64 at = kHeader + n * frame;
        return at + frame <= f.size() && word(at + 8) == salt1 && word(at + 12) == salt2;
    };
    // The current log's frames come first: the first frame of another log ends it.
    qint64 low = 0;
    qint64 high = (f.size() - kHeader) / frame;
    while (low < high) {
        const qint64 mid = (low + high) / 2;
        if (current(mid))
            low = mid + 1;
        else
            high = mid;
    }
    state.frames = low;
    return state;
}

// Another workstation reads the database all the while, as a second program saving beside this one does:
// it is in the log nearly all the time, and lets go of it only when it has to. The log begins anew only
// when no reader is in it at a writer's start, which SQLite alone then never finds; the copy that begins
// it anew waits for the readers to leave. Here the reader holds its transaction, reading on in it, until
// a connection of this program waits for a lock, which only that copy does (nothing else here writes
// beside the saving connection), and goes on at once in a new one: the log begins anew only through the
// wait. Seen from the disk, it begins anew while the reader goes on reading, and its file is never longer
// than the longest log between two starts anew, far short of all that was written. Everything is counted
// (the log's frames and checkpoint sequence from its header, the reads, the waits), nothing timed.
TEST_F(DatabaseLocks, TheLogBeginsAnewWhileAnotherWorkstationKeepsReadingIt)
{
    auto conn = connect();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->execScript(QStringLiteral("CREATE TABLE t (n INTEGER, v BLOB); CREATE INDEX t_v ON t (v);")));
    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 };
    std::atomic<int> transactions { 0 };
    std::atomic<int> saved { 0 }; // this program's saves
    std::unique_ptr<db::Connection> other = connect();
    ASSERT_TRUE(other);
    std::thread reader([&] {
        db::RowSet rows;
        while (!done) {
            if (!other->begin())
                continue;
            const unsigned long waits = db::SqliteLockWaits();
            while (!done && db::SqliteLockWaits() == waits
                && other->query(QStringLiteral("SELECT max(rowid) FROM t"), rows))
                ++reads;
            const int savedWhenWaited = saved;
            if (other->commit())
                ++transactions;
            else
                other->rollback();
            // Out of the log until this program's next save: a reader back at once would take its place in
            // the log again before each of the copy's looks at it.
            while (!done && saved == savedWhenWaited)
                std::this_thread::yield();
        }
    });
    qint64 largest = 0;
    qint64 longestLog = 0; // frames
    qint64 written = 0; // frames, over every log
    int starts = 0;
    int readsAtFirstStart = -1;
    WalState last = readWal(file("-wal"));
    for (int n = 0; n < 6000; ++n) {
        if (!conn->exec(QStringLiteral("INSERT INTO t VALUES (?, randomblob(2000))"), { n })) {
            ADD_FAILURE() << conn->lastError().toStdString();
            break;
        }
        ++saved;
        const WalState now = readWal(file("-wal"));
        if (now.sequence != last.sequence) {
            ++starts;
            written += last.frames;
            if (readsAtFirstStart < 0)
                readsAtFirstStart = reads;
        }
        longestLog = std::max(longestLog, now.frames);
        largest = std::max(largest, QFileInfo(file("-wal")).size());
        last = now;
    }
    written += last.frames;
    const int readsAtEnd = reads;
    done = true;
    reader.join();
    EXPECT_GE(starts, 1) << "the log never began anew beside the reader (" << transactions << " transactions)";
    EXPECT_GT(readsAtFirstStart, 0) << "the reader was reading before the log began anew";
    EXPECT_GT(readsAtEnd, readsAtFirstStart) << "and went on after it";
    EXPECT_LE(largest, 32 + longestLog * last.frameSize) << "the file is no longer than its longest log";
    EXPECT_LT(longestLog, written) << "each log holds only what was written since it began";
}

// Once the log holds the pages at which a copy is asked for (SqliteCheckpoints::kStartPages), the
// program's own thread copies them into the database file, with no further commit and well before the
// saving connection would have to copy them itself (kLimitPages).
TEST_F(DatabaseLocks, TheLogIsCopiedIntoTheDatabaseFromItsOwnThread)
{
    auto conn = connect();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->execScript(QStringLiteral("CREATE TABLE t (n INTEGER, v BLOB)")));
    const qint64 frame = 4096 + 24;
    const qint64 asked = 32 + (db::SqliteCheckpoints::kStartPages + 100) * frame;
    int rows = 0;
    while (QFileInfo(file("-wal")).size() < asked) {
        ASSERT_TRUE(conn->exec(QStringLiteral("INSERT INTO t VALUES (?, randomblob(3000))"), { rows++ }))
            << conn->lastError().toStdString();
        ASSERT_LT(QFileInfo(file("-wal")).size(), 32 + db::SqliteCheckpoints::kLimitPages * frame);
    }
    // The rows reach the database file itself: one page or more each.
    const qint64 copied = qint64(rows) * 4096;
    for (int wait = 0; wait < 3000 && QFileInfo(file()).size() < copied; ++wait)
        QThread::msleep(10);
    EXPECT_GE(QFileInfo(file()).size(), copied) << rows << " rows";
    db::RowSet counted;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT count(*) FROM t"), counted));
    EXPECT_EQ(counted.rows.value(0).value(0).toInt(), rows);
}

// Another program holding the database: one that keeps it to itself stops a connect after the wait,
// and one in the middle of writing stops a write after it; both say the file is in use and name it,
// whole even when its name looks like a message's places.
TEST_F(DatabaseLocks, ADatabaseHeldByAnotherProgramIsNamedAfterTheWait)
{
    for (const char* named : { "locks.db", "locks%2%1.db" }) {
        SCOPED_TRACE(named);
        name = QString::fromUtf8(named);
        auto writer = connect();
        auto other = connect();
        ASSERT_TRUE(writer && other);
        ASSERT_TRUE(writer->execScript(QStringLiteral("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1);")));
        ASSERT_TRUE(writer->begin());
        ASSERT_TRUE(writer->exec(QStringLiteral("INSERT INTO t VALUES (2)")));
        EXPECT_FALSE(other->exec(QStringLiteral("INSERT INTO t VALUES (3)")));
        EXPECT_EQ(db::oraCodeOf(other->lastError()), 54) << other->lastError().toStdString();
        EXPECT_TRUE(other->lastError().contains(file())) << other->lastError().toStdString();
        ASSERT_TRUE(writer->rollback());
        other.reset();

        ASSERT_TRUE(writer->execScript(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; BEGIN IMMEDIATE; "
                                                      "INSERT INTO t VALUES (4); COMMIT;")));
        db::ConnectInfo info;
        info.dsn = name;
        info.baseFolder = dir.path();
        info.lockTimeoutMs = 200;
        QString error;
        EXPECT_EQ(db::Connection::open(info, &error), nullptr);
        EXPECT_EQ(db::oraCodeOf(error), 1102) << error.toStdString();
        EXPECT_TRUE(error.contains(file() + QStringLiteral(" is in use by another program (waited 0.2 s)")))
            << error.toStdString();
    }
}
