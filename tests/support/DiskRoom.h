#pragma once

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

// A disk that has no room left, for the tests of everything that writes files: while it lives, no file
// this process writes grows past the given size. A write that would go beyond writes what fits and
// fails ("File too large"), as a write on a full disk fails; one made at the limit writes nothing. The
// signal the system sends with such a failure is ignored meanwhile. Reading, and files already longer,
// are not touched.
class DiskRoomLimit
{
public:
    explicit DiskRoomLimit(qint64 bytes);
    ~DiskRoomLimit();
    DiskRoomLimit(const DiskRoomLimit&) = delete;
    DiskRoomLimit& operator=(const DiskRoomLimit&) = delete;

    // Whether the limit took effect (the system refused it otherwise, and the test cannot show much).
    bool ok() const { return m_ok; }

private:
    rlimit m_before {};
    struct sigaction m_signalBefore
    {
    };
    bool m_ok = false;
};
