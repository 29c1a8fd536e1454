#include "platform/db/SqliteFiles.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

// A record saved in its own transaction changes tens of pages scattered over the term index, and
// SQLite appends each of them to the log in two writes (the frame's header, then the page): a hundred
// small system calls per record, which cost more than the bytes. Here the appends are collected and
// handed to the system in one write. Nothing is kept back from anyone who could see it: the
// collected pages go to the file when the commit frame is complete - before the transaction is made
// visible to readers in shared memory - and before any read, sync, size, cut, close or change of lock
// of the log, so readers in other connections and processes only ever find written frames. A write
// that fails fails the SQLite call that caused it (the commit's last write), and SQLite rolls the
// transaction back. Pages not yet written when the program dies belong to a transaction that was never
// made visible, exactly as if SQLite had been stopped halfway through its own writes.
//
// What it gains (bench_marc_store, the save phase alone, 20,000 records, two rounds each, this layer and
// SQLite's own unix layer by turns; a shared machine with a load average of 37 to 43 on 8 cores):
//   plain storage: 363 records/s and 741-845 us of processor time a record, against 254 records/s and
//                  1,027-1,090 us through SQLite's own layer;
//   wide storage:  318-331 records/s and 792-821 us, against 205-235 records/s and 1,025-1,102 us.
// Again with the log copied from a thread of its own (SqliteCheckpoints.h), load average 20 to 28:
//   plain storage: 445-469 records/s and 784-847 us, against 348-382 records/s and 931-1,040 us;
//   wide storage:  446-478 records/s and 797-827 us, against 377-389 records/s and 905-1,023 us.
// A fifth to a third more records a second and a sixth to a quarter less processor time, in both
// modes: kept. Left out
// with OSTREL_SQLITE_UNIX_FILES=1 (SqliteFiles.h), which scripts/test runs the database tests with once.

