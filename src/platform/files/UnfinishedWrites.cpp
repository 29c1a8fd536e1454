#include "platform/files/UnfinishedWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kUnfinishedSuffix[] = ".unfinished-";

bool sameUnfinishedFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
