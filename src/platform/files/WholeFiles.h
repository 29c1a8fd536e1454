#pragma once

#include <QByteArrayView>
#include <QString>

// Files the program writes whole (settings, templates, exports, stored messages) replace the file they
// stand for only once every byte is on the disk: on a failure, a full disk among them, the old file stays
// as it was and no file cut short takes its place.

enum class WholeFileAccess
{
    Usual, // as the system's defaults give a new file
    OwnerOnly, // readable and writable by its owner alone (OwnerOnlyFiles.h)
};

// Writes bytes as the whole of the file at path and puts it in place. False, the file as it was and *why
// holding the system's reason, when it could not be opened or any byte could not be written.
//
// A save file's commit alone is not enough: the last bytes wait in its write buffer until the commit
// closes it, and the commit puts the file in place even when the disk had no room for them.
bool WriteWholeFile(
    const QString& path, QByteArrayView bytes, QString* why = nullptr, WholeFileAccess access = WholeFileAccess::Usual);
