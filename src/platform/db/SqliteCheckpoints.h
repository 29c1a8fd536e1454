#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace db {

// Copies an embedded database's log into the database file (a checkpoint) from a thread of its own,
// with a connection of its own, so that the connection that saves copies only what it committed during
// the thread's copy.
//
// A checkpoint copies every page the log holds since the last one into the database and waits for the
// disk twice. Done by the saving connection every thousand pages, as SQLite does by itself, it costs a
// record saved into a large catalogue three times what it costs in an empty one: the pages a record
// changes are scattered over the term index, and the larger the index, the fewer of them a later
// record changes again before the copy. Here the saving connection only asks for the copy once its
// log holds kStartPages pages. The log begins again from its start only once a copy has caught up with
// every commit, which a thread never does while a connection commits every few milliseconds: when the
// thread has copied what the log held as it began, the saving connection copies the few hundred pages
// committed meanwhile at its next commit, and the log begins anew, near kStartPages pages. Should the
// thread fall behind, the saving connection waits for its copy to end once the log holds kLimitPages
// pages and copies the rest itself, as SQLite would have: the log never grows past that while nothing
// else reads the database.
//
// Another workstation saving beside this one reads the log nearly all the time: the log begins anew
// only when no reader is in it at a writer's start, which two programs committing in turn hardly ever
// leave, so it grew without end, every commit past kLimitPages copied the pages both had changed since
// the last commit (the same index pages again and again), and every page either read came out of the
// long log by a read call rather than from the mapped database. At kLimitPages the thread's copy
// therefore waits a moment (kReadersWait) for the readers to leave the log and begins it anew; should
// they not leave in that moment, the saving connection waits again only once the log has grown by
// kStartPages pages more.
class SqliteCheckpoints
{
public:
    static constexpr int kStartPages = 1000;
    static constexpr int kLimitPages = 2000;
    // How long a rest left to the saving connection waits for its next commit before the thread
    // copies it itself.
    static constexpr std::chrono::milliseconds kRestWait { 50 };
    // How long the copy that begins the log anew waits for other programs' readers to leave it.
    static constexpr std::chrono::milliseconds kReadersWait { 200 };

    // For the tests: the saving connection copies the log itself, at the commit that fills it past
    // kStartPages, as SQLite would by itself, and the thread copies nothing; so which wait for the disk
    // follows which commit does not depend on the machine's speed (false: the thread copies again).
    static void SetCopiesInline(bool copiesInline);

    // Watches the connection's commits (its WAL hook): the connection's own automatic checkpoints are
    // replaced. file and layer: the database file and the file layer the connection opened it through.
    SqliteCheckpoints(sqlite3* connection, std::string file, const char* layer);
    // Stops the thread and closes its connection, leaving the watched connection the last one.
    ~SqliteCheckpoints();
    SqliteCheckpoints(const SqliteCheckpoints&) = delete;
    SqliteCheckpoints& operator=(const SqliteCheckpoints&) = delete;

    // A copy that failed at the disk: its wait for the disk (the log's before the copy, the database's
    // after it), after which the system may have dropped the pages it held and reports that once, to that
    // wait alone; or a write or read of the files, a disk that is failing. The saving connection learns it
    // here. Its SQLite result code (0: none failed) and the system's error number.
    struct Failure
    {
        int code = 0;
        int systemError = 0;
    };
    Failure failure();
    // Waits until no copy is running and none is asked for (a rest the thread would copy by itself a
    // moment later is copied now): a copy still in flight could fail after the caller has read failure()
    // and been told its commits are on the disk, and the caller would never learn it. The thread copies
    // again only at a later commit's request.
    void settle();
    // Stops the thread, a copy in flight ended first: failure() then holds every copy's outcome, and no
    // copy is made again.
    void stop();
    // After a failed wait for the disk on the connection: no copy of the log is made again.
    void stopCopying();

private:
    // Keeps the first failure at the disk (any I/O error: a wait, a write, a read) of a copy that gave rc
    // on connection.
    void noteCopy(sqlite3* connection, int rc);
    bool untrusted();

    static int committed(void* self, sqlite3* connection, const char* schema, int logPages);
    void ask();
    // True when the thread is idle and left the pages committed during its last copy to this
    // connection: it copies them now, a few hundred pages, and the next save begins the log anew.
    bool takeRest();
    // Waits (a few seconds at most) until the thread is not copying, and asks it for nothing more.
    void waitForThread();
    // Asks the thread for a copy of the whole log that begins it anew, and waits (a few seconds at most)
    // until the thread has made it.
    void beginLogAnew();
    void run();
    void copyLog(sqlite3* own, bool anew);

    sqlite3* m_connection;
    std::string m_file;
    const char* m_layer;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_asked = false;
    bool m_copying = false;
    bool m_restLeft = false; // the thread's last copy ended behind the commits made meanwhile
    bool m_anew = false; // the copy asked for begins the log anew
    bool m_stopping = false;
    bool m_untrusted = false; // a copy failed at the disk: no copy is made again
    Failure m_failure;
    std::thread m_thread; // started at the first request
    // Read and written by the saving connection's commits only.
    int m_waitAt = kLimitPages; // the log's pages at which the saving connection waits for a whole copy
    int m_lastLogPages = 0;
};

} // namespace db