namespace db {
namespace {

// Past this many collected bytes they are written at once: a bulk transaction's log is not held back
// in memory, and a record's pages fit many times over.
constexpr int kCollectLimit = 1024 * 1024;
constexpr int kWriteLimit = 124 * 1024;
// Written log pages are handed to the disk in the background once this many have gathered.
constexpr sqlite3_int64 kWritebackStep = 1024 * 1024;
constexpr int kFrameHeader = 24;
constexpr int kLogHeader = 32;

std::atomic<int> gWritesBeforeFailure { -1 };
std::atomic<int> gInjectedFailure { SQLITE_IOERR_WRITE };

enum class Kind
{
    Database,
    Log
};

struct ShimFile
{
    sqlite3_file base; // first: SQLite sees this
    Kind kind;
    sqlite3_file* real; // the system layer's file, after this block
    // The database's open log, whose collected pages go out before its shared-memory locks change;
    // for a log, its database.
    ShimFile* partner = nullptr;
    const char* databaseName = nullptr;
    // A log's collected appends: bytes [start, start + size) of the file.
    char* data = nullptr;
    int size = 0;
    int capacity = 0;
    sqlite3_int64 start = 0;
    // The last append was the header of a frame that ends a transaction; its page follows.
    bool commitHeaderSeen = false;
    // A log's own descriptor for starting write-back, and the written bytes [from, to) not yet started.
    int writebackFd = -1;
    sqlite3_int64 writebackFrom = 0;
    sqlite3_int64 writebackTo = 0;
};

sqlite3_vfs* gSystem = nullptr;
sqlite3_vfs gLayer;
// Open database files by the name pointer SQLite opened them with, for their logs to find, and its
// guard. Never destroyed: SQLite closes files for as long as the process runs, in the destructors of
// static objects at its very end too.
struct OpenDatabases
{
    std::mutex lock;
    std::unordered_map<const char*, ShimFile*> byName;
};

OpenDatabases& openDatabases()
{
    static OpenDatabases* const kept = new OpenDatabases;
    return *kept;
}

ShimFile* shim(sqlite3_file* f)
{
    return reinterpret_cast<ShimFile*>(f);
}

constexpr int realOffset()
{
    return int((sizeof(ShimFile) + 15) & ~size_t(15));
}

bool isPageSize(int n)
{
    return n >= 512 && n <= 65536 && (n & (n - 1)) == 0;
}

// Bytes 4-7 of a frame header: the database size after the commit for a transaction's last frame,
// zero for the others.
bool endsTransaction(const void* header)
{
    const auto* p = static_cast<const unsigned char*>(header);
    return (p[4] | p[5] | p[6] | p[7]) != 0;
}

// Every page written to the log goes to the disk when a checkpoint syncs the log, and the saving waits
// for all of them there. Started in the background as they are written, most are on the disk by then,
// written while the program went on. Only a hint to the system: what a commit guarantees is unchanged.
void startWriteback(ShimFile* f, sqlite3_int64 from, sqlite3_int64 to)
{
#ifdef __linux__
    if (f->writebackFd < 0)
        return;
    if (from != f->writebackTo)
        f->writebackFrom = from;
    f->writebackTo = to;
    if (f->writebackTo - f->writebackFrom >= kWritebackStep) {
        sync_file_range(f->writebackFd, f->writebackFrom, f->writebackTo - f->writebackFrom, SYNC_FILE_RANGE_WRITE);
        f->writebackFrom = f->writebackTo;
    }
#else
    (void)f;
    (void)from;
    (void)to;
#endif
}

int writeCollected(ShimFile* f)
{
    if (f->size == 0)
        return SQLITE_OK;
    int rc;
    int before = gWritesBeforeFailure.load();
    while (before >= 0 && !gWritesBeforeFailure.compare_exchange_weak(before, before - 1)) { }
    if (before == 0)
        rc = gInjectedFailure.load();
    else {
        // The system layer takes less than 128 KB in one write.
        rc = SQLITE_OK;
        for (int done = 0; done < f->size && rc == SQLITE_OK; done += kWriteLimit)
            rc = f->real->pMethods->xWrite(
                f->real, f->data + done, std::min(kWriteLimit, f->size - done), f->start + done);
    }
    if (rc == SQLITE_OK)
        startWriteback(f, f->start, f->start + f->size);
    // Failed pages are dropped: they belong to a transaction that now fails and is never made visible.
    f->size = 0;
    f->commitHeaderSeen = false;
    return rc;
}

bool collect(ShimFile* f, const void* buf, int amt, sqlite3_int64 offset)
{
    if (f->size + amt > f->capacity) {
        int capacity = f->capacity ? f->capacity : 64 * 1024;
        while (capacity < f->size + amt)
            capacity *= 2;
        char* grown = static_cast<char*>(std::realloc(f->data, size_t(capacity)));
        if (!grown)
            return false;
        f->data = grown;
        f->capacity = capacity;
    }
    if (f->size == 0)
        f->start = offset;
    std::memcpy(f->data + f->size, buf, size_t(amt));
    f->size += amt;
    return true;
}

void link(ShimFile* log, const char* logName)
{
    const char* database = logName ? sqlite3_filename_database(logName) : nullptr;
    OpenDatabases& open = openDatabases();
    std::lock_guard<std::mutex> lock(open.lock);
    const auto it = database ? open.byName.find(database) : open.byName.end();
    if (it == open.byName.end())
        return;
    log->partner = it->second;
    it->second->partner = log;
}

void unlink(ShimFile* f)
{
    OpenDatabases& open = openDatabases();
    std::lock_guard<std::mutex> lock(open.lock);
    if (f->partner)
        f->partner->partner = nullptr;
    f->partner = nullptr;
    if (f->kind == Kind::Database) {
        const auto it = open.byName.find(f->databaseName);
        if (it != open.byName.end() && it->second == f)
            open.byName.erase(it);
    }
}

// --- methods shared by both kinds: handed to the system's file ---

int xClose(sqlite3_file* pf)
{
    ShimFile* f = shim(pf);
    const int written = f->kind == Kind::Log ? writeCollected(f) : SQLITE_OK;
    unlink(f);
#ifdef __linux__
    if (f->writebackFd >= 0)
        ::close(f->writebackFd);
#endif
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    std::free(f->data);
    f->~ShimFile();
    return written != SQLITE_OK ? written : rc;
}

int xLock(sqlite3_file* f, int level)
{
    return shim(f)->real->pMethods->xLock(shim(f)->real, level);
}

int xUnlock(sqlite3_file* f, int level)
{
    return shim(f)->real->pMethods->xUnlock(shim(f)->real, level);
}

int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return shim(f)->real->pMethods->xCheckReservedLock(shim(f)->real, out);
}

int xSectorSize(sqlite3_file* f)
{
    return shim(f)->real->pMethods->xSectorSize(shim(f)->real);
}

int xDeviceCharacteristics(sqlite3_file* f)
{
    return shim(f)->real->pMethods->xDeviceCharacteristics(shim(f)->real);
}

int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return shim(f)->real->pMethods->xShmMap(shim(f)->real, region, size, extend, out);
}

