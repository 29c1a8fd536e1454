#include "marc/RecordSaving.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "core/SysParams.h"
#include "marc/ByteCuts.h"
#include "marc/FieldEditing.h"
#include "marc/IndexWriting.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/MarcSummary.h"
#include "marc/MarcTextChecks.h"
#include "marc/OwnTransaction.h"
#include "marc/RecordNumbers.h"
#include "marc/WideStorage.h"
#include "platform/db/ServerClock.h"
#include "platform/text/Gbk.h"
#include "server/MarcProcedures.h"

namespace {

constexpr int kChunkBytes = 2000;
constexpr int kChunksPerRow = 3;
// How often a new record takes a fresh number when the one it took was stored meanwhile by another
// workstation before this save wrote it.
constexpr int kNumberingTries = 3;

std::function<void(const QString&)>& numberedProbe()
{
    static std::function<void(const QString&)> probe;
    return probe;
}

// The operator and the server's date that every save stamps on the header.
struct SaveStamp
{
    QString oper;
    QString date;
};

// How many code units make the next chunk of the rest.
qsizetype chunkLength(QStringView rest)
{
    const int fit = FitCharsToBytes(rest, kChunkBytes);
    if (fit > rest.size())
        return rest.size();
    if (fit > 0)
        return fit;
    // The part that fits is all blanks: taken as it is, so the cut always goes on.
    return gbk::leftBytes(rest, kChunkBytes).size();
}

QString takeMarcNo(short kind, QString* date, const std::function<void()>& meanwhile = {});

// Takes the family's next number: the record's number and its one 001 field, first in the directory.
// *date receives the server's date when it came with the number. meanwhile, when the number is
// asked for in a statement of its own, runs while it is on the way (before the record changes).
short numberRecord(MarcRecord& record, QString* date, const std::function<void()>& meanwhile)
{
    const QString number = takeMarcNo(record.kind, date, meanwhile);
    if (number.isEmpty())
        return -1;
    record.recno = RecordNumberText(number.toLongLong());
    return ReplaceField001(record, record.recno);
}

// The text the data rows hold: the record's ISO 2709 text with its leader lengths brought up to date
// and the trailing blanks of its data part removed. Empty, and reported, when the record cannot be
// stored: it does not fit the digits of the format, or its text does not count the bytes its directory
// counts (a guard: reading and editing keep the two in step). A character GBK lacks never gets here in
// plain storage: the reader refuses it, a GB18030 four-byte one included, which it reads as the
// character it is; a byte that begins no character is kept as itself, one byte.
QString storedText(MarcRecord& record)
{
    UpdateLeaderLengths(record);
    QString text = MarcToIso(record);
    if (text.isEmpty())
        return text;
    if (gbk::byteLength(text) != RecordByteLength(record)) {
        RaiseMarcError(
            QStringLiteral("SaveMarc"), QStringLiteral("记录%1含有不能按GBK保存的字节，没有保存。").arg(record.recno));
        ReportMarcError();
        return QString();
    }
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    text.truncate(end);
    return text;
}

// A fixed field as a header argument; characters never set (code 0) are sent as blanks.
QString fixedArgument(QStringView value)
{
    QString text = value.toString();
    text.replace(QChar(0), QChar(u' '));
    return text;
}

// A header argument as the procedure takes it: an empty value is NULL, as its empty literal was.
QVariant headerValue(const QString& value)
{
    return value.isEmpty() ? QVariant() : QVariant(value);
}

// The header procedure's arguments in the family's order. Every value goes as it is, bound.
QVariantList headerArguments(const MarcRecord& r, const SaveStamp& stamp)
{
    const QVariant no = headerValue(r.recno);
    const QVariant doc = headerValue(fixedArgument(r.doc_type.view()));
    const QVariant flag = headerValue(fixedArgument(r.use_flag.view()));
    const QVariant type = headerValue(fixedArgument(r.marc_type.view()));
    const QVariant lang = headerValue(fixedArgument(r.lang.text().toUpper()));
    const QVariant country = headerValue(fixedArgument(r.country.text().toUpper()));
    const QVariant oper = headerValue(stamp.oper);
    const QVariant date = headerValue(stamp.date);
    switch (GetMarcFamily(r.kind).kind) {
    case 1:
        // The two acquisition columns: NULL, which an update leaves as they are and an insert leaves empty.
        return { no, doc, lang, country, type, QVariant(), QVariant() };
    case 2:
        return { no, doc, flag, type, lang, country, oper, date };
    default:
        return { no, doc, flag, type, oper, date, lang, country };
    }
}

short callProc(const QString& name, const QVariantList& args)
{
    gResult = LIB_DB_CallProcArgs(name, args);
    return gResult;
}

// The statements of the family's header procedures with the summary's columns after their own.
struct HeaderWithSummary
{
    QString insert;
    QString update;
};

const HeaderWithSummary& headerWithSummary(const MarcFamily& family)
{
    static const auto make = [](short kind) {
        const QString& table = GetMarcFamily(kind).headerTable;
        const QStringList summary = MarcSummaryColumnNames(kind);
        return HeaderWithSummary { server::MarcHeaderInsert(table, summary), server::MarcHeaderUpdate(table, summary) };
    };
    static const HeaderWithSummary statements[] = { make(0), make(1), make(2) };
    return statements[family.kind];
}

// Writes the header row. Where the schema keeps a summary, the row is written once with it, by the
// statements of the family's header procedures with the summary's columns added, instead of written
// by the procedure and then updated again; as the update procedure does, an update that finds no
// header row fails.
short writeHeader(const MarcFamily& family, bool update, const QVariantList& header, const QVariantList& summary)
{
    if (!gMarcSummary)
        return callProc(update ? family.headerUpdate : family.headerInsert, header);
    const HeaderWithSummary& statements = headerWithSummary(family);
    if (update) {
        QVariantList values = header.mid(1) + summary;
        values << header.first();
        qint64 affected = 0;
        if ((gResult = LIB_DB_ExecuteArgs(statements.update, values, &affected)) < 0 || affected > 0)
            return gResult;
        // No header row: the record was deleted since it was read, and saving it must not bring it
        // back under its old number. The update procedure refuses it the same way.
        FillErrorRecord(ErrKind::Execute, 1403,
            QStringLiteral("ORA-01403: no data found (%1 holds no record %2)")
                .arg(family.headerTable, header.first().toString()),
            QStringLiteral("LIB_DB_Execute"), statements.update);
        return gResult = -1;
    }
    gResult = LIB_DB_ExecuteArgs(statements.insert, header + summary);
    return gResult;
}

short writeDataRows(const MarcFamily& family, const QString& recno, const QStringList& chunks)
{
    for (qsizetype first = 0; first < chunks.size(); first += kChunksPerRow) {
        QVariantList args { recno, qint64(first / kChunksPerRow) };
        for (qsizetype c = first; c < first + kChunksPerRow; ++c)
            args << chunks.value(c);
        if (callProc(family.dataRowInsert, args) < 0)
            return -1;
    }
    return 0;
}

// Rolls the record back (when the save owns the transaction) and reports the failure recorded.
short failed(OwnTransaction& transaction)
{
    transaction.rollback();
    ReportMarcError();
    return -1;
}

// Outside a transaction the register is advanced by one statement that commits by itself: the row's
// lock still hands every number out once, and the shared server answers in one round trip, with its
// date for the header's stamp in the same answer (*date, "yyyy-mm-dd"). number stays empty inside a
// transaction, when the register does not hold its one row (the register procedure then says what is
// wrong) or when it holds the last record number (the register procedure's number, in a transaction
// of its own, is then refused and rolled back: the register is never moved past the last number);
// false when the statement failed, which is reported.
bool numberAlone(short kind, QString& number, QString* date, const std::function<void()>& meanwhile)
{
    db::Connection& c = gOraDatabase->connection();
    if (c.inTransaction())
        return true;
    const db::ServerClockSql clock = db::serverClockSql(c.backend());
    const QString sql = QStringLiteral("UPDATE %1 SET marc_number = marc_number + ? "
                                       "WHERE (SELECT count(*) FROM %1) = 1 AND marc_number < %3 "
                                       "RETURNING marc_number, %2")
                            .arg(GetMarcFamily(kind).numberTable, clock.expression, QString::number(kLastRecordNumber));
    db::RowSet rs;
    const bool ok
        = meanwhile ? c.queryMeanwhile(sql, rs, { 1, clock.format }, meanwhile) : c.query(sql, rs, { 1, clock.format });
    if (!ok) {
        FillErrorRecord(ErrKind::Execute, GetOraErrorCode(), gOraDatabase->LastServerErrText(),
            QStringLiteral("GetNewMarcNo"), sql);
        ReportMarcError();
        return false;
    }
    if (rs.rows.size() == 1 && !rs.rows[0].value(0).isNull()) {
        number = QString::number(rs.rows[0][0].toLongLong());
        if (date)
            *date = rs.rows[0].value(1).toString().left(10);
    }
    return true;
}

// What a save writes that does not depend on the record's number, when it was worked out before the
// number came.
struct NumberFree
{
    bool index = false;
    QVector<QVariantList> indexRows;
    bool summary = false;
    QVariantList summaryValues;
};

// One save as SaveMarc describes it, its failure reported.
short saveOnce(MarcRecord& record, short mode, const QString& date)
{
    const bool update = !record.recno.isEmpty() && mode != 1;
    QString numberedOn = date; // the server's date, when the caller read it or it came with a new number
    // The index rows and the summary are the record's own unless a parameter reads its number (field
    // 001) into them: worked out while the number is on the way, they cost no time of its round trip.
    NumberFree numberFree;
    const auto deriveMeanwhile = [&] {
        numberFree.index = !IndexTermsMayRead(record, u"001");
        if (numberFree.index)
            numberFree.indexRows = MarcIndexRows(record);
        numberFree.summary = !MarcSummaryMayRead(record, u"001");
        if (numberFree.summary)
            numberFree.summaryValues = MarcSummaryValues(record);
    };
    if (!update && mode == 0) {
        if (numberRecord(record, &numberedOn, deriveMeanwhile) < 0)
            return -1;
        if (numberedProbe())
            numberedProbe()(record.recno);
    }
    const QString text = storedText(record);
    if (text.isEmpty())
        return -1;
    const MarcFamily& family = GetMarcFamily(record.kind);

    OwnTransaction transaction(mode == 0);
    // A date that did not come with the number is read inside the record's transaction, where the
    // shared server answers it without a transaction of its own.
    const SaveStamp stamp { GetSysInfo(4).toString(), numberedOn.isEmpty() ? GetSysInfo(1).toString() : numberedOn };
    if (stamp.date.isEmpty())
        return -1; // the date could not be read: reported; the transaction rolls back
    // Header with its summary, data rows and index rows go to the server as one batch, answered together;
    // when the save owns the transaction, its commit goes with them.
    const auto work = [&]() -> short {
        if (update && callProc(family.deleteBeforeUpdate, { record.recno }) < 0)
            return -1;
        // A new catalogue record's header takes away, through the database's trigger on marc, the import
        // origin an earlier record under its number (deleted since) left: whichever client stores it.
        const QVariantList summary
            = numberFree.summary ? std::move(numberFree.summaryValues) : MarcSummaryValues(record);
        if (writeHeader(family, update, headerArguments(record, stamp), summary) < 0)
            return -1;
        if (writeDataRows(family, record.recno, SplitStoredText(text)) < 0)
            return -1;
        return InsertMarcIndexRows(record, numberFree.index ? std::move(numberFree.indexRows) : MarcIndexRows(record));
    };
    gResult = mode == 0 ? LIB_DB_BatchCommit(work) : LIB_DB_Batch(work);
    if (gResult < 0)
        return failed(transaction);
    if (transaction.commit() < 0) {
        ReportMarcError();
        return -1;
    }
    return 0;
}

} // namespace

