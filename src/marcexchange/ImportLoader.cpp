#include "marcexchange/ImportLoader.h"

#include "core/ErrorReporter.h"
#include "core/JobRunMarks.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/ResultShape.h"
#include "core/StoppedJob.h"
#include "core/StoredNumbers.h"
#include "core/SysParams.h"
#include "jobjournal/JobJournal.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "marc/LockedRecordJob.h"
#include "marc/MarcErrors.h"
#include "marc/RecordNumbers.h"
#include "marc/RecordSaving.h"
#include "marcexchange/HoldingsFields.h"
#include "marcexchange/ImportNumbering.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmImport01.h"
#include "marctools/MarcImportLog.h"
#include "marctools/MarcJobRun.h"
#include "platform/db/Connection.h"
#include "platform/db/ServerClock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTime>

#include <deque>
#include <optional>

namespace {

constexpr int kSpeedRecords = 100;
const QString kSource = QStringLiteral("ImportMarcFiles");
const QString kMarcError = QStringLiteral("MARC 转换 Error!");
const QString kHoldingsError = QStringLiteral("CallNo/Prop/Item 转换 Error!");
const QString kDashes = QString(26, u'-');
const QString kCallNumberTag(HoldingsFields::kCallNumberTag);
const QString kCopyTag(HoldingsFields::kCopyTag);

QString timeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

// Raises a failure of the record in hand that is no database status, for the run to collect.
short refuse(const QString& why)
{
    RaiseMarcError(kSource, why);
    ReportMarcError();
    return -1;
}

// The database's failure of the record in hand, for the run to collect.
short dbFailure()
{
    ReportMarcError();
    return -1;
}

// The record as it is stored: without the fields that became its holdings, which the next export
// writes anew from them, and without the discard list's fields.
short storedForm(const MarcRecord& record, const RecordHoldings& holdings, MarcRecord* stored)
{
    *stored = record;
    if (DeleteMarcFieldsAt(*stored, holdings.usedFields) < 0)
        return -1;
    for (const QString& tag : MarcExchangeParam.DiscardFields)
        if (DeleteMarcField(*stored, tag) < 0)
            return -1;
    return 0;
}

// One run: the files, the records of each, the counters and the log.
class ImportRun
{
public:
    ImportRun(MarcJobRun& run, const ImportDisplay& display)
        : m_run(run)
        , m_display(display)
    {
    }

    // False once the run has stopped (the connection to the database was lost).
    bool importFile(const QString& path);
    void show();

    ImportProgress progress;
    MarcImportLog log;
    HoldingWidths widths;
    ImportStop stop; // where and why the run stopped before its end, and the records never tried
    EarlierImport resume; // what the run passes over: the records earlier runs that did not end stored

private:
    bool importPiece(const IsoFilePiece& piece, FilePlace at, const QString& path);
    short importRecord(const IsoFilePiece& piece, FilePlace at, const QString& path, QString* heading);
    // Names the record in hand (its place and guessed number) and the records read after it as stored, ahead
    // of their commits (MarcImportLog::storedAhead), and syncs the log once for them all.
    void nameSliceAhead(const QString& path, FilePlace at, const QString& recno, const IsoFilePiece& current);
    // Logs the record as stored, before its commit: after a kill the log names every record whose rows
    // the database may hold. False when the log did not take the line (the record is then rolled back).
    bool logStored(const QString& path, FilePlace at, const QString& recno);
    // A record and its holdings in one transaction sent at once: 0 committed, -1 failed on a lost
    // connection (reported), 1 failed otherwise, rolled back with nothing reported or logged.
    // elsewhere, for a new record under a number of its own: the file's record is looked for by its content
    // first in the transaction (FindFileRecordUnderLock), and when found there, the transaction is rolled
    // back and kFoundElsewhere returned with its number in *elsewhere.
    short storeAtOnce(const MarcRecord& record, bool exists, RecordHoldings& holdings, const QString& date,
        const std::function<bool()>& logStored, HoldingsCount* count, QString* elsewhere);
    // The same, statement by statement: a refused call number is logged and counted and the record
    // goes on; 0 committed, -1 failed (reported, rolled back), or kFoundElsewhere.
    short storeStepByStep(const MarcRecord& record, bool exists, RecordHoldings& holdings, const QString& date,
        const std::function<bool()>& logStored, QString* heading, HoldingsCount* count, QString* elsewhere);
    static constexpr short kFoundElsewhere = 2;
    void countCommitted(
        const QString& recno, bool existed, const RecordHoldings& holdings, const HoldingsCount& count, bool meanwhile);
    void countFailure(const QString& heading, const QByteArray& bytes);
    void countRecord();
    // The numbers guessed for the records read ahead of the one in hand.
    QStringList numbersAhead() const;