int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return shim(f)->real->pMethods->xShmUnmap(shim(f)->real, deleteFlag);
}

int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p)
{
    return shim(f)->real->pMethods->xUnfetch(shim(f)->real, offset, p);
}

// --- the database file: its log's pages are written before its shared-memory state changes ---

int dbRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 offset)
{
    return shim(f)->real->pMethods->xRead(shim(f)->real, buf, amt, offset);
}

int dbWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 offset)
{
    return shim(f)->real->pMethods->xWrite(shim(f)->real, buf, amt, offset);
}

int dbTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return shim(f)->real->pMethods->xTruncate(shim(f)->real, size);
}

int dbSync(sqlite3_file* f, int flags)
{
    return shim(f)->real->pMethods->xSync(shim(f)->real, flags);
}

int dbFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return shim(f)->real->pMethods->xFileSize(shim(f)->real, size);
}

int dbFileControl(sqlite3_file* f, int op, void* arg)
{
    return shim(f)->real->pMethods->xFileControl(shim(f)->real, op, arg);
}

int dbFetch(sqlite3_file* f, sqlite3_int64 offset, int amt, void** out)
{
    return shim(f)->real->pMethods->xFetch(shim(f)->real, offset, amt, out);
}

// A transaction is made visible by writing the log's index header in shared memory after a barrier,
// and its writer lets go of the log by a lock change: neither may come before its pages are in the
// file. The commit frame's own write has normally sent them already; this catches every other path
// (a rolled-back transaction's spilled pages included, which the next writer overwrites).
int dbShmLock(sqlite3_file* pf, int offset, int n, int flags)
{
    ShimFile* f = shim(pf);
    const int written = f->partner ? writeCollected(f->partner) : SQLITE_OK;
    if (written != SQLITE_OK && (flags & SQLITE_SHM_LOCK))
        return written;
    const int rc = f->real->pMethods->xShmLock(f->real, offset, n, flags);
    return written != SQLITE_OK ? written : rc;
}

void dbShmBarrier(sqlite3_file* pf)
{
    ShimFile* f = shim(pf);
    if (f->partner)
        writeCollected(f->partner);
    f->real->pMethods->xShmBarrier(f->real);
}

// --- the log ---

int logWrite(sqlite3_file* pf, const void* buf, int amt, sqlite3_int64 offset)
{
    ShimFile* f = shim(pf);
    const bool commitHeaderSeen = f->commitHeaderSeen;
    // Only the shapes of SQLite's own appends are collected: the log header, a frame header, a page,
    // or a frame whole.
    const bool frameWhole = amt > kFrameHeader && isPageSize(amt - kFrameHeader);
    const bool appendShape = amt == kFrameHeader || amt == kLogHeader || isPageSize(amt) || frameWhole;
    const bool follows = f->size == 0 || offset == f->start + f->size;
    if (!appendShape || !follows || f->size + amt > kCollectLimit) {
        if (const int rc = writeCollected(f))
            return rc;
    }
    if (!appendShape || amt > kWriteLimit)
        return f->real->pMethods->xWrite(f->real, buf, amt, offset);
    if (!collect(f, buf, amt, offset)) {
        if (const int rc = writeCollected(f))
            return rc;
        return f->real->pMethods->xWrite(f->real, buf, amt, offset);
    }
    if (amt == kFrameHeader) {
        f->commitHeaderSeen = endsTransaction(buf);
        return SQLITE_OK;
    }
    const bool commitFrameDone = commitHeaderSeen || (frameWhole && endsTransaction(buf));
    f->commitHeaderSeen = false;
    return commitFrameDone ? writeCollected(f) : SQLITE_OK;
}