QStringList SplitStoredText(QStringView text)
{
    QStringList chunks;
    while (!text.isEmpty()) {
        const qsizetype n = chunkLength(text);
        chunks << text.left(n).toString();
        text = text.mid(n);
    }
    return chunks;
}

short SaveMarc(MarcRecord& record, short mode, const QString& date)
{
    // The database would end the text at a NUL and keep the rest of the record short: refused before
    // a number is taken or a row written, naming where it is so that the cataloguer can remove it.
    if (const MarcCharFault fault = FindNulChar(record); fault.found()) {
        RaiseMarcRefusal(QStringLiteral("SaveMarc"),
            QStringLiteral("%1含有空字符（%2），记录%3没有保存。").arg(fault.place, fault.character, record.recno));
        ReportMarcError();
        return -1;
    }
    if (!record.recno.isEmpty() || mode != 0)
        return saveOnce(record, mode, date);
    // A number the register handed out is taken before the record is stored under it, and the import
    // wizard keeps the numbers its file's records carry: a number it found free a moment after this save
    // took it may hold the file's record by the time this record comes. The header's key then refuses
    // this one, and it takes the register's next number, which the wizard raised past its file's.
    for (int tries = 1;; ++tries) {
        MarcRecord numbered = record;
        SilencedMarcReports silenced;
        const short status = saveOnce(numbered, mode, date);
        silenced.restore();
        if (status == 0) {
            record = std::move(numbered);
            return 0;
        }
        const ErrorRecord failure = silenced.failure();
        const bool taken = failure.oraCode == 1 && !numbered.recno.isEmpty() && tries < kNumberingTries
            && !(gOraDatabase && gOraDatabase->connection().isBroken())
            && NumberHeldElsewhere(record.kind, numbered.recno.toLongLong()) == 1;
        if (!taken) {
            record = std::move(numbered); // the number stays taken, as a failed save leaves it
            RestoreErrorRecord(failure);
            ReportMarcError();
            return -1;
        }
        ClearRuntimeError();
        ClearErrorRecord();
    }
}

