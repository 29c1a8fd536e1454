#include "platform/files/JobLogs.h"

#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// The lines of a mark: the moment its run began, then the run's number (none in marks of before the runs
// were numbered).
QStringList markLines(const QString& mark)
{
    QFile file(mark);
    if (!isPlainFile(mark) || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(256)).split(u'\n');
}

// The moment the run that left the mark began; the mark's own time when it cannot be read.
QDateTime markedBeginning(const QString& mark)
{
    const QDateTime began = QDateTime::fromString(markLines(mark).value(0).trimmed(), kStampFormat);
    return began.isValid() ? began : QFileInfo(mark).lastModified();
}

// The run's number a mark holds; "" when it holds none.
QString markedRun(const QString& mark)
{
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"));
    const QString run = markLines(mark).value(1).trimmed();
    return uuid.match(run).hasMatch() ? run : QString();
}

QByteArray markText(const QDateTime& began, const QString& run)
{
    return began.toString(kStampFormat).toLatin1() + '\n' + run.toLatin1() + '\n';
}

QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Waits until the file's bytes are on the disk: "" when they are, else the system's reason (QFile knows
// nothing of a sync made on its descriptor, and would say "unknown error").
QString syncFile(QFile& file, const QString& path)
{
    return SyncAppendedFile(file.handle(), path);
}

bool syncFolderOf(const QString& path)
{
    return SyncFolder(QFileInfo(path).absolutePath());
}

// why: the system's reason when the file could not be removed.
bool removeFile(const QString& path, QString* why = nullptr)
{
    QFile file(path);
    if (!file.remove()) {
        if (why)
            *why = QDir::toNativeSeparators(path) + QStringLiteral("：") + file.errorString();
        return false;
    }
    ReportFileStep(WholeFileStep::Remove, path);
    return true;
}

// The temporaries a kill left of a mark being written (WriteWholeFile's "<mark>.unfinished-XXXXXX", or
// "<mark>.XXXXXX" as earlier versions named them): nothing reads them, and nothing else would ever take
// them away.
void removeLeftTemporaries(const QString& mark)
{
    const QFileInfo info(mark);
    const QDir folder = info.absoluteDir();
    const QStringList left { info.fileName() + QStringLiteral(".??????"),
        info.fileName() + QStringLiteral(".unfinished-??????") };
    for (const QString& name : folder.entryList(left, QDir::Files | QDir::Hidden))
        if (isPlainFile(folder.filePath(name)))
            QFile::remove(folder.filePath(name));
}

// Logs kept beside this one (under "<name>.unfinished-*") that are empty, still marked: a run cut off
// before its first line left them, and they name nothing. Each goes with its mark, under its lock (a
// run elsewhere that keeps one open is left alone), the mark first: a cut between leaves an empty
// finished log, which nothing reads as a run's account.
void removeEmptyKeptLogs(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QDir folder = info.absoluteDir();
    bool removed = false;
    for (const QString& name : folder.entryList(
             { info.completeBaseName() + QStringLiteral(".unfinished-*") + suffix }, QDir::Files | QDir::Hidden)) {
        const QString kept = folder.filePath(name);
        if (!isPlainFile(kept) || QFileInfo(kept).size() != 0 || !isPlainFile(JobLog::RunningMarkPath(kept)))
            continue;
        const SharedFileLock lock(kept, 0);
        if (lock.held() && QFileInfo(kept).size() == 0 && removeFile(JobLog::RunningMarkPath(kept)))
            removed = removeFile(kept) || removed;
    }
    if (removed)
        syncFolderOf(path);
}

// The names the program's jobs give their logs in the folder of the logs.
const QStringList& jobLogNames()
{
    static const QStringList names { QStringLiteral("log.txt"), QStringLiteral("log.unfinished-*.txt"),
        QStringLiteral("Import*.txt"), QStringLiteral("success.txt"), QStringLiteral("success.unfinished-*.txt"),
        QStringLiteral("fail.txt"), QStringLiteral("fail.unfinished-*.txt"), QStringLiteral("FieldEdit.txt"),
        QStringLiteral("FieldEdit.unfinished-*.txt") };
    return names;
}

} // namespace