    MarcJobRun& m_run;
    // The records read from the file ahead of the one in hand, so that their numbers are asked for
    // together with its own.
    std::deque<IsoFilePiece> m_ahead;
    // The number guessed for each piece read ahead (empty where none), guessed once as it is read.
    std::deque<QString> m_aheadNumbers;
    FileRecordNumbers m_numbers { [this](const MarcRecord& record, MarcRecord* form) {
                                     return storedForm(record, ReadHoldings(record, &widths), form);
                                 },
        [this] { return numbersAhead(); } };
    const ImportDisplay& m_display;
    QElapsedTimer m_elapsed;
    qint64 m_speedMarkMs = 0;
    int m_speedCount = 0;
    bool m_counted = false; // a record was counted since the counters were last shown
    int m_sliceRecords = MarcImportLog::kSliceRecords; // the records the next slice names at most
    // A number the register is known to stand at or past, committed: a record numbered up to it is
    // stored without raising the register again in its transaction.
    qint64 m_registerPast = 0;
};

void ImportRun::show()
{
    // The clock is read when the counters are shown, not for every record: reading the local time
    // looks at the time zone file each time, a twentieth of an import's work.
    if (m_counted) {
        progress.curTime = timeOfDay();
        m_counted = false;
    }
    if (m_display)
        m_display(progress);
}

bool ImportRun::importFile(const QString& path)
{
    if (!m_elapsed.isValid())
        m_elapsed.start();
    if (resume.wasRead(path)) {
        log.content(path);
        log.skippedAsRead(path);
        return true;
    }
    log.file(path);
    const FilePlace resumeAfter = resume.lastPlace(path);
    if (resumeAfter.piece > 0)
        log.resumedAfter(path, resumeAfter);
    if (!log.written()) {
        stop.where = QStringLiteral("读%1之前").arg(path);
        stop.tally.untried += IsoFileReader::CountPieces(path);
        return false;
    }
    IsoFileReader reader(path);
    QString why;
    if (!reader.open(&why)) {
        m_run.runBeforeFile(path, [&] { return refuse(FileUnreadableReason(path, why)); });
        countFailure(kMarcError, QByteArray());
        return true;
    }
    // A file that holds bytes but no record is named, never copied: its bytes are no catalogue's.
    if (IsoFileReader::HoldsNoRecord(path)) {
        m_run.runBeforeFile(path, [&] { return refuse(NotMarcFileReason(path)); });
        countFailure(kMarcError, QByteArray());
        return true;
    }
    // The register stands past the file's numbers before any of its records is stored: no other
    // workstation is given one of them meanwhile.
    qint64 registerPast = 0;
    FileReadLimit limit;
    if (RaiseRegisterPastFile(path, &limit, &registerPast) < 0) {
        m_run.runBeforeFile(path, [] { return dbFailure(); });
        if (m_run.stopped()) {
            stop.where = QStringLiteral("读%1之前").arg(path);
            stop.why = m_run.stopReason();
            stop.tally.untried += IsoFileReader::CountPieces(path);
            return false;
        }
        countFailure(kMarcError, QByteArray());
        return true;
    }
    m_registerPast = qMax(m_registerPast, registerPast);
    if (limit.pieces == 0) { // nothing of it numbered: nothing of it stored
        m_run.runBeforeFile(path, [&] { return refuse(limit.reason); });
        countFailure(kMarcError, QByteArray());
        return true;
    }
    IsoFilePiece piece; // the last piece read: where a read that failed stopped
    bool more = true;
    int read = 0;
    const auto readAhead = [&] {
        while (more && m_ahead.size() < size_t(FileRecordNumbers::kNumbers)) {
            more = (limit.whole() || read < limit.pieces) && reader.next(piece);
            if (more) {
                ++read;
                m_aheadNumbers.push_back(piece.isRecord ? ImportNumberGuess(piece.bytes) : QString());
                m_ahead.push_back(piece);
            }
        }
    };
    m_ahead.clear();
    m_aheadNumbers.clear();
    int number = 0;
    for (readAhead(); !m_ahead.empty(); readAhead()) {
        const IsoFilePiece current = std::move(m_ahead.front());
        const QString currentNumber = std::move(m_aheadNumbers.front());
        m_ahead.pop_front();
        m_aheadNumbers.pop_front();
        if (++number <= resumeAfter.piece)
            continue; // stored by an earlier run
        if (log.namedAhead() == 0)
            nameSliceAhead(path, FilePlace { number, current.line }, currentNumber, current);
        const bool goOn = importPiece(current, FilePlace { number, current.line }, path);
        if (!goOn || !log.written()) {
            // A failure nobody could find afterwards stops the run after the record in hand.
            stop.where = (goOn ? QStringLiteral("%1第%2行之后") : QStringLiteral("%1第%2行"))
                             .arg(path, QString::number(current.line));
            stop.why = m_run.stopReason();
            // Past a limit the records were never numbered, their number unknown: counted nowhere.
            stop.tally.untried += int(m_ahead.size()) + (limit.whole() ? reader.countRest() : limit.pieces - read);
            return false;
        }
    }
    if (reader.error().isEmpty() && limit.whole()) {
        log.fileRead(path);
    } else if (piece.line == 0) { // nothing of it read: the file's failure as a whole
        m_run.runBeforeFile(
            path, [&] { return refuse(FileUnreadableReason(path, reader.error())); });
        countFailure(kMarcError, QByteArray());
    } else {
        // The records read were worked on; those after the failure were never read (or never numbered, when
        // the pass that raised the register met it), their number unknown.
        const QString reason
            = reader.error().isEmpty() ? limit.reason : FileNotReadWholeReason(path, piece.line, reader);
        m_run.fileNotReadWhole(reason);
        ++progress.filesNotReadWhole;
        log.line(reason);
        log.line(kDashes);
    }
    return true;
}

void ImportRun::nameSliceAhead(const QString& path, FilePlace at, const QString& recno, const IsoFilePiece& current)
{
    // The record in hand and those read after it, by the numbers their 001 fields hold, up to a number
    // named twice (a record's second copy in the file adds its holdings after the first is committed).
    // It stops as well before a record whose number another record holds: that record takes a number of
    // its own and is named alone, so no record named ahead is named again.
    const auto name = [&](FilePlace place, const QString& number, const IsoFilePiece& piece) {
        if (!IsRecordNumberText(number) || log.namesAhead(number) || m_numbers.heldByAnother(piece, number))
            return false;
        log.storedAhead(path, place, number);
        return true;
    };
    if (name(at, recno, current))
        for (size_t i = 0; i < m_ahead.size() && log.namedAhead() < m_sliceRecords; ++i)
            if (!name(FilePlace { at.piece + 1 + int(i), m_ahead[i].line }, m_aheadNumbers[i], m_ahead[i])
                && IsRecordNumberText(m_aheadNumbers[i]))
                break;
    if (log.namedAhead() > 0)
        log.sync();
    m_sliceRecords = qMin(m_sliceRecords * 2, MarcImportLog::kSliceRecords);
}

bool ImportRun::logStored(const QString& path, FilePlace at, const QString& recno)
{
    log.stored(path, at, recno);
    return log.written();
}

QStringList ImportRun::numbersAhead() const
{
    return QStringList(m_aheadNumbers.begin(), m_aheadNumbers.end());
}

bool ImportRun::importPiece(const IsoFilePiece& piece, FilePlace at, const QString& path)
{
    const QString place = QStringLiteral("%1第%2行").arg(path, QString::number(piece.line));
    QString heading = kMarcError;
    const int failedBefore = m_run.failed();
    const int unknownBefore = m_run.unknown();
    m_run.runRecord(place, [&] { return importRecord(piece, at, path, &heading); });
    if (m_run.unknown() > unknownBefore)
        ++progress.unknownRecords; // the log says so (MarcImportLog::outcomeUnknown)
    else if (m_run.failed() > failedBefore)
        countFailure(heading, piece.bytes);
    else
        ++progress.num;
    countRecord();
    return !m_run.stopped();
}

short ImportRun::importRecord(const IsoFilePiece& piece, FilePlace at, const QString& path, QString* heading)
{
    const ExchangeParams& params = MarcExchangeParam;
    if (!piece.isRecord)
        return refuse(NoRecordReason(piece));
    // A fresh record each time: nothing of the record before stays with it.
    MarcRecord record;
    QString why;
    if (IsoBytesToMarc(piece.bytes, record, &why) < 0)
        return refuse(QStringLiteral("记录不能读取：") + why);

    const QChar type = record.leader.at(7);
    if (type == u'm' || type == u'M')
        record.doc_type = QStringLiteral("01");
    else if (type == u's' || type == u'S')
        record.doc_type = QStringLiteral("11");
    else
        record.doc_type = params.DocTypeCode;
    record.use_flag = params.UseFlag;
    record.marc_type = params.MarcType;
    record.lang = params.LangCode;
    record.country = params.CountryCode;
    record.cata_oper = GetSysInfo(4).toString().left(4);
    ResetMarcCursor();
    record.recno = NextMarcField(record, u"001");
    // The number is the record's key: a file without the system's numbers belongs to the three-family
    // import, which numbers its records.
    if (!IsRecordNumberText(record.recno))
        return refuse(record.recno.isEmpty()
                ? QStringLiteral("记录没有记录号（001），没有导入")
                : QStringLiteral("记录号（001）“%1”不是十位数字，没有导入").arg(record.recno));

    const QString fileNumber = record.recno;
    RecordHoldings holdings = ReadHoldings(record, &widths);
    bool exists = false;
    QString date;
    if (m_numbers.take(record, &exists, &date) < 0)
        return -1;
    if (!exists) {
        ResetMarcCursor();
        const QString f005 = NextMarcField(record, u"005");
        record.cata_date = f005.left(4) + u'-' + f005.mid(4, 2) + u'-' + f005.mid(6, 2);
        record.kind = 0;
    }

    // The holdings the record holds already are taken out in each store's transaction, under the record's
    // header lock: another wizard on the same file may be adding them at this moment.
    HoldingsCount count;
    const auto logged = [&] { return logStored(path, at, record.recno); };
    // A record of the file under a number of its own is looked for again by its content under the lock it
    // is stored under: another workstation on the same file may have stored it since the look-up.
    QString elsewhere;
    const auto lookedFor = [&] { return !exists && record.recno != fileNumber ? &elsewhere : nullptr; };
    bool meanwhile = false;
    const auto takeFound = [&]() -> short {
        if (RenumberFileRecord(record, elsewhere) < 0)
            return -1;
        m_numbers.foundUnder(fileNumber, record.recno);
        exists = true;
        meanwhile = true;
        return storeAtOnce(record, exists, holdings, date, logged, &count, nullptr);
    };
    short status = storeAtOnce(record, exists, holdings, date, logged, &count, lookedFor());
    if (status == kFoundElsewhere)
        status = takeFound();
    if (status > 0 && !exists) {
        // Another workstation may have stored a record under the number since it was looked up: the
        // file's (a wizard on the same file) is counted apart and given the holdings it lacks; another
        // record leaves this one a number of its own.
        m_numbers.forget(record.recno);
        const QString asked = record.recno;
        if (m_numbers.take(record, &exists, &date) < 0)
            return -1;
        meanwhile = exists;
        if (exists || record.recno != asked)
            status = storeAtOnce(record, exists, holdings, date, logged, &count, lookedFor());
        if (status == kFoundElsewhere)
            status = takeFound();
    }
    if (status > 0) {
        status = storeStepByStep(record, exists, holdings, date, logged, heading, &count, lookedFor());
        if (status == kFoundElsewhere) {
            status = takeFound();
            if (status > 0)
                status = storeStepByStep(record, exists, holdings, date, logged, heading, &count, nullptr);
        }
    }
    if (status < 0) {
        // Failed, perhaps over what another workstation did to the record meanwhile: the next record of
        // the same number asks again.
        m_numbers.forget(record.recno);
        return status;
    }
    if (!exists)
        m_numbers.stored(record.recno);
    if (record.recno != fileNumber) {
        // Named alone, the records named after it are named again: while numbers are taken from under the
        // run, its slices start small again, so that no record is named again and again.
        m_sliceRecords = 1;
        if (exists) {
            // Stored under a number of its own by a run before, or meanwhile by another workstation on the
            // same file: present there, counted as present or apart.
            log.line(
                (meanwhile ? QStringLiteral("记录号%1已属于另一条记录，文件中的这条记录已由另一工作站同时存为记录%2")
                           : QStringLiteral("记录号%1已属于另一条记录，文件中的这条记录此前已存为记录%2"))
                    .arg(fileNumber, record.recno));
        } else {
            ++progress.renumberedRecords;
            log.line(
                QStringLiteral("记录号%1已属于另一条记录，文件中的这条记录存为新记录%2").arg(fileNumber, record.recno));
        }
    }
    countCommitted(record.recno, exists, holdings, count, meanwhile);
    return status;
}

short ImportRun::storeAtOnce(const MarcRecord& record, bool exists, RecordHoldings& holdings, const QString& date,
    const std::function<bool()>& logStored, HoldingsCount* count, QString* elsewhere)
{
    // Whatever the engine reports here is reported again, in its own words, when the record is stored
    // step by step; only a lost connection, which ends the run, is reported from here.
    SilencedMarcReports silenced;
    MarcRecord stored;
    short status = LIB_DB_BeginTrans();
    if (status == 0 && exists)
        status = RequirePresent(kSource, record.recno);
    if (status == 0 && exists)
        status = TakeOutStoredHoldings(record.recno, holdings, count);
    if (status == 0 && elsewhere) {
        status = storedForm(record, holdings, &stored) < 0 ? short(-1) : FindFileRecordUnderLock(stored, elsewhere);
        if (status == 0 && !elsewhere->isEmpty()) {
            silenced.restore();
            LIB_DB_Rollback();
            return kFoundElsewhere;
        }
    }
    // The line goes out with the batch, ahead of its commit: a record whose line the log did not take
    // is stored step by step, where it fails.
    bool logged = false;
    if (status == 0) {
        logged = logStored();
        status = logged ? short(0) : short(1);
    }
    if (status == 0) {
        status = LIB_DB_BatchCommit([&]() -> short {
            if (!exists
                && (storedForm(record, holdings, &stored) < 0 || SaveMarc(stored, 1, date) < 0
                    || WriteFileRecordOrigin(stored) < 0
                    || (record.recno.toLongLong() > m_registerPast
                        && RaiseMarcRegisterInBatch(0, record.recno.toLongLong()) < 0)))
                return -1;
            if (log.markStored() < 0)
                return -1;
            return WriteHoldingsTogether(record.recno, holdings);
        });
    }
    silenced.restore();
    if (status == 0) {
        count->callNumbers = int(holdings.callNumbers.size());
        count->copies = int(holdings.copies.size());
        return 0;
    }
    const ErrorRecord failure = silenced.failure();
    LIB_DB_Rollback();
    if (CommitAnswerLost()) {
        RestoreErrorRecord(failure);
        dbFailure();
        // Sent with its commit, the answer lost: whether it came the run's mark tells.
        if (!logged)
            return -1;
        log.outcomeUnknown(record.recno);
        return MarcJobRun::kOutcomeUnknown;
    }
    if (logged)
        log.takeBack(record.recno); // tried again in its turn, or said not stored
    ClearRuntimeError();
    ClearErrorRecord();
    LogStorageFaultBeforeRetry(failure, m_run.caption(), QStringLiteral("记录号") + record.recno);
    return 1;
}

short ImportRun::storeStepByStep(const MarcRecord& record, bool exists, RecordHoldings& holdings, const QString& date,
    const std::function<bool()>& logStored, QString* heading, HoldingsCount* count, QString* elsewhere)
{
    if (LIB_DB_BeginTrans() < 0)
        return dbFailure();
    short status = exists ? RequirePresent(kSource, record.recno) : 0;
    if (status == 0 && exists && TakeOutStoredHoldings(record.recno, holdings, count) < 0)
        status = dbFailure();
    if (!exists) {
        *heading = kMarcError;
        MarcRecord stored;
        status = storedForm(record, holdings, &stored);
        if (status == 0 && elsewhere) {
            if (FindFileRecordUnderLock(stored, elsewhere) < 0) {
                status = dbFailure();
            } else if (!elsewhere->isEmpty()) {
                LIB_DB_Rollback();
                return kFoundElsewhere;
            }
        }
        if (status == 0)
            status = SaveMarc(stored, 1, date);
        if (status == 0 && WriteFileRecordOrigin(stored) < 0)
            status = dbFailure();
        // The register stands at least at the number now taken, or the next record numbered here
        // would collide with it.
        if (status == 0 && RaiseMarcRegister(0, record.recno.toLongLong(), RegisterRaise::AtLeast) < 0)
            status = dbFailure();
    }
    if (status == 0) {
        *heading = kHoldingsError;
        status = ImportHoldings(record.recno, holdings, log, count);
    }
    bool logged = false;
    if (status == 0) {
        logged = logStored();
        if (!logged)
            status = refuse(QStringLiteral("导入日志不能写入，记录%1没有存入：%2").arg(record.recno, log.fault()));
    }
    if (status == 0 && log.markStored() < 0)
        status = dbFailure();
    if (status == 0 && LIB_DB_CommitTrans() < 0)
        status = dbFailure();
    if (status < 0) {
        const ErrorRecord failure = CurrentErrorRecord();
        LIB_DB_Rollback();
        RestoreErrorRecord(failure);
        if (JobJournal::OutcomeUnknown(logged)) {
            log.outcomeUnknown(record.recno);
            return MarcJobRun::kOutcomeUnknown;
        }
        if (logged)
            log.notStored(record.recno);
    }
    return status;
}

void ImportRun::countCommitted(
    const QString& recno, bool existed, const RecordHoldings& holdings, const HoldingsCount& count, bool meanwhile)
{
    progress.refusedCallNumbers += count.refusedCallNumbers + int(holdings.refusedCallNumbers.size());
    progress.refusedCopies += int(holdings.refusedCopies.size());
    // A new record keeps such a 905 or 906 in its text; a record already present is not changed at all.
    const QString refused = existed ? QStringLiteral("记录%1的%2字段没有导入：%3")
                                    : QStringLiteral("记录%1的%2字段没有导入，留在记录中：%3");
    for (const QString& why : holdings.refusedCallNumbers)
        log.line(refused.arg(recno, kCallNumberTag, why));
    for (const QString& why : holdings.refusedCopies)
        log.line(refused.arg(recno, kCopyTag, why));
    if (!existed) {
        ++progress.newRecords;
        return;
    }
    ++(meanwhile ? progress.storedMeanwhile : progress.presentRecords);
    progress.addedCallNumbers += count.callNumbers;
    progress.addedCopies += count.copies;
    progress.presentCallNumbers += count.presentCallNumbers;
    progress.presentCopies += count.presentCopies;
    QString line = (meanwhile ? QStringLiteral("记录%1由另一工作站同时存入，没有改动；补入索书号%2个、复本%3册")
                              : QStringLiteral("记录%1已存在，没有改动；补入索书号%2个、复本%3册"))
                       .arg(recno, QString::number(count.callNumbers), QString::number(count.copies));
    if (count.presentCallNumbers + count.presentCopies > 0)
        line += QStringLiteral("，已有索书号%1个、复本%2册").arg(count.presentCallNumbers).arg(count.presentCopies);
    log.line(line);
}

void ImportRun::countFailure(const QString& heading, const QByteArray& bytes)
{
    ++progress.errNum;
    log.line(heading);
    // A failed copy has written its reason already, ahead of the heading.
    if (heading == kMarcError)
        for (const QString& reason : m_run.recordReports())
            log.line(reason);
    log.bytesLine(bytes);
    log.line(kDashes);
}

void ImportRun::countRecord()
{
    if (++m_speedCount >= kSpeedRecords) {
        const qint64 now = m_elapsed.elapsed();
        progress.speed = QString::asprintf("%05.2f", double(now - m_speedMarkMs) / 1000.0 / kSpeedRecords);
        ++progress.speedMarks;
        m_speedMarkMs = now;
        m_speedCount = 0;
    }
    m_counted = true;
}

} // namespace

