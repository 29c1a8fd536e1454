/*
 * Passes SQLite's file calls on to the default file layer while keeping, for each named file, the
 * bytes of its last sync and the changes made since. vOpen() gives each file the method table
 * kMethods, whose functions call the real file stored right behind the record; fWrite() and
 * fTruncate() queue changes and fSync() folds them into the synced bytes. fail() arms a fault that
 * fWrite() and fSync() ask faultHere() about. cutInto() builds its files from the recorded bytes
 * alone, without reading the disk. The tables live in the PowerCut, are reached through gFiles and
 * are guarded by one lock.
 */
#include "support/PowerCut.h"

#include "platform/db/SqliteFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// One file as the disk holds it: the bytes of its last sync, and the writes (or size changes) since.
struct FileState
{
    struct Change
    {
        // For a write, where it begins; for a cut, the file's new size.
        sqlite3_int64 offset = 0;
        QByteArray bytes; // empty: the file was cut to offset
    };
    QByteArray synced;
    std::vector<Change> pending;

    // The length is given apart from the change so that a torn write can apply just its first
    // bytes. It must not exceed the size of c.bytes.
    static void apply(QByteArray& image, const Change& c, qsizetype length)
    {
        if (c.bytes.isEmpty()) {
            if (image.size() > c.offset)
                image.truncate(qsizetype(c.offset));
            return;
        }
        // A write past the end fills the gap with zeros, as a file system does: 3 bytes at offset
        // 6 of a 4-byte image make it 9 bytes long, with bytes 4 and 5 zero.
        const qsizetype end = qsizetype(c.offset) + length;
        if (image.size() < end)
            image.resize(end, '\0');
        std::memcpy(image.data() + c.offset, c.bytes.constData(), size_t(length));
    }
};

struct Files
{
    std::mutex lock;
    // Open files keep pointers to these entries. A std::map leaves its entries in place when
    // others are added or erased, which a vector or a hash table with open addressing would not.
    std::map<std::string, FileState> byPath;
    // Logs removed without a sync of their folder: as the disk last held them.
    std::map<std::string, QByteArray> removed;
    // Both counts go up before the fault is decided, so a failed call is counted too, and they run
    // on when a new fault is armed.
    int syncs = 0;
    int writes = 0;
    PowerCut::Fault fault = PowerCut::Fault::None;
    int callsBefore = 0; // calls of the fault's kind still to go through before it
    int systemError = 0;
    bool came = false;
    bool full = false; // the disk has no room left (DiskFull, once it came)
};

// Lies at the start of the memory SQLite reserves for an open file, with the real layer's file
// behind it.
struct RecordedFile
{
    // Must stay the first member: SQLite knows the record by this address, and recorded() casts it
    // back.
    sqlite3_file base;
    Files* files;
    FileState* state; // null: not recorded (a file without a name, the shared-memory index)
    sqlite3_file* real;
    int lastError = 0; // what the system said of the fault given to a call of this file
};

sqlite3_vfs gRecorder;
sqlite3_vfs* gBeneath = nullptr;
Files* gFiles = nullptr;

constexpr int realOffset()
{
    // Rounds up to a multiple of 16 so that the real file behind the record is aligned for
    // whatever it holds: a record of 40 bytes puts it at 48.
    return int((sizeof(RecordedFile) + 15) & ~size_t(15));
}

RecordedFile* recorded(sqlite3_file* f)
{
    return reinterpret_cast<RecordedFile*>(f);
}

sqlite3_file* real(sqlite3_file* f)
{
    return recorded(f)->real;
}

int fClose(sqlite3_file* f)
{
    const int rc = real(f)->pMethods->xClose(real(f));
    // The memory is SQLite's, so the record is destroyed in place and not freed. Its FileState
    // stays in byPath, and a later cut still includes the closed file.
    recorded(f)->~RecordedFile();
    return rc;
}

int fRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), out, amount, offset);
}

// Whether the fault comes at this call (a sync, or a write), counting it; under the files' lock.
bool faultHere(Files& files, bool sync)
{
    (sync ? files.syncs : files.writes) += 1;
    // Stands before the test of the fault's kind and of came, since a full disk refuses every
    // further write and not just the one that met the fault.
    if (!sync && files.full)
        return true;
    // True when the call and the fault are both of the sync kind or both of the write kind; Write,
    // ShortWrite and DiskFull all wait for a write.
    const bool kind = files.fault != PowerCut::Fault::None && (files.fault == PowerCut::Fault::Sync) == sync;
    // The order matters: callsBefore goes down only for calls of the right kind while the fault is
    // still to come. With callsBefore 2 the first two such calls find 2 and 1 and go through, and
    // the third finds 0 and fails.
    if (!kind || files.came || files.callsBefore-- > 0)
        return false;
    files.came = true;
    files.full = files.fault == PowerCut::Fault::DiskFull;
    return true;
}

int fWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    RecordedFile* r = recorded(f);
    PowerCut::Fault fault = PowerCut::Fault::None;
    int systemError = 0;
    {
        // The lock is held to decide the fault and again to record the write, but not over the
        // real write in between.
        std::lock_guard<std::mutex> hold(r->files->lock);
        if (faultHere(*r->files, false)) {
            fault = r->files->full ? PowerCut::Fault::DiskFull : r->files->fault;
            systemError = r->files->full ? ENOSPC : r->files->systemError;
        }
    }
    // Half the bytes reach the file and are queued like any other write, so a cut may keep them:
    // of 4096 bytes, 2048. A write of one byte has no half and fails whole, with the system error
    // that was asked for.
    if (fault == PowerCut::Fault::ShortWrite && amount > 1) {
        const int part = amount / 2;
        if (real(f)->pMethods->xWrite(real(f), data, part, offset) == SQLITE_OK && r->state) {
            std::lock_guard<std::mutex> hold(r->files->lock);
            r->state->pending.push_back({ offset, QByteArray(static_cast<const char*>(data), part) });
        }
        systemError = ENOSPC;
    }
    if (fault != PowerCut::Fault::None) {
        // errno and lastError carry the same value, so that a caller who asks through
        // fFileControl() learns the cause after errno has been overwritten.
        errno = r->lastError = systemError;
        return systemError == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    }
    const int rc = real(f)->pMethods->xWrite(real(f), data, amount, offset);
    // Queued after the real write has succeeded, so pending holds no bytes that the file itself
    // did not get.
    if (rc == SQLITE_OK && r->state) {
        std::lock_guard<std::mutex> hold(r->files->lock);
        r->state->pending.push_back({ offset, QByteArray(static_cast<const char*>(data), amount) });
    }
    return rc;
}

int fTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    const int rc = real(f)->pMethods->xTruncate(real(f), size);
    if (rc == SQLITE_OK && recorded(f)->state) {
        std::lock_guard<std::mutex> hold(recorded(f)->files->lock);
        // Empty bytes mark the change as a cut to this size, which apply() tells from a write by
        // them.
        recorded(f)->state->pending.push_back({ size, QByteArray() });
    }
    return rc;
}

int fSync(sqlite3_file* f, int flags)
{
    // A file without a state skips the fault and the count of syncs, and its sync goes straight to
    // the real layer.
    if (recorded(f)->state) {
        std::lock_guard<std::mutex> hold(recorded(f)->files->lock);
        if (faultHere(*recorded(f)->files, true)) {
            // The system marks the pages clean and says so once: they stay readable until they leave
            // the memory, and never reach the disk.
            recorded(f)->state->pending.clear();
            errno = recorded(f)->lastError = recorded(f)->files->systemError;
            return SQLITE_IOERR_FSYNC;
        }
    }
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    if (rc == SQLITE_OK && recorded(f)->state) {
        std::lock_guard<std::mutex> hold(recorded(f)->files->lock);
        FileState& s = *recorded(f)->state;
        // Applied in the order made, as a later write may cover an earlier one or follow a cut.
        for (const FileState::Change& c : s.pending)
            FileState::apply(s.synced, c, c.bytes.size());
        s.pending.clear();
    }
    return rc;
}

int fFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int fLock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}
int fUnlock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int fCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fFileControl(sqlite3_file* f, int op, void* arg)
{
    // What the system said of the file's last failed call, as the unix layer keeps it.
    if (op == SQLITE_FCNTL_LAST_ERRNO && recorded(f)->lastError != 0) {
        *static_cast<int*>(arg) = recorded(f)->lastError;
        return SQLITE_OK;
    }
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int fSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int fDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int fShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int fShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int fShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int fFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int fUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

// The entries are matched by position, so they must keep the order of sqlite3_io_methods. Version
// 3 tells SQLite that the shared-memory and the fetch calls are there too.
const sqlite3_io_methods kMethods
    = { 3, fClose, fRead, fWrite, fTruncate, fSync, fFileSize, fLock, fUnlock, fCheckReservedLock, fFileControl,
          fSectorSize, fDeviceCharacteristics, fShmMap, fShmLock, fShmBarrier, fShmUnmap, fFetch, fUnfetch };

// A file that does not exist or cannot be opened gives no bytes, which is also the right start for
// one about to be created.
QByteArray bytesOnDisk(const char* path)
{
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int vOpen(sqlite3_vfs*, const char* name, sqlite3_file* pf, int flags, int* outFlags)
{
    auto* f = new (pf) RecordedFile;
    f->base.pMethods = nullptr;
    f->files = gFiles;
    f->state = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(pf) + realOffset());
    // Cleared so that a null pMethods after the open means that the real layer opened nothing.
    std::memset(f->real, 0, size_t(gBeneath->szOsFile));
    if (name) {
        std::lock_guard<std::mutex> hold(gFiles->lock);
        // A second opening of the same path shares the first one's state, so writes through
        // several connections land in one queue. What the file holds at its first opening counts
        // as synced.
        auto [it, added] = gFiles->byPath.try_emplace(name);
        if (added) {
            it->second.synced = bytesOnDisk(name);
            gFiles->removed.erase(name);
        }
        f->state = &it->second;
    }
    const int rc = gBeneath->xOpen(gBeneath, name, f->real, flags, outFlags);
    // SQLite closes a file whose pMethods is set even when the open failed. So the test is on the
    // real file's pMethods and not on rc: where it is set, the close must reach the real layer
    // through kMethods.
    if (!f->real->pMethods) {
        f->~RecordedFile();
        return rc;
    }
    f->base.pMethods = &kMethods;
    return rc;
}

int vDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    const int rc = gBeneath->xDelete(gBeneath, name, syncDir);
    if (rc == SQLITE_OK) {
        std::lock_guard<std::mutex> hold(gFiles->lock);
        const auto it = gFiles->byPath.find(name);
        // With syncDir the removal is on the disk and the file cannot come back. A log removed
        // without it keeps its synced bytes for a cut with removalsLost; its pending writes are
        // dropped.
        if (it != gFiles->byPath.end() && !syncDir && QByteArray(name).endsWith("-wal"))
            gFiles->removed[name] = it->second.synced;
        else
            gFiles->removed.erase(name);
        if (it != gFiles->byPath.end())
            gFiles->byPath.erase(it);
    }
    return rc;
}

int vAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return gBeneath->xAccess(gBeneath, name, flags, out);
}
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return gBeneath->xFullPathname(gBeneath, name, n, out);
}
void* vDlOpen(sqlite3_vfs*, const char* name)
{
    return gBeneath->xDlOpen(gBeneath, name);
}
void vDlError(sqlite3_vfs*, int n, char* out)
{
    gBeneath->xDlError(gBeneath, n, out);
}
// A function that returns a pointer to a function, the form SQLite asks for here.
void (*vDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return gBeneath->xDlSym(gBeneath, handle, symbol);
}
void vDlClose(sqlite3_vfs*, void* handle)
{
    gBeneath->xDlClose(gBeneath, handle);
}
int vRandomness(sqlite3_vfs*, int n, char* out)
{
    return gBeneath->xRandomness(gBeneath, n, out);
}
int vSleep(sqlite3_vfs*, int micro)
{
    return gBeneath->xSleep(gBeneath, micro);
}
int vCurrentTime(sqlite3_vfs*, double* out)
{
    return gBeneath->xCurrentTime(gBeneath, out);
}
int vGetLastError(sqlite3_vfs*, int n, char* out)
{
    return gBeneath->xGetLastError ? gBeneath->xGetLastError(gBeneath, n, out) : 0;
}
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return gBeneath->xCurrentTimeInt64(gBeneath, out);
}

int vSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call)
{
    return gBeneath->xSetSystemCall(gBeneath, name, call);
}
sqlite3_syscall_ptr vGetSystemCall(sqlite3_vfs*, const char* name)
{
    return gBeneath->xGetSystemCall(gBeneath, name);
}
const char* vNextSystemCall(sqlite3_vfs*, const char* name)
{
    return gBeneath->xNextSystemCall(gBeneath, name);
}

} // namespace

// Keeps the SQLite types and the tables out of the header.
struct PowerCut::Recorder
{
    Files files;
};

