/*
 * Plays a second client on the test's database, whose open transaction a helper thread commits
 * once the program blocks on a lock. hold() opens the transaction, startCommitWhenProgramWaits()
 * hands the connection to the thread, and finishCommit() joins it and takes the result. Between
 * those last two calls the connection is the thread's, and the test's thread must keep off it.
 */
#include "support/OtherWorkstation.h"

#include "support/StoredRows.h"

#include "core/LibDb.h"
#include "platform/db/PgConnection.h"
#include "platform/db/SqliteConnection.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Another workstation logs in as the workstations' role, as the program does.
std::unique_ptr<db::Connection> openAsWorkstation(const TestDatabase& database)
{
    QString error;
    return db::Connection::open(database.programConnectInfo(), &error);
}

} // namespace

// The commit a test started, waiting on its thread for the program to wait.
struct OtherWorkstation::PendingCommit
{
    std::atomic<bool> workDone { false };
    // Needs no atomic: it is read only after the join.
    bool committed = false;
    std::thread committer;
};

OtherWorkstation::OtherWorkstation(const TestDatabase& database)
    : m_conn(openAsWorkstation(database))
    , m_backend(database.backend())
{
}

OtherWorkstation::~OtherWorkstation()
{
    // The thread uses m_conn and must be joined before either is destroyed; a transaction still
    // held is then rolled back.
    finishCommit();
    if (m_conn && m_conn->inTransaction())
        m_conn->rollback();
}

bool OtherWorkstation::run(const QStringList& statements)
{
    return hold(statements) && m_conn->commit();
}

// When a statement fails the transaction stays open, and the destructor rolls it back if nothing
// else ends it.
bool OtherWorkstation::hold(const QStringList& statements)
{
    if (!m_conn || !m_conn->begin())
        return false;
    for (const QString& sql : statements) {
        if (!m_conn->exec(sql))
            return false;
    }
    return true;
}

bool OtherWorkstation::commitWhileProgramWaits(const std::function<void()>& programWork)
{
    return commitWhileProgramWaits(programWork, {});
}

bool OtherWorkstation::commitWhileProgramWaits(const std::function<void()>& programWork, const QStringList& thenRun)
{
    if (!m_conn)
        return false;
    startCommitWhenProgramWaits(thenRun);
    programWork();
    return finishCommit();
}

void OtherWorkstation::startCommitWhenProgramWaits(const QStringList& thenRun)
{
    // An earlier commit is finished first, its result dropped: replacing m_pending with its thread
    // still joinable would end the program.
    finishCommit();
    if (!m_conn)
        return;
    // Made before the thread starts, so that a wait of the program counts however early it comes.
    const ProgramLockWait waits(m_backend);
    m_pending = std::make_unique<PendingCommit>();
    PendingCommit& pending = *m_pending;
    pending.committer = std::thread([this, &pending, waits, thenRun] {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        // Ends at the program's wait, at workDone or after 10 seconds, whichever is first, so a
        // wait that goes unseen cannot hang the test.
        while (!pending.workDone && steady_clock::now() - start < seconds(10)) {
            // On the embedded database a program that only reads never waits (reads pass a held write):
            // the commit then comes when its work ends, however long a loaded machine makes that work.
            if (waits.programWaits(*m_conn))
                break;
            std::this_thread::sleep_for(milliseconds(10));
        }
        // After the first failure the remaining statements are skipped and the transaction is
        // rolled back, which reports false.
        bool ran = true;
        for (const QString& sql : thenRun)
            ran = ran && m_conn->exec(sql);
        pending.committed = ran ? m_conn->commit() : (m_conn->rollback(), false);
    });
}

bool OtherWorkstation::finishCommit()
{
    if (!m_pending)
        return false;
    // Set before the join, or the thread could go on polling until its time limit.
    m_pending->workDone = true;
    m_pending->committer.join();
    const bool committed = m_pending->committed;
    m_pending.reset();
    return committed;
}

// A process id of 0 selects the embedded database's counter, whose present value is kept: if it is
// 4 now, 5 later means that the program waited.
ProgramLockWait::ProgramLockWait(TestBackend backend)
    : m_programPid(backend == TestBackend::Postgres && gOraDatabase
            ? static_cast<db::PgConnection&>(gOraDatabase->connection()).backendPid()
            : 0)
    , m_sqliteWaits(db::SqliteLockWaits())
{
}

bool ProgramLockWait::programWaits(db::Connection& seenBy) const
{
    if (m_programPid == 0)
        return db::SqliteLockWaits() != m_sqliteWaits;
    db::RowSet rows;
    // A failed query counts as not waiting.
    return seenBy.query(QStringLiteral("SELECT 1 FROM pg_locks WHERE NOT granted AND pid = %1").arg(m_programPid), rows)
        && !rows.rows.isEmpty();
}

MeanwhileWrite::MeanwhileWrite(const TestDatabase& database, OtherWrite how)
    : m_other(database)
    , m_how(how)
{
}

// The tables are read through the writer's own connection, which sees its uncommitted rows, and
// before the thread takes that connection over. On failure *left is not written.
bool MeanwhileWrite::start(const QStringList& statements, const QStringList& tables, QStringList* left)
{
    if (m_how == OtherWrite::Committed) {
        if (!m_other.run(statements))
            return false;
        *left = StoredTables(m_other.connection(), tables);
        return true;
    }
    if (!m_other.hold(statements))
        return false;
    *left = StoredTables(m_other.connection(), tables);
    m_other.startCommitWhenProgramWaits();
    m_started = true;
    return true;
}

bool MeanwhileWrite::finish()
{
    if (!m_started)
        return true;
    // Cleared so that a second call returns true instead of asking for a commit already taken.
    m_started = false;
    return m_other.finishCommit();
}
