#include "marctools/ImportResume.h"

#include "jobjournal/JobJournal.h"
#include "marc/FieldCursor.h"
#include "marc/IsoFile.h"
#include "marc/MarcRecord.h"
#include "marctools/MarcImportLog.h"
#include "platform/files/JobLogs.h"
#include "platform/files/SharedFileLock.h"
#include "platform/text/Gbk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The lines of an import log the next run reads (MarcImportLog writes them).
const QString kResumeStoredHead = QStringLiteral("已存入 记录号");
const QString kResumeNotStoredHead = QStringLiteral("没有存入 记录号");
const QString kResumeFileReadHead = QStringLiteral("文件读完：");
const QString kResumeSkippedHead = QStringLiteral("跳过上次已读完的文件：");
const QString kResumeResumedHead = QStringLiteral("接着上次导入 第");
const QString kResumeContentHead = QStringLiteral("文件内容：");
const QString kResumeTakenOverHead = QStringLiteral("已由后来的导入接手：");
// Written by a settle into a kept log: the file the log calls read whole lost records to a kill or a cut.
const QString kResumeNotReadHead = QStringLiteral("文件读完未得到确认：");
// Written by a settle into a kept log: a record named as stored whose commit nothing tells, read again.
const QString kResumeUnconfirmedHead = QStringLiteral("未确认存入 记录号");
// Written by a run that stopped: how many records it had stored (frmMarcData); and by a settle into its
// kept log, when the database holds another count of them.
const QString kResumeSavedHead = QStringLiteral("此前的");
const QString kResumeSavedCorrectedHead = QStringLiteral("核对后：这个日志的运行实际导入了");

bool startsWithHead(const QByteArray& bytes)
{
    for (const QString* head : { &kResumeStoredHead, &kResumeNotStoredHead, &kResumeFileReadHead, &kResumeSkippedHead,
             &kResumeResumedHead, &kResumeContentHead, &kResumeTakenOverHead, &kResumeNotReadHead,
             &kResumeUnconfirmedHead, &kResumeSavedHead, &kResumeSavedCorrectedHead })
        if (bytes.startsWith(gbk::encode(head->left(2))))
            return true;
    return false;
}

} // namespace

QString ImportFileContent(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QStringLiteral("%1字节 SHA-256 %2").arg(file.size()).arg(QString::fromLatin1(hash.result().toHex()));
}

QString LoggedPathText(const QString& path)
{
    return gbk::decode(JobLog::LineBytes(path));
}

QByteArray LoggedRecordBytes(const QByteArray& bytes)
{
    QByteArray logged;
    logged.reserve(bytes.size());
    const auto number
        = [&](char c) { logged += "<" + QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0') + ">"; };
    qsizetype from = 0;
    if (startsWithHead(bytes)) {
        number(bytes[0]);
        from = 1;
    }
    for (qsizetype i = from; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n')
            number(bytes[i]);
        else
            logged += bytes[i];
    }
    return logged;
}

QString StoredRecordDigest(const MarcRecord& record)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int i = 0; i < UsedEntries(record); ++i) {
        QString text = MarcFieldText(record, i);
        while (text.endsWith(u' '))
            text.chop(1);
        hash.addData(record.dir[size_t(i)].tag.view().toString().toUtf8());
        hash.addData(QByteArrayView("\x1F"));
        hash.addData(text.toUtf8());
        hash.addData(QByteArrayView("\x1E"));
    }
    return QString::fromLatin1(hash.result().toHex().left(32));
}

bool EarlierImport::holds(const QString& path, const QString& content) const
{
    auto known = m_contents.find(path);
    if (known == m_contents.end()) {
        // The size first: a file of another size is not read through to learn that it is another file.
        const qsizetype unit = content.indexOf(QStringLiteral("字节"));
        const QFileInfo info(path);
        if (unit > 0 && (!info.isFile() || info.size() != content.left(unit).toLongLong()))
            return false;
        known = m_contents.insert(path, ImportFileContent(path));
    }
    return *known == content;
}

bool EarlierImport::matches(const QString& loggedPath, const QString& content, const QString& path) const
{
    const bool samePath = loggedPath == LoggedPathText(path);
    if (content.isEmpty())
        return samePath; // a log of before the content was logged: its path alone
    if (!holds(path, content))
        return false;
    if (samePath)
        return true;
    // The same bytes under another name: the file the run read, renamed or fetched again; unless the file
    // of the logged name is itself one of this run's files, as the run read it: the entry is that file's.
    const auto own = m_runFiles.constFind(loggedPath);
    return own == m_runFiles.cend() || !holds(*own, content);
}

