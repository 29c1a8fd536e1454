#include "maintenance/RepairJobs.h"

#include "core/ColumnWidths.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/JobPages.h"
#include "core/JobRunMarks.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/NamedSlice.h"
#include "core/ResultShape.h"
#include "core/StorableText.h"
#include "core/StoredNumbers.h"
#include "core/SysParams.h"
#include "core/ValueFit.h"
#include "jobjournal/JobJournal.h"
#include "marc/FieldEditing.h"
#include "marc/LockedRecordJob.h"
#include "marc/MarcErrors.h"
#include "marc/RecordLoading.h"
#include "marctools/MarcJobRun.h"
#include "platform/files/JobLogs.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <functional>
#include <memory>

namespace {

constexpr char16_t kSubfieldMark = 0x1F;
const QString kJobName = QStringLiteral("系统维护小工具");

// Refuses the record with a reason the walk writes to the log.
short refuseRecord(const QString& reason)
{
    RaiseMarcError(QStringLiteral("RebuildCallNoFields"), reason);
    return -1;
}

// Refuses the key with a reason the walk writes to the log.
short refuseKey(const QString& source, const QString& reason)
{
    RaiseMarcError(source, reason);
    return -1;
}

// Whether a row of the table holds the key, read inside the key's transaction: 1 it does, 0 it does
// not, -1 the select failed (the error record says why).
short keyTaken(const QString& table, const QString& column, const QString& key)
{
    ResultShape found;
    if (LIB_DB_Select(QStringLiteral("SELECT count(*) FROM %1 WHERE %2=").arg(table, column) + QuoteSqlText(key), found)
        < 0)
        return -1;
    return found.number(0, 0) > 0 ? 1 : 0;
}

// One row's change (a key and every row that holds it, a flag) in a transaction of its own: committed
// when work gives 0, else rolled back with its failure kept in the error record for the walk's log.
short changeRow(const QString& source, const std::function<short()>& work)
{
    if (LIB_DB_BeginTrans() != 0)
        return -1;
    short status = work();
    if (status == 0)
        status = LIB_DB_CommitTrans() == 0 ? 0 : -1;
    if (status != 0) {
        const ErrorRecord failure = CurrentErrorRecord();
        LIB_DB_Rollback();
        RestoreErrorRecord(failure);
        if (status < 0 && gErrDesc.isEmpty() && CurrentRuntimeError().number == 0)
            RaiseMarcError(source, QStringLiteral("没有转换"));
    }
    return status;
}

// Why the upper-case form of a key cannot be stored in its column (a character GBK lacks, more bytes
// than the column holds), empty when it can: such a key is refused, never stored mangled.
QString unstorableKey(const QString& place, const QString& newKey, int width)
{
    StorableTextRule rule;
    rule.maxBytes = width;
    rule.refused = QStringLiteral("没有转换");
    return UnstorableTextReason(place, newKey, rule);
}

// The declared width of the key column; -1 when it could not be read (reported).
int keyWidth(const QString& table, const QString& column)
{
    QList<int> widths;
    if (!ReadDeclaredWidths(table, { column }, &widths)) {
        ShowDbError();
        return -1;
    }
    return widths.value(0);
}

const QString kNotConverted = QStringLiteral(" 没有转换（提交失败或运行中断，已回滚）");

// The whole lines of a log as read (a last line a kill cut short has no line end and is left out, and so
// is one a later run ended as cut short).
QStringList wholeLines(const QByteArray& text)
{
    QStringList whole;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].endsWith('\r'))
            if (const QByteArray line = lines[i].chopped(1); !JobLog::IsCutShort(line))
                whole << gbk::decode(line);
    return whole;
}

