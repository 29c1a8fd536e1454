/*
 * Defines read() in the test program itself and fails it for one file while a FailingReads is
 * active. The constructor fills the globals that read() consults on its calls.
 */
#include "support/FailingReads.h"

#include <QFile>

#include <atomic>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> gActive { false };
dev_t gDevice = 0;
ino_t gInode = 0;
off_t gFrom = 0;
int gError = EIO;
int gTimes = -1; // the reads still to fail; -1: every one
std::atomic<int> gFailures { 0 };

using ReadCall = ssize_t (*)(int, void*, size_t);

ReadCall systemRead()
{
    // RTLD_NEXT finds the read() after this one; a plain call by name would come back here without
    // end.
    static const ReadCall call = reinterpret_cast<ReadCall>(::dlsym(RTLD_NEXT, "read"));
    return call;
}

} // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count)
{
    if (gActive.load(std::memory_order_acquire)) {
        struct stat info
        {
        };
        if (::fstat(fd, &info) == 0 && info.st_dev == gDevice && info.st_ino == gInode) {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at >= gFrom && gTimes != 0) {
                if (gTimes > 0)
                    --gTimes;
                ++gFailures;
                errno = gError;
                return -1;
            }
            // Shortens a read that would cross the failing byte: with gFrom 100, 80 bytes asked
            // for at 60 become 40, and the next read starts at 100.
            if (at >= 0 && at < gFrom && gTimes != 0 && off_t(count) > gFrom - at)
                count = size_t(gFrom - at);
        }
    }
    return systemRead()(fd, buf, count);
}

FailingReads::FailingReads(const QString& path, qint64 from, int error, int times)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return;
    gDevice = info.st_dev;
    gInode = info.st_ino;
    gFrom = off_t(from);
    gError = error;
    gTimes = times;
    gFailures = 0;
    // Set last, with release order, so a thread that sees it set also sees the values above.
    gActive.store(true, std::memory_order_release);
}

FailingReads::~FailingReads()
{
    gActive.store(false, std::memory_order_release);
}

bool FailingReads::failed() const
{
    return gFailures > 0;
}
