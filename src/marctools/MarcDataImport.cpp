#include "marctools/MarcDataImport.h"

#include "core/ErrorRecord.h"
#include "core/JobRunMarks.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/MessagePrompt.h"
#include "core/ResultShape.h"
#include "core/SysEnvironment.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/RecordLoading.h"
#include "marc/RecordNumbers.h"
#include "marc/RecordSaving.h"
#include "platform/db/Connection.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/SharedFileLock.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

// The number failure goes to the run as the record's reason.
void reportDbFailure()
{
    ReportMarcError();
}

} // namespace

MarcImportStamp ImportStamp(int familyOption, int typeOption, const QString& docType, const QString& oper, bool pinyin)
{
    MarcImportStamp s;
    s.kind = short(qBound(0, familyOption, 2));
    const bool us = typeOption == 1;
    s.marcType = us ? QStringLiteral("U") : QStringLiteral("C");
    if (s.kind == 2)
        s.marcType = s.marcType.toLower();
    s.lang = us ? QStringLiteral("eng") : QStringLiteral("chi");
    s.country = us ? QStringLiteral("US") : QStringLiteral("CN");
    s.docType = docType;
    s.oper = oper.left(4);
    s.pinyin = pinyin;
    return s;
}

qint64 HighestStoredNumber(short kind)
{
    const MarcFamily& family = GetMarcFamily(kind);
    ResultShape rs;
    gResult = LIB_DB_Select(QStringLiteral("SELECT max(%1) FROM %2").arg(family.recNoColumn, family.headerTable), rs);
    if (gResult < 0)
        return -1;
    if (rs.recordCount() == 0 || rs.text(0, 0).trimmed().isEmpty())
        return 0;
    // The digits as they stand: a double rounds a number of more than 15 digits.
    const QString text = rs.text(0, 0).trimmed();
    bool whole = false;
    const qint64 number = text.toLongLong(&whole);
    return whole ? number : qRound64(text.toDouble());
}

QByteArray ImportRecordBytes(QByteArray bytes, bool pinyin)
{
    if (pinyin)
        bytes.replace(QByteArrayView("\x1F"
                                     "9"),
            QByteArrayView("\x1F"
                           "A"));
    return bytes;
}

short StampImportedRecord(MarcRecord& r, const MarcImportStamp& stamp, qint64 number)
{
    r.kind = stamp.kind;
    r.recno = RecordNumberText(number);
    r.marc_type = FixedText<1>(stamp.marcType);
    r.lang = FixedText<3>(stamp.lang);
    r.country = FixedText<2>(stamp.country);
    r.use_flag = FixedText<1>(u"4");
    r.cata_oper = FixedText<4>(stamp.oper);
    r.doc_type = FixedText<2>(stamp.docType);
    ResetMarcCursor();
    if (stamp.kind == 2 && stamp.marcType == u"c") {
        const QString old001 = NextMarcField(r, u"001");
        if (!old001.isEmpty() && AddMarcField(r, MarcField { FixedText<3>(u"015"), QStringLiteral("  "), old001 }) < 0)
            return -1;
    }
    const MarcField field001 { FixedText<3>(u"001"), QString(), r.recno };
    int first001 = -1;
    for (int i = 0; i < UsedEntries(r) && first001 < 0; ++i)
        if (r.dir[size_t(i)].tag.view() == u"001")
            first001 = i;
    if ((first001 >= 0 ? ReplaceMarcField(r, first001, field001) : AddMarcField(r, field001)) < 0)
        return -1;
    if (SortMarcFields(r) < 0)
        return -1;
    if (stamp.pinyin && DeleteMarcField(r, u"905") < 0)
        return -1;
    return 0;
}