// The success log of a run that did not end, kept beside. Each copy it names that the run did not convert
// is said not converted, in the kept log, as a line of its own, on the disk before the log's mark goes.
// A run that marked its commits (run, its mark in the database) committed its copies in the order its log
// names them and moved its mark with each: every copy named after the marked line was never converted
// (named ahead in a slice whose commits a kill or a power cut cut short), and one named before it and
// not converted has its own line saying so already. A log of a run without a mark (written before the
// runs marked their commits, or whose mark's row is gone) is settled by the copies' new numbers: one not
// taken was not converted. 0, or -1 when the check could not be made (the error record says why).
short settleKeptSuccessLog(const QString& path, const QString& run)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    file.close();
    const QStringList lines = wholeLines(text);
    std::optional<QString> mark;
    if (!run.isEmpty()) {
        mark = LastRunMark(run);
        if (!mark)
            return -1;
    }
    QStringList unsettled;
    if (mark && !mark->isEmpty()) {
        const int marked = JobJournal::MarkedItem(*mark);
        int named = 0;
        for (const QString& line : lines) {
            if (line.endsWith(kNotConverted))
                unsettled.removeOne(line.chopped(kNotConverted.size()));
            else if (++named > marked)
                unsettled << line;
        }
    } else {
        // Without a mark the copies' numbers tell: a copy named whose new number is not taken was not
        // converted. A run makes its mark ("0") before its log names a copy, so a log of a run whose mark
        // is gone (its row deleted) may name a whole slice of copies not converted, and each copy its log
        // names is looked at (an older run's log, which named one copy at a time, can hold only one).
        QStringList named;
        for (const QString& line : lines) {
            if (line.endsWith(kNotConverted))
                named.removeOne(line.chopped(kNotConverted.size()));
            else if (!line.isEmpty())
                named << line;
        }
        for (const QString& line : std::as_const(named)) {
            const short taken = keyTaken(QStringLiteral("indi_acct"), QStringLiteral("prop_no"), line);
            if (taken < 0)
                return -1;
            if (taken == 0)
                unsettled << line;
        }
    }
    if (unsettled.isEmpty())
        return 0;
    // A line a kill cut short is ended, as such, by the append.
    QStringList settling;
    for (const QString& line : std::as_const(unsettled))
        settling << line + kNotConverted;
    QString why;
    if (!JobJournal::Settle(path, settling, &why)) {
        RaiseMarcError(kJobName, why);
        return -1;
    }
    return 0;
}

// The number of rows a select counts, for the progress of a job that reads its rows in pages; -1 when
// it could not be read (reported).
int countOrReport(const QString& sql)
{
    ResultShape counted;
    if (SelectOrReport(sql, counted) < 0)
        return -1;
    return int(counted.number(0, 0));
}

// Whether the database may order key after before, as it orders the key column (both texts): true when
// it does, or when it could not be asked.
bool maySortAfter(const QString& key, const QString& before)
{
    db::RowSet rs;
    return !gOraDatabase->connection().query(
               QStringLiteral("SELECT 1 WHERE CAST(? AS VARCHAR) > CAST(? AS VARCHAR)"), rs, { key, before })
        || !rs.rows.isEmpty();
}

} // namespace

QStringList KeyHolders(KeyKind kind)
{
    // One order for both jobs, whatever key they move.
    static const QStringList order { QStringLiteral("reader"), QStringLiteral("indi_acct"), QStringLiteral("item"),
        QStringLiteral("lend_lst"), QStringLiteral("exceed_fine_lst") };
    QStringList tables;
    for (const QString& table : order) {
        const bool holds
            = kind == KeyKind::ReaderId ? table != QLatin1String("indi_acct") : table != QLatin1String("reader");
        if (holds)
            tables << table;
    }
    return tables;
}

const QList<RepairJobEntry>& RepairJobList()
{
    static const QList<RepairJobEntry> jobs {
        { RepairJob::UpperCaseReaderIds, QStringLiteral("读者证件号转大写") },
        { RepairJob::RebuildCallNoFields, QStringLiteral("根据索书号更新MARC的905和090") },
        { RepairJob::SyncItemLendFlags, QStringLiteral("根据借阅库状态更新流通复本状态") },
        { RepairJob::SyncReaderDebtFlags, QStringLiteral("根据超期欠款库内容更新读者欠款标志值") },
        { RepairJob::UpperCasePropNos, QStringLiteral("财产号转大写") },
    };
    return jobs;
}

short UpperCaseReaderIds(const JobRows& rows)
{
    const QString source = QStringLiteral("UpperCaseReaderIds");
    const int width = keyWidth(QStringLiteral("reader"), QStringLiteral("cert_id"));
    if (width < 0)
        return -1;
    const int total = countOrReport(QStringLiteral("SELECT count(*) FROM reader"));
    if (total < 0)
        return -1;
    rows.start(total);
    // Ids this run stored that the database orders after the id they replaced (as a collation of the
    // server's language may): the walk meets them again in a later page, where they are passed over,
    // each dropped once met, so that the set stays small.
    QSet<QString> movedAhead;
    const short read = rows.walk(
        [](const ResultShape* previous) {
            return KeyPageSql({ QStringLiteral("reader"), QStringLiteral("cert_id") }, previous);
        },
        [&](const ResultShape& page, int i) {
            const QString oldId = page.text(0, i); // as stored, trailing blanks and all
            if (movedAhead.remove(oldId))
                return true;
            return rows.run(oldId, [&]() -> short {
                const QString newId = oldId.toUpper();
                if (newId == oldId)
                    return 1;
                const QString unstorable
                    = unstorableKey(QStringLiteral("读者证件号“%1”的大写形式“%2”").arg(oldId, newId), newId, width);
                if (!unstorable.isEmpty())
                    return refuseKey(source, unstorable);
                const short status = changeRow(source, [&]() -> short {
                    // No other workstation stores the new id, nor a row under the old one, until the commit.
                    if (LockTablesForCheck(KeyHolders(KeyKind::ReaderId)) < 0)
                        return -1;
                    // A reader deleted, or converted by another workstation, since the page was read has left
                    // the selection: the new id it holds then is its own, no other reader's.
                    const short present = keyTaken(QStringLiteral("reader"), QStringLiteral("cert_id"), oldId);
                    if (present <= 0)
                        return present < 0 ? short(-1) : kRowLeftSelection;
                    const short taken = keyTaken(QStringLiteral("reader"), QStringLiteral("cert_id"), newId);
                    if (taken != 0)
                        return taken < 0
                            ? -1
                            : refuseKey(source,
                                QStringLiteral("读者证件号“%1”转为大写的“%2”已有读者，没有转换").arg(oldId, newId));
                    return LIB_DB_CallProc(
                        QStringLiteral(" LT_UPD_reader_key_only ") + QuoteSqlText(oldId) + u',' + QuoteSqlText(newId));
                });
                if (status == 0 && maySortAfter(newId, oldId))
                    movedAhead.insert(newId);
                return status;
            });
        });
    if (read < 0) {
        ShowDbError();
        return -1;
    }
    return 0;
}

