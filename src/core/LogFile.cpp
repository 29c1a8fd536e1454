#include "core/LogFile.h"

#include "core/ErrorRecord.h"
#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "platform/db/ServerClock.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/SharedFileLock.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// Error numbers of the failures a file write can meet.
constexpr int kPathNotFound = 76;
constexpr int kPermissionDenied = 70;
constexpr int kDiskFull = 61;

QString logFileFor(const QDate& day)
{
    return gPaths[PathIndex::Log] + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_Log.log");
}

QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

const QString kMasked = QStringLiteral("'******'");

// Whether the text before a quoted value gives it to a password column.
bool givenToPassword(QStringView before)
{
    static const QRegularExpression rx(
        QStringLiteral("(pass\\w*|pwd\\w*)\\s*(=|<>|!=)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    return rx.match(before.right(64).toString()).hasMatch();
}

bool isHashText(QStringView literal)
{
    return literal.mid(1).startsWith(QLatin1String("pbkdf2-"), Qt::CaseInsensitive);
}

// Appends bytes to the log at path under its lock, synced when asked (with nothing to append: only synced).
short appendToLog(const QString& path, const QByteArray& bytes, bool sync)
{
    if (!QDir(gPaths[PathIndex::Log]).exists()) {
        FillErrorRecord(ErrKind::LogWrite, kPathNotFound, QStringLiteral("Path not found: ") + gPaths[PathIndex::Log],
            QStringLiteral("LIB_WriteLogFile"));
        return -1;
    }
    // Every workstation working in the program folder appends to the same day's log: one line at a time,
    // under the log's lock, so that no line is cut into another's on a shared folder, where appends are
    // not kept whole by the system.
    const SharedFileLock lock(path);
    if (!lock.held()) {
        FillErrorRecord(ErrKind::LogWrite, kPermissionDenied, lock.refusal(), QStringLiteral("LIB_WriteLogFile"));
        return -1;
    }
    QFile file(path);
    QString why;
    if (!OpenOwnFile(file, QIODevice::Append, &why)) {
        FillErrorRecord(ErrKind::LogWrite, kPermissionDenied, why, QStringLiteral("LIB_WriteLogFile"));
        return -1;
    }
    if (const QString fault = AppendToFile(file.handle(), path, bytes, sync); !fault.isEmpty()) {
        FillErrorRecord(ErrKind::LogWrite, kDiskFull, fault, QStringLiteral("LIB_WriteLogFile"));
        return -1;
    }
    return 0;
}

// The logs this process handed lines to that no wait has put on the disk yet: a run that began before
// midnight wrote into the day before's log, and its end waits for that log too.
struct UnsyncedLogs
{
    QMutex mutex;
    QSet<QString> paths;
};

UnsyncedLogs& unsyncedLogs()
{
    static UnsyncedLogs logs;
    return logs;
}

void noteLog(const QString& path, bool synced)
{
    UnsyncedLogs& logs = unsyncedLogs();
    const QMutexLocker lock(&logs.mutex);
    if (synced)
        logs.paths.remove(path);
    else
        logs.paths.insert(path);
}

QStringList takeUnsyncedLogs()
{
    UnsyncedLogs& logs = unsyncedLogs();
    const QMutexLocker lock(&logs.mutex);
    QStringList paths(logs.paths.cbegin(), logs.paths.cend());
    logs.paths.clear();
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

QString MaskSecrets(const QString& text)
{
    if (!text.contains(u'\''))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype quote = text.indexOf(u'\'', i);
        if (quote < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, quote - i);
        qsizetype end = quote + 1; // past the closing apostrophe; '' inside stays in the literal
        while (end < n) {
            if (text[end] == u'\'') {
                if (end + 1 < n && text[end + 1] == u'\'') {
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
            ++end;
        }
        const QStringView literal = QStringView(text).mid(quote, end - quote);
        if (givenToPassword(QStringView(out)) || isHashText(literal))
            out += kMasked;
        else
            out += literal;
        i = end;
    }
    return out;
}

QString LogNotWrittenWords(const QString& reason)
{
    return QStringLiteral("今天的日志%1没能全部写到磁盘上（%2），其中的详细信息可能不全。").arg(LogFileName(), reason);
}

QString LogFileName()
{
    return logFileFor(db::ProgramLocalNow().date());
}

short LIB_WriteLogFile(const QString&, const QString& text, short mode)
{
    const QDateTime now = db::ProgramLocalNow();
    const QString line = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u';' + oneLine(MaskSecrets(text))
        + QStringLiteral("\r\n");
    const QString path = logFileFor(now.date());
    const short written = appendToLog(path, gbk::encodeWithNumbers(line), mode == kLogOutcome);
    // A failed wait is never tried again: the system says it once, and the next would find nothing to write.
    if (written == 0 || mode == kLogOutcome)
        noteLog(path, mode == kLogOutcome);
    return written;
}

short LIB_SyncLogFile()
{
    QStringList paths = takeUnsyncedLogs();
    if (const QString today = LogFileName(); QFileInfo::exists(today) && !paths.contains(today))
        paths << today;
    short result = 0;
    ErrorRecord first;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        if (appendToLog(path, QByteArray(), true) < 0 && result == 0) {
            result = -1;
            first = CurrentErrorRecord();
        }
    }
    // The first failure is the one said, whatever the later logs' waits did.
    if (result < 0)
        RestoreErrorRecord(first);
    return result;
}