void EarlierImport::setRunFiles(const QStringList& files)
{
    m_runFiles.clear();
    for (const QString& f : files)
        m_runFiles.insert(LoggedPathText(f), f);
}

QString EarlierImport::earlierName(const QString& path) const
{
    const QString own = LoggedPathText(path);
    for (const Read& r : read)
        if (r.path != own && matches(r.path, r.content, path))
            return r.path;
    for (const Stored& s : stored)
        if (s.path != own && matches(s.path, s.content, path))
            return s.path;
    return QString();
}

bool EarlierImport::handles(const QString& loggedPath, const QString& content, const QStringList& files) const
{
    for (const QString& f : files)
        if (loggedPath == LoggedPathText(f) || matches(loggedPath, content, f))
            return true;
    return false;
}

bool EarlierImport::touches(const QStringList& files) const
{
    for (const QString& f : files)
        if (lastPlace(f).piece > 0 || wasRead(f))
            return true;
    return false;
}

bool EarlierImport::wasRead(const QString& path) const
{
    for (const Read& r : read)
        if (matches(r.path, r.content, path))
            return true;
    return false;
}

FilePlace EarlierImport::lastPlace(const QString& path, QString* unknown) const
{
    FilePlace last;
    for (const Stored& s : stored) {
        if (!matches(s.path, s.content, path))
            continue;
        FilePlace place = s.place;
        // A log of a release that logged a record's line alone: the record the line is that of, counted
        // in the file, as that release went on after the records up to the line. A count cut short by the
        // disk would go on from an earlier record and store again what the run stored: no place at all.
        if (place.piece == 0 && place.line > 0) {
            const Counted counted = piecesUpToLine(path, place.line);
            if (!counted.why.isEmpty()) {
                if (unknown)
                    *unknown = counted.why;
                return FilePlace();
            }
            place.piece = counted.pieces;
        }
        if (place.piece > last.piece)
            last = place;
    }
    return last;
}

