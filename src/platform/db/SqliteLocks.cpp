#include "platform/db/SqliteLocks.h"

#include <sqlite3.h>

#if defined(__linux__)
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#endif

// SQLite's file layer for this system lets a program put its own functions in place of the system calls
// it makes. Two are replaced here: the lock calls go, for each file, through one descriptor of our own
// with the system's open-file locks (F_OFD_SETLK), which belong to that open file and not to the
// process, so that no close of another descriptor drops them; and SQLite's own closing of a descriptor
// of a locked file closes that descriptor too, which lets go of every lock of the file as the process's
// record locks would. Everything else SQLite relies on stays: the locks of one file are one set for the
// whole process (SQLite counts its connections' locks itself and asks the system only for the sum), they
// conflict with the record locks and open-file locks of every other program, and a lock query reports
// other programs' locks only.

namespace db {

#if defined(__linux__) && defined(F_OFD_SETLK)
namespace {

using FcntlCall = int (*)(int, int, ...);
using CloseCall = int (*)(int);

FcntlCall gSystemFcntl = nullptr;
CloseCall gSystemClose = nullptr;

struct FileKey
{
    dev_t device;
    ino_t inode;
    bool operator<(const FileKey& other) const
    {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// The descriptor each locked file's locks are taken through, and its guard. Never destroyed: SQLite
// closes its files through lockingClose for as long as the process runs, a connection closed by another
// object's destructor at the very end included, and no order of destruction may leave it gone by then.
struct Holders
{
    std::mutex lock;
    std::map<FileKey, int> byFile;
};

Holders& holders()
{
    static Holders* const kept = new Holders;
    return *kept;
}

bool keyOf(int fd, FileKey* key)
{
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0)
        return false;
    *key = { st.st_dev, st.st_ino };
    return true;
}

// A second open of the file SQLite opened as fd (a descriptor of its own, not a copy, so that its
// locks are its own): for writing where the file allows it, so that any of SQLite's connections can
// take a write lock through it. Never one of the three standard descriptors, which a stray write to
// the terminal could reach.
int openHolder(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    int opened = ::open(link, O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (opened < 0)
        opened = ::open(link, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (opened < 0)
        return -1;
    if (opened > 2)
        return opened;
    const int moved = gSystemFcntl(opened, F_DUPFD_CLOEXEC, 3);
    gSystemClose(opened);
    return moved;
}

int lockingFcntl(int fd, int op, ...)
{
    va_list args;
    va_start(args, op);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (op != F_SETLK && op != F_SETLKW && op != F_GETLK)
        return gSystemFcntl(fd, op, arg);
    FileKey key {};
    if (!keyOf(fd, &key))
        return gSystemFcntl(fd, op, arg);
    Holders& all = holders();
    std::lock_guard<std::mutex> hold(all.lock);
    auto it = all.byFile.find(key);
    if (it == all.byFile.end()) {
        const int holder = openHolder(fd);
        if (holder < 0)
            return gSystemFcntl(fd, op, arg);
        it = all.byFile.emplace(key, holder).first;
    }
    auto* given = static_cast<struct flock*>(arg);
    struct flock lock = *given;
    lock.l_pid = 0; // as open-file locks require
    const int ofdOp = op == F_GETLK ? F_OFD_GETLK : op == F_SETLKW ? F_OFD_SETLKW : F_OFD_SETLK;
    const int rc = gSystemFcntl(it->second, ofdOp, &lock);
    if (rc == 0 && op == F_GETLK)
        *given = lock;
    return rc;
}

int lockingClose(int fd)
{
    FileKey key {};
    if (keyOf(fd, &key)) {
        Holders& all = holders();
        std::lock_guard<std::mutex> hold(all.lock);
        const auto it = all.byFile.find(key);
        if (it != all.byFile.end()) {
            gSystemClose(it->second);
            all.byFile.erase(it);
        }
    }
    return gSystemClose(fd);
}

bool install()
{
    if (sqlite3_initialize() != SQLITE_OK)
        return false;
    sqlite3_vfs* system = sqlite3_vfs_find("unix");
    if (!system || system->iVersion < 3 || !system->xSetSystemCall || !system->xGetSystemCall)
        return false;
    gSystemFcntl = reinterpret_cast<FcntlCall>(system->xGetSystemCall(system, "fcntl"));
    gSystemClose = reinterpret_cast<CloseCall>(system->xGetSystemCall(system, "close"));
    if (!gSystemFcntl || !gSystemClose)
        return false;
    // A system without open-file locks refuses the query as unknown: SQLite keeps its own calls.
    const int probe = ::open("/", O_RDONLY | O_CLOEXEC);
    struct flock query
    {
    };
    query.l_type = F_RDLCK;
    query.l_whence = SEEK_SET;
    const bool known = probe >= 0 && gSystemFcntl(probe, F_OFD_GETLK, &query) == 0;
    if (probe >= 0)
        gSystemClose(probe);
    if (!known)
        return false;
    if (system->xSetSystemCall(system, "close", reinterpret_cast<sqlite3_syscall_ptr>(lockingClose)) != SQLITE_OK)
        return false;
    if (system->xSetSystemCall(system, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(lockingFcntl)) != SQLITE_OK) {
        system->xSetSystemCall(system, "close", reinterpret_cast<sqlite3_syscall_ptr>(gSystemClose));
        return false;
    }
    return true;
}

} // namespace

bool KeepSqliteLocksThroughCloses()
{
    static const bool kept = install();
    return kept;
}

#else

bool KeepSqliteLocksThroughCloses()
{
    return false;
}

#endif

} // namespace db