MarcField CallNoField(bool cnmarc, const QString& spec, const QString& classPrefix, const QString& callNo)
{
    MarcField field;
    field.tag = spec.left(3);
    field.ind = QStringLiteral("  ");
    const QChar code = spec.back();
    if (cnmarc)
        field.data = kSubfieldMark + QStringLiteral("a") + classPrefix + kSubfieldMark + code + callNo;
    else
        field.data = kSubfieldMark + QString(code) + callNo;
    return field;
}

namespace {

// The record's call numbers, each as stored, read under a lock on their rows: a call number another
// workstation deletes waits for the record's commit, and one deleted before is not written into the
// field. -1 when a statement failed (the error record says why).
short lockedCallNumbers(const QString& recno, QStringList* callNos)
{
    const QString condition = QStringLiteral("marc_rec_no=") + QuoteSqlText(recno);
    if (LockRowsForCheck(QStringLiteral("call_no_lst"), condition) < 0)
        return -1;
    ResultShape found;
    if (LIB_DB_SelectAsStored(QStringLiteral("SELECT call_no FROM call_no_lst WHERE ") + condition, found) < 0)
        return -1;
    for (int c = 0; c < found.recordCount(); ++c)
        callNos->append(found.value(0, c).toString());
    return 0;
}

// The call-number field job's work on one record, read and saved under the record's lock.
short writeCallNoField(const QString& recno, bool* selectionFailed)
{
    QStringList callNos;
    if (lockedCallNumbers(recno, &callNos) < 0) {
        *selectionFailed = true;
        return -1;
    }
    if (callNos.isEmpty())
        return 1;
    MarcRecord record = LoadMarc(recno);
    // Saving a record the engine could not read would replace it by the call-number fields alone.
    if (record.count == 0)
        return refuseRecord(QStringLiteral("记录无法读取，未保存"));
    const QString type = record.marc_type.text();
    if (type != QStringLiteral("C") && type != QStringLiteral("U"))
        return refuseRecord(QStringLiteral("MARC类型“%1”不是CNMARC或USMARC，未保存").arg(type));
    const bool cnmarc = type == QStringLiteral("C");
    const int parameter = cnmarc ? 18 : 19;
    const QString spec = GetSysPara(parameter).toString().trimmed();
    if (spec.size() < 4)
        return refuseRecord(QStringLiteral("系统参数%1没有给出索书号字段，未保存").arg(parameter));
    const QString prefix = cnmarc ? GetSysPara(14).toString() : QString();
    if (DeleteMarcField(record, spec.left(3)) != 0)
        return -1;
    for (const QString& callNo : callNos)
        if (AddMarcField(record, CallNoField(cnmarc, spec, prefix, callNo)) != 0)
            return -1;
    return SaveLockedRecord(record);
}

} // namespace

short RebuildCallNoFields(const JobRows& rows)
{
    const int total = countOrReport(QStringLiteral("SELECT count(*) FROM marc"));
    if (total < 0)
        return -1;
    rows.start(total);
    bool selectionFailed = false;
    const short read = rows.walk(
        [](const ResultShape* previous) {
            return KeyPageSql({ QStringLiteral("marc"), QStringLiteral("marc_rec_no") }, previous);
        },
        [&](const ResultShape& page, int i) {
            const QString recno = SelectedCellText(page.value(0, i)); // as the record's functions take it
            const bool goOn = rows.run(recno, [&]() -> short {
                const short status
                    = WorkOnLockedRecord(0, recno, [&] { return writeCallNoField(recno, &selectionFailed); });
                if (selectionFailed)
                    ShowDbError(); // after the record's rollback: the job ends here
                return status;
            });
            return goOn && !selectionFailed;
        });
    if (read < 0) {
        ShowDbError();
        return -1;
    }
    return 0;
}