short SaveImportedRecord(MarcRecord& record, const MarcImportStamp& stamp, qint64 previous, qint64* number,
    const std::function<short(qint64)>& beforeCommit, bool reserved)
{
    *number = previous + 1;
    if (LIB_DB_BeginTrans() < 0) {
        reportDbFailure();
        return -1;
    }
    // A reserved number is below the register already: the raise leaves it there.
    const qint64 raised
        = RaiseMarcRegister(stamp.kind, previous + 1, reserved ? RegisterRaise::AtLeast : RegisterRaise::NextAtLeast);
    const qint64 n = raised < 0 || !reserved ? raised : previous + 1;
    short status = n < 0 ? -1 : 0;
    if (status < 0)
        reportDbFailure();
    else
        *number = n;
    // Past the last ten-digit number there is none to give: refused, the register rolled back with the
    // record.
    if (status == 0 && !RecordNumberFits(n)) {
        RaiseRecordNumberRefusal(QStringLiteral("SaveImportedRecord"), n);
        ReportMarcError();
        status = -1;
    }
    if (status == 0)
        status = StampImportedRecord(record, stamp, n);
    if (status == 0)
        status = SaveMarc(record, 1);
    if (status == 0 && beforeCommit)
        status = beforeCommit(n);
    if (status == 0 && LIB_DB_CommitTrans() < 0) {
        reportDbFailure();
        status = -1;
    }
    if (status < 0)
        LIB_DB_Rollback();
    return status;
}

short SaveImportedRecordAtOnce(MarcRecord& record, const MarcImportStamp& stamp, qint64 number, const QString& date,
    const std::function<short(qint64)>& beforeCommit)
{
    if (!RecordNumberFits(number))
        return 1; // refused, in its own words, by SaveImportedRecord
    // What fails here is reported again, in its own words, when the record is saved step by step; only a
    // lost connection, which ends the run, is reported from here.
    SilencedMarcReports silenced;
    MarcRecord stamped = record;
    short status = LIB_DB_BeginTrans();
    if (status == 0)
        status = StampImportedRecord(stamped, stamp, number);
    if (status == 0) {
        status = LIB_DB_BatchCommit([&]() -> short {
            if (SaveMarc(stamped, 1, date) < 0)
                return -1;
            return beforeCommit ? beforeCommit(number) : short(0);
        });
    }
    silenced.restore();
    if (status == 0) {
        record = std::move(stamped);
        return 0;
    }
    const ErrorRecord failure = silenced.failure();
    LIB_DB_Rollback();
    if (gOraDatabase && gOraDatabase->connection().isBroken()) {
        RestoreErrorRecord(failure);
        reportDbFailure();
        return -1;
    }
    ClearRuntimeError();
    ClearErrorRecord();
    LogStorageFaultBeforeRetry(failure, QStringLiteral("记录号") + RecordNumberText(number));
    return 1;
}

void LogStorageFaultBeforeRetry(const ErrorRecord& failure, const QString& what)
{
    if (!db::isStorageError(failure.oraCode))
        return;
    const ErrorRecord before = CurrentErrorRecord();
    LIB_WriteLogFile(QString(),
        what + QStringLiteral("：数据库写到磁盘时出错，再逐步存入一次（%1）").arg(failure.description), 0);
    RestoreErrorRecord(before);
}

qint64 ReserveImportNumbers(short kind, qint64 previous, int count, int* reserved)
{
    *reserved = 0;
    if (LIB_DB_BeginTrans() < 0)
        return -1;
    // Both raises under the register's row lock: a workstation numbering meanwhile waits, then numbers past.
    const qint64 first = RaiseMarcRegister(kind, previous + 1, RegisterRaise::NextAtLeast);
    const qint64 last = qMin(first + count - 1, kLastRecordNumber);
    short status = first < 0 ? short(-1) : short(0);
    if (status == 0 && first > kLastRecordNumber) {
        LIB_DB_Rollback(); // none left to give: each record is refused in SaveImportedRecord's words
        return first;
    }
    if (status == 0 && last > first && RaiseMarcRegister(kind, last, RegisterRaise::AtLeast) < 0)
        status = -1;
    if (status == 0 && LIB_DB_CommitTrans() < 0)
        status = -1;
    if (status < 0) {
        const ErrorRecord failure = CurrentErrorRecord();
        LIB_DB_Rollback();
        RestoreErrorRecord(failure);
        return -1;
    }
    *reserved = int(last - first + 1);
    return first;
}

