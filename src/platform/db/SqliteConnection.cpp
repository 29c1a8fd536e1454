#include "platform/db/SqliteConnection.h"

#include "platform/db/LockWaitNotice.h"
#include "platform/db/SqliteCheckpoints.h"
#include "platform/db/SqliteFiles.h"
#include "platform/db/SqliteLocks.h"
#include "platform/db/SqliteWaitMarks.h"
#include "platform/files/OwnerOnlyFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

namespace db {
namespace {

constexpr size_t kCacheSize = 64;

QString fromUtf8(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// Whether the declared type begins with the word given in upper case, in any letter case.
bool declStarts(const char* decl, const char* word)
{
    for (; *word; ++decl, ++word) {
        const char c = *decl >= 'a' && *decl <= 'z' ? char(*decl - 'a' + 'A') : *decl;
        if (c != *word)
            return false;
    }
    return true;
}

// Type code and declared size from a column's declared type ("VARCHAR(2000)", "NUMERIC(12,2)"); read
// for every column of every select, so without a copy of the text.
Column columnFromDecl(const QString& name, const char* decl)
{
    Column c;
    c.name = name;
    c.typed = decl != nullptr;
    const char* d = decl ? decl : "";
    while (std::isspace(static_cast<unsigned char>(*d)))
        ++d;
    // The number after the first "(" that has one.
    for (const char* open = std::strchr(d, '('); open; open = std::strchr(open + 1, '(')) {
        const char* p = open + 1;
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        const char* digits = p;
        qint64 size = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)) && size <= INT_MAX; ++p)
            size = size * 10 + (*p - '0');
        if (p == digits)
            continue;
        c.size = size <= INT_MAX ? int(size) : 0;
        break;
    }
    const auto is = [d](const char* word) { return declStarts(d, word); };
    qsizetype length = qsizetype(std::strlen(d));
    while (length > 0 && std::isspace(static_cast<unsigned char>(d[length - 1])))
        --length;
    if (is("SMALLINT") || (length == 7 && is("BOOLEAN")))
        c.type = FieldType::Integer;
    else if (is("INT") || is("BIGINT"))
        c.type = FieldType::Long;
    else if (is("NUMERIC") || is("DECIMAL") || is("NUMBER") || is("REAL") || is("DOUBLE") || is("FLOAT"))
        c.type = FieldType::Double;
    else if (is("DATE") || is("TIME"))
        c.type = FieldType::Date;
    else if (is("BLOB") || is("BYTEA"))
        c.type = FieldType::LongBinary;
    else
        c.type = FieldType::Text;
    return c;
}

CellRef cellOf(sqlite3_stmt* st, int i)
{
    CellRef cell;
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        cell.kind = CellRef::Integer;
        cell.integer = sqlite3_column_int64(st, i);
        break;
    case SQLITE_FLOAT:
        cell.kind = CellRef::Real;
        cell.real = sqlite3_column_double(st, i);
        break;
    case SQLITE_BLOB:
        cell.kind = CellRef::Blob;
        cell.data = static_cast<const char*>(sqlite3_column_blob(st, i));
        cell.size = sqlite3_column_bytes(st, i);
        break;
    default:
        cell.kind = CellRef::Text;
        cell.data = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        cell.size = sqlite3_column_bytes(st, i);
        break;
    }
    return cell;
}

QVariant valueOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    }
}

void setResult(sqlite3_context* ctx, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        sqlite3_result_int64(ctx, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_result_double(ctx, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray b = v.toString().toUtf8();
        sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    }
}

struct FunctionBox
{
    SqliteConnection::ScalarFunction fn;
};

void callFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* box = static_cast<FunctionBox*>(sqlite3_user_data(ctx));
    QVariantList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args << valueOf(argv[i]);
    QString error;
    const QVariant result = box->fn(args, &error);
    if (!error.isEmpty()) {
        const QByteArray e = error.toUtf8();
        sqlite3_result_error(ctx, e.constData(), int(e.size()));
        return;
    }
    setResult(ctx, result);
}

QStringList splitColumns(const QString& list)
{
    QStringList out;
    for (const QString& c : list.split(u','))
        out << c.trimmed().toLower();
    out.sort();
    return out;
}

