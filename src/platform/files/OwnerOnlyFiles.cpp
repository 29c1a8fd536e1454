#include "platform/files/OwnerOnlyFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

bool ReadableByOthers(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}
