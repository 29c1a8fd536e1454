#include "platform/files/WholeFiles.h"

#include "platform/files/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray temporary = QFile::encodeName(target) + ".XXXXXX";
    // A new name beside the target, made by this call alone (never through a link), owner-only at first.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(systemReason(errno));
    const QString temporaryName = QFile::decodeName(temporary);
    step(WholeFileStep::Create, temporaryName);
    mode_t mode = 0600;
    if (replaces)
        mode = info.st_mode & 07777;
    else if (access == WholeFileAccess::Usual) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes);
    if (written)
        step(WholeFileStep::Write, temporaryName, {}, bytes);
    written = written && ::fsync(fd) == 0;
    const int error = errno;
    written = (::close(fd) == 0) && written;
    if (written)
        step(WholeFileStep::Sync, temporaryName);
    if (!written || ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const int failure = written ? errno : error;
        ::unlink(temporary.constData());
        step(WholeFileStep::Remove, temporaryName);
        return fail(systemReason(failure));
    }
    step(WholeFileStep::Rename, temporaryName, target);
    if (!SyncFolder(folder))
        return fail(QDir::toNativeSeparators(folder) + QStringLiteral("：") + systemReason(errno));
    return true;
}

bool SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (synced)
        ReportFileStep(WholeFileStep::SyncFolder, folder);
    return synced;
}