int logRead(sqlite3_file* pf, void* buf, int amt, sqlite3_int64 offset)
{
    ShimFile* f = shim(pf);
    if (const int rc = writeCollected(f))
        return rc;
    return f->real->pMethods->xRead(f->real, buf, amt, offset);
}

int logTruncate(sqlite3_file* pf, sqlite3_int64 size)
{
    ShimFile* f = shim(pf);
    if (const int rc = writeCollected(f))
        return rc;
    return f->real->pMethods->xTruncate(f->real, size);
}

int logSync(sqlite3_file* pf, int flags)
{
    ShimFile* f = shim(pf);
    if (const int rc = writeCollected(f))
        return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int logFileSize(sqlite3_file* pf, sqlite3_int64* size)
{
    ShimFile* f = shim(pf);
    if (const int rc = writeCollected(f))
        return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}

int logFileControl(sqlite3_file* pf, int op, void* arg)
{
    ShimFile* f = shim(pf);
    if (const int rc = writeCollected(f))
        return rc;
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

int logShmLock(sqlite3_file* pf, int offset, int n, int flags)
{
    ShimFile* f = shim(pf);
    if (const int rc = writeCollected(f))
        return rc;
    return f->real->pMethods->xShmLock(f->real, offset, n, flags);
}

void logShmBarrier(sqlite3_file* pf)
{
    ShimFile* f = shim(pf);
    writeCollected(f);
    f->real->pMethods->xShmBarrier(f->real);
}

int logFetch(sqlite3_file* pf, sqlite3_int64 offset, int amt, void** out)
{
    ShimFile* f = shim(pf);
    *out = nullptr;
    if (const int rc = writeCollected(f))
        return rc;
    return f->real->pMethods->xFetch(f->real, offset, amt, out);
}

const sqlite3_io_methods kDatabaseMethods
    = { 3, xClose, dbRead, dbWrite, dbTruncate, dbSync, dbFileSize, xLock, xUnlock, xCheckReservedLock, dbFileControl,
          xSectorSize, xDeviceCharacteristics, xShmMap, dbShmLock, dbShmBarrier, xShmUnmap, dbFetch, xUnfetch };

const sqlite3_io_methods kLogMethods = { 3, xClose, logRead, logWrite, logTruncate, logSync, logFileSize, xLock,
    xUnlock, xCheckReservedLock, logFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, logShmLock,
    logShmBarrier, xShmUnmap, logFetch, xUnfetch };

// A statement's undo record. SQLite's own keeps it in memory up to a size set for the whole process and
// then moves it into a temporary file in pieces of that size; the system's layer writes at most 128 KB
// in one call and answers "disk full" to a larger piece, so any size past that fails every statement
// whose undo record outgrows it. This one stays in memory up to kUndoInMemory (a MARC record's rows and
// index entries touch a few hundred kilobytes of pages: a file made, written and deleted for each record
// cost a save more than its rows), then moves into a temporary file of the system's in pieces it takes,
// and grows there as far as the disk allows.
constexpr sqlite3_int64 kUndoInMemory = 8 * 1024 * 1024;
constexpr int kUndoPiece = 64 * 1024;

struct UndoFile
{
    sqlite3_file base; // first: SQLite sees this
    std::string* memory; // null once moved to the file
    sqlite3_file* real; // the system layer's temporary file, after this block, once moved
    int flags;
};

UndoFile* undo(sqlite3_file* f)
{
    return reinterpret_cast<UndoFile*>(f);
}

int undoClose(sqlite3_file* f)
{
    UndoFile* u = undo(f);
    delete u->memory;
    u->memory = nullptr;
    return u->real->pMethods ? u->real->pMethods->xClose(u->real) : SQLITE_OK;
}

int undoRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    UndoFile* u = undo(f);
    if (!u->memory)
        return u->real->pMethods->xRead(u->real, out, amount, offset);
    const sqlite3_int64 size = sqlite3_int64(u->memory->size());
    const sqlite3_int64 have = offset >= size ? 0 : std::min<sqlite3_int64>(amount, size - offset);
    if (have > 0)
        std::memcpy(out, u->memory->data() + offset, size_t(have));
    if (have < amount) {
        std::memset(static_cast<char*>(out) + have, 0, size_t(amount - have));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

// Moves the record from memory into a temporary file of the system's.
int undoToFile(UndoFile* u)
{
    const int rc = gSystem->xOpen(gSystem, nullptr, u->real, u->flags, nullptr);
    if (rc != SQLITE_OK) {
        if (u->real->pMethods)
            u->real->pMethods->xClose(u->real);
        u->real->pMethods = nullptr;
        return rc;
    }
    const std::string& data = *u->memory;
    for (size_t at = 0; at < data.size(); at += kUndoPiece) {
        const int piece = int(std::min<size_t>(kUndoPiece, data.size() - at));
        if (const int wrc = u->real->pMethods->xWrite(u->real, data.data() + at, piece, sqlite3_int64(at)))
            return wrc; // the record stays in memory, and the file is closed with it
    }
    delete u->memory;
    u->memory = nullptr;
    return SQLITE_OK;
}

int undoWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    UndoFile* u = undo(f);
    if (u->memory && offset + amount > kUndoInMemory) {
        if (u->real->pMethods) { // a move that failed before: begun again
            u->real->pMethods->xClose(u->real);
            u->real->pMethods = nullptr;
        }
        if (const int rc = undoToFile(u))
            return rc;
    }
    if (!u->memory)
        return u->real->pMethods->xWrite(u->real, data, amount, offset);
    if (sqlite3_int64(u->memory->size()) < offset + amount)
        u->memory->resize(size_t(offset + amount));
    std::memcpy(u->memory->data() + offset, data, size_t(amount));
    return SQLITE_OK;
}

int undoTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    UndoFile* u = undo(f);
    if (!u->memory)
        return u->real->pMethods->xTruncate(u->real, size);
    if (sqlite3_int64(u->memory->size()) > size)
        u->memory->resize(size_t(size));
    return SQLITE_OK;
}

int undoSync(sqlite3_file*, int)
{
    return SQLITE_OK; // gone with the process anyway
}

int undoFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    UndoFile* u = undo(f);
    if (!u->memory)
        return u->real->pMethods->xFileSize(u->real, size);
    *size = sqlite3_int64(u->memory->size());
    return SQLITE_OK;
}

