#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

// A file that another program, or another workstation working in the same folder, may rewrite as well
// (the registry's root files, ostrel.ini, the message manager's settings, the logs) is read, changed and
// written under this lock, held across the three steps: each program then changes the file as the other
// left it, and neither writes back a copy read before the other's change. The lock is a file beside the
// one it guards (its name and ".lock"), in QLockFile's layout: it names the program, process and computer
// that hold it.
//
// Where the file system makes nameless files, the lock file is whole and locked before it can be seen under its name: a
// program makes it nameless, takes the system's lock on it (flock), writes its holder, and only then links it to the
// lock's name, which fails while another lock stands there. Where it makes none, or links none (exFAT, FAT: a program
// folder on a USB stick), the program makes the file at the lock's name (which fails while another stands there), takes
// its system lock (holding the folder's own system lock meanwhile, without which no program of this version takes an
// empty lock file away), checks that the name still stands for it (another program may have judged the new, empty file
// and taken it away meanwhile: then it tries again) and writes its holder. Either way a lock file whose system lock is
// held is a live holder's, whatever it says, and nothing is left under another name by a kill. Only a lock file whose
// system lock no program holds is judged by what it says, and no time enters that judgement: a lock of another computer
// is never taken, whatever its file's time says (that time comes from another clock), and the refusal says which lock
// file to delete when that computer is gone; one of a program of this computer that has ended (or of an earlier start
// of the computer) is taken over; one that names no holder (empty, cut short: a killed writer of an earlier version,
// which made the file at its name first) is taken away. A lock file is removed only by a program that holds its system
// lock and has seen that the name still stands for it, so no program ever removes a lock file another has put in place
// since, and a holder removes its own lock file before it lets its system lock go. QLockFile's ".rmlock" files play no
// part: one a killed program left holds no one back. Programs waiting for the file take turns with the one that holds
// it (a second lock file, ".lock.next", held for the moment of the wait), so a program that changes the file many times
// in a row cannot keep it from them.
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
    ~SharedFileLock();

    bool held() const { return m_held; }
    // Why the lock was not had, for the operator: the file, who holds it and how long this waited;
    // "" when held.
    const QString& refusal() const { return m_refusal; }

private:
    int m_fd = -1; // the lock file, under its system lock, while held
    QString m_lockPath;
    bool m_held = false;
    QString m_refusal;
};

// The lock file that guards the file at path.
QString SharedFileLockPath(const QString& path);

// Whether the text of a lock file names the program that holds it: a whole first line (ended by its line
// feed) that holds a process number, as QLockFile writes it in one piece. A text that does not (empty, cut
// short, anything else) is the mark of a writer killed while it made the file, or no lock at all.
bool LockTextNamesHolder(QByteArrayView text);

// For tests: watch is called with the lock file's path each time a program has made the file that is to
// hold a lock, before it takes the system's lock on it and puts it under the lock's name (a program held
// up there by a loaded machine or a slow share). Called again with an empty function, it stops.
void WatchLockFileMaking(std::function<void(const QString& lockPath)> watch);