// The statement's verb and table: ("DELETE", "item") for "delete from item where ...".
std::pair<QString, QString> statementTarget(const QString& sql)
{
    static const QRegularExpression rx(
        QStringLiteral("^\\s*(INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO|UPDATE|DELETE\\s+FROM|DELETE)\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = rx.match(sql);
    if (!m.hasMatch())
        return {};
    return { m.captured(1).section(u' ', 0, 0).toUpper(), m.captured(2) };
}

// The failures of the database file itself: a full disk, a broken disk, a file that cannot be opened or
// written, a damaged file or one that is not a database. Each in Oracle's words for the same failure
// of a data file, naming the file, so that the operator learns what happened and where; none of them
// is a lost connection. "" for any other result code.
QString storageError(int rc, const QString& file, const QString& message, int systemError)
{
    // SQLite keeps no system error for a full disk (a write the disk took only in part, or refused for want
    // of room): the system's words for it are named all the same.
    if (systemError == 0 && (rc & 0xff) == SQLITE_FULL)
        systemError = ENOSPC;
    const QString why = systemError != 0
        ? QStringLiteral("%1; %2").arg(message, QString::fromLocal8Bit(std::strerror(systemError)))
        : message;
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return oraText(
            1237, QStringLiteral("cannot extend the database file %1: the disk is full (%2)").arg(file, why));
    case SQLITE_IOERR:
        if (rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ)
            return oraText(1115, QStringLiteral("IO error reading the database file %1 (%2)").arg(file, why));
        return oraText(1114, QStringLiteral("IO error writing the database file %1 (%2)").arg(file, why));
    case SQLITE_CANTOPEN:
        return oraText(1157,
            QStringLiteral("cannot open the database file %1, or its -wal or -shm file beside it (%2)").arg(file, why));
    case SQLITE_CORRUPT:
        return oraText(
            1578, QStringLiteral("data block corrupted: the database file %1 is damaged (%2)").arg(file, why));
    case SQLITE_NOTADB:
        return oraText(1122,
            QStringLiteral("database file failed verification check: %1 is not a database file (%2)").arg(file, why));
    case SQLITE_READONLY:
        return oraText(16000,
            QStringLiteral("database open for read-only access: the database file %1 cannot be written (%2)")
                .arg(file, why));
    default:
        return QString();
    }
}

// What failed at the disk in a copy of the log into the database, by its result code.
QString copyFaultWords(int rc)
{
    if (rc == SQLITE_IOERR_FSYNC || rc == SQLITE_IOERR_DIR_FSYNC)
        return QStringLiteral("a wait for the disk failed");
    if (rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ)
        return QStringLiteral("a read failed");
    return QStringLiteral("a write failed");
}

// A database file once for each connection that has it open, and its guard. Never destroyed: a
// connection that a static object holds is closed during the process's end, in no known order.
struct OpenFiles
{
    std::mutex lock;
    QStringList files;
};

OpenFiles& openFiles()
{
    static OpenFiles* const kept = new OpenFiles;
    return *kept;
}

// Another program holds the database (it keeps it to itself, or rebuilds its log) past the wait a
// connection gives it: in Oracle's words for a database another instance has mounted.
QString inUseByAnotherProgram(const QString& file, int waitedMs)
{
    return oraText(1102,
        QStringLiteral("cannot mount database in EXCLUSIVE mode: the database file %1 is in use by another program "
                       "(waited %2 s)")
            .arg(file, QString::number(waitedMs / 1000.0, 'g', 3)));
}

struct ForeignKey
{
    QString name;
    QString childTable;
    QString childColumns;
    QString parentTable;
    QString parentColumns;
};

std::atomic<unsigned long> lockWaits { 0 };

// Another connection's lock is tried again every kLockPollMs until timeoutMs have gone by on the clock,
// each wait counted. SQLite's own busy timeout sleeps ever longer, up to 100 ms a try: a writer that
// leaves the lock free for a few milliseconds between its transactions (a long job's batches) is then
// never seen free, and the waiter gives up after its whole wait though the lock was free once a second.
// A short fixed step sees every such gap (makeWayForWaitingWriters() leaves one longer than the step) at
// the cost of a wake-up every few milliseconds while a connection waits; the clock, not a count of the
// steps, ends the wait, so a busy machine's late wake-ups do not stretch it.
constexpr int kLockPollMs = 2;
// What makeWayForWaitingWriters() leaves the write lock free for: a few of the waiters' steps, so that a
// waiter woken late on a busy machine still finds it free.
constexpr int kMakeWayMs = 5 * kLockPollMs;

std::atomic<int> gHeldTryMs { 0 };

int waitForLock(void* timeoutMs, int count)
{
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point since;
    thread_local bool noticed = false;
    const Clock::time_point now = Clock::now();
    if (count == 0) {
        since = now;
        noticed = false;
    }
    const std::chrono::milliseconds timeout(reinterpret_cast<std::intptr_t>(timeoutMs));
    const auto waited = now - since;
    if (waited >= timeout)
        return 0;
    lockWaits.fetch_add(1, std::memory_order_relaxed);
    const int held = gHeldTryMs.load(std::memory_order_relaxed);
    const std::chrono::milliseconds step(held > 0 ? held : kLockPollMs);
    std::this_thread::sleep_for(std::min<Clock::duration>(step, timeout - waited));
    // Said once a wait, whenever it has gone on long enough: on a busy machine the thread may pass the
    // moment between two tries (SQLite's own work between them), not only while it sleeps here.
    if (!noticed && Clock::now() - since >= std::chrono::milliseconds(kLockWaitNoticeMs)) {
        noticed = true;
        NoticeLockWait();
    }
    return 1;
}

// Lets go of the connection's mark once the statement that may have waited has its answer.
class LetGoOfMark
{
public:
    explicit LetGoOfMark(LockWaitMark* mark)
        : m_mark(mark)
    {
    }
    ~LetGoOfMark()
    {
        if (m_mark)
            m_mark->letGo();
    }
    LetGoOfMark(const LetGoOfMark&) = delete;
    LetGoOfMark& operator=(const LetGoOfMark&) = delete;

private:
    LockWaitMark* m_mark;
};

} // namespace

