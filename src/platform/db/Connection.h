#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace db {

enum class Backend
{
    Sqlite,
    Postgres
};

// Field type codes as the result shape reports them.
namespace FieldType {
constexpr int Integer = 3;
constexpr int Long = 4;
constexpr int Double = 7;
constexpr int Date = 8;
constexpr int Text = 10;
constexpr int LongBinary = 11;
} // namespace FieldType

struct Column
{
    QString name;
    int type = FieldType::Text;
    int size = 0; // declared size: characters for text, precision for numbers, 0 when none
    // False for an expression without a declared type (SQLite): its type is then that of the column's
    // first value that is not NULL, and Text when there is none.
    bool typed = true;
};

// A whole answer, read before the call returns. A SQL NULL is a null QVariant.
struct RowSet
{
    QVector<Column> columns;
    QVector<QVector<QVariant>> rows;
};

// One value of an answer as the backend hands it over: valid only during the RowSink call it is given
// to (text and blob point into the backend's own buffers). Text is UTF-8.
struct CellRef
{
    enum Kind : quint8
    {
        Null,
        Integer,
        Real,
        Text,
        Blob
    };
    Kind kind = Null;
    qint64 integer = 0;
    double real = 0;
    const char* data = nullptr; // Text and Blob
    qsizetype size = 0;

    // The value as query() gives it in a RowSet: NULL as a null QVariant, integers as qint64.
    QVariant toVariant() const;
};

// Receives an answer as it is read, without the whole answer held as values first.
class RowSink
{
public:
    virtual ~RowSink();
    // The columns, once, before the first row; rows is how many follow when the backend knows it
    // beforehand, else -1.
    virtual void columns(const QVector<Column>& columns, qsizetype rows) = 0;
    // One row: a cell per column.
    virtual void row(const CellRef* cells) = 0;
};

// Collects an answer as a RowSet, as query() gives it.
class RowSetSink : public RowSink
{
public:
    void columns(const QVector<Column>& columns, qsizetype rows) override;
    void row(const CellRef* cells) override;
    RowSet take();

private:
    RowSet m_rows;
};

// Hands each answer of several (queryAll, queryEach) to the next sink of its list, one answer each.
class SinkPerAnswer : public RowSink
{
public:
    explicit SinkPerAnswer(QVector<RowSink*> sinks)
        : m_sinks(std::move(sinks))
    {
    }
    void columns(const QVector<Column>& columns, qsizetype rows) override;
    void row(const CellRef* cells) override;

private:
    QVector<RowSink*> m_sinks;
    RowSink* m_at = nullptr;
    qsizetype m_next = 0;
};

// A statement and its parameters, among several run together (queryAll).
struct Statement
{
    QString sql;
    QVariantList params;
};

struct ConnectInfo
{
    QString dsn; // "postgresql://...", a "key=value" connection string or a SQLite file path (see DsnText.h)
    QString user; // PostgreSQL only
    QString password; // PostgreSQL only
    QString sslPassword; // PostgreSQL only: the password of the client's key, when it has one
    QString baseFolder; // a relative SQLite path is taken from here
    bool createSqlite = false; // create a missing SQLite file (the database creator only)
    int lockTimeoutMs = 15000; // how long a statement waits for a row or table lock
};

// One connection to the library's database. Every failure leaves lastError() holding the
// server's text in Oracle's form ("ORA-nnnnn: ..."), which the error reporter reads; the text is
// cleared before every statement. Parameters in SQL are written "?" on both backends.
class Connection
{
public:
    virtual ~Connection();

    // Opens a connection; on failure returns null and puts the error text into *error. Text that holds
    // "=" but is no connection string PostgreSQL reads opens only a SQLite file of that name that exists.
    static std::unique_ptr<Connection> open(const ConnectInfo& info, QString* error);
    // A connection to nothing, for the program to hold after a connect that failed: every statement,
    // script and transaction fails as on a lost connection (ORA-03114), so that whatever reaches for the
    // program's connection finds one that says the database is away, never none. backend is the kind of
    // database the program's DSN names, whose SQL its callers write.
    static std::unique_ptr<Connection> notConnected(Backend backend);
    // Whether the DSN names a PostgreSQL connection (dsnForm gives PgConnection).
    static bool isPostgresDsn(const QString& dsn);

