/*
 * Creates and opens files whose permissions are fixed at creation, and judges from owners and mode
 * bits who else can read or change a path. The simple openers leave the work to Qt. OpenOwnFile
 * makes its own system calls: it opens a descriptor, checks what it got, and only then hands it to
 * the QFile, whose name must be set beforehand. Nothing is kept between calls; failures come back
 * as a false or as a text.
 */
#include "platform/files/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OpenOwnerOnly(QFile& file, QIODevice::OpenMode mode)
{
    // The permissions apply only to a file the open creates.
    return file.open(mode, kOwnerOnly);
}

bool OpenOwnerOnly(QSaveFile& file, QIODevice::OpenMode mode)
{
    const bool replaces = QFileInfo::exists(file.fileName());
    if (!file.open(mode))
        return false;
    // Until its commit the save writes a file of its own beside the target, which becomes the target.
    if (!replaces && !file.setPermissions(kOwnerOnly)) {
        // After this a commit() fails, so a caller that overlooks the false cannot put the file in
        // place with other permissions.
        file.cancelWriting();
        return false;
    }
    return true;
}

bool CreateOwnerOnly(const QString& path, QString* why)
{
    if (QFileInfo::exists(path))
        return true;
    QFile file(path);
    // NewOnly makes the test and the creation one step: a file that appeared after the check above
    // fails this open instead of being opened.
    if (OpenOwnerOnly(file, QIODevice::WriteOnly | QIODevice::NewOnly))
        return true;
    if (QFileInfo::exists(path)) // made meanwhile by someone else: it is there
        return true;
    if (why)
        *why = file.errorString();
    return false;
}

bool MakeFoldersForOwner(const QString& path)
{
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // Climbs to the nearest folder that exists, outermost missing one first: with only /a there,
    // /a/b/c gives /a/b, then /a/b/c.
    for (QString p = target; !QFileInfo::exists(p);) {
        missing.prepend(p);
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            break;
        p = parent;
    }
    // mkdir's mode is narrowed by the umask, never widened: 0755 or less.
    for (const QString& folder : std::as_const(missing))
        if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0 && errno != EEXIST)
            return false;
    // EEXIST is passed over above even when a plain file has the name, so this last look decides.
    return QFileInfo(target).isDir();
}

QString ChangeableByOthers(const QString& file, const QString& programFolder)
{
    const QString resolved = QFileInfo(file).canonicalFilePath();
    if (resolved.isEmpty())
        return QString(); // nothing there to load
    const QString top = QFileInfo(programFolder).canonicalFilePath();
    struct stat topStat
    {
    };
    const bool haveTop = !top.isEmpty() && ::stat(QFile::encodeName(top).constData(), &topStat) == 0;
    // The added slash keeps /opt/app2/x from counting as inside /opt/app.
    const bool inside = haveTop && resolved.startsWith(top + u'/');
    const auto trusted
        = [&](uid_t owner) { return owner == 0 || owner == ::geteuid() || (haveTop && owner == topStat.st_uid); };
    // Each path is checked before the stop is tested, so the program folder, or the root, is
    // itself examined.
    for (QString p = resolved;;) {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(p).constData(), &st) != 0)
            return QStringLiteral("%1 读不出它的属主和权限").arg(QDir::toNativeSeparators(p));
        const bool folder = S_ISDIR(st.st_mode);
        // A folder of mode 0775 is reported, one of 1777 is not; the sticky bit excuses no plain
        // file.
        const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) && !(folder && (st.st_mode & S_ISVTX));
        if (othersWrite)
            return QStringLiteral("%1%2 其他用户也能写")
                .arg(folder ? QStringLiteral("文件夹 ") : QString(), QDir::toNativeSeparators(p));
        if (!trusted(st.st_uid))
            return QStringLiteral("%1%2 属于另一个用户（uid %3）")
                .arg(folder ? QStringLiteral("文件夹 ") : QString(), QDir::toNativeSeparators(p),
                    QString::number(st.st_uid));
        if ((inside && p == top) || p == QLatin1String("/"))
            return QString();
        p = QFileInfo(p).path();
    }
}

bool ReadableByOthers(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

bool KeepsNoFileModes(const QString& folder)
{
    // QTemporaryFile makes its file for its owner only, and removes it.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".ostrel-modes-XXXXXX")));
    return probe.open() && ReadableByOthers(probe.fileName());
}

QString PlantedLinkRefusal(const QString& path)
{
    return QStringLiteral("%1 不是普通文件（是一个链接或设备），程序不经它写入自己的文件。请删除它，再试一次；"
                          "若有别人能在这个文件夹里放入链接，请只让程序文件夹的所有者能写入。")
        .arg(QDir::toNativeSeparators(path));
}

bool OpenOwnFile(QFile& file, QIODevice::OpenMode mode, QString* why, bool ownerOnly)
{
    const QString path = file.fileName();
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // O_CREAT is set whatever the mode, so opening to read also creates a missing file. O_NONBLOCK
    // keeps the open from waiting on a pipe's other end.
    int flags = O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    flags |= (mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    if (mode & QIODevice::Truncate)
        flags |= O_TRUNC;
    if (mode & QIODevice::NewOnly)
        flags |= O_EXCL;
    // O_TRUNC is left until the file is known to be a plain one: a device or a pipe is never cut.
    const int fd = ::open(QFile::encodeName(path).constData(), flags & ~O_TRUNC, ownerOnly ? 0600 : 0666);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            return fail(PlantedLinkRefusal(path));
        return fail(
            QDir::toNativeSeparators(path) + QStringLiteral("：") + QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat info
    {
    };
    // Asks the descriptor, not the name, so the file judged is the one opened even if the name has
    // changed hands.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(PlantedLinkRefusal(path));
    }
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return fail(
            QDir::toNativeSeparators(path) + QStringLiteral("：") + QString::fromLocal8Bit(std::strerror(error)));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Truncate and NewOnly are already carried out. From success on the QFile owns the descriptor;
    // until then each failure closes it by hand.
    if (!file.open(fd, mode & ~(QIODevice::Truncate | QIODevice::NewOnly), QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(QDir::toNativeSeparators(path) + QStringLiteral("：") + file.errorString());
    }
    return true;
}

QString WriteFaultText(const QFileDevice& file)
{
    // A short write can leave the QFile without an error; ENOSPC's words stand in then.
    return file.error() != QFileDevice::NoError ? file.errorString() : SystemErrorText(ENOSPC);
}

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