int undoLock(sqlite3_file*, int)
{
    return SQLITE_OK;
}

int undoCheckReservedLock(sqlite3_file*, int* out)
{
    *out = 0;
    return SQLITE_OK;
}

int undoFileControl(sqlite3_file*, int, void*)
{
    return SQLITE_NOTFOUND;
}

int undoSectorSize(sqlite3_file*)
{
    return 4096;
}

int undoDeviceCharacteristics(sqlite3_file*)
{
    return 0;
}

const sqlite3_io_methods kUndoMethods = { 1, undoClose, undoRead, undoWrite, undoTruncate, undoSync, undoFileSize,
    undoLock, undoLock, undoCheckReservedLock, undoFileControl, undoSectorSize, undoDeviceCharacteristics, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr };

int openUndo(sqlite3_file* pf, int flags)
{
    auto* u = new (pf) UndoFile;
    u->memory = new (std::nothrow) std::string;
    u->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(pf) + realOffset());
    std::memset(u->real, 0, size_t(gSystem->szOsFile));
    u->flags = flags;
    u->base.pMethods = u->memory ? &kUndoMethods : nullptr;
    return u->memory ? SQLITE_OK : SQLITE_NOMEM;
}

int layerOpen(sqlite3_vfs*, const char* name, sqlite3_file* pf, int flags, int* outFlags)
{
    // A statement's undo record (SQLite opens it here only when SetStatementUndoFiles gave it no
    // memory of its own).
    if (!name && (flags & SQLITE_OPEN_SUBJOURNAL))
        return openUndo(pf, flags);
    const bool database = (flags & SQLITE_OPEN_MAIN_DB) && name;
    const bool log = (flags & SQLITE_OPEN_WAL) && name;
    // Other files (journals, temporary files) are the system's own, laid in place.
    if (!database && !log)
        return gSystem->xOpen(gSystem, name, pf, flags, outFlags);
    auto* f = new (pf) ShimFile;
    f->base.pMethods = nullptr;
    f->kind = database ? Kind::Database : Kind::Log;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(pf) + realOffset());
    std::memset(f->real, 0, size_t(gSystem->szOsFile));
    const int rc = gSystem->xOpen(gSystem, name, f->real, flags, outFlags);
    if (!f->real->pMethods) {
        f->~ShimFile();
        pf->pMethods = nullptr;
        return rc;
    }
    if (f->real->pMethods->iVersion < 3) {
        // Not a file the log could be kept for (no shared memory, no mapping): closed again, and
        // opened as the system's own.
        f->real->pMethods->xClose(f->real);
        f->~ShimFile();
        pf->pMethods = nullptr;
        return gSystem->xOpen(gSystem, name, pf, flags, outFlags);
    }
    if (database) {
        f->databaseName = name;
        std::lock_guard<std::mutex> lock(openDatabases().lock);
        openDatabases().byName[name] = f;
    } else {
        link(f, name);
#ifdef __linux__
        // No lock is ever taken on the log file, so this descriptor's closing releases none.
        f->writebackFd = ::open(name, O_RDONLY | O_CLOEXEC);
#endif
    }
    f->base.pMethods = database ? &kDatabaseMethods : &kLogMethods;
    return rc;
}

int layerDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return gSystem->xDelete(gSystem, name, syncDir);
}

int layerAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return gSystem->xAccess(gSystem, name, flags, out);
}

int layerFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return gSystem->xFullPathname(gSystem, name, n, out);
}

void* layerDlOpen(sqlite3_vfs*, const char* name)
{
    return gSystem->xDlOpen(gSystem, name);
}

void layerDlError(sqlite3_vfs*, int n, char* out)
{
    gSystem->xDlError(gSystem, n, out);
}

void (*layerDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return gSystem->xDlSym(gSystem, handle, symbol);
}

void layerDlClose(sqlite3_vfs*, void* handle)
{
    gSystem->xDlClose(gSystem, handle);
}

int layerRandomness(sqlite3_vfs*, int n, char* out)
{
    return gSystem->xRandomness(gSystem, n, out);
}

int layerSleep(sqlite3_vfs*, int micro)
{
    return gSystem->xSleep(gSystem, micro);
}

int layerCurrentTime(sqlite3_vfs*, double* out)
{
    return gSystem->xCurrentTime(gSystem, out);
}

int layerGetLastError(sqlite3_vfs*, int n, char* out)
{
    return gSystem->xGetLastError ? gSystem->xGetLastError(gSystem, n, out) : 0;
}

int layerCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return gSystem->xCurrentTimeInt64(gSystem, out);
}

int layerSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call)
{
    return gSystem->xSetSystemCall(gSystem, name, call);
}

sqlite3_syscall_ptr layerGetSystemCall(sqlite3_vfs*, const char* name)
{
    return gSystem->xGetSystemCall(gSystem, name);
}

const char* layerNextSystemCall(sqlite3_vfs*, const char* name)
{
    return gSystem->xNextSystemCall(gSystem, name);
}