PowerCut::PowerCut()
    : m_recorder(std::make_unique<Recorder>())
{
    sqlite3_initialize();
    if (!gBeneath)
        gBeneath = sqlite3_vfs_find(nullptr);
    // gFiles and gRecorder serve the whole process, so one PowerCut may live at a time.
    gFiles = &m_recorder->files;
    gRecorder = sqlite3_vfs {};
    gRecorder.iVersion = 3;
    // SQLite reserves this many bytes for each open file: the record with its padding, then the
    // real layer's own file.
    gRecorder.szOsFile = realOffset() + gBeneath->szOsFile;
    gRecorder.mxPathname = gBeneath->mxPathname;
    gRecorder.zName = "power-cut-recorder";
    gRecorder.xOpen = vOpen;
    gRecorder.xDelete = vDelete;
    gRecorder.xAccess = vAccess;
    gRecorder.xFullPathname = vFullPathname;
    gRecorder.xDlOpen = vDlOpen;
    gRecorder.xDlError = vDlError;
    gRecorder.xDlSym = vDlSym;
    gRecorder.xDlClose = vDlClose;
    gRecorder.xRandomness = vRandomness;
    gRecorder.xSleep = vSleep;
    gRecorder.xCurrentTime = vCurrentTime;
    gRecorder.xGetLastError = vGetLastError;
    gRecorder.xCurrentTimeInt64 = vCurrentTimeInt64;
    gRecorder.xSetSystemCall = vSetSystemCall;
    gRecorder.xGetSystemCall = vGetSystemCall;
    gRecorder.xNextSystemCall = vNextSystemCall;
    db::PlaceFilesBeneathForTest(&gRecorder);
}

PowerCut::~PowerCut()
{
    // The recorder is taken out of use before m_recorder goes, since vOpen() and the open files
    // reach into its tables.
    db::PlaceFilesBeneathForTest(nullptr);
    sqlite3_vfs_unregister(&gRecorder);
    gFiles = nullptr;
}

int PowerCut::unsyncedWrites() const
{
    std::lock_guard<std::mutex> hold(m_recorder->files.lock);
    // A change of size counts as one, just like a write, and so it does for `kept` in cutInto().
    int n = 0;
    for (const auto& [path, state] : m_recorder->files.byPath)
        n += int(state.pending.size());
    return n;
}

void PowerCut::fail(Fault fault, int after, int systemError)
{
    std::lock_guard<std::mutex> hold(m_recorder->files.lock);
    Files& files = m_recorder->files;
    // Each call arms afresh: a fault that already came may come again, a full disk has room again,
    // and `after` counts from now.
    files.fault = fault;
    files.callsBefore = after;
    files.systemError = systemError;
    files.came = false;
    files.full = false;
}

void PowerCut::clearFault()
{
    fail(Fault::None, 0, 0);
}

bool PowerCut::faultCame() const
{
    std::lock_guard<std::mutex> hold(m_recorder->files.lock);
    return m_recorder->files.came;
}

int PowerCut::syncs() const
{
    std::lock_guard<std::mutex> hold(m_recorder->files.lock);
    return m_recorder->files.syncs;
}

int PowerCut::writes() const
{
    std::lock_guard<std::mutex> hold(m_recorder->files.lock);
    return m_recorder->files.writes;
}

bool PowerCut::cutInto(const QString& folder, int kept, int tornBytes, bool removalsLost) const
{
    std::lock_guard<std::mutex> hold(m_recorder->files.lock);
    std::map<std::string, QByteArray> images;
    // The removed logs go in first, so that a file recorded now under the same path replaces the
    // old image.
    if (removalsLost)
        images = m_recorder->files.removed;
    for (const auto& [path, state] : m_recorder->files.byPath)
        images[path] = state.synced;
    // Each file's pending writes keep their own order; across files the recorder has no shared order,
    // so the files are taken one after another, as a disk that wrote one file's queue before the next.
    int left = kept;
    // `kept` runs over all files in the order of their paths. With 2 changes pending in a.db, 4 in
    // a.db-wal and kept = 3, a.db gets both, the log gets its first whole and its second torn, and
    // the other two are lost.
    bool tornDone = false;
    for (const auto& [path, state] : m_recorder->files.byPath) {
        for (const FileState::Change& c : state.pending) {
            if (left > 0) {
                FileState::apply(images[path], c, c.bytes.size());
                --left;
            } else if (!tornDone) {
                // Set even where nothing is torn (tornBytes 0, or a change of size), so that no
                // later write is torn in its place.
                tornDone = true;
                if (tornBytes > 0 && !c.bytes.isEmpty())
                    FileState::apply(images[path], c, std::min<qsizetype>(tornBytes, c.bytes.size()));
            }
        }
    }
    for (const auto& [path, image] : images) {
        const QString name = QFileInfo(QString::fromStdString(path)).fileName();
        if (name.endsWith(QLatin1String("-shm")))
            continue;
        QFile out(QDir(folder).filePath(name));
        // On a failure the files written so far stay in the folder. An empty image still makes an
        // empty file.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(image) != image.size())
            return false;
    }
    return true;
}
