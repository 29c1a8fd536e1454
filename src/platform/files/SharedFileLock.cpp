#include "platform/files/SharedFileLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace {

constexpr unsigned long kRetryMs = 2;

// Takes the lock before the deadline, trying again every few milliseconds: QLockFile's own wait tries
// ever more rarely, and would miss the moments another program lets the lock go.
bool lockBefore(QLockFile& lock, const QDeadlineTimer& deadline)
{
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(kRetryMs);
    }
    return true;
}

QString holderText(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!lock.getLockInfo(&pid, &host, &program))
        return QStringLiteral("另一个程序");
    return QStringLiteral("另一个程序（%1，进程 %2，计算机 %3）")
        .arg(program.isEmpty() ? QStringLiteral("?") : program)
        .arg(pid)
        .arg(host.isEmpty() ? QStringLiteral("?") : host);
}

} // namespace

QString SharedFileLockPath(const QString& path)
{
    return path + QStringLiteral(".lock");
}

// A program that changes the file many times in a row (an add-in registering its libraries) lets the
// lock go only for a moment between two changes, and takes it again at once: another program waiting
// for it would hardly ever find it free. So a program first takes its turn (a second lock, held only
// until the first is had) and then waits for the file: the program that has just let the file go finds
// the turn taken, and waits until the other has had the file.
SharedFileLock::SharedFileLock(const QString& path, int waitMs)
    : m_lock(SharedFileLockPath(path))
{
    const QDeadlineTimer deadline(waitMs);
    QLockFile turn(SharedFileLockPath(path) + QStringLiteral(".next"));
    const bool inTurn = lockBefore(turn, deadline);
    m_held = inTurn && lockBefore(m_lock, deadline);
    if (inTurn)
        turn.unlock();
    if (m_held)
        return;
    const QLockFile& refused = inTurn ? m_lock : turn;
    const QString file = QDir::toNativeSeparators(path);
    switch (refused.error()) {
    case QLockFile::LockFailedError:
        m_refusal = QStringLiteral("文件 %1 正被%2改写，等了 %3 秒仍没有放开：这次没有写入，请稍后再试。")
                        .arg(file, holderText(m_lock))
                        .arg(waitMs / 1000.0, 0, 'g', 3);
        break;
    case QLockFile::PermissionError:
        m_refusal = QStringLiteral("文件 %1 旁边不能建立锁文件 %2（没有写入权限）：这次没有写入。")
                        .arg(file, QDir::toNativeSeparators(SharedFileLockPath(path)));
        break;
    default:
        m_refusal = QStringLiteral("文件 %1 的锁文件 %2 不能建立：这次没有写入。")
                        .arg(file, QDir::toNativeSeparators(SharedFileLockPath(path)));
        break;
    }
}
