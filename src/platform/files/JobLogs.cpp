#include "platform/files/JobLogs.h"

#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/WholeFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

bool isPlainFile(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// "<folder>/<name>.unfinished-<began>.<suffix>", a number added when that is taken.
QString keptName(const QString& path, const QDateTime& began)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString stem = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".unfinished-")
        + began.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = stem + suffix;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + u'-' + QString::number(n) + suffix;
    return name;
}

// The moment the run that left the mark began; the mark's own time when it cannot be read.
QDateTime markedBeginning(const QString& mark)
{
    QFile file(mark);
    QDateTime began;
    if (isPlainFile(mark) && file.open(QIODevice::ReadOnly))
        began = QDateTime::fromString(QString::fromLatin1(file.read(64)).trimmed(), kStampFormat);
    return began.isValid() ? began : QFileInfo(mark).lastModified();
}

bool syncFile(QFile& file)
{
    return file.handle() >= 0 && ::fsync(file.handle()) == 0;
}

void syncFolderOf(const QString& path)
{
    const int fd
        = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

JobLog::~JobLog()
{
    close();
}

bool JobLog::IsBesideALog(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    return name.endsWith(QLatin1String(".running")) || name.contains(QLatin1String(".unfinished-"))
        || name.endsWith(QLatin1String(".lock")) || name.endsWith(QLatin1String(".lock.next"));
}

QString JobLog::RunningMarkPath(const QString& path)
{
    return path + QStringLiteral(".running");
}

bool JobLog::LeftUnfinished(const QString& path)
{
    return QFileInfo::exists(RunningMarkPath(path)) || QFileInfo(RunningMarkPath(path)).isSymLink();
}

bool JobLog::TakenUp(const QString& path)
{
    const SharedFileLock lock(path, 0);
    if (!lock.held() || !QFile::remove(RunningMarkPath(path)))
        return false;
    syncFolderOf(path);
    return true;
}

bool JobLog::open(const QString& path, QString* why)
{
    close();
    m_keptEarlier.clear();
    m_path = path;
    m_file.setFileName(path);
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        m_lock.reset();
        return false;
    };
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_lock = std::make_unique<SharedFileLock>(path);
    if (!m_lock->held())
        return fail(m_lock->refusal());
    const QString mark = RunningMarkPath(path);
    if (LeftUnfinished(path)) {
        const QDateTime began = markedBeginning(mark);
        if (isPlainFile(path)) {
            const QString kept = keptName(path, began);
            if (!QFile::rename(path, kept))
                return fail(QStringLiteral("%1 是一次没有做完的运行留下的记录，不能把它移到一边保留（%2），没有开始。")
                                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept)));
            m_keptEarlier = kept;
        }
        // The mark is written anew below; one that is no plain file is refused there.
        if (!isPlainFile(mark) && QFileInfo(mark).isSymLink())
            return fail(PlantedLinkRefusal(mark));
    }
    QString reason;
    const QByteArray began = QDateTime::currentDateTime().toString(kStampFormat).toLatin1() + '\n';
    if (!WriteWholeFile(mark, began, &reason, WholeFileAccess::OwnerOnly))
        return fail(QDir::toNativeSeparators(mark) + QStringLiteral("：") + reason);
    if (!OpenOwnFile(m_file, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered, &reason))
        return fail(reason);
    return true;
}

bool JobLog::write(const QByteArray& bytes)
{
    return m_file.isOpen() && m_file.write(bytes) == bytes.size();
}

bool JobLog::finish()
{
    if (!m_file.isOpen())
        return false;
    const bool synced = syncFile(m_file);
    m_file.close();
    // The log is on the disk before its mark goes: a cut between leaves a finished log marked, kept
    // beside by the next run, never a log cut short that looks finished.
    const bool unmarked = synced && QFile::remove(RunningMarkPath(m_path));
    if (unmarked)
        syncFolderOf(m_path);
    m_lock.reset();
    return unmarked;
}

void JobLog::close()
{
    m_file.close();
    m_lock.reset();
}