short NumberHeldElsewhere(short kind, qint64 number)
{
    const MarcFamily& family = GetMarcFamily(kind);
    QVector<ResultShape> found;
    if (LIB_DB_SelectEach(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(family.headerTable, family.recNoColumn),
            { { RecordNumberText(number) } }, found)
        < 0)
        return -1;
    return found[0].recordCount() > 0 ? short(1) : short(0);
}

QString GetNewMarcNo(short kind)
{
    return takeMarcNo(kind, nullptr);
}

void SetNewRecordNumberedProbe(std::function<void(const QString& recno)> probe)
{
    numberedProbe() = std::move(probe);
}

namespace {

QString takeMarcNo(short kind, QString* date, const std::function<void()>& meanwhile)
{
    const QString name = QStringLiteral("MARCNO");
    if (!gOraDatabase) {
        FillErrorRecord(ErrKind::Execute, 3114, QStringLiteral("ORA-03114: not connected to ORACLE"),
            QStringLiteral("GetNewMarcNo"));
        ReportMarcError();
        return QString();
    }
    QString number;
    if (!numberAlone(kind, number, date, meanwhile))
        return QString(); // the statement failed: reported
    if (!number.isEmpty())
        return number;
    OwnTransaction transaction(true);
    const QString call
        = QStringLiteral("Begin ") + GetMarcFamily(kind).numberRegister + QStringLiteral("(:MARCNO); end;");
    OraParameters& params = gOraDatabase->Parameters();
    params.Add(name, 0, OraParam::Output, OraParam::ServerNumber);
    const bool ok = gOraDatabase->DbExecuteSQL(call);
    const QVariant value = params.Value(name);
    params.Remove(name);
    if (!ok || value.isNull()) {
        FillErrorRecord(ErrKind::Execute, GetOraErrorCode(), gOraDatabase->LastServerErrText(),
            QStringLiteral("GetNewMarcNo"), call);
        transaction.rollback();
        ReportMarcError();
        return QString();
    }
    if (!RecordNumberFits(value.toLongLong())) {
        transaction.rollback();
        RaiseRecordNumberRefusal(QStringLiteral("GetNewMarcNo"), value.toLongLong());
        ReportMarcError();
        return QString();
    }
    if (transaction.commit() < 0) {
        ReportMarcError();
        return QString();
    }
    return QString::number(value.toLongLong());
}

} // namespace

