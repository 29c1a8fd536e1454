#include "platform/files/UnfinishedWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr char kUnfinishedSuffix[] = ".unfinished-";

bool sameUnfinishedFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The process's soft limit of descriptors raised to its hard limit: false when it stood there already.
bool raisedOpenFileLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return false;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

} // namespace

// Made, locked, and checked to stand still under its name: another writer removing dead files may have
// found the file in the moment between its making and its lock, when it looks dead, and taken it away.
int MakeUnfinishedWrite(QByteArray& name)
{
    const QByteArray pattern = name;
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0 && errno == EMFILE && raisedOpenFileLimit())
            continue;
        if (fd < 0)
            return -1;
        struct stat own
        {
        };
        struct stat named
        {
        };
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &own) == 0 && ::lstat(name.constData(), &named) == 0
            && sameUnfinishedFile(own, named))
            return fd;
        ::close(fd);
    }
    errno = EBUSY;
    return -1;
}

QList<UnfinishedWrite> DeadUnfinishedWrites(const QString& folder, const QStringList& targetPatterns, bool remove)
{
    QStringList filters;
    for (const QString& target : targetPatterns)
        filters << target + QLatin1String(kUnfinishedSuffix) + QStringLiteral("??????");
    static const QRegularExpression made(QStringLiteral("\\.unfinished-[A-Za-z0-9]{6}$"));
    QList<UnfinishedWrite> dead;
    const QDir dir(folder);
    for (const QString& fileName : dir.entryList(filters, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!made.match(fileName).hasMatch())
            continue;
        const QString path = dir.filePath(fileName);
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened
        {
        };
        struct stat named
        {
        };
        // Under its lock, which no writer then holds, and still the file of that name.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(name.constData(), &named) == 0 && sameUnfinishedFile(opened, named)
            && !(remove && ::unlink(name.constData()) == 0))
            dead.append({ path, qint64(opened.st_size) });
        ::close(fd);
    }
    return dead;
}

void RemoveDeadUnfinishedWritesOf(const QString& target)
{
    const QFileInfo info(target);
    QString name;
    for (const QChar c : info.fileName())
        name += c == u'*' || c == u'?' || c == u'[' ? QStringLiteral("[") + c + u']' : QString(c);
    DeadUnfinishedWrites(info.absolutePath(), { name }, true);
}

HeldUnfinishedName::~HeldUnfinishedName()
{
    letGo();
}

HeldUnfinishedName::HeldUnfinishedName(HeldUnfinishedName&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_name(std::exchange(other.m_name, QString()))
{
}

HeldUnfinishedName& HeldUnfinishedName::operator=(HeldUnfinishedName&& other) noexcept
{
    if (this != &other) {
        letGo();
        m_fd = std::exchange(other.m_fd, -1);
        m_name = std::exchange(other.m_name, QString());
    }
    return *this;
}

void HeldUnfinishedName::adopt(int fd, const QString& name)
{
    letGo();
    m_fd = fd;
    m_name = name;
}

void HeldUnfinishedName::letGo()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// The file is locked before its new name exists: a clean-up that finds the name finds it locked. The lock is
// shared, so that two writers of one target may each hold a name of the same earlier file; a clean-up asks
// for it alone and is refused while either holds it. The name made is checked to stand for the file locked
// (the file at path may have been replaced between the open and the naming): otherwise it goes again.
bool HeldUnfinishedName::take(const QString& path, Way way)
{
    letGo();
    m_name.clear();
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray from = QFile::encodeName(path);
    const auto unfinishedName = [&from] {
        QByteArray name = from + kUnfinishedSuffix;
        for (int n = 0; n < 6; ++n)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        return name;
    };
    struct stat link
    {
    };
    // A link (the operator's, at a name of a set moved aside) has no lock of its own to hold, and needs
    // none: a clean-up never opens a file through a link.
    if (way == Way::Move && ::lstat(from.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        const QByteArray name = unfinishedName();
        if (::rename(from.constData(), name.constData()) != 0)
            return false;
        m_name = QFile::decodeName(name);
        return true;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return false;
        struct stat own
        {
        };
        // A clean-up holds a file alone only for the moment it judges and removes a name of it.
        if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || ::flock(fd, LOCK_SH) != 0) {
            const int error = S_ISREG(own.st_mode) ? errno : EINVAL;
            ::close(fd);
            errno = error;
            return false;
        }
        const QByteArray name = unfinishedName();
        const bool named = way == Way::SecondName ? ::link(from.constData(), name.constData()) == 0
                                                  : ::rename(from.constData(), name.constData()) == 0;
        if (!named) {
            const int error = errno;
            ::close(fd);
            if (error == EEXIST)
                continue;
            errno = error;
            return false;
        }
        struct stat there
        {
        };
        if (::lstat(name.constData(), &there) == 0 && sameUnfinishedFile(own, there)) {
            m_fd = fd;
            m_name = QFile::decodeName(name);
            return true;
        }
        // Another file came under path meanwhile: it goes back (or its second name goes), and again.
        if (way == Way::SecondName)
            ::unlink(name.constData());
        else
            ::rename(name.constData(), from.constData());
        ::close(fd);
    }
    errno = EBUSY;
    return false;
}