QString ImportOutcome(const ImportProgress& p)
{
    return QStringLiteral("新记录%1条，已有记录%2条（补入索书号%3个、复本%4册，已有索书号%5个、复本%6册），出错%7条；"
                          "拒收馆藏%8项（索书号%9个、复本%10个）")
               .arg(p.newRecords)
               .arg(p.presentRecords)
               .arg(p.addedCallNumbers)
               .arg(p.addedCopies)
               .arg(p.presentCallNumbers)
               .arg(p.presentCopies)
               .arg(p.errNum)
               .arg(p.refusedCallNumbers + p.refusedCopies)
               .arg(p.refusedCallNumbers)
               .arg(p.refusedCopies)
        + (p.storedMeanwhile + p.renumberedRecords == 0
                ? QString()
                : QStringLiteral("；另一工作站同时存入的记录%1条，记录号已属于另一条记录而另编新号的记录%2条")
                      .arg(p.storedMeanwhile)
                      .arg(p.renumberedRecords))
        + (p.filesNotReadWhole == 0
                ? QString()
                : QStringLiteral("；%1个文件没有读完，其中没有读到的记录条数不明").arg(p.filesNotReadWhole));
}

QString ImportLogPath()
{
    const QString day = GetSysInfo(1).toString().left(10);
    return day.isEmpty() ? QString()
                         : MarcImportLog::TmpFolder() + QStringLiteral("Import") + day + QStringLiteral(".txt");
}