unsigned long SqliteLockWaits()
{
    return lockWaits.load(std::memory_order_relaxed);
}

void WaitForLocksCounted(sqlite3* handle, int timeoutMs)
{
    sqlite3_busy_handler(handle, waitForLock, reinterpret_cast<void*>(std::intptr_t(timeoutMs)));
}

struct SqliteLockWait
{
    int timeoutMs;
    LockWaitMark mark;
};

namespace {

int waitForLockMarked(void* given, int count)
{
    auto* wait = static_cast<SqliteLockWait*>(given);
    wait->mark.take();
    return waitForLock(reinterpret_cast<void*>(std::intptr_t(wait->timeoutMs)), count);
}

} // namespace

void HoldLockWaitTriesForTest(int ms)
{
    gHeldTryMs = ms;
}

void SqliteConnection::waitForLocks(int timeoutMs)
{
    m_lockWait.reset(new SqliteLockWait { timeoutMs, LockWaitMark(m_file) });
    sqlite3_busy_handler(m_db, waitForLockMarked, m_lockWait.get());
}

void SqliteConnection::makeWayForWaitingWriters()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kMakeWayMs));
    // A waiter woken later than the pause still takes the lock before the next transaction.
    if (m_lockWait)
        m_lockWait->mark.waitForMarkedWaiters();
}

SqliteConnection::SqliteConnection(sqlite3* db)
    : m_db(db)
    , m_file(filePath())
{
    if (m_file.isEmpty())
        return;
    std::lock_guard<std::mutex> hold(openFiles().lock);
    openFiles().files << m_file;
}

SqliteConnection::~SqliteConnection()
{
    if (m_checkpoints) {
        // The thread's copy in flight ends first, its connection closed: this one is the last, and its
        // close copies the log into the database and removes it, unless a copy failed at the disk (then
        // the log stays for SQLite's recovery at the next open, as after the connection's own failure).
        m_checkpoints->stop();
        trusted();
        m_checkpoints.reset();
    }
    for (auto& [sql, st] : m_cache)
        sqlite3_finalize(st);
    sqlite3_close_v2(m_db);
    if (m_file.isEmpty())
        return;
    std::lock_guard<std::mutex> hold(openFiles().lock);
    openFiles().files.removeOne(m_file);
}