QString EarlierImport::placeUnknown(const QStringList& files) const
{
    for (const QString& f : files) {
        QString why;
        lastPlace(f, &why);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

EarlierImport::Counted EarlierImport::piecesUpToLine(const QString& path, qint64 line) const
{
    const QString key = path + u'\n' + QString::number(line);
    if (const auto known = m_piecesUpToLine.constFind(key); known != m_piecesUpToLine.cend())
        return *known;
    Counted counted;
    IsoFileReader reader(path);
    QString why;
    if (!reader.open(&why)) {
        counted.why = FileUnreadableReason(path, why);
    } else {
        IsoFilePiece piece;
        qint64 lastLine = 0;
        while (reader.next(piece) && piece.line <= line) {
            ++counted.pieces;
            lastLine = piece.line;
        }
        if (!reader.error().isEmpty())
            counted.why = lastLine == 0 ? FileUnreadableReason(path, reader.error())
                                        : FileNotReadWholeReason(path, lastLine, reader);
    }
    m_piecesUpToLine.insert(key, counted);
    return counted;
}

void EarlierImport::forget()
{
    stored.clear();
    read.clear();
}

void EarlierImport::add(const EarlierImport& other)
{
    const int base = int(logs.size());
    logs += other.logs;
    runs += other.runs;
    openFiles += other.openFiles;
    settling += other.settling;
    markless += other.markless;
    unsureRecords += other.unsureRecords;
    for (Stored s : other.stored) {
        s.log += base;
        stored << s;
    }
    for (Read r : other.read) {
        r.log += base;
        read << r;
    }
}

EarlierImport ParseImportLog(const QByteArray& bytes, int log)
{
    EarlierImport earlier;
    static const QRegularExpression storedLine(QStringLiteral("^") + kResumeStoredHead
        + QStringLiteral("(\\d+) 第(\\d+)条 第(\\d+)行(?: 摘要([0-9a-f]+))?：(.*)$"));
    static const QRegularExpression resumedLine(
        QStringLiteral("^") + kResumeResumedHead + QStringLiteral("(\\d+)条 第(\\d+)行之后：(.*)$"));
    // The lines of releases that logged a record by its line alone, without its place among the file's
    // records ("第<k>条"): the record is found by its line when the log is gone on after (lastPlace).
    static const QRegularExpression lineOnlyStoredLine(
        QStringLiteral("^") + kResumeStoredHead + QStringLiteral("(\\d+) 第(\\d+)行：(.*)$"));
    static const QRegularExpression lineOnlyResumedLine(
        QStringLiteral("^") + kResumeResumedHead + QStringLiteral("(\\d+)行之后：(.*)$"));
    static const QRegularExpression notStoredLine(
        QStringLiteral("^(?:") + kResumeNotStoredHead + u'|' + kResumeUnconfirmedHead + QStringLiteral(")(\\d+)"));
    static const QRegularExpression savedLine(
        QStringLiteral("^(?:") + kResumeSavedHead + u'|' + kResumeSavedCorrectedHead + QStringLiteral(")(\\d+)条记录"));
    static const QRegularExpression contentLine(
        QStringLiteral("^") + kResumeContentHead + QStringLiteral("(\\d+字节 SHA-256 [0-9a-f]+)：(.*)$"));
    QHash<QString, QString> contents; // path → its content as last logged
    QHash<QString, QString> files; // the files the log holds anything of, with their contents
    QSet<QString> takenOver;
    EarlierImport::Run run;
    int storedLines = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf("\r\n", at);
        // A line the kill cut short has no line end: it is no line the run finished writing.
        if (end < 0)
            break;
        const QByteArray line = bytes.mid(at, end - at);
        at = end + 2;
        if (JobLog::IsCutShort(line))
            continue; // cut short by a kill and ended so by a later run: not a line the run wrote whole
        if (!startsWithHead(line))
            continue; // a record's bytes or any other line
        const QString text = gbk::decode(line);
        if (const auto m = storedLine.match(text); m.hasMatch()) {
            const QString path = m.captured(5);
            run.lastKey = QStringLiteral("%1 %2").arg(++storedLines).arg(m.captured(1));
            earlier.stored.append({ path, FilePlace { m.captured(2).toInt(), m.captured(3).toLongLong() },
                m.captured(1), m.captured(4), contents.value(path), log, run.lastKey });
            files.insert(path, contents.value(path));
        } else if (const auto r = resumedLine.match(text); r.hasMatch()) {
            const QString path = r.captured(3);
            earlier.stored.append({ path, FilePlace { r.captured(1).toInt(), r.captured(2).toLongLong() }, QString(),
                QString(), contents.value(path), log, QString() });
            files.insert(path, contents.value(path));
        } else if (const auto o = lineOnlyStoredLine.match(text); o.hasMatch()) {
            const QString path = o.captured(3);
            run.lastKey = QStringLiteral("%1 %2").arg(++storedLines).arg(o.captured(1));
            earlier.stored.append({ path, FilePlace { 0, o.captured(2).toLongLong() }, o.captured(1), QString(),
                contents.value(path), log, run.lastKey });
            files.insert(path, contents.value(path));
        } else if (const auto q = lineOnlyResumedLine.match(text); q.hasMatch()) {
            const QString path = q.captured(2);
            earlier.stored.append({ path, FilePlace { 0, q.captured(1).toLongLong() }, QString(), QString(),
                contents.value(path), log, QString() });
            files.insert(path, contents.value(path));
        } else if (const auto n = notStoredLine.match(text); n.hasMatch()) {
            for (qsizetype i = earlier.stored.size() - 1; i >= 0; --i)
                if (earlier.stored[i].recno == n.captured(1)) {
                    earlier.stored.removeAt(i);
                    break;
                }
        } else if (const auto c = contentLine.match(text); c.hasMatch()) {
            contents.insert(c.captured(2), c.captured(1));
        } else if (text.startsWith(kResumeFileReadHead) || text.startsWith(kResumeSkippedHead)) {
            const QString path = text.mid(
                text.startsWith(kResumeFileReadHead) ? kResumeFileReadHead.size() : kResumeSkippedHead.size());
            earlier.read.append({ path, contents.value(path), log });
            files.insert(path, contents.value(path));
        } else if (text.startsWith(kResumeNotReadHead)) {
            const QString path = text.mid(kResumeNotReadHead.size());
            earlier.read.removeIf([&](const EarlierImport::Read& r) { return r.path == path; });
        } else if (text.startsWith(kResumeTakenOverHead)) {
            takenOver << text.mid(kResumeTakenOverHead.size());
        } else if (const auto c = savedLine.match(text); c.hasMatch()) {
            run.savedSaid = c.captured(1).toInt();
        }
    }
    run.storedNamed = int(std::count_if(earlier.stored.cbegin(), earlier.stored.cend(),
        [](const EarlierImport::Stored& s) { return !s.recno.isEmpty(); }));
    // What a later run took over is that run's: this log no longer speaks for it.
    earlier.stored.removeIf([&](const EarlierImport::Stored& s) { return takenOver.contains(s.path); });
    earlier.read.removeIf([&](const EarlierImport::Read& r) { return takenOver.contains(r.path); });
    for (const QString& path : std::as_const(takenOver))
        files.remove(path);
    earlier.openFiles.append(files);
    earlier.runs.append(run);
    earlier.settling.append(QStringList());
    return earlier;
}

void SettleNamedRecords(EarlierImport& earlier, int log,
    const std::function<bool(const EarlierImport::Stored&)>& notCommitted, const QString& why, bool unsure)
{
    while (earlier.settling.size() <= log)
        earlier.settling.append(QStringList());
    QStringList& lines = earlier.settling[log];
    QSet<QString> cut; // the log's files some of whose named records were not committed
    int taken = 0;
    earlier.stored.removeIf([&](const EarlierImport::Stored& s) {
        if (s.log != log || s.recno.isEmpty() || !notCommitted(s))
            return false;
        lines << (unsure ? kResumeUnconfirmedHead : kResumeNotStoredHead) + s.recno + why;
        cut.insert(s.path);
        ++taken;
        return true;
    });
    // The file was read to its end, but what the database keeps of it ends before: not read whole.
    earlier.read.removeIf([&](const EarlierImport::Read& r) {
        if (r.log != log || !cut.contains(r.path))
            return false;
        lines << kResumeNotReadHead + r.path;
        return true;
    });
    // The count the stopped run gave counted what it knew committed: the settle knows better. Records read
    // again (unsure) are no longer counted as the run's.
    if (log < earlier.runs.size()) {
        EarlierImport::Run& run = earlier.runs[log];
        run.storedNamed -= taken;
        if (run.savedSaid >= 0 && run.savedSaid != run.storedNamed) {
            lines << kResumeSavedCorrectedHead
                    + QStringLiteral("%1条记录（前面“此前的%2条记录已经导入”和停止时所说的导入条数以此为准）")
                          .arg(run.storedNamed)
                          .arg(run.savedSaid);
            run.savedSaid = run.storedNamed;
        }
    }
}

void SettleByRunMark(EarlierImport& earlier, int log, const QString& mark)
{
    // "<n> <recno>": n counts the records the log names as stored.
    const int committed = JobJournal::MarkedItem(mark);
    SettleNamedRecords(
        earlier, log,
        [&](const EarlierImport::Stored& s) { return !s.key.isEmpty() && JobJournal::MarkedItem(s.key) > committed; },
        QStringLiteral("（预先记下，没有提交）"));
}

EarlierImport ReadEarlierImports(const QString& folder, const QStringList& nameFilters)
{
    EarlierImport earlier;
    for (const QString& path : JobLog::Unfinished(folder, nameFilters)) {
        // A log whose lock another program holds is that program's run, going on: no run that did not end.
        const SharedFileLock lock(path, 0);
        if (!lock.held())
            continue;
        QFile file(path);
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        EarlierImport one = ParseImportLog(file.readAll(), 0);
        one.logs << path;
        one.runs[0].id = JobLog::RunOf(path);
        earlier.add(one);
    }
    return earlier;
}

bool TakeOverEarlierImports(const EarlierImport& earlier, const QStringList& files, MarcImportLog& log, QString* why)
{
    // What this run goes on after, in its own log first: a kill from here on leaves it said there.
    bool carried = false;
    for (const QString& f : files) {
        const bool read = earlier.wasRead(f);
        const FilePlace last = earlier.lastPlace(f);
        if (!read && last.piece == 0)
            continue;
        log.content(f);
        if (read)
            log.skippedAsRead(f);
        else
            log.resumedAfter(f, last);
        carried = true;
    }
    if (carried && !log.sync()) {
        *why = log.fault();
        return false;
    }
    const QString taker = QDir::toNativeSeparators(log.path());
    for (qsizetype i = 0; i < earlier.logs.size(); ++i) {
        // The earlier run's log under this run's name was moved beside by this run's open.
        const QString earlierLog = earlier.logs[i] == log.path() ? log.keptEarlier() : earlier.logs[i];
        if (earlierLog.isEmpty())
            continue;
        const QHash<QString, QString> open = earlier.openFiles.value(i);
        QStringList taken;
        for (auto f = open.cbegin(); f != open.cend(); ++f)
            if (earlier.handles(f.key(), f.value(), files))
                taken << f.key();
        taken.sort();
        // What its settle found untrue in it first, whether or not this run takes any of it over; then
        // what this run takes over.
        QStringList lines = earlier.settling.value(i);
        for (const QString& path : std::as_const(taken))
            lines << kResumeTakenOverHead + path;
        if (!taken.isEmpty())
            lines << QStringLiteral("（以上文件由 %1 的运行接手）").arg(taker);
        // A line a kill cut short is ended first: the lines added stand on lines of their own.
        if (!JobJournal::Settle(earlierLog, lines, why))
            return false;
        // The run's mark in the database goes once nothing reads its log again.
        if (open.isEmpty() || taken.size() == open.size())
            JobJournal::TakeUp(earlierLog, earlier.runs.value(i).id);
    }
    return true;
}
