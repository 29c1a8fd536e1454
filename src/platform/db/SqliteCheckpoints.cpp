#include "platform/db/SqliteCheckpoints.h"

#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteFiles.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>

namespace db {

namespace {

std::atomic<bool> gCopiesInline { false }; // SqliteCheckpoints::SetCopiesInline

} // namespace

void SqliteCheckpoints::SetCopiesInline(bool copiesInline)
{
    gCopiesInline = copiesInline;
}

SqliteCheckpoints::SqliteCheckpoints(sqlite3* connection, std::string file, const char* layer)
    : m_connection(connection)
    , m_file(std::move(file))
    , m_layer(layer)
{
    sqlite3_wal_hook(m_connection, &SqliteCheckpoints::committed, this);
}

SqliteCheckpoints::~SqliteCheckpoints()
{
    stop();
}

void SqliteCheckpoints::stop()
{
    sqlite3_wal_hook(m_connection, nullptr, nullptr);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

// After each commit, on the saving connection: logPages is the number of pages the log holds.
int SqliteCheckpoints::committed(void* self, sqlite3* connection, const char* schema, int logPages)
{
    auto* checkpoints = static_cast<SqliteCheckpoints*>(self);
    if (checkpoints->untrusted())
        return SQLITE_OK;
    if (gCopiesInline) {
        if (logPages >= kStartPages)
            checkpoints->noteCopy(
                connection, sqlite3_wal_checkpoint_v2(connection, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr));
        return SQLITE_OK;
    }
    // A log that began anew holds fewer pages than at the last commit.
    if (logPages < checkpoints->m_lastLogPages)
        checkpoints->m_waitAt = kLimitPages;
    checkpoints->m_lastLogPages = logPages;
    if (logPages >= checkpoints->m_waitAt) {
        checkpoints->beginLogAnew();
        // What the thread could not copy (it had no connection, or was busy) the saving connection
        // copies; nothing after the thread's wait for the disk failed.
        if (!checkpoints->untrusted())
            checkpoints->noteCopy(
                connection, sqlite3_wal_checkpoint_v2(connection, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr));
        // Readers that stayed in the log kept it from beginning anew: not again at every commit.
        checkpoints->m_waitAt = logPages + kStartPages;
    } else if (logPages >= kStartPages) {
        if (checkpoints->takeRest())
            checkpoints->noteCopy(
                connection, sqlite3_wal_checkpoint_v2(connection, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr));
        else
            checkpoints->ask();
    }
    // A copy that could not be made now is made later, and one whose wait for the disk failed is the
    // connection's next statement's failure (failure()): never this commit's, which has come.
    return SQLITE_OK;
}

void SqliteCheckpoints::noteCopy(sqlite3* connection, int rc)
{
    // A busy log, or one another checkpoint holds, is copied later; a write that failed (a broken disk)
    // may have left the database file part old, part new, and a read that failed says as much of the disk.
    if ((rc & 0xff) != SQLITE_IOERR)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_untrusted = true;
    if (m_failure.code == 0)
        m_failure = { rc, LastSystemError(connection) };
}

bool SqliteCheckpoints::untrusted()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_untrusted;
}

SqliteCheckpoints::Failure SqliteCheckpoints::failure()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_failure;
}

void SqliteCheckpoints::settle()
{
    std::unique_lock<std::mutex> hold(m_lock);
    while (m_thread.joinable() && !m_stopping) {
        if (m_copying || m_asked) {
            m_idle.wait(hold);
            continue;
        }
        if (m_restLeft && !m_untrusted) {
            m_asked = true;
            m_wake.notify_one();
            continue;
        }
        return;
    }
}

void SqliteCheckpoints::stopCopying()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_untrusted = true;
}

void SqliteCheckpoints::ask()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_asked = true;
        if (!m_thread.joinable() && !m_stopping)
            m_thread = std::thread(&SqliteCheckpoints::run, this);
    }
    m_wake.notify_one();
}

