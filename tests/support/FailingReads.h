#pragma once

#include <QString>

#include <cerrno>

// A file whose disk fails partway through it: while a FailingReads lives, reads of the file at path (the
// file itself, by its device and inode, under whatever name or descriptor it is opened) fail from byte
// `from` on, with the system's error (EIO: a broken disk). A read that begins before that byte is given the
// bytes up to it; the next one fails. Other files are read as ever. The test program's read() goes through
// it for that (the library calls the system's read() by its name, so the program's own one stands first);
// one FailingReads at a time. times: how many reads of that byte fail before the disk reads it again (a
// sector read on a second try); -1, every one.
class FailingReads
{
public:
    FailingReads(const QString& path, qint64 from, int error = EIO, int times = -1);
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // Whether a read of the file has failed so far.
    bool failed() const;
};
