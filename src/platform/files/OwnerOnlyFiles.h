#pragma once

#include <QFileDevice>
#include <QString>

class QFile;
class QSaveFile;

// Files that hold records, names or password hashes (the embedded database and its -wal and -shm
// files, the daily logs, what the program writes under TMP) are readable by their owner only. Every
// place that creates such a file goes through here. A file that exists already keeps its permissions:
// a library may share one on purpose.

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Opens the file for writing (mode holds WriteOnly or Append); a file this call creates is readable by
// its owner only from its first byte on.
bool OpenOwnerOnly(QFile& file, QIODevice::OpenMode mode);
// The same for a file written whole and put in place at its commit: a new file is made owner-only
// before anything is written to it; one it replaces keeps the permissions it had.
bool OpenOwnerOnly(QSaveFile& file, QIODevice::OpenMode mode);
// Creates the file empty and owner-only when it does not exist. True when the file exists afterwards;
// false with the system's reason in *why otherwise.
bool CreateOwnerOnly(const QString& path, QString* why = nullptr);
// Whether users other than the file's owner may read it (its group or everyone).
bool ReadableByOthers(const QString& path);