bool SqliteCheckpoints::takeRest()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_copying || !m_restLeft)
        return false;
    m_restLeft = false;
    m_asked = false;
    return true;
}

void SqliteCheckpoints::waitForThread()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_asked = false;
    m_restLeft = false; // the copy that follows takes the rest
    m_idle.wait_for(hold, std::chrono::seconds(5), [this] { return !m_copying; });
}

void SqliteCheckpoints::beginLogAnew()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_asked = true;
    m_anew = true;
    m_restLeft = false; // the copy takes the rest
    if (!m_thread.joinable() && !m_stopping)
        m_thread = std::thread(&SqliteCheckpoints::run, this);
    m_wake.notify_one();
    m_idle.wait_for(hold, std::chrono::seconds(5), [this] { return m_stopping || (!m_anew && !m_copying); });
    m_asked = false;
}

void SqliteCheckpoints::run()
{
    sqlite3* own = nullptr;
    // A connection learns that the database keeps a log only when it first reads the database: before
    // that, a checkpoint on it finds no log, copies nothing and still answers SQLITE_OK (with -1 for
    // both counts), and every copy would be left to the saving connection at kLimitPages.
    if (sqlite3_open_v2(m_file.c_str(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, m_layer) != SQLITE_OK
        || sqlite3_exec(own, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(own);
        own = nullptr;
    }
    // Only the copy that begins the log anew waits: a plain copy never calls the busy handler. Its waits
    // are counted with the program's other waits for a lock.
    if (own) {
        WaitForLocksCounted(own, int(kReadersWait.count()));
        // A failed wait for the disk is told apart from a busy log by its own code.
        sqlite3_extended_result_codes(own, 1);
        // Never the last connection (the watched one closes after it): its close copies nothing, and
        // never after a failed wait for the disk.
        sqlite3_db_config(own, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    bool anew = false;
    while (true) {
        {
            std::unique_lock<std::mutex> hold(m_lock);
            const auto woken = [this] { return m_asked || m_stopping; };
            // A rest that no commit has taken within a moment is the thread's again: the saves have
            // stopped, and the log is copied whole without them.
            if (!m_restLeft)
                m_wake.wait(hold, woken);
            else
                m_wake.wait_for(hold, kRestWait, woken);
            if (m_stopping)
                break;
            if (m_untrusted) { // nothing is copied again; a copy asked for ends at once
                m_asked = false;
                m_anew = false;
                m_restLeft = false;
                m_idle.notify_all();
                continue;
            }
            m_asked = false;
            m_restLeft = false;
            anew = m_anew;
            m_anew = false;
            m_copying = own != nullptr; // without a connection the saving one copies, at kLimitPages
        }
        if (own)
            copyLog(own, anew);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_copying = false;
        }
        m_idle.notify_all();
    }
    sqlite3_close_v2(own);
}

// Copies what the log holds. While the saves go on, what they committed during the copy is left to
// the saving connection (takeRest): the copy never catches up with a connection that commits every
// few milliseconds, and the log begins anew only once it has. Once the commits have stopped, the copy
// goes on until it has caught up by itself (a few rounds at most: each has less to copy).
void SqliteCheckpoints::copyLog(sqlite3* own, bool anew)
{
    if (anew) {
        // Blocks the writers, this program's included, while it copies, and waits a moment for the readers;
        // busy when they stayed: then it copied what they let it, and the log goes on growing.
        noteCopy(own, sqlite3_wal_checkpoint_v2(own, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr));
        return;
    }
    for (int round = 0; round < 4; ++round) {
        int logPages = 0;
        int copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(own, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
        noteCopy(own, rc);
        if (rc != SQLITE_OK)
            return; // busy (another checkpoint, or the log begun anew) or failed: the next commit asks again
        if (logPages < 0 || copied >= logPages)
            return; // no log (copied == -1 too), or all of it copied
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stopping)
            return;
        if (m_anew)
            return; // the copy asked for next takes it all
        if (m_asked) {
            m_asked = false;
            m_restLeft = true;
            return;
        }
    }
}

} // namespace db