short RaiseRegisterAfterImport(short kind, qint64 lastNumber)
{
    if (LIB_DB_BeginTrans() < 0) {
        reportDbFailure();
        return -1;
    }
    // A number past the last record number was refused, never used: the register stops at the last.
    const qint64 used = qMin(lastNumber, kLastRecordNumber);
    if (RaiseMarcRegister(kind, used, RegisterRaise::AtLeast) < 0 || LIB_DB_CommitTrans() < 0) {
        const ErrorRecord failure = CurrentErrorRecord();
        LIB_DB_Rollback();
        RestoreErrorRecord(failure);
        reportDbFailure();
        return -1;
    }
    return 0;
}

QString MarcImportLog::TmpFolder()
{
    const QString tmp = gPaths.value(PathIndex::Tmp);
    return tmp.isEmpty() ? QDir::tempPath() + u'/' : tmp;
}

QString MarcImportLog::LogPath()
{
    return TmpFolder() + QStringLiteral("log.txt");
}

QStringList MarcImportLog::LogNames()
{
    return { QStringLiteral("log.txt"), QStringLiteral("log.unfinished-*.txt") };
}

bool MarcImportLog::open(QString* why)
{
    return openAt(LogPath(), why);
}

bool MarcImportLog::openAt(const QString& path, QString* why)
{
    close();
    m_fault.clear();
    m_ahead.restart();
    m_taken.reset();
    m_unsyncedDenial = false;
    m_path = path;
    m_lastKey.clear();
    return m_log.open(path, why);
}

void MarcImportLog::write(const QByteArray& bytes, bool durably)
{
    if (!m_fault.isEmpty())
        return;
    if (!(durably ? m_log.writeDurably(bytes) : m_log.write(bytes)))
        m_fault = QDir::toNativeSeparators(m_path) + QStringLiteral("：") + m_log.errorString();
    else if (durably)
        m_unsyncedDenial = false;
}

bool MarcImportLog::sync()
{
    if (m_fault.isEmpty() && !m_log.sync())
        m_fault = QDir::toNativeSeparators(m_path) + QStringLiteral("：") + m_log.errorString();
    if (m_fault.isEmpty())
        m_unsyncedDenial = false;
    return m_fault.isEmpty();
}

void MarcImportLog::line(const QString& text)
{
    write(JobLog::LineBytes(text) + "\r\n");
}

void MarcImportLog::file(const QString& path)
{
    line(QStringLiteral("MARC 文件：") + path);
    content(path);
}

void MarcImportLog::content(const QString& path)
{
    const QString content = ImportFileContent(path);
    if (!content.isEmpty())
        line(QStringLiteral("文件内容：") + content + QStringLiteral("：") + path);
}

void MarcImportLog::skippedAsRead(const QString& path)
{
    line(QStringLiteral("跳过上次已读完的文件：") + path);
}

namespace {

const QString kStoredHead = QStringLiteral("已存入 记录号");
const QString kNotStoredHead = QStringLiteral("没有存入 记录号");
const QString kFileReadHead = QStringLiteral("文件读完：");
const QString kResumedHead = QStringLiteral("接着上次导入 第");

} // namespace

// "第<piece>条 第<line>行"
QString placeText(FilePlace place)
{
    return QStringLiteral("第%1条 第%2行").arg(place.piece).arg(place.line);
}

namespace {

// The path last: it may hold blanks.
QByteArray storedLine(const QString& path, FilePlace place, const QString& recno, const QString& digest)
{
    const QString text = kStoredHead + recno + u' ' + placeText(place)
        + (digest.isEmpty() ? QString() : QStringLiteral(" 摘要") + digest) + QStringLiteral("：") + path;
    return JobLog::LineBytes(text) + "\r\n";
}

} // namespace

