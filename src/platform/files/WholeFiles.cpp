#include "platform/files/WholeFiles.h"

#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/UnfinishedWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

std::function<void(const WholeFileStep&)>& watcher()
{
    static std::function<void(const WholeFileStep&)> watch;
    return watch;
}

void step(WholeFileStep::Kind kind, const QString& path, const QString& target = {}, QByteArrayView bytes = {})
{
    if (watcher())
        watcher()(WholeFileStep { kind, path, target, bytes.toByteArray() });
}

std::function<int(FileCall, const QString&, size_t*)>& injectedFault()
{
    static std::function<int(FileCall, const QString&, size_t*)> fault;
    return fault;
}

// The system error the test's failing disk gives this call on path (0: none), the bytes a write may write set.
int faultAt(FileCall call, const QString& path, size_t* amount)
{
    size_t none = 0;
    return injectedFault() ? injectedFault()(call, path, amount ? amount : &none) : 0;
}

int syncFile(int fd, const QString& path)
{
    if (const int error = faultAt(FileCall::Sync, path, nullptr)) {
        errno = error;
        return -1;
    }
    return ::fsync(fd);
}

bool writeAll(int fd, const QString& path, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        size_t amount = size_t(bytes.size() - done);
        if (const int error = faultAt(FileCall::Write, path, &amount)) {
            errno = error;
            return false;
        }
        const ssize_t n = ::write(fd, bytes.data() + done, amount);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// Whether a second name was removed.
bool removeKept(const HeldUnfinishedName& kept)
{
    return !kept.isEmpty() && ::unlink(QFile::encodeName(kept.name()).constData()) == 0;
}

// The earlier file kept under its second name back under its name; none was there: the name goes.
void putBack(const HeldUnfinishedName& kept, bool earlierThere, const QString& target)
{
    if (kept.isEmpty() && !earlierThere) {
        if (::unlink(QFile::encodeName(target).constData()) == 0)
            step(WholeFileStep::Remove, target);
    } else if (!kept.isEmpty()
        && ::rename(QFile::encodeName(kept.name()).constData(), QFile::encodeName(target).constData()) == 0) {
        step(WholeFileStep::Rename, kept.name(), target);
    }
}

} // namespace

QString AppendToFile(int fd, const QString& path, QByteArrayView bytes, bool sync)
{
    if (!writeAll(fd, path, bytes) || (sync && syncFile(fd, path) != 0))
        return SystemErrorText(errno);
    return QString();
}

QString SyncAppendedFile(int fd, const QString& path)
{
    if (fd < 0)
        return SystemErrorText(EBADF);
    if (const int error = faultAt(FileCall::Sync, path, nullptr))
        return SystemErrorText(error);
    if (::fdatasync(fd) != 0)
        return SystemErrorText(errno);
    step(WholeFileStep::Sync, path);
    return QString();
}

void FailFileCallsForTest(std::function<int(FileCall call, const QString& path, size_t* amount)> fault)
{
    injectedFault() = std::move(fault);
}

void WatchWholeFileSteps(std::function<void(const WholeFileStep&)> watch)
{
    watcher() = std::move(watch);
}

void ReportFileStep(WholeFileStep::Kind kind, const QString& path, QByteArrayView bytes)
{
    step(kind, path, {}, bytes);
}

bool WriteWholeFile(
    const QString& path, QByteArrayView bytes, QString* why, WholeFileAccess access, WholeFileLinks links)
{
    WholeFileWriter writer;
    return writer.open(path, why, access, links) && writer.write(bytes, why) && writer.commit(why);
}

WholeFileWriter::~WholeFileWriter()
{
    discard();
}

bool WholeFileWriter::open(const QString& path, QString* why, WholeFileAccess access, WholeFileLinks links)
{
    discard();
    m_failure = 0;
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QString target = path;
    struct stat info
    {
    };
    bool replaces = ::lstat(QFile::encodeName(target).constData(), &info) == 0;
    if (replaces && S_ISLNK(info.st_mode)) {
        if (links == WholeFileLinks::Refuse)
            return fail(PlantedLinkRefusal(path));
        target = QFileInfo(path).canonicalFilePath();
        if (target.isEmpty()) // a link to nothing: the file it names is made
            target = QFileInfo(path).symLinkTarget();
        replaces = ::stat(QFile::encodeName(target).constData(), &info) == 0;
    }
    if (replaces && !S_ISREG(info.st_mode))
        return fail(PlantedLinkRefusal(path));
    // A new name beside the target, made by this call alone (never through a link), owner-only at first.
    // Named as unfinished: a file a kill leaves there is never taken for a finished one (a folder import
    // passes over it, JobLog::IsBesideALog).
    // A kill's leftover of an earlier write of this target goes first (held by no writer: dead).
    RemoveDeadUnfinishedWritesOf(target);
    QByteArray temporary = QFile::encodeName(target) + ".unfinished-XXXXXX";
    const int fd = MakeUnfinishedWrite(temporary);
    if (fd < 0)
        return fail(SystemErrorText(errno));
    step(WholeFileStep::Create, QFile::decodeName(temporary));
    mode_t mode = 0600;
    if (replaces)
        mode = info.st_mode & 07777;
    else if (access == WholeFileAccess::Usual) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    m_fd = fd;
    m_temporary = temporary;
    m_target = target;
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        discard();
        return fail(SystemErrorText(error));
    }
    return true;
}

