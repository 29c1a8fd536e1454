#pragma once

#include "support/PowerCut.h"

#include <QString>

#include <cerrno>

// The files the program writes whole (an export's files, their folder's names: platform/files/WholeFiles.h)
// on a disk that fails once, as PowerCut's faults make the database's disk fail: the sync, or the write,
// of its kind after `after` more of them fails with the system's error; a short write puts the first half
// of its bytes in the file and leaves the disk without room, as DiskFull does from its write on. A call
// that fails is never made, so a recorder of the system calls (CallsPowerCut) sees the disk as it is: the
// writes before a failed sync are still unsynced. While it lives, in the process that writes.
// file: the one file whose writes and syncs it counts and fails (the day's log: LogFileName()); none, every
// file but the day's log, which a run appends to between its files' writes at no fixed place.
class FailingFiles
{
public:
    FailingFiles(PowerCut::Fault fault, int after, int systemError = EIO, const QString& file = QString());
    ~FailingFiles();
    FailingFiles(const FailingFiles&) = delete;
    FailingFiles& operator=(const FailingFiles&) = delete;

    bool faultCame() const { return m_came; }
    // The writes and the syncs asked for so far: which one to fail in turn.
    int writes() const { return m_writes; }
    int syncs() const { return m_syncs; }

    // The fault as one argument of a child job, with its one file as the constructor takes it (none: every
    // file but the day's log), and read back (None, for an argument that names none).
    static QString Argument(PowerCut::Fault fault, int after, int systemError, const QString& file = QString());
    static void Read(
        const QString& argument, PowerCut::Fault* fault, int* after, int* systemError, QString* file = nullptr);

private:
    int call(bool sync, size_t* amount);

    PowerCut::Fault m_fault;
    QString m_file;
    int m_before; // calls of the fault's kind still to go through before it
    int m_error;
    bool m_came = false;
    bool m_full = false; // no room left: every later write fails
    int m_writes = 0;
    int m_syncs = 0;
};
