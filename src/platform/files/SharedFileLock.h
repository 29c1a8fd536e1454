#pragma once

#include <QByteArrayView>
#include <QLockFile>
#include <QString>

// A file that another program, or another workstation working in the same folder, may rewrite as well
// (the registry's root files, ostrel.ini, the message manager's settings, the logs) is read, changed and
// written under this lock, held across the three steps: each program then changes the file as the other
// left it, and neither writes back a copy read before the other's change. The lock is a file beside the
// one it guards (its name and ".lock"), as QLockFile keeps it: it names the program, process and computer
// that hold it. A lock left by a program of this computer that has died is taken over; a lock of another
// computer is never taken, whatever its file's time says (that time comes from another clock), and the
// refusal says which lock file to delete when that computer is gone. A lock file that names no holder
// (empty, cut short) and that no live program holds is the mark of a writer killed while it made the
// file: it is taken away, never waited on. Programs waiting
// for the file take turns with the one that holds it (a second lock file, ".lock.next", held for the
// moment of the wait), so a program that changes the file many times in a row cannot keep it from them.
class SharedFileLock
{
public:
    // How long a change waits for the other program before it gives up: a change holds the lock for the
    // moment it takes to read and write a small file.
    static constexpr int kWaitMs = 5000;

    // Waits up to waitMs for the lock of the file at path (whose folder must exist).
    explicit SharedFileLock(const QString& path, int waitMs = kWaitMs);
    SharedFileLock(const SharedFileLock&) = delete;
    SharedFileLock& operator=(const SharedFileLock&) = delete;
    // Lets the lock go.
    ~SharedFileLock() = default;

    bool held() const { return m_held; }
    // Why the lock was not had, for the operator: the file, who holds it and how long this waited;
    // "" when held.
    const QString& refusal() const { return m_refusal; }

private:
    QLockFile m_lock;
    bool m_held = false;
    QString m_refusal;
};

// The lock file that guards the file at path.
QString SharedFileLockPath(const QString& path);

// Whether the text of a lock file names the program that holds it: a whole first line (ended by its line
// feed) that holds a process number, as QLockFile writes it in one piece. A text that does not (empty, cut
// short, anything else) is the mark of a writer killed while it made the file, or no lock at all.
bool LockTextNamesHolder(QByteArrayView text);