bool WholeFileWriter::write(QByteArrayView bytes, QString* why)
{
    if (m_fd < 0 && m_failure == 0)
        m_failure = EBADF;
    if (m_failure == 0 && !writeAll(m_fd, QFile::decodeName(m_temporary), bytes))
        m_failure = errno;
    if (m_failure != 0) {
        if (why)
            *why = SystemErrorText(m_failure);
        return false;
    }
    step(WholeFileStep::Write, QFile::decodeName(m_temporary), {}, bytes);
    return true;
}

bool WholeFileWriter::commit(QString* why)
{
    const QString released = release(why);
    if (released.isEmpty())
        return false;
    struct stat earlier
    {
    };
    const bool earlierThere = ::lstat(QFile::encodeName(m_target).constData(), &earlier) == 0;
    // The earlier file (when one is there) under a second name of its own beside it until the file that
    // replaces it is on the disk under the name, held from another writer's clean-up all that time. None
    // when the file system keeps no second name (FAT): the earlier file then cannot be put back.
    HeldUnfinishedName kept;
    if (earlierThere)
        kept.take(m_target, HeldUnfinishedName::Way::SecondName);
    if (!PutReleasedFileInPlace(released, m_target, why)) {
        ::unlink(QFile::encodeName(released).constData());
        step(WholeFileStep::Remove, released);
        removeKept(kept);
        return false;
    }
    const QString folder = QFileInfo(m_target).absolutePath();
    if (!SyncFolder(folder)) {
        const int error = errno;
        // The new name may not outlive a cut, and the caller is told the write failed: the earlier file
        // goes back under its name (none was there: the new one goes), so that what it then says (the
        // earlier file kept) is true whatever the cut leaves.
        putBack(kept, earlierThere, m_target);
        SyncFolder(folder);
        if (why)
            *why = FolderSyncFaultText(folder, error);
        return false;
    }
    // The earlier file's second name goes from the disk too, so that a cut leaves nothing beside the new
    // file. The new file is on the disk already: a failure here leaves at most that name, an unfinished
    // write's, which the next writer of the target takes away; it is no failure of this write.
    if (removeKept(kept))
        SyncFolder(folder);
    return true;
}

QString WholeFileWriter::release(QString* why, HeldUnfinishedName* held)
{
    const auto fail = [this, why](int error) {
        discard();
        if (why)
            *why = SystemErrorText(error);
        return QString();
    };
    if (m_fd < 0)
        return fail(m_failure != 0 ? m_failure : EBADF);
    if (m_failure != 0)
        return fail(m_failure);
    if (syncFile(m_fd, QFile::decodeName(m_temporary)) != 0)
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (!held && ::close(fd) != 0)
        return fail(errno);
    const QString temporaryName = QFile::decodeName(std::exchange(m_temporary, QByteArray()));
    if (held)
        held->adopt(fd, temporaryName);
    step(WholeFileStep::Sync, temporaryName);
    return temporaryName;
}

void WholeFileWriter::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        step(WholeFileStep::Remove, QFile::decodeName(m_temporary));
    }
    m_temporary.clear();
}

bool PutReleasedFileInPlace(const QString& released, const QString& target, QString* why)
{
    if (::rename(QFile::encodeName(released).constData(), QFile::encodeName(target).constData()) != 0) {
        if (why)
            *why = SystemErrorText(errno);
        return false;
    }
    step(WholeFileStep::Rename, released, target);
    return true;
}

bool SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = syncFile(fd, folder) == 0;
    const int error = errno; // the sync's reason, which the caller reads; the close must not change it
    ::close(fd);
    errno = error;
    if (synced)
        ReportFileStep(WholeFileStep::SyncFolder, folder);
    return synced;
}

QString FolderSyncFaultText(const QString& folder, int error)
{
    return QDir::toNativeSeparators(folder) + QStringLiteral("：") + SystemErrorText(error);
}