QStringList SqliteConnection::openDatabaseFiles()
{
    std::lock_guard<std::mutex> hold(openFiles().lock);
    QStringList files;
    for (const QString& file : openFiles().files) {
        for (const QString& path : { file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm") })
            if (!files.contains(path))
                files << path;
    }
    return files;
}

std::unique_ptr<Connection> SqliteConnection::open(const ConnectInfo& info, QString* error)
{
    // Where a savepoint's undo record goes (a batch of rows inside a record's transaction): see there.
    // Only possible before the library is first used; else it stays as it is.
    static const bool undoSet [[maybe_unused]] = (SetStatementUndoFiles(), true);
    // Nothing reads SQLite's count of the memory it has in use, and keeping it takes a lock of the whole
    // library at every allocation, many in each statement prepared.
    static const bool memoryCountOff [[maybe_unused]] = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    // Before the first file is opened: no close elsewhere in the process drops SQLite's locks.
    static const bool locksKept [[maybe_unused]] = KeepSqliteLocksThroughCloses();
    QString path = info.dsn.trimmed();
    const bool isUri = path.startsWith(QLatin1String("file:")) || path == QLatin1String(":memory:");
    if (!isUri && QDir::isRelativePath(path))
        path = QDir(info.baseFolder).filePath(path);
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return nullptr;
    };
    if (path.isEmpty())
        return fail(oraText(
            12154, QStringLiteral("TNS:could not resolve the connect identifier specified (no database named)")));
    // A file that is not there is never made here unasked: the one the library keeps was moved or
    // removed, or the DSN names another, and an empty database in its place would hide that.
    if (!isUri && !info.createSqlite && !QFileInfo::exists(path))
        return fail(oraText(kMissingDatabaseFile,
            QStringLiteral("unable to obtain file status (%1: the database file does not exist)").arg(path)));
    // The file holds every operator's password hash: a new one is readable by its owner only, and
    // SQLite gives its -wal and -shm files the database file's permissions.
    QString why;
    if (!isUri && info.createSqlite && !CreateOwnerOnly(path, &why))
        return fail(storageError(SQLITE_CANTOPEN, path, why, 0));
    // A connection is used by one thread at a time: without its own mutex, which every call into
    // SQLite took and gave back (each cell of a select twice), reading an answer costs a fifth less.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (info.createSqlite)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, SqliteFileLayer());
    if (rc != SQLITE_OK) {
        const int extended = handle ? sqlite3_extended_errcode(handle) : rc;
        const QString message = fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        QString text = storageError(extended, path, message, handle ? sqlite3_system_errno(handle) : 0);
        if (text.isEmpty())
            text = oraText(12154,
                QStringLiteral("TNS:could not resolve the connect identifier specified (%1: %2)").arg(path, message));
        sqlite3_close_v2(handle);
        return fail(text);
    }
    // A file the system lets this user read but not write opens for reading only, and every save
    // would fail: the program writes, so it says so now.
    if (sqlite3_db_readonly(handle, "main") == 1) {
        const QString file = fromUtf8(sqlite3_db_filename(handle, "main"));
        sqlite3_close_v2(handle);
        return fail(storageError(
            SQLITE_READONLY, file.isEmpty() ? path : file, QStringLiteral("the file opened for reading only"), 0));
    }
    sqlite3_extended_result_codes(handle, 1);
    std::unique_ptr<SqliteConnection> c(new SqliteConnection(handle));
    c->waitForLocks(info.lockTimeoutMs);
    RowSet probe;
    const bool ok = c->execScript(QStringLiteral("PRAGMA foreign_keys = ON; PRAGMA case_sensitive_like = ON;"))
        && c->query(QStringLiteral("PRAGMA journal_mode = WAL"), probe)
        // A commit returns once its log pages are on the disk: a save reported done outlives a power
        // cut. A bulk job may wait once for many commits instead (holdCommitSyncs).
        && c->execScript(QStringLiteral("PRAGMA synchronous = FULL;"))
        // The log is copied into the database from a thread of its own (SqliteCheckpoints.h), and
        // stays near 4 MB. A log grown past 8 MB (a reader held the copy back) is cut back to that
        // size once it begins anew. Neither touches what a commit guarantees: a copy syncs the
        // database file before the log begins anew.
        && c->execScript(QStringLiteral("PRAGMA journal_size_limit = 8388608;"))
        // The database file is read through a mapping of it (up to SQLite's largest, 2 GB): a record
        // saved into a large catalogue finds most of the term index's pages it changes outside the
        // page cache, and each would otherwise cost a read call. SQLite maps the file for reading only
        // and still writes through the file layer, so a stray write cannot reach the database.
        && c->execScript(QStringLiteral("PRAGMA mmap_size = 2147418112;"))
        && c->query(QStringLiteral("SELECT count(*) FROM sqlite_master"), probe);
    if (ok && !c->m_file.isEmpty())
        c->m_checkpoints = std::make_unique<SqliteCheckpoints>(handle, c->m_file.toStdString(), SqliteFileLayer());
    if (!ok) {
        // A file that cannot be read or is no database says so; anything else is a database not found.
        if (isStorageError(oraCodeOf(c->lastError())))
            return fail(c->lastError());
        if ((sqlite3_extended_errcode(handle) & 0xff) == SQLITE_BUSY)
            return fail(inUseByAnotherProgram(path, info.lockTimeoutMs));
        return fail(oraText(12154,
            QStringLiteral("TNS:could not resolve the connect identifier specified (%1: %2)")
                .arg(path, c->lastError())));
    }
    return c;
}

void SqliteConnection::holdLargePageCache(bool hold)
{
    // A batch of the rebuild changes about as many pages of the term index as it writes terms (15,000 for
    // 500 records, 60 MB of 4 KB pages) once the index is larger than that. The cache takes its pages as
    // they are changed: a smaller batch costs no more memory than before.
    constexpr qint64 held = -65536; // KB
    if (hold == (m_cacheBefore != 0))
        return;
    if (hold) {
        RowSet size;
        if (!query(QStringLiteral("PRAGMA cache_size"), size) || size.rows.isEmpty())
            return;
        const qint64 before = size.rows[0][0].toLongLong();
        if (before != 0 && execControl(QStringLiteral("PRAGMA cache_size = %1").arg(held)))
            m_cacheBefore = before;
        return;
    }
    if (execControl(QStringLiteral("PRAGMA cache_size = %1").arg(m_cacheBefore)))
        m_cacheBefore = 0;
}

bool SqliteConnection::holdCommitSyncs(bool hold)
{
    // SQLite changes how a commit syncs only between transactions: a hold asked for inside one is not
    // taken (the commits stay synced), a release inside one is made at the transaction's end.
    if (hold) {
        if (m_syncsHeld || inTransaction())
            return !inTransaction();
        m_syncsHeld = execControl(QStringLiteral("PRAGMA synchronous = NORMAL"));
        return m_syncsHeld;
    }
    if (!m_syncsHeld)
        return true;
    if (inTransaction()) {
        m_releaseOwed = true;
        return true;
    }
    return releaseHeldSyncs();
}

bool SqliteConnection::releaseHeldSyncs()
{
    m_releaseOwed = false;
    const bool synced = syncCommitted();
    const QString error = lastError();
    m_syncsHeld = !execControl(QStringLiteral("PRAGMA synchronous = FULL"));
    if (!synced)
        setError(error);
    return synced && !m_syncsHeld;
}

bool SqliteConnection::syncCommitted()
{
    // A copy of the log still running may yet fail at the disk: its failure is this wait's.
    if (m_checkpoints)
        m_checkpoints->settle();
    if (!trusted())
        return false;
    int systemError = 0;
    if (SyncCommittedLog(m_db, &systemError))
        return true;
    distrust(storageError(
        SQLITE_IOERR_FSYNC, m_file, QStringLiteral("its log could not be synced to the disk"), systemError));
    return false;
}

bool SqliteConnection::trusted()
{
    if (m_diskFault.isEmpty() && m_checkpoints) {
        const SqliteCheckpoints::Failure copy = m_checkpoints->failure();
        if (copy.code != 0)
            distrust(storageError(copy.code, m_file,
                QStringLiteral("its log could not be copied into it: %1").arg(copyFaultWords(copy.code)),
                copy.systemError));
    }
    if (m_diskFault.isEmpty())
        return true;
    setError(m_diskFault);
    m_commitUnsure = false; // refused: this one never reaches the disk
    return false;
}

void SqliteConnection::distrust(const QString& error)
{
    if (m_diskFault.isEmpty()) {
        m_diskFault = error;
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (m_checkpoints)
            m_checkpoints->stopCopying();
    }
    setError(m_diskFault);
}

QString SqliteConnection::filePath() const
{
    return fromUtf8(sqlite3_db_filename(m_db, "main"));
}

// Whether the text after a statement holds nothing more to run: blanks, comments, semicolons. SQLite
// would otherwise run the first statement alone and report success for the whole text, where the
// shared server refuses it.
bool SqliteConnection::onlyBlanksFollow(const char* tail, const char* end)
{
    while (tail && tail < end) {
        while (tail < end && (std::isspace(static_cast<unsigned char>(*tail)) || *tail == ';'))
            ++tail;
        if (tail >= end)
            return true;
        sqlite3_stmt* next = nullptr;
        const char* after = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, tail, int(end - tail), &next, &after);
        const bool statement = rc != SQLITE_OK || next != nullptr;
        sqlite3_finalize(next);
        if (statement || after == tail)
            return false;
        tail = after;
    }
    return true;
}

