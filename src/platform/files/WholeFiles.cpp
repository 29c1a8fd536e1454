#include "platform/files/WholeFiles.h"

#include "platform/files/OwnerOnlyFiles.h"

#include <QSaveFile>

bool WriteWholeFile(const QString& path, QByteArrayView bytes, QString* why, WholeFileAccess access)
{
    QSaveFile file(path);
    const bool open = access == WholeFileAccess::OwnerOnly ? OpenOwnerOnly(file, QIODevice::WriteOnly)
                                                           : file.open(QIODevice::WriteOnly);
    if (open && file.write(bytes.data(), bytes.size()) == bytes.size() && file.flush() && file.commit())
        return true;
    if (why)
        *why = file.errorString();
    // Drops what was written beside the target (cancelling writes its own text over the reason, taken
    // first); the target stays as it was.
    if (file.isOpen()) {
        file.cancelWriting();
        file.commit();
    }
    return false;
}