void MarcImportLog::stored(const QString& path, FilePlace place, const QString& recno, const QString& digest)
{
    // Records named ahead of this one that were read before it did not come to their commit.
    while (!m_ahead.empty() && (m_ahead.next().path != path || m_ahead.next().place.piece < place.piece))
        denyAhead();
    if (!m_ahead.empty() && digest.isEmpty() && m_ahead.next().place.piece == place.piece
        && m_ahead.next().recno == recno) {
        m_taken = m_ahead.next();
        m_lastKey = m_ahead.takeNext();
        // Named and synced with its slice; what was said since of records not stored goes to the disk
        // before this commit, which moves the run's mark past them.
        if (m_unsyncedDenial)
            sync();
        return;
    }
    // Not the record named next: every record still named ahead is said not stored (this commit comes
    // before theirs would, and the mark must never pass a record named that is not committed), and this
    // one is named alone. On the disk before the record's commit: a power cut never leaves a record stored
    // that the log does not name.
    dropAhead();
    m_taken.reset();
    write(storedLine(path, place, recno, digest), true);
    m_lastKey = m_ahead.nameAlone(recno);
}

void MarcImportLog::storedAhead(const QString& path, FilePlace place, const QString& recno)
{
    write(storedLine(path, place, recno, QString()));
    m_ahead.name({ path, place, recno }, recno);
}

bool MarcImportLog::namesAhead(const QString& recno) const
{
    return m_ahead.any([&](const Ahead& a) { return a.recno == recno; });
}

void MarcImportLog::denyAhead()
{
    line(kNotStoredHead + m_ahead.next().recno + QStringLiteral("（预先记下，没有存入）"));
    m_unsyncedDenial = true;
    m_ahead.dropNext();
}

void MarcImportLog::dropAhead()
{
    m_taken.reset();
    while (!m_ahead.empty())
        denyAhead();
}

void MarcImportLog::takeBack(const QString& recno)
{
    if (!m_taken || m_taken->recno != recno) {
        notStored(recno);
        return;
    }
    m_ahead.putBack(std::move(*m_taken), m_lastKey);
    m_taken.reset();
}

short MarcImportLog::markStored() const
{
    return WriteRunMark(m_log.runId(), m_lastKey);
}

void MarcImportLog::notStored(const QString& recno)
{
    line(kNotStoredHead + recno + QStringLiteral("（出错，已回滚）"));
    m_unsyncedDenial = true;
}

void MarcImportLog::outcomeUnknown(const QString& recno)
{
    m_taken.reset(); // its key may be the run's mark: never named again
    line(QStringLiteral("记录号%1%2，是否存入不明：下次导入时按提交标记核对").arg(recno, CommitAnswerLostWords()));
}

void MarcImportLog::fileRead(const QString& path)
{
    dropAhead();
    line(kFileReadHead + path);
}

void MarcImportLog::resumedAfter(const QString& path, FilePlace place)
{
    line(kResumedHead + QStringLiteral("%1条 第%2行之后：").arg(place.piece).arg(place.line) + path);
}

short LogAndMarkImported(MarcImportLog& log, const QString& path, FilePlace place, const QString& recno)
{
    log.stored(path, place, recno);
    if (!log.written()) {
        RaiseMarcError(QStringLiteral("SaveImportedRecord"), QStringLiteral("导入日志不能写入，记录没有存入"));
        ReportMarcError();
        return -1;
    }
    if (log.markStored() < 0) {
        reportDbFailure();
        return -1;
    }
    return 0;
}

EarlierImport ReadEarlierImport()
{
    return ReadEarlierImports(MarcImportLog::TmpFolder(), MarcImportLog::LogNames());
}

EarlierImport ReadEarlierImport(const QString& path)
{
    EarlierImport earlier;
    if (!JobLog::LeftUnfinished(path))
        return earlier;
    const SharedFileLock lock(path, 0);
    const QFileInfo info(path);
    QFile file(path);
    if (!lock.held() || info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly))
        return earlier;
    earlier = ParseImportLog(file.readAll());
    earlier.logs << path;
    earlier.runs[0].id = JobLog::RunOf(path);
    return earlier;
}

