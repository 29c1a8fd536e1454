#pragma once

#include "platform/db/Connection.h"

#include <QHash>

#include <list>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class SqliteCheckpoints;
struct SqliteLockWait;

// The embedded database: one SQLite file. Errors are put in Oracle's form, constraint names
// included, which SQLite itself does not report: they are recovered from the schema.
class SqliteConnection : public Connection
{
public:
    ~SqliteConnection() override;
    static std::unique_ptr<Connection> open(const ConnectInfo& info, QString* error);

    Backend backend() const override { return Backend::Sqlite; }
    bool exec(const QString& sql, const QVariantList& params = {}, qint64* affected = nullptr) override;
    bool queryRows(const QString& sql, RowSink& sink, const QVariantList& params = {}) override;
    bool queryEach(const QString& sql, const QVector<QVariantList>& params, RowSink& sink) override;
    bool queryAll(const QVector<Statement>& statements, RowSink& sink) override;
    bool execScript(const QString& script) override;
    QStringList tableNames() override;
    bool holdCommitSyncs(bool hold) override;
    bool syncCommitted() override;
    void holdLargePageCache(bool hold) override;
    void makeWayForWaitingWriters() override;
    bool commitOutcomeUnknown() const override { return m_commitUnsure; }
    // Why the connection no longer writes: a wait for the disk failed on it (distrust). "" while none did.
    const QString& diskFault() const { return m_diskFault; }

    sqlite3* handle() const { return m_db; }
    // The database file's full path.
    QString filePath() const;
    // The files of every embedded database open in this process: each database file, its -wal and its
    // -shm (the paths SQLite opened them by).
    static QStringList openDatabaseFiles();

    // A scalar SQL function implemented in C++ (the server's own functions). One that reads something
    // other than its arguments (a clock) is not deterministic: SQLite then never takes one call's answer
    // for another's.
    using ScalarFunction = std::function<QVariant(const QVariantList& args, QString* error)>;
    void createFunction(const QString& name, int argCount, ScalarFunction fn, bool deterministic = true);

protected:
    bool execControl(const QString& sql) override;

private:
    // Runs reads (several selects, when several says so) inside one read transaction of their own when
    // none is open; false, with their error, when one failed.
    bool inOneRead(bool several, const std::function<bool()>& reads);
    explicit SqliteConnection(sqlite3* db);
    // Waits up to timeoutMs for another connection's lock, marked waiting meanwhile (LockWaitMark).
    void waitForLocks(int timeoutMs);
    sqlite3_stmt* prepare(const QString& sql, bool cache);
    bool onlyBlanksFollow(const char* tail, const char* end);
    // prepare and bind together: null, with the error set, when either failed.
    sqlite3_stmt* start(const QString& sql, const QVariantList& params);
    void release(sqlite3_stmt* stmt, bool cached);
    // False, with the error set, when the database file is no longer the one at its path.
    bool fileInPlace();
    bool releaseHeldSyncs();
    // Whether the connection may still write: false, with the error set, once a wait for the disk
    // failed on it (its own, or a copy of its log's: SqliteCheckpoints::failure).
    bool trusted();
    // A wait for the disk failed (error says how): the system may have dropped the pages it held, and
    // a later wait that succeeds would say nothing of them. Nothing is written, copied or committed
    // through the connection again, and its close leaves the log for SQLite's recovery at the next open.
    void distrust(const QString& error);
    bool bind(sqlite3_stmt* stmt, const QVariantList& params);
    void failFromSqlite(int rc, const QString& sql);
    // The columns of a statement's answer; for one kept prepared, worked out once (again after SQLite
    // prepared it anew for a changed schema).
    QVector<Column> columnsOf(sqlite3_stmt* st, bool cached);

    QString translateError(int rc, const QString& message, const QString& sql);
    QString uniqueConstraintName(const QString& message);
    QString foreignKeyConstraintName(const QString& sql, bool* parentSide);

    sqlite3* m_db = nullptr;
    QString m_file; // the database file, while it is counted among the open ones; "" in memory
    bool m_syncsHeld = false; // commits do not wait for the disk (holdCommitSyncs)
    qint64 m_cacheBefore = 0; // the page cache's size before holdLargePageCache, 0 when not held
    bool m_releaseOwed = false; // the hold ends with the open transaction
    QString m_diskFault; // why the connection is no longer trusted (distrust); "" while it is
    bool m_commitUnsure = false; // the last commit tried failed at its wait for the disk
    std::unique_ptr<SqliteCheckpoints> m_checkpoints; // copies the log into the file (not in memory)
    std::unique_ptr<SqliteLockWait> m_lockWait; // what the wait for another connection's lock is given
    // Statements with parameters are kept prepared, most recently used first.
    std::list<std::pair<QString, sqlite3_stmt*>> m_cache;
    QHash<QString, std::list<std::pair<QString, sqlite3_stmt*>>::iterator> m_cacheIndex;
    struct KnownColumns
    {
        QVector<Column> columns;
        int prepared = -1; // SQLite's count of the statement's new preparations when they were read
    };
    QHash<sqlite3_stmt*, KnownColumns> m_knownColumns; // of the statements kept prepared
};

// How many times a connection of this process has waited for another connection's lock on an embedded
// database, from the start, the log's copy that waits for readers to leave it included: a test's second
// workstation goes on once the program waits for it.
unsigned long SqliteLockWaits();
// Makes a connection of SQLite's own wait up to timeoutMs for another connection's lock, as the program's
// connections do, each wait counted by SqliteLockWaits.
void WaitForLocksCounted(sqlite3* handle, int timeoutMs);
// Makes every try of a wait for another connection's lock sleep ms instead of the usual step (0: the
// usual step): a waiter woken later than a writer's pause between its transactions, as on a busy machine.
void HoldLockWaitTriesForTest(int ms);

} // namespace db
