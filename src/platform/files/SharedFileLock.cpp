#include "platform/files/SharedFileLock.h"

#include "platform/files/OwnerOnlyFiles.h"

#include <QLockFile>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned long kRetryMs = 2;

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

std::function<void(const QString&)>& makingWatcher()
{
    static std::function<void(const QString&)> watch;
    return watch;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file name of the program the process runs, as the system links it; "" when the process is none the
// system shows this user.
QString programOfProcess(qint64 pid)
{
    char buffer[4096];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    if (n <= 0)
        return {};
    QByteArray path(buffer, n);
    static const QByteArray deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return QFileInfo(QFile::decodeName(path)).fileName();
}

// The text this program writes into its lock file, as QLockFile writes it: its process, its program, this
// computer's name, its machine id and the id of its start.
QByteArray ownLockText()
{
    return QByteArray::number(qint64(::getpid())) + '\n' + programOfProcess(::getpid()).toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId()
        + '\n';
}

// The lines after the first as QLockFile reads them: each to its line feed (a CR before it goes with it),
// or to the end of the file, less its last byte.
QList<QByteArray> linesAfterFirst(QByteArrayView text)
{
    QList<QByteArray> lines;
    qsizetype at = text.indexOf('\n') + 1;
    for (int n = 0; n < 4; ++n) {
        if (at >= text.size()) {
            lines.append(QByteArray());
            continue;
        }
        const qsizetype end = text.indexOf('\n', at);
        QByteArray line = (end < 0 ? text.sliced(at) : text.sliced(at, end - at + 1)).toByteArray();
        at = end < 0 ? text.size() : end + 1;
        if (line.endsWith("\r\n"))
            line.remove(line.size() - 2, 1);
        line.chop(1);
        lines.append(line);
    }
    return lines;
}

// Whether the process runs the program a lock names (its file name, or that of the file a link of that
// name leads to): a process number the system gave again to another program holds nothing.
bool holderRuns(qint64 pid, const QByteArray& program)
{
    if (pid > INT_MAX || (::kill(pid_t(pid), 0) == -1 && errno == ESRCH))
        return false;
    const QString running = programOfProcess(pid);
    if (running.isEmpty())
        return false;
    QFileInfo named(QString::fromUtf8(program));
    if (named.isSymLink())
        named.setFile(named.symLinkTarget());
    return running == named.fileName();
}

// Whether a lock file whose system lock no program holds is left by a holder that is gone: one that names
// no holder (a writer of an earlier version killed while it made the file at its name), a holder of an
// earlier start of this computer, or one whose process has ended here. A holder of another computer is
// never judged gone: its process is not this computer's to ask about.
bool holderGone(QByteArrayView text)
{
    if (!LockTextNamesHolder(text))
        return true;
    const qint64 pid = text.first(text.indexOf('\n')).toByteArray().toLongLong();
    const QList<QByteArray> lines = linesAfterFirst(text);
    const QByteArray& program = lines[0];
    const QByteArray& host = lines[1];
    const QByteArray& hostId = lines[2];
    const QByteArray& bootId = lines[3];
    const QByteArray ownId = QSysInfo::machineUniqueId();
    const bool here = !hostId.isEmpty() && !ownId.isEmpty()
        ? hostId == ownId
        : host.isEmpty() || host == QSysInfo::machineHostName().toUtf8();
    if (!here)
        return false;
    if (!bootId.isEmpty() && bootId != QSysInfo::bootUniqueId())
        return true;
    return !holderRuns(pid, program);
}

// Why a lock file could not be made, as the operator can act on it: "no write permission" only when the
// folder is indeed not writable to this program (a file system that refuses an operation says EPERM too).
QString lockMakingReason(int error, const QString& lockPath)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(lockPath).absolutePath());
    if (error == EROFS)
        return QStringLiteral("磁盘是只读的");
    if ((error == EACCES || error == EPERM) && ::access(folder.constData(), W_OK) != 0)
        return QStringLiteral("没有写入权限");
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("磁盘已满");
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
        return QStringLiteral("文件夹所在的文件系统不支持这样建立文件：%1").arg(qt_error_string(error));
    return qt_error_string(error);
}

// The files that programs of earlier versions made to hold a lock ("<lock>.XXXXXX", made where the system
// makes no nameless file and then linked to the lock's name) and that a kill left: one that names a holder
// gone (judged as a lock file is) and that no program locks is taken away, once in each process for each
// lock; one that names no holder (empty: the maker may still be about to lock it) is left.
void removeGoneMakings(const QString& lockPath)
{
    static QMutex guard;
    static QSet<QString> looked;
    {
        const QMutexLocker locked(&guard);
        if (looked.contains(lockPath))
            return;
        looked.insert(lockPath);
    }
    const QFileInfo lock(lockPath);
    static const QRegularExpression made(QStringLiteral("^[A-Za-z0-9]{6}$"));
    const QStringList names
        = lock.absoluteDir().entryList({ lock.fileName() + QStringLiteral(".??????") }, QDir::Files | QDir::Hidden);
    for (const QString& fileName : names) {
        if (!made.match(fileName.mid(lock.fileName().size() + 1)).hasMatch())
            continue;
        const QByteArray name = QFile::encodeName(lock.absoluteDir().filePath(fileName));
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened
        {
        };
        QByteArray text;
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            char buffer[4096];
            ssize_t n = 0;
            while (text.size() < 65536 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
                text.append(buffer, n);
            struct stat named
            {
            };
            if (n >= 0 && LockTextNamesHolder(text) && holderGone(text) && ::lstat(name.constData(), &named) == 0
                && sameFile(named, opened))
                ::unlink(name.constData());
        }
        ::close(fd);
    }
}