sqlite3_stmt* SqliteConnection::prepare(const QString& sql, bool cache)
{
    if (cache) {
        auto it = m_cacheIndex.find(sql);
        if (it != m_cacheIndex.end()) {
            m_cache.splice(m_cache.begin(), m_cache, it.value());
            return m_cache.front().second;
        }
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, &tail);
    if (rc != SQLITE_OK) {
        failFromSqlite(rc, sql);
        sqlite3_finalize(st);
        return nullptr;
    }
    if (!st) { // an empty statement
        raise(900, QStringLiteral("invalid SQL statement"));
        return nullptr;
    }
    if (!onlyBlanksFollow(tail, text.constData() + text.size())) {
        sqlite3_finalize(st);
        raise(933, QStringLiteral("SQL command not properly ended: the text holds more than one statement"));
        return nullptr;
    }
    if (cache) {
        m_cache.emplace_front(sql, st);
        m_cacheIndex.insert(sql, m_cache.begin());
        if (m_cache.size() > kCacheSize) {
            m_cacheIndex.remove(m_cache.back().first);
            m_knownColumns.remove(m_cache.back().second);
            sqlite3_finalize(m_cache.back().second);
            m_cache.pop_back();
        }
    }
    return st;
}

void SqliteConnection::release(sqlite3_stmt* stmt, bool cached)
{
    if (cached) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    } else {
        sqlite3_finalize(stmt);
    }
}