    virtual Backend backend() const = 0;

    virtual bool exec(const QString& sql, const QVariantList& params = {}, qint64* affected = nullptr) = 0;
    // The whole answer; on failure out keeps what it held.
    bool query(const QString& sql, RowSet& out, const QVariantList& params = {});
    // The answer handed to sink row by row as it is read. On failure the sink may have seen part of it.
    virtual bool queryRows(const QString& sql, RowSink& sink, const QVariantList& params = {}) = 0;
    // The whole answer, as query() gives it, with meanwhile run once while the statement is out: the
    // shared server gets the statement first and its answer is read after meanwhile returns, so that
    // work which does not need the answer costs nothing of the round trip. Here, and inside a
    // transaction or a batch, the statement runs first and meanwhile after it. meanwhile runs whatever
    // the answer, and must not use this connection.
    bool queryMeanwhile(
        const QString& sql, RowSet& out, const QVariantList& params, const std::function<void()>& meanwhile);
    // The same, the answer handed to sink as queryRows() hands it.
    virtual bool queryRowsMeanwhile(
        const QString& sql, RowSink& sink, const QVariantList& params, const std::function<void()>& meanwhile);
    // Runs the statement once for each list of parameters, in order, and hands the answers to sink one
    // after the other, each begun by its own columns() call: a select run for many records, which the
    // shared server gets all at once and answers in one round trip. False, with the error set, when one
    // failed; the sink may have seen the answers before it.
    virtual bool queryEach(const QString& sql, const QVector<QVariantList>& params, RowSink& sink);
    // Runs the statements in order and hands their answers to sink one after the other, each begun by
    // its own columns() call: reads that belong together (a record's lock, its load and its index rows),
    // which the shared server gets all at once and answers in one round trip. False, with the error set,
    // when one failed: none after it runs, and the sink may have seen the answers before it.
    virtual bool queryAll(const QVector<Statement>& statements, RowSink& sink);
    // Inserts rows of text values (a null QVariant for NULL) into the columns given, which are all of
    // text types, in order. Here each row is a statement of its own; the shared server takes them all in
    // one statement, which a record's tens of index rows would otherwise cost each.
    virtual bool insertTextRows(const QString& table, const QStringList& columns, const QVector<QVariantList>& rows);
    // Several statements separated by ";", no answers (schema and seed scripts).
    virtual bool execScript(const QString& script) = 0;
    virtual QStringList tableNames() = 0;

    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Runs work as one unit, as the server runs a procedure call: inside an open transaction a
    // failure undoes only what work did; outside one, work runs in a transaction of its own.
    bool atomically(const std::function<bool()>& work);
    // For a transaction that is rolled back whole whenever a unit of it fails (the index rebuild's batch,
    // whose records are then done again one by one): until it ends, its units (atomically, batched, a
    // statement on its own on the server) take no savepoint, which nothing would be rolled back to. A unit
    // that fails then leaves the transaction to its rollback (the server's refuses every later statement).
    // Nothing without an open transaction; the next begin() clears it.
    void undoWholeTransactionOnFailure() { m_undoWhole = m_inTransaction; }

    // Runs work as one unit whose statements need no answer but success: the shared server gets
    // them together and answers them together, instead of one round trip each. A failure anywhere
    // undoes all of work (never a part of it) and leaves its error; work sees every statement
    // succeed until the answers come. Statements that read answers (queries, counts of rows)
    // still wait for theirs.
    bool batched(const std::function<bool()>& work);
    // Runs work as batched() does, as the last thing of the open transaction, and commits the
    // transaction with it: the shared server gets the commit in the same pipeline as the batch. A
    // failure anywhere, the commit's included, rolls the whole transaction back and leaves its error.
    // Inside a unit, or with no transaction open, it is batched() followed by commit().
    bool batchedCommit(const std::function<bool()>& work);

