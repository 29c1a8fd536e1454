#pragma once

#include <QByteArrayView>
#include <QString>

class QSaveFile;

// Files the program writes whole (settings, templates, exports, stored messages) replace the file they
// stand for only once every byte is on the disk: on a failure, a full disk among them, the old file stays
// as it was and no file cut short takes its place.

// Writes bytes into file, opened for writing and not written yet, and puts it in place. False, the
// target as it was and *why holding the system's reason, when any byte could not be written.
//
// A save file's commit alone is not enough: the last bytes wait in its write buffer until the commit
// closes it, and the commit puts the file in place even when the disk had no room for them.
bool CommitWholeFile(QSaveFile& file, QByteArrayView bytes, QString* why = nullptr);
