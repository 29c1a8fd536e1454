#include "platform/files/SharedFileLock.h"

#include "platform/files/OwnerOnlyFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A lock is never judged by its file's time. On another computer that time is written by the other
// computer's clock, or by the file server's, and set against this computer's clock: two clocks a minute
// apart would take a lock that is a second old, and a run that holds its log for an hour would lose it
// after thirty seconds. What remains is what QLockFile knows without a clock: a lock written on this
// computer whose process has ended (or that was written before this computer last started) is taken
// over. A lock of another computer is held until that computer lets it go, or someone deletes it.
void neverStaleByTime(QLockFile& lock)
{
    lock.setStaleLockTime(0);
}

// The machine id a lock file names (its fourth line, written since Qt 5.10), read as QLockFile reads it
// to tell this computer's locks from another's: each line to its line feed (a CR before it goes with it),
// less its last byte; "" when the file has no such line.
QByteArray machineIdLine(const QString& lockPath)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QByteArray line;
    for (int n = 0; n < 4; ++n)
        line = file.readLine();
    line.chop(1);
    return line;
}

// Whether QLockFile takes the lock for one of this computer's: by the machine id it names when both
// computers have one (another computer may bear the same name: a copied virtual machine, a workstation
// set up from another's image), else by the computer's name.
bool ofThisComputer(const QString& lockPath, const QString& host)
{
    const QByteArray id = machineIdLine(lockPath);
    const QByteArray ownId = QSysInfo::machineUniqueId();
    if (!id.isEmpty() && !ownId.isEmpty())
        return id == ownId;
    return !host.isEmpty() && host == QSysInfo::machineHostName();
}

// Who holds the lock, and what to do when that program is gone: a lock of a live program of this
// computer goes with it, one of another computer or one that cannot be read is deleted by hand.
QString holderText(const QLockFile& lock, const QString& lockPath)
{
    qint64 pid = 0;
    QString host;
    QString program;
    const QString lockFile = QDir::toNativeSeparators(lockPath);
    if (!lock.getLockInfo(&pid, &host, &program))
        return QStringLiteral("另一个程序（锁文件 %1 读不出是谁建立的；如果确实没有别的程序在用这个文件，"
                              "可以删除这个锁文件后再试）")
            .arg(lockFile);
    const QString holder = QStringLiteral("另一个程序（%1，进程 %2，计算机 %3）")
                               .arg(program.isEmpty() ? QStringLiteral("?") : program, QString::number(pid),
                                   host.isEmpty() ? QStringLiteral("?") : host);
    if (ofThisComputer(lockPath, host))
        return holder;
    return holder
        + QStringLiteral("（如果计算机 %1 已经关机或上面不再运行这个程序，可以删除锁文件 %2 后再试）")
              .arg(host.isEmpty() ? QStringLiteral("?") : host, lockFile);
}

// Whether something that is no plain file stands at a lock file's name: a link someone planted, or a
// pipe or device. QLockFile never writes through it (it creates its file anew and exclusively), but it
// reads it to learn who holds the lock: through a link to a pipe that read never returns, and through one
// to a device it never ends.
bool plantedAt(const QString& lockPath)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(lockPath).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

// How long a lock file that names no holder must stay so before it is judged a killed writer's: a live
// writer fills it the moment after it made it.
constexpr unsigned long kUnreadableSettleMs = 50;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A lock file that names no holder (empty, or cut short before its process number) is the mark of a
// writer killed between making the file and writing it: QLockFile never judges it stale (it knows no
// process to ask about), so every later program would wait for it for ever. Such a file is taken away
// when it still names nobody a moment later and no program holds the system lock QLockFile takes on its
// file before it writes it (a live writer of this computer). True when it was taken away.
bool removeKilledWritersMark(const QString& lockPath)
{
    const QByteArray name = QFile::encodeName(lockPath);
    struct stat first
    {
    };
    if (::lstat(name.constData(), &first) != 0 || !S_ISREG(first.st_mode))
        return false;
    const auto namesHolder = [&name] {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return true; // unreadable for another reason: left to QLockFile
        char text[512];
        const ssize_t n = ::read(fd, text, sizeof text);
        ::close(fd);
        return n < 0 || LockTextNamesHolder(QByteArrayView(text, n));
    };
    if (namesHolder())
        return false;
    QThread::msleep(kUnreadableSettleMs);
    if (namesHolder())
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat held
    {
    };
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && sameFile(held, first)
        && !namesHolder())
        removed = ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

bool LockTextNamesHolder(QByteArrayView text)
{
    const qsizetype end = text.indexOf('\n');
    if (end <= 0)
        return false;
    bool number = false;
    const qint64 pid = text.first(end).toByteArray().toLongLong(&number);
    return number && pid > 0;
}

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
    const QString turnPath = SharedFileLockPath(path) + QStringLiteral(".next");
    for (const QString& lockPath : { turnPath, SharedFileLockPath(path) })
        if (plantedAt(lockPath)) {
            m_refusal = PlantedLinkRefusal(lockPath);
            return;
        }
    for (const QString& lockPath : { turnPath, SharedFileLockPath(path) })
        removeKilledWritersMark(lockPath);
    QLockFile turn(turnPath);
    neverStaleByTime(m_lock);
    neverStaleByTime(turn);
    const bool inTurn = lockBefore(turn, deadline);
    m_held = inTurn && lockBefore(m_lock, deadline);
    if (inTurn)
        turn.unlock();
    if (m_held)
        return;
    const QLockFile& refused = inTurn ? m_lock : turn;
    // Named is the program that holds the file; when it let the file go meanwhile and only the turn is
    // held (by a program that waits, or by one that stopped while it waited), the turn's holder.
    const QString lockPath = SharedFileLockPath(path);
    const QString holder = QFileInfo::exists(lockPath) ? holderText(m_lock, lockPath) : holderText(turn, turnPath);
    const QString file = QDir::toNativeSeparators(path);
    switch (refused.error()) {
    case QLockFile::LockFailedError:
        m_refusal = QStringLiteral("文件 %1 正被%2改写，等了 %3 秒仍没有放开：这次没有写入，请稍后再试。")
                        .arg(file, holder, QString::number(waitMs / 1000.0, 'g', 3));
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