namespace {

// Refuses the row with a reason the walk writes to the log.
short refuseRow(const QString& source, const QString& reason)
{
    RaiseMarcError(source, reason);
    return -1;
}

// The lend-flag job on one loan, its copy addressed as the loan stores it. The loan is locked first: a return
// another workstation makes meanwhile waits for this commit, and a loan returned before leaves the
// copy's flag alone.
short markLent(const QString& propNo)
{
    const QString source = QStringLiteral("SyncItemLendFlags");
    const int loans = LockRowsForCheck(QStringLiteral("lend_lst"), QStringLiteral("prop_no=") + QuoteSqlText(propNo));
    if (loans < 0)
        return -1;
    if (loans == 0) // returned since the page was read: the loan has left the selection
        return kRowLeftSelection;
    qint64 changed = 0;
    if (LIB_DB_ExecuteArgs(QStringLiteral("UPDATE item SET book_lend_flag='1' WHERE prop_no=?"), { propNo }, &changed)
        != 0)
        return -1;
    if (changed == 0)
        return refuseRow(source, QStringLiteral("财产号“%1”在流通库中没有复本，没有改动").arg(propNo));
    return 0;
}

// The reader's open fines added up as the shared server adds its NUMERIC values: each fine as its
// column stores it, the sum in decimal digits (0.10 + 0.20 is 0.30, never the 0.30000000000000004 of a
// floating sum the embedded database would give), the same on both databases. An empty text when no
// open fine has an amount; 0, or -1.
short openFineSum(const QString& certId, int decimals, QString* sum, bool* tooLong)
{
    ResultShape fines;
    if (LIB_DB_SelectAsStored(QStringLiteral("SELECT fine_amt FROM exceed_fine_lst WHERE cert_id=")
                + QuoteSqlText(certId) + QStringLiteral(" AND debt_deal_flag='0' AND fine_amt IS NOT NULL"),
            fines)
        < 0)
        return -1;
    sum->clear();
    *tooLong = false;
    if (fines.recordCount() == 0)
        return 0;
    QStringList amounts;
    for (int i = 0; i < fines.recordCount(); ++i)
        amounts << StoredNumberText(fines.value(0, i));
    const std::optional<QString> total = SumPlainNumbers(amounts, decimals);
    *tooLong = !total;
    *sum = total.value_or(QString());
    return 0;
}

// The debt-flag job on one reader, addressed as the fines store the id: the reader and the open fines are locked
// and the sum is taken from them as stored now. A sum past the debt column's limits is refused, alike
// on both databases (one would refuse the write in its own words, the other store it), naming the
// reader and the sum. A reader the page found stored and who is gone now (deleted, or moved to another
// id by another workstation), and one whose fines were all settled meanwhile, have left the selection:
// nothing is written, and neither is a failure. Fines whose reader was already missing when the page was
// read (readerWhenRead false) name no reader at all, which is refused with its reason.
short sumDebts(const QString& certId, bool readerWhenRead, const NumberColumn& debt)
{
    const QString source = QStringLiteral("SyncReaderDebtFlags");
    const QString reader = QStringLiteral("cert_id=") + QuoteSqlText(certId);
    const int readers = LockRowsForCheck(QStringLiteral("reader"), reader);
    if (readers < 0)
        return -1;
    if (readers == 0)
        return readerWhenRead ? kRowLeftSelection
                              : refuseRow(source, QStringLiteral("读者“%1”已不存在，欠款标志没有改动").arg(certId));
    const int open
        = LockRowsForCheck(QStringLiteral("exceed_fine_lst"), reader + QStringLiteral(" AND debt_deal_flag='0'"));
    if (open <= 0)
        return open < 0 ? short(-1) : kRowLeftSelection;
    QString sum;
    bool tooLong = false;
    if (openFineSum(certId, debt.decimals >= 0 ? debt.decimals : 2, &sum, &tooLong) < 0)
        return -1;
    if (sum.isEmpty() && !tooLong)
        return refuseRow(source, QStringLiteral("读者“%1”的未处理欠款没有金额，欠款标志没有改动").arg(certId));
    const bool fits = !tooLong
        && (debt.largest.isEmpty()
            || (ComparePlainNumbers(sum, debt.largest) <= 0 && ComparePlainNumbers(sum, debt.smallest) >= 0));
    if (!fits)
        return refuseRow(source,
            QStringLiteral("读者“%1”的").arg(certId)
                + ValueOutOfRangeText(
                    QStringLiteral("欠款"), tooLong ? QStringLiteral("（超过30位）") : sum, debt.smallest, debt.largest)
                + QStringLiteral("，欠款标志没有改动"));
    // The sum is plain digits worked out here: it enters the statement as a number.
    if (LIB_DB_ExecuteArgs(
            QStringLiteral("UPDATE reader SET debt_flag=") + sum + QStringLiteral(" WHERE cert_id=?"), { certId })
        != 0)
        return -1;
    return 0;
}

} // namespace

