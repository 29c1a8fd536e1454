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
// Whether the folder is on a volume that keeps no file modes (FAT, exFAT: each file shows the modes the
// volume was mounted with), found by making a file there for its owner only and looking at what it shows:
// a chmod changes nothing there, and what the folder holds is readable by whoever the mount lets read.
// False where no file can be made there (nothing to tell by).
bool KeepsNoFileModes(const QString& folder);

// Code, and files that lead to code (an add-in's definition, the updater), that others may change
// are never loaded or run: whoever can change them runs code in a program that holds the database
// password. Creates the folder and every missing folder above it writable by their owner only (read
// and entered by everyone), whatever the umask. True when the folder is there afterwards.
bool MakeFoldersForOwner(const QString& path);
// Permissions of a file the program writes that others may read but not change (a file of an add-in).
constexpr QFileDevice::Permissions kOthersReadOnly
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
// Why someone other than the user running the program, the owner of the program folder and the
// system's administrator can change the file, as the file or folder that lets them: the file, or a
// folder on its path up to the program folder (or, for a file outside it, up to the root), writable by
// its group or everyone (a folder with the sticky bit, as /tmp, lets no one replace another's entries),
// or owned by another user. Links are followed to the file they name. "" when no one else can.
QString ChangeableByOthers(const QString& file, const QString& programFolder);
// The program's own files, which it opens by a name it fixes (the day's log, the logs and outputs of its
// jobs under TMP): opened as OpenOwnerOnly does, but never through a link or anything else than a plain
// file standing at that name. Whoever may write the folder could otherwise plant a link there and have
// the program append to, or cut short and rewrite, any file the operator may write. False, with a
// message naming the file and what to do in *why, when the file could not be opened. The file is opened
// by its handle: its fileName() is empty afterwards, so a caller keeps the path for its messages.
// ownerOnly false: a file it creates gets the system's usual permissions (a downloaded page that every
// operator of a shared folder reads).
bool OpenOwnFile(QFile& file, QIODevice::OpenMode mode, QString* why, bool ownerOnly = true);
// The message for a link (or another thing than a plain file) found where the program's own file stands.
QString PlantedLinkRefusal(const QString& path);
// Why a write or a flush of file did not take all its bytes: the system's words when the file knows them,
// else that only a part went (the disk full). Never Qt's "unknown error" of a file that saw no failure.
QString WriteFaultText(const QFileDevice& file);
// The system's words for a call that failed with the error number given (errno), as messages and logs show them.
QString SystemErrorText(int error);