bool SqliteConnection::bind(sqlite3_stmt* st, const QVariantList& params)
{
    if (sqlite3_bind_parameter_count(st) != params.size()) {
        raise(1008, QStringLiteral("not all variables bound"));
        return false;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(st, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray b = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK) {
            failFromSqlite(rc, QString());
            return false;
        }
    }
    return true;
}

// Statements with parameters are kept prepared; those without are literal texts, seldom seen twice.
sqlite3_stmt* SqliteConnection::start(const QString& sql, const QVariantList& params)
{
    const bool cached = !params.isEmpty();
    sqlite3_stmt* st = prepare(sql, cached);
    // A write checks the file once per transaction: at its first write, and again at its commit.
    const bool checked = sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE;
    if (st && ((!checked && !sqlite3_stmt_readonly(st) && (!trusted() || !fileInPlace())) || !bind(st, params))) {
        release(st, cached);
        return nullptr;
    }
    return st;
}

// A database file removed, renamed or replaced while the program has it open stays open to it, and
// takes every write as before: a save would report success for rows that went into a file nobody finds
// again (a removed file, and all written to it, is gone once the program ends). Writes are refused
// instead, with what happened; reads go on.
bool SqliteConnection::fileInPlace()
{
    int moved = 0;
    if (m_file.isEmpty() || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved)
        return true;
    setError(oraText(1116,
        QStringLiteral("error in opening database file: the database file %1 is no longer where the program opened "
                       "it (it was removed, renamed or replaced since); nothing was written")
            .arg(m_file)));
    return false;
}

bool SqliteConnection::exec(const QString& sql, const QVariantList& params, qint64* affected)
{
    const LetGoOfMark letGo(m_lockWait ? &m_lockWait->mark : nullptr);
    clearError();
    if (!acceptsText(sql, params, true))
        return false;
    const bool cached = !params.isEmpty();
    sqlite3_stmt* st = start(sql, params);
    if (!st)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) { }
    if (rc != SQLITE_DONE) {
        failFromSqlite(sqlite3_extended_errcode(m_db), sql);
        release(st, cached);
        return false;
    }
    if (affected)
        *affected = sqlite3_changes64(m_db);
    release(st, cached);
    return true;
}

bool SqliteConnection::queryRows(const QString& sql, RowSink& sink, const QVariantList& params)
{
    const LetGoOfMark letGo(m_lockWait ? &m_lockWait->mark : nullptr);
    clearError();
    if (!acceptsText(sql, params, true))
        return false;
    const bool cached = !params.isEmpty();
    sqlite3_stmt* st = start(sql, params);
    if (!st)
        return false;
    const int n = sqlite3_column_count(st);
    sink.columns(columnsOf(st, cached), -1);
    QVarLengthArray<CellRef, 16> cells(n);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i)
            cells[i] = cellOf(st, i);
        sink.row(cells.data());
    }
    if (rc != SQLITE_DONE) {
        failFromSqlite(sqlite3_extended_errcode(m_db), sql);
        release(st, cached);
        return false;
    }
    release(st, cached);
    return true;
}

// The selects read inside one read transaction, when none is open: one look at the log for all of them
// instead of one each, and all of them see the same state of the database.
bool SqliteConnection::inOneRead(bool several, const std::function<bool()>& reads)
{
    const bool own = several && !m_inTransaction && sqlite3_get_autocommit(m_db);
    if (own && !execControl(QStringLiteral("BEGIN")))
        return false;
    bool ok = reads();
    if (own) {
        const QString error = lastError();
        if (!execControl(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) && ok)
            ok = false;
        else if (!ok)
            setError(error);
    }
    return ok;
}

bool SqliteConnection::queryEach(const QString& sql, const QVector<QVariantList>& params, RowSink& sink)
{
    return inOneRead(params.size() > 1, [&] { return Connection::queryEach(sql, params, sink); });
}

bool SqliteConnection::queryAll(const QVector<Statement>& statements, RowSink& sink)
{
    return inOneRead(statements.size() > 1, [&] { return Connection::queryAll(statements, sink); });
}