short SyncItemLendFlags(const JobRows& rows)
{
    const int total = countOrReport(QStringLiteral("SELECT count(*) FROM lend_lst"));
    if (total < 0)
        return -1;
    rows.start(total);
    // A copy's number once with the loans that hold it: each loan is one row of the job.
    const short read = rows.walk(
        [](const ResultShape* previous) {
            return KeyPageSql(
                { QStringLiteral("lend_lst"), QStringLiteral("prop_no") }, previous, QStringLiteral(", count(*)"));
        },
        [&](const ResultShape& page, int i) {
            const QString propNo = page.text(0, i); // as stored, trailing blanks and all
            for (int loan = int(page.number(1, i)); loan > 0; --loan)
                if (!rows.run(propNo, [&] {
                        return changeRow(QStringLiteral("SyncItemLendFlags"), [&] { return markLent(propNo); });
                    }))
                    return false;
            return true;
        });
    if (read < 0) {
        ShowDbError();
        return -1;
    }
    return 0;
}

short SyncReaderDebtFlags(const JobRows& rows)
{
    QHash<QString, NumberColumn> readerColumns;
    if (ReadNumberColumns(QStringLiteral("reader"), readerColumns) < 0) {
        ShowDbError();
        return -1;
    }
    const NumberColumn debt = readerColumns.value(QStringLiteral("debt_flag"));
    // Each reader with open fines once, as the fines store the id.
    const QString open = QStringLiteral("debt_deal_flag='0'");
    const int total
        = countOrReport(QStringLiteral("SELECT count(DISTINCT cert_id) FROM exceed_fine_lst WHERE ") + open);
    if (total < 0)
        return -1;
    rows.start(total);
    // Each page says of its readers whether they were stored when it was read: one gone by its turn has
    // left the selection, one missing already was never a reader the job could work on.
    const short read = rows.walk(
        [&](const ResultShape* previous) {
            return KeyPageSql({ QStringLiteral("exceed_fine_lst"), QStringLiteral("cert_id"), open }, previous,
                QStringLiteral(", count(*), (SELECT count(*) FROM reader WHERE reader.cert_id = "
                               "exceed_fine_lst.cert_id)"));
        },
        [&](const ResultShape& page, int i) {
            const QString certId = page.text(0, i); // as stored, trailing blanks and all
            const bool readerWhenRead = page.number(2, i) > 0;
            return rows.run(certId, [&] {
                return changeRow(
                    QStringLiteral("SyncReaderDebtFlags"), [&] { return sumDebts(certId, readerWhenRead, debt); });
            });
        });
    if (read < 0) {
        ShowDbError();
        return -1;
    }
    return 0;
}