// The guard over making lock files at their names in one folder: the system's lock on the folder itself,
// held by a program from before it makes a lock file at the lock's name until that file is under its own
// system lock. A lock file made there is empty and unlocked for that moment, as one a writer killed while
// making it leaves; another program may take such a file away only while it holds this guard, so a file
// being made is never taken from its maker (who would then lose its turn to whoever took it, again and
// again beside a program that takes the lock many times in a row).
class MakingGuard
{
public:
    explicit MakingGuard(const QString& lockPath)
        : m_fd(::open(
            QFile::encodeName(QFileInfo(lockPath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~MakingGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MakingGuard(const MakingGuard&) = delete;
    MakingGuard& operator=(const MakingGuard&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

enum class Standing
{
    Gone, // no lock file at the name (any more): try again at once
    Removed, // a gone holder's lock file was taken away: try again at once
    Held, // a live holder's, or one not to be judged here
};

// What stands at the lock's name, once linking this program's file there failed. The file is judged only
// under its system lock, which a live holder keeps from before the file had the name until after it took
// the name away: so a file this program may remove is no live program's, and the name is checked to still
// stand for that file before it goes (no other program can take the name away meanwhile: it would need
// the system lock this program holds).
Standing standingLock(const QString& lockPath)
{
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Standing::Gone : Standing::Held;
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Standing::Held;
    }
    QByteArray text;
    char buffer[4096];
    ssize_t n = 0;
    while (text.size() < 65536 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    Standing standing = Standing::Held;
    // A file that names no holder may be one another program is making at the name: judged only under the
    // guard that maker holds until its file is locked.
    const bool gone = n >= 0 && holderGone(text) && (LockTextNamesHolder(text) || MakingGuard(lockPath).held());
    if (gone) {
        struct stat named
        {
        };
        if (::lstat(name.constData(), &named) != 0 || !sameFile(named, opened))
            standing = Standing::Gone;
        else if (::unlink(name.constData()) == 0)
            standing = Standing::Removed;
    }
    ::close(fd);
    return standing;
}

// One lock file of this program: made whole and under its system lock before it is linked to the lock's
// name.
class LockFile
{
public:
    explicit LockFile(const QString& path)
        : m_path(path)
    {
    }
    ~LockFile()
    {
        unlock();
        dropMade();
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Tries to take the lock until the deadline (at least once).
    bool lockBefore(const QDeadlineTimer& deadline)
    {
        if (m_fd < 0 && !m_atName && !make())
            return false;
        for (;;) {
            for (int round = 0; round < 16; ++round) {
                if (link()) {
                    m_held = true;
                    return true;
                }
                if (errno != EEXIST) {
                    m_error = errno;
                    return false;
                }
                if (standingLock(m_path) == Standing::Held)
                    break;
            }
            m_error = EEXIST;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(kRetryMs);
        }
    }

    // Takes the lock file away (while its system lock is still held) and lets the system lock go.
    void unlock()
    {
        if (m_held) {
            const QByteArray name = QFile::encodeName(m_path);
            struct stat named
            {
            };
            struct stat own
            {
            };
            if (::lstat(name.constData(), &named) == 0 && ::fstat(m_fd, &own) == 0 && sameFile(named, own))
                ::unlink(name.constData());
            m_held = false;
        }
        dropMade();
    }

    // Hands the held file over (its descriptor keeps the system lock).
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        m_held = false;
        return fd;
    }

    bool held() const { return m_held; }
    // Why the lock was not had: EEXIST while another holds it, else the system's reason.
    int error() const { return m_error; }

private:
    // The file that is to hold the lock, made nameless where the file system can (a kill leaves
    // nothing). Where it cannot (exFAT, FAT, some network shares: no nameless file, no hard link), the
    // file is made at the lock's name itself, by link(), below.
    bool make()
    {
        if (!m_atName && ::access("/proc/self/fd", X_OK) == 0) {
            const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
            m_fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, lockFileMode());
        }
        if (m_fd < 0) {
            m_atName = true;
            return true;
        }
        if (makingWatcher())
            makingWatcher()(m_path);
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 || !writeHolder()) {
            m_error = errno;
            dropMade();
            return false;
        }
        return true;
    }

    // Readable by every program that has to learn who holds the lock, as QLockFile makes it.
    static mode_t lockFileMode()
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }

    bool writeHolder()
    {
        const QByteArray text = ownLockText();
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(m_fd, text.constData() + done, size_t(text.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                errno = n == 0 ? ENOSPC : errno;
                return false;
            }
            done += n;
        }
        // Not synced: a power cut that leaves the file empty or cut short under the name leaves no program
        // holding its system lock, and a file that names no holder and that no program locks is taken away.
        return true;
    }

    // Puts this program's lock file under the lock's name; false with errno EEXIST while another file
    // stands there, else with the system's reason.
    bool link()
    {
        if (m_atName)
            return makeAtName();
        const QByteArray name = QFile::encodeName(m_path);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno == EEXIST || errno == ENOENT || errno == EACCES || errno == EROFS || errno == ENOSPC)
            return false;
        // A file system that makes nameless files but links none of them: the file is made at the name.
        dropMade();
        m_atName = true;
        return makeAtName();
    }

    // The lock file made at the lock's name at once, where nameless files or hard links are not to be had.
    // A file there is a live holder's only once it is under the holder's system lock and the name still
    // stands for it. Between the making and the system lock the file is empty and unlocked, as a killed
    // writer's: the maker holds the folder's making guard meanwhile, under which alone another program of
    // this version judges such a file. An operator, or a program of an earlier version, may still take it
    // away: so the maker takes the system lock, checks that the name still stands for its file, and only
    // then writes the holder in; a file taken away meanwhile is given up and the lock tried again. No two
    // programs hold the lock: a file is taken away only under its system lock, which its holder keeps, and
    // the name takes no second file while one stands there.
    bool makeAtName()
    {
        const QByteArray name = QFile::encodeName(m_path);
        const MakingGuard guard(m_path);
        if (!guard.held()) {
            errno = EEXIST; // another program is making a lock file here: tried again in a moment
            return false;
        }
        const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, lockFileMode());
        if (fd < 0)
            return false;
        m_fd = fd;
        if (makingWatcher())
            makingWatcher()(m_path);
        struct stat named
        {
        };
        struct stat own
        {
        };
        // Waits for the system lock: a program judging the file holds it only while it reads the file, and
        // leaves it to this program under the guard.
        if (::flock(fd, LOCK_EX) != 0 || ::lstat(name.constData(), &named) != 0 || ::fstat(fd, &own) != 0
            || !sameFile(named, own)) {
            // Another program judging the file holds it, or took it away: it is that program's to remove.
            dropMade();
            errno = EEXIST;
            return false;
        }
        if (!writeHolder()) {
            const int error = errno;
            ::unlink(name.constData());
            dropMade();
            errno = error;
            return false;
        }
        return true;
    }

    void dropMade()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QString m_path;
    bool m_atName = false; // the file is made at the lock's name (no nameless file to be had)
    int m_fd = -1;
    bool m_held = false;
    int m_error = 0;
};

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
    : m_lockPath(SharedFileLockPath(path))
{
    const QDeadlineTimer deadline(waitMs);
    const QString turnPath = m_lockPath + QStringLiteral(".next");
    for (const QString& lockPath : { turnPath, m_lockPath })
        if (plantedAt(lockPath)) {
            m_refusal = PlantedLinkRefusal(lockPath);
            return;
        }
    removeGoneMakings(turnPath);
    removeGoneMakings(m_lockPath);
    LockFile turn(turnPath);
    LockFile lock(m_lockPath);
    const bool inTurn = turn.lockBefore(deadline);
    m_held = inTurn && lock.lockBefore(deadline);
    turn.unlock();
    if (m_held) {
        m_fd = lock.release();
        return;
    }
    const LockFile& refused = inTurn ? lock : turn;
    // Named is the program that holds the file; when it let the file go meanwhile and only the turn is
    // held (by a program that waits, or by one that stopped while it waited), the turn's holder.
    const QString& lockPath = m_lockPath;
    const QString holder = QFileInfo::exists(lockPath) ? holderText(QLockFile(lockPath), lockPath)
                                                       : holderText(QLockFile(turnPath), turnPath);
    const QString file = QDir::toNativeSeparators(path);
    switch (refused.error()) {
    case EEXIST:
        m_refusal = QStringLiteral("文件 %1 正被%2改写，等了 %3 秒仍没有放开：这次没有写入，请稍后再试。")
                        .arg(file, holder, QString::number(waitMs / 1000.0, 'g', 3));
        break;
    default:
        m_refusal = QStringLiteral("文件 %1 旁边不能建立锁文件 %2（%3）：这次没有写入。")
                        .arg(file, QDir::toNativeSeparators(m_lockPath), lockMakingReason(refused.error(), m_lockPath));
        break;
    }
}

SharedFileLock::~SharedFileLock()
{
    if (m_fd < 0)
        return;
    // The lock file goes while its system lock is still held, and only when the name still stands for it.
    const QByteArray name = QFile::encodeName(m_lockPath);
    struct stat named
    {
    };
    struct stat own
    {
    };
    if (::lstat(name.constData(), &named) == 0 && ::fstat(m_fd, &own) == 0 && sameFile(named, own))
        ::unlink(name.constData());
    ::close(m_fd);
}

void WatchLockFileMaking(std::function<void(const QString& lockPath)> watch)
{
    makingWatcher() = std::move(watch);
}