const char* registerLayer()
{
    sqlite3_initialize();
    gSystem = sqlite3_vfs_find(nullptr);
    if (!gSystem || gSystem->iVersion < 3)
        return nullptr; // the system's own layer is used as it is
    gLayer = sqlite3_vfs {};
    gLayer.iVersion = 3;
    gLayer.szOsFile = realOffset() + gSystem->szOsFile;
    gLayer.mxPathname = gSystem->mxPathname;
    gLayer.zName = "ostrel-files";
    gLayer.xOpen = layerOpen;
    gLayer.xDelete = layerDelete;
    gLayer.xAccess = layerAccess;
    gLayer.xFullPathname = layerFullPathname;
    gLayer.xDlOpen = layerDlOpen;
    gLayer.xDlError = layerDlError;
    gLayer.xDlSym = layerDlSym;
    gLayer.xDlClose = layerDlClose;
    gLayer.xRandomness = layerRandomness;
    gLayer.xSleep = layerSleep;
    gLayer.xCurrentTime = layerCurrentTime;
    gLayer.xGetLastError = layerGetLastError;
    gLayer.xCurrentTimeInt64 = layerCurrentTimeInt64;
    gLayer.xSetSystemCall = layerSetSystemCall;
    gLayer.xGetSystemCall = layerGetSystemCall;
    gLayer.xNextSystemCall = layerNextSystemCall;
    return sqlite3_vfs_register(&gLayer, 0) == SQLITE_OK ? gLayer.zName : nullptr;
}

bool leftOut()
{
    const char* value = std::getenv("OSTREL_SQLITE_UNIX_FILES");
    return value && std::strcmp(value, "1") == 0;
}

} // namespace

const char* SqliteFileLayer()
{
    static const char* const name = leftOut() ? nullptr : registerLayer();
    return name;
}

bool SqliteFileLayerInUse()
{
    return SqliteFileLayer() != nullptr;
}

void SetStatementUndoFiles()
{
    // 0: SQLite opens the record through the layer at once (openUndo). Left out, SQLite's default size
    // stands: any size past the 128 KB the system's layer writes in one call would fail as said there.
    if (!leftOut())
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 0);
}

bool SyncCommittedLog(sqlite3* connection, int* systemError)
{
    if (systemError)
        *systemError = 0;
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK)
        return false;
    // No log open: nothing was ever committed through it.
    if (!log || !log->pMethods)
        return true;
    errno = 0;
    if (log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) == SQLITE_OK)
        return true;
    // Read at once: the call bypassed SQLite, which would otherwise keep it for sqlite3_system_errno.
    if (systemError)
        *systemError = errno;
    return false;
}

int LastSystemError(sqlite3* connection)
{
    if (const int noted = sqlite3_system_errno(connection))
        return noted;
    sqlite3_file* log = nullptr;
    sqlite3_file* database = nullptr;
    sqlite3_file_control(connection, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
    sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &database);
    for (sqlite3_file* file : { log, database }) {
        int kept = 0;
        if (file && file->pMethods && file->pMethods->xFileControl(file, SQLITE_FCNTL_LAST_ERRNO, &kept) == SQLITE_OK
            && kept != 0)
            return kept;
    }
    return 0;
}

void FailLogWriteForTest(int writesBefore, bool diskFull)
{
    gInjectedFailure.store(diskFull ? SQLITE_FULL : SQLITE_IOERR_WRITE);
    gWritesBeforeFailure.store(writesBefore);
}

void PlaceFilesBeneathForTest(sqlite3_vfs* files)
{
    static sqlite3_vfs* const system = [] {
        sqlite3_initialize();
        return sqlite3_vfs_find(nullptr);
    }();
    sqlite3_vfs* const beneath = files ? files : system;
    if (SqliteFileLayerInUse()) {
        gSystem = beneath;
        gLayer.szOsFile = std::max(gLayer.szOsFile, realOffset() + beneath->szOsFile);
    } else {
        sqlite3_vfs_register(beneath, 1);
    }
}

} // namespace db
