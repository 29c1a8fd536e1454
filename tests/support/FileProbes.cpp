/*
 * Looks at database files from outside the code under test, and makes the databases to look at.
 * The lock probe forks a child that asks the kernel about the file and hands its answer back as an
 * exit code. The watch collects inotify open events in the kernel's queue until opened() drains
 * them. The database helpers build on one another, the one-row version adding its table to a
 * freshly opened connection.
 */
#include "support/FileProbes.h"

#include <QFile>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

OtherProgramSees LockSeenByOtherProgram(const QString& path)
{
    // Encoded before the fork, because the conversion allocates memory and the child must not.
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = fork();
    if (child < 0)
        return OtherProgramSees::Unknown;
    if (child == 0) {
        // Only system calls here: the parent's other threads are gone in the child.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            _exit(3);
        struct flock lock
        {
        };
        lock.l_type = F_WRLCK; // any lock of another process stands in a write lock's way
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0; // the whole file, and beyond its end, where SQLite's lock bytes lie
        // F_GETLK takes no lock: it overwrites the struct with a lock that stands in the way, or
        // sets l_type to F_UNLCK. A read lock held by the parent thus comes back as F_RDLCK, exit
        // code 1 and ReadLock.
        if (fcntl(fd, F_GETLK, &lock) != 0)
            _exit(3);
        _exit(lock.l_type == F_UNLCK ? 0 : lock.l_type == F_RDLCK ? 1 : 2);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return OtherProgramSees::Unknown;
    switch (WEXITSTATUS(status)) {
    case 0:
        return OtherProgramSees::NoLock;
    case 1:
        return OtherProgramSees::ReadLock;
    case 2:
        return OtherProgramSees::WriteLock;
    default:
        return OtherProgramSees::Unknown;
    }
}

FileOpenWatch::FileOpenWatch(const QStringList& paths)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , m_paths(paths)
{
    for (const QString& path : paths) {
        const int watch = m_fd >= 0 ? inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN) : -1;
        m_watches << watch;
        // One path that cannot be watched ends the whole watch, so ok() is true only when every
        // path is covered.
        if (watch < 0 && m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
}

FileOpenWatch::~FileOpenWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList FileOpenWatch::opened()
{
    QStringList opened;
    alignas(inotify_event) char buffer[4096];
    // The descriptor does not block, so read fails once the queue is empty and the loop ends.
    for (ssize_t n; m_fd >= 0 && (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            const qsizetype i = m_watches.indexOf(event->wd);
            if (i >= 0 && (event->mask & IN_OPEN) && !opened.contains(m_paths[i]))
                opened << m_paths[i];
            // Events vary in length: len counts the name bytes that follow the fixed part.
            at += sizeof(inotify_event) + event->len;
        }
    }
    QStringList inOrder;
    for (const QString& path : m_paths)
        if (opened.contains(path))
            inOrder << path;
    return inOrder;
}

std::unique_ptr<db::Connection> OpenEmbeddedDatabase(
    const QString& folder, const QString& name, int lockTimeoutMs, QString* error)
{
    db::ConnectInfo info;
    info.dsn = name;
    info.baseFolder = folder;
    info.createSqlite = true;
    if (lockTimeoutMs >= 0)
        info.lockTimeoutMs = lockTimeoutMs;
    return db::Connection::open(info, error);
}

std::unique_ptr<db::Connection> OpenOneRowDatabase(const QString& folder, const QString& name, QString* error)
{
    auto conn = OpenEmbeddedDatabase(folder, name, -1, error);
    // The error is copied out before reset() destroys the connection that holds it.
    if (conn && !conn->execScript(QStringLiteral("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1);"))) {
        *error = conn->lastError();
        conn.reset();
    }
    return conn;
}