namespace {

const QString kCopyColumns
    = QStringLiteral("asord_no,chk_batch_no,price,location,dis_location,fund_src_code,bala_flag,call_no,year,in_date,"
                     "book_stat_code,rec_flag_upt_date,attachment,bala_ysno,remark,carrier_code,get_mode_code,vol_peri,"
                     "marc_rec_no,resp_wkr");
const QString kSource = QStringLiteral("UpperCasePropNos");

// One statement of a copy's move, its values bound; expected rows it must change (-1: any number).
struct MoveStep
{
    QString sql;
    QVariantList args;
    int expected;
};

// Moves a copy to its new number inside the open transaction: the copy row is written under the new
// number (without its bar code, which is unique, until the old row is gone), every row that holds the
// number follows it (items, loans, fines), the old row goes and the new one takes the bar code. The
// key is addressed as stored; a step that changed a number of rows it should not fails the copy.
short moveCopy(const QString& oldNo, const QString& newNo)
{
    // The copies and every row that holds a number stay as they are until the commit: the row copied
    // under the new number is the row as stored now, with any change another workstation made before,
    // nobody stores the new number meanwhile, and no loan, item or fine is stored under the old one once
    // the job has moved those it found.
    if (LockTablesForCheck(KeyHolders(KeyKind::PropertyNumber)) < 0)
        return -1;
    ResultShape barCode;
    if (LIB_DB_SelectAsStored(
            QStringLiteral("SELECT bar_code FROM indi_acct WHERE prop_no=") + QuoteSqlText(oldNo), barCode)
        < 0)
        return -1;
    // Deleted, or converted by another workstation, since the page was read: the copy has left the
    // selection, and the upper-case number it holds then is its own.
    if (barCode.recordCount() == 0)
        return kRowLeftSelection;
    for (const QString& table : { QStringLiteral("indi_acct"), QStringLiteral("item") }) {
        const short taken = keyTaken(table, QStringLiteral("prop_no"), newNo);
        if (taken != 0)
            return taken < 0
                ? -1
                : refuseKey(kSource,
                    QStringLiteral("财产号“%1”转为大写的“%2”已经存在（%3），没有转换").arg(oldNo, newNo, table));
    }
    const QList<MoveStep> steps {
        { QStringLiteral("INSERT INTO indi_acct (prop_no,bar_code,") + kCopyColumns + QStringLiteral(") SELECT ?,NULL,")
                + kCopyColumns + QStringLiteral(" FROM indi_acct WHERE prop_no=?"),
            { newNo, oldNo }, 1 },
        { QStringLiteral("UPDATE item SET prop_no=? WHERE prop_no=?"), { newNo, oldNo }, -1 },
        { QStringLiteral("UPDATE lend_lst SET prop_no=? WHERE prop_no=?"), { newNo, oldNo }, -1 },
        { QStringLiteral("UPDATE exceed_fine_lst SET prop_no=? WHERE prop_no=?"), { newNo, oldNo }, -1 },
        { QStringLiteral("DELETE FROM indi_acct WHERE prop_no=?"), { oldNo }, 1 },
        { QStringLiteral("UPDATE indi_acct SET bar_code=? WHERE prop_no=?"), { barCode.value(0, 0), newNo }, 1 },
    };
    for (const MoveStep& step : steps) {
        qint64 changed = 0;
        if (LIB_DB_ExecuteArgs(step.sql, step.args, &changed) != 0)
            return -1;
        if (step.expected >= 0 && changed != step.expected)
            return refuseKey(kSource,
                QStringLiteral("财产号“%1”：语句改动了%2行而不是%3行，没有转换：%4")
                    .arg(oldNo, QString::number(changed), QString::number(step.expected), step.sql));
    }
    return 0;
}

} // namespace

