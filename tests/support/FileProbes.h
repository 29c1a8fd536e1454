#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// How another program finds a file's record locks: asked from a child process, since a process never
// sees its own. A database in use by this process holds a read lock on its file and on its -shm file
// while a connection is open; another program that finds none takes the database for unused (it
// checkpoints, and deletes the log the open connection still writes to).
enum class OtherProgramSees
{
    NoLock,
    ReadLock,
    WriteLock,
    Unknown, // the file could not be opened, or the child failed
};

OtherProgramSees LockSeenByOtherProgram(const QString& path);

inline void PrintTo(OtherProgramSees seen, std::ostream* os)
{
    const char* names[] = { "no lock", "a read lock", "a write lock", "nothing it could read" };
    *os << names[int(seen)];
}

// Which of the files anything on the machine opened while the object lived (the system's file events,
// read when asked): to show that nothing in the program opens the database's files.
class FileOpenWatch
{
public:
    explicit FileOpenWatch(const QStringList& paths);
    ~FileOpenWatch();
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    bool ok() const { return m_fd >= 0; }
    // The files opened since the watch began or since the last call, each once, in the order of the
    // paths given.
    QStringList opened();

private:
    int m_fd = -1;
    QStringList m_paths;
    QList<int> m_watches;
};

// An embedded database named name in folder, made and left open, with one table t of one row: what a
// file job is pointed at to show that it neither writes nor reads the database's files. Null, with the
// reason in *error, when it cannot be made.
std::unique_ptr<db::Connection> OpenOneRowDatabase(const QString& folder, const QString& name, QString* error);
// An embedded database named name in folder, made when it is not there, whose connection waits lockTimeoutMs
// for another connection's lock, as the program's own do. Null, with the reason in *error, when it cannot
// be opened.
std::unique_ptr<db::Connection> OpenEmbeddedDatabase(
    const QString& folder, const QString& name, int lockTimeoutMs, QString* error);