JobLog::~JobLog()
{
    close();
}

bool JobLog::IsBesideALog(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    return name.endsWith(QLatin1String(".running")) || name.contains(QLatin1String(".running."))
        || name.contains(QLatin1String(".unfinished-")) || name.endsWith(QLatin1String(".lock"))
        || name.endsWith(QLatin1String(".lock.next"))
        || name.endsWith(QLatin1String(".rmlock"))
        // a lock file being made where the system makes no nameless file (SharedFileLock)
        || QDir::match(QStringLiteral("*.lock.??????"), name)
        || QDir::match(QStringLiteral("*.lock.next.??????"), name);
}

bool JobLog::IsJobLogName(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    for (const QString& pattern : jobLogNames())
        if (QDir::match(pattern, name))
            return true;
    return false;
}

QStringList JobLog::Unfinished(const QString& folder, const QStringList& nameFilters)
{
    const QDir dir(folder);
    QList<std::pair<QDateTime, QString>> found;
    for (const QString& name : dir.entryList(nameFilters, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (isPlainFile(path) && isPlainFile(RunningMarkPath(path)))
            found.append({ markedBeginning(RunningMarkPath(path)), path });
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList logs;
    for (const auto& f : found)
        logs << f.second;
    return logs;
}

bool JobLog::AppendToUnfinished(const QString& path, const QByteArray& bytes, QString* why)
{
    const SharedFileLock lock(path);
    if (!lock.held()) {
        if (why)
            *why = lock.refusal();
        return false;
    }
    QFile file(path);
    QString reason;
    if (!OpenOwnFile(file, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, &reason)) {
        if (why)
            *why = reason;
        return false;
    }
    QByteArray added = bytes;
    if (const qint64 size = file.size(); size > 0) {
        char last = '\n';
        if (!file.seek(size - 1) || file.read(&last, 1) != 1) {
            if (why)
                *why = QDir::toNativeSeparators(path) + QStringLiteral("：") + file.errorString();
            return false;
        }
        if (last != '\n')
            added.prepend(LineBytes(CutShortEnd()) + "\r\n");
    }
    const QString fault = file.write(added) != added.size() ? WriteFaultText(file) : syncFile(file, path);
    if (!fault.isEmpty()) {
        if (why)
            *why = QDir::toNativeSeparators(path) + QStringLiteral("：") + fault;
        return false;
    }
    ReportFileStep(WholeFileStep::Write, path, added);
    return true;
}

const QString& JobLog::CutShortEnd()
{
    static const QString end = QStringLiteral("……（这一行没有写完，运行在此中断，不算数）");
    return end;
}

bool JobLog::IsCutShort(QByteArrayView line)
{
    // As AppendToUnfinished writes it, or torn.
    static const QByteArray end = LineBytes(CutShortEnd());
    return line.endsWith(end) || line.contains('\0');
}

QByteArray JobLog::LineBytes(QStringView text)
{
    // GBK's second bytes are 0x40 and above: a CR or line feed among the bytes is always one of the text.
    QByteArray bytes = gbk::encodeWithNumbers(text);
    bytes.replace('\r', QByteArrayView("<0D>"));
    bytes.replace('\n', QByteArrayView("<0A>"));
    bytes.replace('\0', QByteArrayView("<00>"));
    return bytes;
}

QString JobLog::RunOf(const QString& path)
{
    return markedRun(RunningMarkPath(path));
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
    const SharedFileLock lock(path);
    if (!lock.held() || !removeFile(RunningMarkPath(path)))
        return false;
    syncFolderOf(path);
    return true;
}

bool JobLog::open(const QString& path, QString* why)
{
    close();
    m_fault.clear();
    m_keptEarlier.clear();
    m_runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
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
    removeLeftTemporaries(mark);
    if (LeftUnfinished(path)) {
        const QDateTime began = markedBeginning(mark);
        // An empty log names nothing its run did (each line is on the disk before what it names): there
        // is nothing to keep, and it is written over as a finished one would be.
        if (isPlainFile(path) && QFileInfo(path).size() > 0) {
            const QString kept = keptName(path, began);
            // The kept log keeps the mark of a run that did not finish, put beside it before the log is
            // moved: whatever moment a kill comes, the log stays marked under one of its names.
            QString reason;
            const QByteArray stamp = markText(began, markedRun(mark));
            const QString refusal
                = QStringLiteral("%1 是一次没有做完的运行留下的记录，不能把它移到一边保留（%2），没有开始。")
                      .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept));
            if (!WriteWholeFile(RunningMarkPath(kept), stamp, &reason, WholeFileAccess::OwnerOnly))
                return fail(refusal + reason);
            if (!QFile::rename(path, kept)) {
                QFile::remove(RunningMarkPath(kept));
                return fail(refusal);
            }
            ReportFileStep(WholeFileStep::Rename, kept);
            syncFolderOf(kept);
            m_keptEarlier = kept;
        }
        // The mark is written anew below; one that is no plain file is refused there.
        if (!isPlainFile(mark) && QFileInfo(mark).isSymLink())
            return fail(PlantedLinkRefusal(mark));
    }
    removeEmptyKeptLogs(path);
    // The log's name and its emptiness are on the disk before the mark that makes it a running log's: a
    // system that keeps a new name only once its folder is synced would otherwise keep the mark after a
    // power cut and lose the log, or keep a finished run's text under this run's mark, and the next run
    // would find no account, or another run's, of what this one committed.
    QString reason;
    if (!OpenOwnFile(m_file, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered, &reason))
        return fail(reason);
    QString fault = syncFile(m_file, path);
    if (fault.isEmpty() && !syncFolderOf(path))
        fault = systemWords(errno);
    if (!fault.isEmpty()) {
        const QString refusal = QDir::toNativeSeparators(path) + QStringLiteral("：") + fault;
        m_file.close();
        return fail(refusal);
    }
    const QByteArray began = markText(QDateTime::currentDateTime(), m_runId);
    if (!WriteWholeFile(mark, began, &reason, WholeFileAccess::OwnerOnly)) {
        m_file.close();
        return fail(QDir::toNativeSeparators(mark) + QStringLiteral("：") + reason);
    }
    return true;
}