bool AskToGoOnAfterEarlierImport(
    EarlierImport& earlier, const QStringList& files, const QString& title, const QString& wholeAgain)
{
    earlier.setRunFiles(files);
    if (!earlier.touches(files)) {
        earlier.forget();
        return true;
    }
    QStringList done;
    for (const QString& f : files) {
        const FilePlace last = earlier.lastPlace(f);
        // The same bytes under another name are the file the earlier run read: both names are said.
        QString name = QDir::toNativeSeparators(f);
        if (const QString before = earlier.earlierName(f); !before.isEmpty())
            name += QStringLiteral("（上次导入时名为 %1）").arg(QDir::toNativeSeparators(before));
        if (earlier.wasRead(f))
            done << QStringLiteral("%1：已读完").arg(name);
        else if (last.piece > 0)
            done << QStringLiteral("%1：已存入到第%2条（第%3行）")
                        .arg(name, QString::number(last.piece), QString::number(last.line));
    }
    QStringList logs;
    for (const QString& log : earlier.logs)
        logs << QDir::toNativeSeparators(log);
    QString unsure;
    if (earlier.unsureRecords > 0) {
        QStringList markless;
        for (const QString& log : earlier.markless)
            markless << QDir::toNativeSeparators(log);
        unsure
            = QStringLiteral("\r注意：%1 的运行在数据库中的提交标记不见了，它记下的已存入记录中有%2条无法确定是否存入"
                             "（它们的记录号下有记录，也可能是别人存入的）。选“是”会把它们当作已存入跳过。\r")
                  .arg(markless.join(QStringLiteral("、")))
                  .arg(earlier.unsureRecords);
    }
    const QString text = QStringLiteral("上次导入这些文件没有做完（它的日志保留在 %1 旁边）：\r%2\r%4\r"
                                        "是：跳过上次已存入的记录，从其后接着导入；\r"
                                        "否：从头导入（%3）；\r"
                                        "取消：不导入。")
                             .arg(logs.join(QStringLiteral("、")), done.join(u'\r'), wholeAgain, unsure);
    const short answer = MsgBox(text, PromptButtons::YesNoCancel, PromptIcon::Question, title, PromptAnswer::Yes);
    if (answer == PromptAnswer::Cancel)
        return false;
    if (answer != PromptAnswer::Yes)
        earlier.forget();
    return true;
}

namespace {

// Whether the family holds the record logged as stored: its number, and under it the record the run
// stored (its digest, when logged). 1 yes, 0 no, -1 when the check failed.
short holdsLoggedRecord(const EarlierImport::Stored& logged, short kind)
{
    const std::optional<QString> text = ReadStoredMarcText(kind, logged.recno);
    if (!text)
        return -1;
    if (text->isEmpty())
        return 0;
    if (logged.digest.isEmpty())
        return 1;
    MarcRecord record;
    if (StoredTextToMarc(*text, record) < 0)
        return 0;
    return StoredRecordDigest(record) == logged.digest ? 1 : 0;
}

// A log whose run's mark is gone, settled by what the database holds where that tells: a record read again
// is found stored and not stored twice (the wizard's records keep their numbers), so each is read again;
// the three-family import numbers every record anew, so a record whose number holds nothing was not
// stored, and one whose number holds a record may be the run's or another save's: the operator is asked
// (EarlierImport::markless).
short settleWithoutMark(EarlierImport& earlier, int log, short kind, UnmarkedLast unmarked)
{
    if (unmarked == UnmarkedLast::ReadAgain) {
        SettleNamedRecords(
            earlier, log, [](const EarlierImport::Stored&) { return true; },
            QStringLiteral("（提交标记不见了，再读一次）"), true);
        return 0;
    }
    bool failed = false;
    int unsure = 0;
    SettleNamedRecords(
        earlier, log,
        [&](const EarlierImport::Stored& s) {
            const short holds = failed ? short(1) : holdsLoggedRecord(s, kind);
            failed = failed || holds < 0;
            unsure += holds > 0 ? 1 : 0;
            return holds == 0;
        },
        QStringLiteral("（提交标记不见了，数据库中没有这个记录号）"));
    if (failed)
        return -1;
    if (unsure > 0) {
        earlier.markless << earlier.logs.value(log);
        earlier.unsureRecords += unsure;
    }
    return 0;
}

} // namespace

