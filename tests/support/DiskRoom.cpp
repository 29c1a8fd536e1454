/*
 * Lowers the process's own file size limit for the object's lifetime, then puts back both the
 * limit and the signal's handling.
 */
#include "support/DiskRoom.h"

DiskRoomLimit::DiskRoomLimit(qint64 bytes)
{
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGXFSZ, &ignore, &m_signalBefore) != 0)
        return;
    if (getrlimit(RLIMIT_FSIZE, &m_before) != 0) {
        sigaction(SIGXFSZ, &m_signalBefore, nullptr);
        return;
    }
    rlimit limit = m_before;
    // Only the soft limit moves, since an unprivileged process could not raise a lowered hard
    // limit again.
    limit.rlim_cur = rlim_t(bytes);
    m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!m_ok)
        sigaction(SIGXFSZ, &m_signalBefore, nullptr);
}

DiskRoomLimit::~DiskRoomLimit()
{
    if (!m_ok)
        return;
    setrlimit(RLIMIT_FSIZE, &m_before);
    sigaction(SIGXFSZ, &m_signalBefore, nullptr);
}