bool SqliteConnection::execScript(const QString& script)
{
    const LetGoOfMark letGo(m_lockWait ? &m_lockWait->mark : nullptr);
    clearError();
    if (!acceptsText(script, {}, true) || !fileInPlace())
        return false;
    // A script may commit: none after a failed wait for the disk, but a rollback still ends a transaction.
    if (!script.trimmed().startsWith(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) && !trusted())
        return false;
    char* msg = nullptr;
    const int rc = sqlite3_exec(m_db, script.toUtf8().constData(), nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if (rc != SQLITE_OK) {
        failFromSqlite(sqlite3_extended_errcode(m_db), QString());
        return false;
    }
    return true;
}

// Transaction control runs once or twice per statement inside a transaction: kept prepared.
bool SqliteConnection::execControl(const QString& sql)
{
    const LetGoOfMark letGo(m_lockWait ? &m_lockWait->mark : nullptr);
    clearError();
    // A transaction that wrote is committed only into the file the program opened, still in its place.
    if (sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE && sql == QLatin1String("COMMIT")
        && (!trusted() || !fileInPlace()))
        return false;
    sqlite3_stmt* st = prepare(sql, true);
    if (!st)
        return false;
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE)
        failFromSqlite(sqlite3_extended_errcode(m_db), sql);
    release(st, true);
    // A release of held syncs asked for inside the transaction that just ended.
    if (m_releaseOwed && sqlite3_get_autocommit(m_db)) {
        const QString error = lastError();
        const bool released = releaseHeldSyncs();
        if (rc != SQLITE_DONE)
            setError(error);
        return rc == SQLITE_DONE && released;
    }
    return rc == SQLITE_DONE;
}

QStringList SqliteConnection::tableNames()
{
    RowSet rs;
    QStringList out;
    if (!query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"), rs))
        return out;
    for (const auto& row : rs.rows)
        out << row[0].toString().toLower();
    return out;
}

void SqliteConnection::createFunction(const QString& name, int argCount, ScalarFunction fn, bool deterministic)
{
    auto* box = new FunctionBox { std::move(fn) };
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(m_db, name.toUtf8().constData(), argCount, flags, box, callFunction, nullptr, nullptr,
        [](void* p) { delete static_cast<FunctionBox*>(p); });
}

QVector<Column> SqliteConnection::columnsOf(sqlite3_stmt* st, bool cached)
{
    const int n = sqlite3_column_count(st);
    const int prepared = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    KnownColumns* known = cached ? &m_knownColumns[st] : nullptr;
    if (known && known->prepared == prepared && known->columns.size() == n)
        return known->columns;
    QVector<Column> columns;
    columns.reserve(n);
    for (int i = 0; i < n; ++i)
        columns << columnFromDecl(fromUtf8(sqlite3_column_name(st, i)), sqlite3_column_decltype(st, i));
    if (known)
        *known = KnownColumns { columns, prepared };
    return columns;
}

void SqliteConnection::failFromSqlite(int rc, const QString& sql)
{
    const QString message = fromUtf8(sqlite3_errmsg(m_db));
    const QString storage = storageError(rc, filePath(), message, LastSystemError(m_db));
    setError(
        storage.isEmpty() || message.startsWith(QLatin1String("ORA-")) ? translateError(rc, message, sql) : storage);
    // A commit's or a copy's wait for the disk that failed: see distrust. A commit's own (a COMMIT, or a
    // write outside a transaction) came after its pages were written.
    if (rc == SQLITE_IOERR_FSYNC || rc == SQLITE_IOERR_DIR_FSYNC) {
        m_commitUnsure = m_diskFault.isEmpty() && (sql == QLatin1String("COMMIT") || !m_inTransaction);
        distrust(storage);
    }
}

QString SqliteConnection::translateError(int rc, const QString& message, const QString& sql)
{
    if (message.startsWith(QLatin1String("ORA-")))
        return message; // raised by a trigger or one of the server's functions
    switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return oraText(1, QStringLiteral("unique constraint (%1) violated").arg(uniqueConstraintName(message)));
    case SQLITE_CONSTRAINT_FOREIGNKEY: {
        bool parentSide = true;
        const QString name = foreignKeyConstraintName(sql, &parentSide);
        return parentSide
            ? oraText(2292, QStringLiteral("integrity constraint (%1) violated - child record found").arg(name))
            : oraText(2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(name));
    }
    case SQLITE_CONSTRAINT_NOTNULL:
        return oraText(
            1400, QStringLiteral("cannot insert NULL into (%1)").arg(message.section(u':', 1).trimmed().toUpper()));
    case SQLITE_CONSTRAINT_CHECK:
        return oraText(
            2290, QStringLiteral("check constraint (%1) violated").arg(message.section(u':', 1).trimmed().toUpper()));
    default:
        break;
    }
    switch (rc & 0xff) {
    case SQLITE_BUSY:
        return oraText(54,
            QStringLiteral(
                "resource busy and acquire with NOWAIT specified or timeout expired: the database file %1 is "
                "in use by another program or workstation")
                .arg(filePath()));
    case SQLITE_LOCKED:
        return oraText(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    default:
        break;
    }
    if (message.startsWith(QLatin1String("no such table")))
        return oraText(942, QStringLiteral("table or view does not exist (%1)").arg(message));
    if (message.startsWith(QLatin1String("no such column")) || message.startsWith(QLatin1String("no such function")))
        return oraText(904, QStringLiteral("invalid identifier (%1)").arg(message));
    if (message.contains(QLatin1String("syntax error")) || message.contains(QLatin1String("incomplete input")))
        return oraText(900, QStringLiteral("invalid SQL statement (%1)").arg(message));
    return oraText(20000, message);
}

QString SqliteConnection::uniqueConstraintName(const QString& message)
{
    // "UNIQUE constraint failed: table.col1, table.col2"
    const QString list = message.section(u':', 1).trimmed();
    QString table;
    QStringList columns;
    for (const QString& part : list.split(u',')) {
        const QString p = part.trimmed();
        table = p.section(u'.', 0, 0);
        columns << p.section(u'.', 1).toLower();
    }
    columns.sort();
    if (table.isEmpty())
        return QStringLiteral("UNKNOWN");

    // A unique index created by name carries the constraint's name itself.
    RowSet indexes;
    const QString savedError = lastError();
    if (query(QStringLiteral("SELECT il.name, il.origin FROM pragma_index_list(?) il WHERE il.\"unique\" = 1"), indexes,
            { table })) {
        for (const auto& row : indexes.rows) {
            if (row[1].toString() != QLatin1String("c"))
                continue;
            RowSet cols;
            if (!query(QStringLiteral("SELECT name FROM pragma_index_info(?)"), cols, { row[0] }))
                continue;
            QStringList ic;
            for (const auto& c : cols.rows)
                ic << c[0].toString().toLower();
            ic.sort();
            if (ic == columns)
                return row[0].toString().toUpper();
        }
    }
    // A table constraint: read its name from the table's definition.
    RowSet def;
    if (query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"), def,
            { table })
        && !def.rows.isEmpty()) {
        static const QRegularExpression rx(
            QStringLiteral("CONSTRAINT\\s+(\\w+)\\s+(?:PRIMARY\\s+KEY|UNIQUE)\\s*\\(([^)]*)\\)"),
            QRegularExpression::CaseInsensitiveOption);
        auto it = rx.globalMatch(def.rows[0][0].toString());
        while (it.hasNext()) {
            const auto m = it.next();
            if (splitColumns(m.captured(2)) == columns)
                return m.captured(1).toUpper();
        }
    }
    setError(savedError);
    return QStringLiteral("PK_") + table.toUpper();
}