    // For a bulk job of many transactions: while held, a commit on the embedded database returns before
    // its pages are on the disk, and syncCommitted() waits once for every commit made so far. A job says
    // a record is stored (its log, its progress, its end box) only after a syncCommitted() that came
    // after the record's commit returned true; releasing the hold syncs too. The shared server keeps its
    // own guarantee and is not touched.
    virtual bool holdCommitSyncs(bool hold) { return (void)hold, true; }
    virtual bool syncCommitted() { return true; }
    // For a bulk job whose transactions each change many pages of large indexes (the index rebuild's
    // batches, hundreds of records' terms each): while held, the embedded database's page cache is large
    // enough to keep a transaction's changed pages until its commit, where the default one writes them to
    // the log before it and reads them back from there. Released, the cache is as before. The server's
    // buffers are its own.
    virtual void holdLargePageCache(bool hold) { (void)hold; }

    // Between two transactions of a long job that writes in many (the index rebuild's batches): lets a
    // writer of another workstation that waits for the write lock take it before the job's next
    // transaction. The embedded database's lock has no queue, so it is left free for a few of its
    // waiters' tries; the server queues the waiters of each row itself and is not touched.
    virtual void makeWayForWaitingWriters() { }

    const QString& lastError() const { return m_error; }
    void clearError() { m_error.clear(); }
    // Sets the error text in Oracle's form; used by procedure bodies to raise their own errors.
    void raise(int oraCode, const QString& message);
    void setLastError(const QString& oraText) { m_error = oraText; }

    // True once the connection to the server is lost.
    virtual bool isBroken() const { return false; }
    // The last commit's outcome is not known: the shared server's connection went after the COMMIT was sent
    // and before its answer, or the embedded database's wait for the disk failed after the commit's pages
    // were written. The commit came or not, as the database found at the next look tells.
    virtual bool commitOutcomeUnknown() const { return false; }
    // False only for a connection notConnected() made, which never had a database.
    virtual bool isConnected() const { return true; }

    // Hooks run on every new connection (the server installs its functions through them).
    using OpenHook = std::function<void(Connection&)>;
    static void addOpenHook(OpenHook hook);

protected:
    void setError(const QString& oraText) { m_error = oraText; }
    // False, with the error set, when the statement or a text value holds a NUL character: the
    // server would take the text only up to it and store the rest silently lost. binaryKept says
    // whether the backend keeps NUL bytes of a binary value.
    bool acceptsText(const QString& sql, const QVariantList& params, bool binaryKept);
    virtual bool execControl(const QString& sql) = 0; // BEGIN, COMMIT, SAVEPOINT ... without wrapping
    // Where statements of a batch may go out without waiting: from startBatch to finishBatch, which
    // reports whether every one of them succeeded.
    virtual void startBatch() { }
    virtual bool finishBatch() { return true; }
    // finishBatch() and then the commit of the transaction; false, with the error set, when either failed.
    virtual bool finishBatchAndCommit();
    static void runOpenHooks(Connection& c);

    bool m_inTransaction = false;
    int m_savepointDepth = 0;
    bool m_batching = false; // inside batched(): its savepoint covers every statement
    bool m_undoWhole = false; // undoWholeTransactionOnFailure() for the open transaction

private:
    QString m_error;
};

// The embedded database's file is not where the DSN names it ("unable to obtain file status").
constexpr int kMissingDatabaseFile = 27037;

// The text of an Oracle error as "ORA-nnnnn: message".
QString oraText(int code, const QString& message);
// The number that the five characters after the first "ORA-" of an error text begin with (0 when they
// begin with none), -1 when the text holds no "ORA-".
int oraCodeOf(const QString& text);

// Errors of the database's storage, each naming the file or the server's reason: the disk is full (1237),
// a read or write failed on the disk (1115, 1114), the file cannot be opened (1157), is damaged (1578),
// is no database (1122), cannot be written (16000), or is no longer where it was opened (1116: removed,
// renamed or replaced meanwhile). None of them means a lost connection: the work that met one was undone,
// and connecting again changes nothing.
bool isStorageError(int oraCode);

} // namespace db