short ReadEarlierWizardImports(const QString& folder, EarlierImport* earlier)
{
    *earlier = ReadEarlierImports(folder, { QStringLiteral("Import*.txt") });
    // The last record a run logged was logged before its commit, which a kill may have kept from it.
    return earlier->logs.isEmpty() ? short(0) : SettleLastStored(*earlier, 0, UnmarkedLast::ReadAgain);
}

ImportProgress ImportMarcFiles(MarcJobRun& run, const ImportDisplay& display)
{
    ExchangeParams& params = MarcExchangeParam;
    ImportRun import(run, display);
    if (params.ImportFile.isEmpty() && params.ImportDir.isEmpty()) {
        ShowMessage(QStringLiteral("E没有选择要导入的文件或目录，没有导入任何记录。"));
        return import.progress;
    }
    // A database away is said first (the question to reconnect); the operator starts again after it.
    import.progress.logPath = ImportLogPath();
    if (import.progress.logPath.isEmpty())
        return import.progress;
    if (const QString refusal = RunMarkRightsRefusal(); !refusal.isEmpty()) {
        ShowMessage(QStringLiteral("E") + run.caption() + QStringLiteral("没有开始：") + refusal);
        return import.progress;
    }
    // The files are listed before the log is opened: the log in the chosen folder is never read.
    JobInputs inputs;
    QString why;
    if (!ListImportInputs(params.ImportFile, params.ImportDir, import.progress.logPath, inputs, &why)) {
        ShowMessage(why);
        return import.progress;
    }
    if (!ReadHoldingWidths(&import.widths)) {
        ShowDbError();
        return import.progress;
    }
    if (ReadEarlierWizardImports(MarcImportLog::TmpFolder(), &import.resume) < 0) {
        ShowDbError();
        return import.progress;
    }
    if (!AskToGoOnAfterEarlierImport(import.resume, inputs.files, run.caption(),
            QStringLiteral("已存入的记录会被认出，不再存入第二次，只补入还没有的馆藏")))
        return import.progress;
    if (!import.log.openAt(import.progress.logPath, &why)) {
        ShowMessage(QStringLiteral("E导入日志不能写入，没有开始导入：") + why);
        return import.progress;
    }
    import.log.passedOver(inputs);
    if (!TakeOverEarlierImports(import.resume, inputs.files, import.log, &why)) {
        import.log.close();
        ShowMessage(QStringLiteral("E导入日志不能写入，没有开始导入：") + why);
        return import.progress;
    }
    const bool folderRun = params.ImportFile.isEmpty();

    run.setCaption(kImportWizardTitle);
    run.begin();
    import.progress.startTime = timeOfDay();
    run.startRecords(0, [&import](int, int, const QString&) { import.show(); });
    for (qsizetype i = 0; i < inputs.files.size(); ++i) {
        if (folderRun)
            params.ImportFile = inputs.files[i];
        if (!import.importFile(inputs.files[i])) {
            for (qsizetype rest = i + 1; rest < inputs.files.size(); ++rest)
                import.stop.tally.untried += IsoFileReader::CountPieces(inputs.files[rest]);
            break;
        }
    }
    if (folderRun)
        params.ImportFile.clear();
    // The records are on the disk before the log's end says so.
    if (!run.syncDone() && !import.stop.stopped()) {
        import.stop.where = QStringLiteral("（写到磁盘时）");
        import.stop.why = run.stopReason();
    }
    // Stored records a failed wait for the disk left unsure are neither stored for certain nor failed.
    import.stop.tally.done = import.progress.num - run.unsure();
    // A commit that failed at the wait for the disk is unsure as they are, and its words name the disk.
    import.stop.tally.unsure = run.unsure() + run.unknownOnDisk();
    import.stop.tally.failed = import.progress.errNum;
    import.stop.tally.unknown = import.progress.unknownRecords - run.unknownOnDisk();
    // A file not read to its end is taken up by the next run after the records this one stored, as a stopped
    // run's are: its log is kept beside. A run that ended finishes its log before its end box is worded: a
    // log whose last sync failed is kept as a run's that did not end, and the box says so.
    const bool ended = !import.stop.stopped() && import.progress.filesNotReadWhole == 0;
    if (ended) {
        import.log.line(ImportOutcome(import.progress));
        import.log.finish();
    }
    // Refused holdings are no failed records: the step and the log count them apart.
    const QString end = ImportEndMessage(
        run.caption(), import.log, import.progress.errNum > 0 || import.progress.filesNotReadWhole > 0, import.stop);
    if (!ended) {
        if (import.stop.stopped())
            import.log.line(end.mid(1));
        import.log.line(ImportOutcome(import.progress));
        import.log.close(); // kept beside by the next run
    }
    run.finish(QString(), QString(), false);
    import.show();
    if (import.stop.stopped())
        ReportStoppedJob(end.mid(1), run.logFault());
    else
        ShowJobEnd(end, run.logFault());
    return import.progress;
}