RepairJobOutcome UpperCasePropNos(const JobRows& rows, const QString& folder)
{
    RepairJobOutcome outcome;
    if (const QString refusal = RunMarkRightsRefusal(); !refusal.isEmpty()) {
        RaiseMarcError(kJobName, refusal);
        ShowDbError();
        outcome.status = -1;
        return outcome;
    }
    // Two logs whose lines stand each alone, straight on their files: a line the device does not take is
    // known at once, while the copy it names is in hand, and the next line is tried all the same. The
    // success log names the copies ahead of their commits and holds the run's mark; the failures' log
    // says why a copy was not converted.
    JobJournal success(JobJournal::AfterFault::LineByLine);
    JobJournal failure(JobJournal::AfterFault::LineByLine);
    QString successRefusal;
    QString failureRefusal;
    const bool opened = success.open(QDir(folder).filePath(QStringLiteral("success.txt")), &successRefusal)
        && failure.open(QDir(folder).filePath(QStringLiteral("fail.txt")), &failureRefusal);
    // Every success log a killed run left marked is settled, not only the one this run has just kept: a
    // run killed after it moved the earlier log aside, and before it settled it, left that log marked
    // with its copies unsettled, and no later run would keep it again. A run converts nothing before
    // this, so no copy was converted since such a log was left.
    const QStringList keptSuccess
        = opened ? JobLog::Unfinished(folder, { QStringLiteral("success.unfinished-*.txt") }) : QStringList();
    QStringList keptRuns;
    for (const QString& kept : keptSuccess) {
        keptRuns << JobLog::RunOf(kept);
        if (settleKeptSuccessLog(kept, keptRuns.back()) < 0) {
            ShowDbError();
            outcome.status = -1;
            return outcome;
        }
    }
    // The kept logs are settled: nothing of them is left for a later run to take over (the job walks the
    // copies still to convert in the database itself). A run's mark goes once its log is no longer marked:
    // a kill before leaves the mark the log is settled by.
    for (qsizetype k = 0; k < keptSuccess.size(); ++k)
        JobJournal::TakeUp(keptSuccess[k], keptRuns[k]);
    const QStringList keptFailures
        = opened ? JobLog::Unfinished(folder, { QStringLiteral("fail.unfinished-*.txt") }) : QStringList();
    for (const QString& kept : keptFailures)
        JobJournal::TakeUp(kept, QString());
    if (!opened) {
        // Without its two logs the job would convert copies nobody could trace afterwards.
        const QString refusal = successRefusal.isEmpty() ? failureRefusal : successRefusal;
        RaiseMarcError(kJobName,
            refusal.isEmpty() ? QStringLiteral("无法写入文件%1").arg(QDir::toNativeSeparators(folder)) : refusal);
        ShowDbError();
        outcome.status = -1;
        return outcome;
    }
    const int width = keyWidth(QStringLiteral("indi_acct"), QStringLiteral("prop_no"));
    if (width < 0) {
        outcome.status = -1;
        return outcome;
    }
    // A converted copy leaves the selection; one refused keeps its number, behind the walk.
    const QString selection = QStringLiteral("prop_no<>UPPER(prop_no)");
    const int total = countOrReport(QStringLiteral("SELECT count(*) FROM indi_acct WHERE ") + selection);
    if (total < 0) {
        outcome.status = -1;
        return outcome;
    }
    const auto unstorable = [&](const QString& oldNo) {
        return unstorableKey(
            QStringLiteral("财产号“%1”的大写形式“%2”").arg(oldNo, oldNo.toUpper()), oldNo.toUpper(), width);
    };
    const auto faultText = [](const JobJournal& log, const QString& what) {
        return QStringLiteral("日志文件%1不能写入（%2）：%3没有记入日志，作业已停止。")
            .arg(QDir::toNativeSeparators(log.path()), log.errorString(), what);
    };
    // A line a log cannot take stops the job: the copy it names is the last one converted or refused.
    const auto logged = [&](JobJournal& log, const QString& line, const QString& what) {
        if (log.line(line, true))
            return true;
        outcome.status = -1;
        outcome.logFault = faultText(log, what);
        return false;
    };
    // The copies of the page the success log names ahead of their commits (their old numbers), in the walk's
    // order, each keyed by the number of its line among the log's lines naming a copy and its new number
    // ("<n> <new number>", the key of the run's mark once it is committed; "0" before the run committed any).
    NamedSlice<QString> namedAhead;
    // The copy whose line the log did not take (the walk stops there), and why.
    QString unloggedNo;
    QString unloggedWhy;
    // Names the next copies of the page, from row first on, up to a slice of them: their lines written,
    // then synced once, before the first of their commits, so that a slice waits for the disk once where
    // a line synced before each commit waited for it at every copy. A copy whose upper case cannot be
    // stored is not named (it is refused). A line the log does not take ends the slice before it; a sync
    // the log does not make names none of them.
    bool marked = false;
    const auto nameSlice = [&](const ResultShape& page, int first) {
        // The run's mark is made before its log names a copy: a log whose run has a mark is settled by
        // it, one without (an older run's) by its last line.
        if (!marked && changeRow(kSource, [&] { return success.mark(QStringLiteral("0")); }) != 0)
            return false;
        marked = true;
        for (int r = first; r < page.recordCount() && namedAhead.size() < kNamedSliceItems; ++r) {
            const QString oldNo = page.text(0, r);
            if (!unstorable(oldNo).isEmpty())
                continue;
            if (!success.line(oldNo.toUpper())) {
                unloggedNo = oldNo;
                unloggedWhy
                    = faultText(success, QStringLiteral("财产号“%1”已转换为“%2”，").arg(oldNo, oldNo.toUpper()));
                break;
            }
            namedAhead.name(oldNo, oldNo.toUpper());
        }
        if (!namedAhead.empty() && !success.sync()) {
            unloggedNo = namedAhead.next();
            unloggedWhy
                = faultText(success, QStringLiteral("财产号“%1”已转换为“%2”，").arg(unloggedNo, unloggedNo.toUpper()));
            namedAhead.clear();
        }
        return true;
    };
    rows.start(total);
    bool stopped = false;
    bool unmarked = false; // the run's mark could not be made: nothing converted
    const short read = rows.walk(
        [&](const ResultShape* previous) {
            return KeyPageSql({ QStringLiteral("indi_acct"), QStringLiteral("prop_no"), selection }, previous);
        },
        [&](const ResultShape& page, int i) {
            const QString oldNo = page.text(0, i); // as stored, trailing blanks and all
            if (namedAhead.empty() && unloggedNo.isEmpty() && !nameSlice(page, i)) {
                unmarked = true;
                return false;
            }
            stopped = !rows.run(oldNo, [&]() -> short {
                const QString newNo = oldNo.toUpper();
                // The copy's line is on the disk before its commit, and the commit moves the run's mark to
                // it: a kill or a power cut between leaves the copy named and not converted, which the next
                // run settles by the mark (settleKeptSuccessLog); never a converted copy the log does not
                // name. A copy named that is then not converted is said so, on the disk before the next
                // commit can move the mark past it.
                QString key; // the copy's key, when it is the one named next
                if (!namedAhead.empty() && namedAhead.next() == oldNo)
                    key = namedAhead.takeNext();
                short status = -1;
                if (!key.isEmpty())
                    status = changeRow(kSource, [&]() -> short {
                        if (const short moved = moveCopy(oldNo, newNo); moved != 0)
                            return moved;
                        return success.mark(key);
                    });
                else if (oldNo == unloggedNo) {
                    outcome.status = -1;
                    outcome.logFault = unloggedWhy;
                    refuseKey(kSource, QStringLiteral("日志不能写入，没有转换"));
                } else
                    refuseKey(kSource, unstorable(oldNo));
                if (status == 0) {
                    ++outcome.succeeded;
                    return 0;
                }
                if (status == kRowLeftSelection) {
                    // Named, then not converted by this run: converted by another workstation, or deleted.
                    if (!key.isEmpty())
                        logged(success, newNo + kNotConverted, QStringLiteral("财产号“%1”没有转换，").arg(oldNo));
                    return status;
                }
                if (JobJournal::OutcomeUnknown(!key.isEmpty())) {
                    // Sent with its commit, the answer lost: converted or not, as the run's mark tells the
                    // next run's settle. Said in the failures' log: the success log's lines name copies.
                    ++outcome.unknown;
                    outcome.unknownWhy = CommitAnswerLostWords();
                    logged(failure,
                        JobJournal::UnknownOutcomeLine(oldNo + QStringLiteral(": "), QStringLiteral("转换"),
                            QStringLiteral("，下次运行时按提交标记核对")),
                        QStringLiteral("财产号“%1”是否转换不明，").arg(oldNo));
                    return MarcJobRun::kOutcomeUnknown;
                }
                if (!key.isEmpty()) // named, then not converted
                    logged(success, newNo + kNotConverted, QStringLiteral("财产号“%1”没有转换，").arg(oldNo));
                ++outcome.failed;
                logged(failure, oldNo + QStringLiteral(": ") + gErrSource + gErrDesc,
                    QStringLiteral("财产号“%1”没有转换，").arg(oldNo));
                return -1;
            });
            return !stopped && outcome.logFault.isEmpty();
        });
    // A run that stops leaves the copies it named ahead and did not commit to the next run's settling,
    // with its two logs marked as a run's that did not end, and its mark.
    if (read < 0 || unmarked) {
        ShowDbError();
        outcome.status = -1;
        return outcome;
    }
    if (stopped || !outcome.logFault.isEmpty())
        return outcome;
    // The window's run syncs the copies' commits together: the log stops being read as a run's that did
    // not end only once the copies it names are on the disk, or a power cut between would leave it naming
    // copies the database lost, with nothing left to settle it. A sync that fails stops the run (it says
    // why) and leaves the log and the mark to the next run.
    if (!rows.commitsOnDisk())
        return outcome;
    // The run's mark goes once both logs are no longer read as a run's that did not end.
    if (!success.finish(&failure)) {
        outcome.logFault = QStringLiteral("日志文件%1不能写到磁盘上：%2")
                               .arg(QDir::toNativeSeparators(folder), success.errorString() + failure.errorString());
        return outcome;
    }
    return outcome;
}

