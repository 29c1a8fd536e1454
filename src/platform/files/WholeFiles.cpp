#include "platform/files/WholeFiles.h"

#include <QSaveFile>

bool CommitWholeFile(QSaveFile& file, QByteArrayView bytes, QString* why)
{
    if (file.isOpen() && file.write(bytes.data(), bytes.size()) == bytes.size() && file.flush() && file.commit())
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
