#include "platform/files/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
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
    const bool inside = haveTop && resolved.startsWith(top + u'/');
    const auto trusted
        = [&](uid_t owner) { return owner == 0 || owner == ::geteuid() || (haveTop && owner == topStat.st_uid); };
    for (QString p = resolved;;) {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(p).constData(), &st) != 0)
            return QStringLiteral("%1 读不出它的属主和权限").arg(QDir::toNativeSeparators(p));
        const bool folder = S_ISDIR(st.st_mode);
        const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) && !(folder && (st.st_mode & S_ISVTX));
        if (othersWrite)
            return QStringLiteral("%1%2 其他用户也能写")
                .arg(folder ? QStringLiteral("文件夹 ") : QString(), QDir::toNativeSeparators(p));
        if (!trusted(st.st_uid))
            return QStringLiteral("%1%2 属于另一个用户（uid %3）")
                .arg(folder ? QStringLiteral("文件夹 ") : QString(), QDir::toNativeSeparators(p))
                .arg(st.st_uid);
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