bool JobLog::write(const QByteArray& bytes)
{
    if (!m_file.isOpen())
        return closedFault();
    if (m_file.write(bytes) != bytes.size()) {
        m_fault = WriteFaultText(m_file);
        return false;
    }
    ReportFileStep(WholeFileStep::Write, m_path, bytes);
    return true;
}

bool JobLog::writeDurably(const QByteArray& bytes)
{
    return write(bytes) && sync();
}

bool JobLog::sync()
{
    if (!m_file.isOpen())
        return closedFault();
    const QString fault = syncFile(m_file, m_path);
    if (!fault.isEmpty())
        m_fault = fault;
    return fault.isEmpty();
}

bool JobLog::closedFault()
{
    // Nothing reaches a log that is not open (never opened, or closed): the system's words for it, never
    // Qt's "unknown error".
    if (m_fault.isEmpty())
        m_fault = systemWords(EBADF);
    return false;
}

QString JobLog::errorString() const
{
    if (!m_fault.isEmpty())
        return m_fault;
    // A log that saw no failure has no reason to give, never Qt's "unknown error".
    return m_file.error() != QFileDevice::NoError ? m_file.errorString() : QString();
}

bool JobLog::finish()
{
    if (!m_file.isOpen())
        return closedFault();
    const bool synced = sync();
    m_file.close();
    // The log is on the disk before its mark goes: a cut between leaves a finished log marked, kept
    // beside by the next run, never a log cut short that looks finished. The job has waited for its
    // database before (a mark gone says every record the log names is stored).
    const bool unmarked = synced && removeFile(RunningMarkPath(m_path), &m_fault);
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