short SettleLastStored(EarlierImport& earlier, short kind, UnmarkedLast unmarked)
{
    for (int log = 0; log < int(earlier.logs.size()); ++log) {
        const EarlierImport::Run run = earlier.runs.value(log);
        if (!run.id.isEmpty()) {
            if (run.lastKey.isEmpty())
                continue;
            const std::optional<QString> mark = LastRunMark(run.id);
            if (!mark)
                return -1;
            // The mark names the last record the run committed; the records the log names after it (a
            // slice named ahead of its commits, the commits a power cut lost) were not committed.
            if (!mark->isEmpty()) {
                SettleByRunMark(earlier, log, *mark);
                continue;
            }
            // A log that names records while its run has no mark: its run was killed before its first
            // commit, or its mark's row was deleted since. Never read as "nothing committed".
            if (settleWithoutMark(earlier, log, kind, unmarked) < 0)
                return -1;
            continue;
        }
        if (unmarked == UnmarkedLast::ReadAgain) {
            for (qsizetype i = earlier.stored.size() - 1; i >= 0; --i)
                if (earlier.stored[i].log == log && !earlier.stored[i].recno.isEmpty()) {
                    earlier.stored.removeAt(i);
                    break;
                }
            continue;
        }
        for (qsizetype i = earlier.stored.size() - 1; i >= 0; --i) {
            const EarlierImport::Stored& s = earlier.stored[i];
            if (s.log != log || s.recno.isEmpty())
                continue;
            const short holds = holdsLoggedRecord(s, kind);
            if (holds < 0)
                return -1;
            if (holds == 0)
                earlier.stored.removeAt(i);
            break;
        }
    }
    return 0;
}

void MarcImportLog::passedOver(const JobInputs& inputs)
{
    for (const QString& path : inputs.passedOver)
        line(QStringLiteral("跳过本次导入写入的文件：") + path);
    for (const QString& path : inputs.leftBeside)
        line(QStringLiteral("跳过程序留下的日志、标记、锁或没有写完的文件：") + path);
    for (const QString& path : inputs.databaseFiles)
        line(QStringLiteral("跳过数据库的文件：") + DatabaseFileReason(path));
}

void MarcImportLog::failure(const QString& head, const QStringList& reasons, const QByteArray& recordBytes)
{
    line(QStringLiteral("MARC 转换 Error!") + (head.isEmpty() ? QString() : QStringLiteral(" ") + head));
    for (const QString& r : reasons)
        line(r);
    // The bytes as read, so the record can be mended and imported again from the log.
    bytesLine(recordBytes);
    line(QString(37, u'-'));
}

void MarcImportLog::bytesLine(const QByteArray& bytes)
{
    // One line whatever the bytes hold: the next run reads no record stored or file read from them.
    write(LoggedRecordBytes(bytes) + "\r\n");
}

void MarcImportLog::close()
{
    m_log.close();
}

void MarcImportLog::finish()
{
    dropAhead();
    if (!m_log.isOpen())
        return;
    if (!m_log.finish()) {
        if (m_fault.isEmpty())
            m_fault = QDir::toNativeSeparators(m_path) + QStringLiteral("：") + m_log.errorString();
        return;
    }
    // Only once the log is no longer read as a run's that did not end: a kill before leaves the mark
    // its log needs.
    if (m_ahead.named() > 0)
        RemoveRunMark(m_log.runId());
}

QString ImportEndMessage(const QString& job, const MarcImportLog& log, bool failures, const ImportStop& stop)
{
    if (stop.stopped()) {
        JobWords words;
        words.verb = QStringLiteral("导入");
        QString why = stop.why;
        if (!log.written()) {
            why = QStringLiteral("导入日志不能写入：") + log.fault();
            words.closing = QStringLiteral("此前出错的记录没有全部记入日志。");
        }
        return QStringLiteral("E") + StoppedJobText(job, why, stop.where, stop.tally, words);
    }
    if (log.written())
        return failures ? QStringLiteral("ICM301") : QStringLiteral("ICM300");
    return QStringLiteral("E数据导入完成，但导入日志没有写完（%1），日志中的记载不完整。").arg(log.fault());
}