QString PropNoSummary(const RepairJobOutcome& outcome)
{
    const QString counts = QStringLiteral("转换成功") + QString::number(outcome.succeeded) + QStringLiteral("条,")
        + QStringLiteral("转换失败") + QString::number(outcome.failed) + QStringLiteral("条。")
        + (outcome.unknown > 0 ? QStringLiteral("另有%1条%2，是否转换不明，下次运行时核对。")
                                     .arg(QString::number(outcome.unknown),
                                         outcome.unknownWhy.isEmpty() ? QStringLiteral("提交后没有收到数据库的回答")
                                                                      : outcome.unknownWhy)
                               : QString())
        + (outcome.left > 0
                ? QStringLiteral("另有%1条在运行中已由另一工作站转换或已被删除，不算失败。").arg(outcome.left)
                : QString());
    return outcome.logFault.isEmpty() ? counts : counts + u'\n' + outcome.logFault;
}

RepairJobOutcome RunRepairJob(RepairJob job, const JobRows& rows, const QString& logFolder)
{
    RepairJobOutcome outcome;
    switch (job) {
    case RepairJob::UpperCaseReaderIds:
        outcome.status = UpperCaseReaderIds(rows);
        break;
    case RepairJob::RebuildCallNoFields:
        outcome.status = RebuildCallNoFields(rows);
        break;
    case RepairJob::SyncItemLendFlags:
        outcome.status = SyncItemLendFlags(rows);
        break;
    case RepairJob::SyncReaderDebtFlags:
        outcome.status = SyncReaderDebtFlags(rows);
        break;
    case RepairJob::UpperCasePropNos:
        outcome = UpperCasePropNos(rows, logFolder);
        break;
    }
    return outcome;
}