namespace {

// The register's raise for a family, the number bound twice (one "?" for each use). Taken as a
// 64-bit number, as its literal was: the register is a BIGINT on both databases, so a ten-digit number
// compares and is stored alike on both.
QString raiseSql(short kind, RegisterRaise how)
{
    const QString kept
        = how == RegisterRaise::NextAtLeast ? QStringLiteral("marc_number + 1") : QStringLiteral("marc_number");
    return QStringLiteral("UPDATE %1 SET marc_number = CASE WHEN marc_number >= CAST(? AS BIGINT) THEN %2 "
                          "ELSE CAST(? AS BIGINT) END")
        .arg(GetMarcFamily(kind).numberTable, kept);
}

} // namespace

qint64 RaiseMarcRegister(short kind, qint64 number, RegisterRaise how)
{
    const QString table = GetMarcFamily(kind).numberTable;
    // Bound, the statement stays prepared from one record to the next.
    const QString sql = raiseSql(kind, how) + QStringLiteral(" RETURNING marc_number");
    QVector<ResultShape> answers;
    gResult = LIB_DB_SelectEach(sql, { { number, number } }, answers);
    if (gResult < 0)
        return -1;
    const ResultShape& rs = answers[0];
    if (rs.recordCount() == 0) {
        FillErrorRecord(ErrKind::Execute, 1403, QStringLiteral("ORA-01403: no data found (%1 holds no row)").arg(table),
            QStringLiteral("RaiseMarcRegister"), sql);
        return -1;
    }
    qint64 value = 0;
    for (int r = 0; r < rs.recordCount(); ++r)
        value = qMax(value, rs.text(0, r).toLongLong());
    return value;
}

short RaiseMarcRegisterInBatch(short kind, qint64 number)
{
    if (!ServerTakesBatches())
        return RaiseMarcRegister(kind, number) < 0 ? -1 : 0; // answered at once: nothing waits on it
    // Divided by the rows raised, the answer fails the statement when the register holds none.
    const QString sql = QStringLiteral("WITH raised AS (%1 RETURNING 1) SELECT 1 / count(*) FROM raised")
                            .arg(raiseSql(kind, RegisterRaise::AtLeast));
    return LIB_DB_ExecuteArgs(sql, { number, number }) < 0 ? -1 : 0;
}
