#include "platform/files/WholeFiles.h"

#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/UnfinishedWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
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

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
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

} // namespace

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
        return fail(systemReason(errno));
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
        return fail(systemReason(error));
    }
    return true;
}

bool WholeFileWriter::write(QByteArrayView bytes, QString* why)
{
    if (m_fd < 0 && m_failure == 0)
        m_failure = EBADF;
    if (m_failure == 0 && !writeAll(m_fd, bytes))
        m_failure = errno;
    if (m_failure != 0) {
        if (why)
            *why = systemReason(m_failure);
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
    if (!PutReleasedFileInPlace(released, m_target, why)) {
        ::unlink(QFile::encodeName(released).constData());
        step(WholeFileStep::Remove, released);
        return false;
    }
    const QString folder = QFileInfo(m_target).absolutePath();
    if (!SyncFolder(folder)) {
        if (why)
            *why = QDir::toNativeSeparators(folder) + QStringLiteral("：") + systemReason(errno);
        return false;
    }
    return true;
}

QString WholeFileWriter::release(QString* why)
{
    const auto fail = [this, why](int error) {
        discard();
        if (why)
            *why = systemReason(error);
        return QString();
    };
    if (m_fd < 0)
        return fail(m_failure != 0 ? m_failure : EBADF);
    if (m_failure != 0)
        return fail(m_failure);
    if (::fsync(m_fd) != 0)
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    const QString temporaryName = QFile::decodeName(std::exchange(m_temporary, QByteArray()));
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
            *why = systemReason(errno);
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
    const bool synced = ::fsync(fd) == 0;
    const int error = errno; // the sync's reason, which the caller reads; the close must not change it
    ::close(fd);
    errno = error;
    if (synced)
        ReportFileStep(WholeFileStep::SyncFolder, folder);
    return synced;
}