QString SqliteConnection::foreignKeyConstraintName(const QString& sql, bool* parentSide)
{
    const auto [verb, target] = statementTarget(sql);
    *parentSide = verb != QLatin1String("INSERT");
    // A plain name the lookups below can capture (clang 14 cannot capture a structured binding).
    const auto& table = target;

    QVector<ForeignKey> keys;
    RowSet defs;
    if (!query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND sql IS NOT NULL"), defs))
        return QStringLiteral("UNKNOWN");
    static const QRegularExpression rx(
        QStringLiteral(
            "CONSTRAINT\\s+(\\w+)\\s+FOREIGN\\s+KEY\\s*\\(([^)]*)\\)\\s*REFERENCES\\s+(\\w+)\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const auto& row : defs.rows) {
        auto it = rx.globalMatch(row[1].toString());
        while (it.hasNext()) {
            const auto m = it.next();
            keys.push_back({ m.captured(1).toUpper(), row[0].toString(), m.captured(2), m.captured(3), m.captured(4) });
        }
    }

    auto childSide = [&]() -> QString {
        for (const auto& k : keys) {
            if (k.childTable.compare(table, Qt::CaseInsensitive) == 0)
                return k.name;
        }
        return QString();
    };
    if (!*parentSide) {
        const QString n = childSide();
        return n.isEmpty() ? QStringLiteral("UNKNOWN") : n;
    }

    // Parent side: the key whose child table still holds rows of the rows the statement touched.
    static const QRegularExpression whereRx(QStringLiteral("\\bWHERE\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto wm = whereRx.match(sql);
    const QString where = wm.hasMatch() ? sql.mid(wm.capturedStart()) : QString();
    QString first;
    for (const auto& k : keys) {
        if (k.parentTable.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        if (first.isEmpty())
            first = k.name;
        if (where.contains(u'?'))
            continue;
        RowSet hit;
        const QString probe = QStringLiteral("SELECT 1 FROM %1 WHERE (%2) IN (SELECT %3 FROM %4 %5) LIMIT 1")
                                  .arg(k.childTable, k.childColumns, k.parentColumns, k.parentTable, where);
        if (query(probe, hit) && !hit.rows.isEmpty())
            return k.name;
    }
    if (first.isEmpty()) {
        *parentSide = false;
        first = childSide();
    }
    return first.isEmpty() ? QStringLiteral("UNKNOWN") : first;
}

} // namespace db
