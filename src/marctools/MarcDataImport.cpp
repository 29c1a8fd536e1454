#include "marctools/MarcDataImport.h"

#include "core/ErrorRecord.h"
#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/RecordNumbers.h"
#include "marc/RecordSaving.h"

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
    LogStorageFaultBeforeRetry(failure, stamp.job, QStringLiteral("记录号") + RecordNumberText(number));
    return 1;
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
