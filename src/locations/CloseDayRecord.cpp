/*
 * Loads, adds, changes and deletes the closing periods of locations in close_day and extends loans
 * over them. A period is addressed by its location and begin day, and the checks for adding and
 * changing keep that pair unique. Each write hands WriteChecked() a check and a writing step; a
 * flag set inside the check tells which refusal occurred, and the result is chosen from it.
 * Periods carry their row as read, against which the check compares the stored one.
 */
#include "locations/CloseDayRecord.h"

#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"
#include "core/ValueFit.h"
#include "core/ResultShape.h"
#include "locations/LocationDetails.h"
#include "locations/LocationSortRecord.h"

namespace {

// Row i of closing periods read as stored with CloseDayColumns(); a row the answer lacks is not found.
LoadedRow closingPeriodRow(const ResultShape& rows, int i)
{
    // An index outside the rows gives the condition an empty location and begin day.
    const bool found = i >= 0 && i < rows.recordCount();
    return LoadedRowOf(QStringLiteral("close_day"), CloseDayColumns(),
        CloseDayCondition(found ? rows.text(0, i) : QString(), found ? rows.text(1, i) : QString()), rows, i);
}

// The period of a row read with CloseDayColumns().
ClosingPeriod closingPeriodFrom(const LoadedRow& row)
{
    // Positions follow the order of CloseDayColumns(): location, begin day, end day, extension
    // days, remark. The whole row is kept beside the texts, because later checks compare and
    // address by it.
    ClosingPeriod period;
    period.location = row.value(0).toString();
    period.beginDay = row.value(1).toString();
    period.endDay = row.value(2).toString();
    period.extDays = row.value(3).toString();
    period.remark = row.value(4).toString();
    period.row = row;
    return period;
}

QString periodWhat(const QString& beginDay)
{
    return QStringLiteral("起始日为%1的闭馆日").arg(beginDay);
}

// Checks all shown periods before any statement runs, so one changed period stops the whole
// deletion: of three with the second changed, none is deleted. With an empty list there is nothing
// to compare and the statements run directly.
CloseDayDeleteResult deletePeriods(const QList<ClosingPeriod>& shown, const QStringList& statements)
{
    bool changed = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        for (const ClosingPeriod& period : shown) {
            if (RequireRowAsLoaded(period.row, periodWhat(period.row.value(1).toString()), refusal) < 0)
                return -1;
            if (refusal) {
                changed = true;
                break;
            }
        }
        return 0;
    };
    const GuardedWrite written = WriteChecked(check, [&] { return ExecuteEach(statements); });
    if (written == GuardedWrite::Written)
        return CloseDayDeleteResult::Deleted;
    return changed ? CloseDayDeleteResult::PeriodChanged : CloseDayDeleteResult::Failed;
}

} // namespace

short LoadCloseDayLocationList(CloseDayLocations& locations)
{
    // One reading of the list and the locations: every listed code with the location it names, if any.
    // The codes are compared and kept as stored: each addresses its location and its periods exactly.
    const QString sql = QStringLiteral(" SELECT location_lst.location,location_lst.location_name ")
        + QStringLiteral(" FROM location_sort LEFT JOIN location_lst ON location_lst.location=location_sort.location ")
        + QStringLiteral(" WHERE location_sort.oper_type=") + QuoteSqlText(QString::number(Business::Circulation))
        + QStringLiteral(" ORDER BY location_sort.sequence");
    ResultShape rows;
    if (LIB_DB_SelectAsStored(sql, rows) < 0)
        return -1;
    // Reset only after a successful read, so a failure leaves the caller's lists as they were.
    locations = CloseDayLocations {};
    for (int i = 0; i < rows.recordCount(); ++i) {
        // The left join yields NULL for a listed code without a location. It gets an empty code
        // and name rather than being dropped, so that index i means the same entry in both lists
        // and in the stored order.
        const bool stored = !rows.value(0, i).isNull();
        locations.codes << (stored ? rows.text(0, i) : QString());
        locations.names << (stored ? rows.text(1, i) : QString());
    }
    return 0;
}

// The list is emptied first, so after a failed read it is empty and holds no periods of another
// location.
short LoadClosingPeriods(const QString& location, QList<ClosingPeriod>& periods)
{
    periods.clear();
    ResultShape rows;
    const QString sql = QStringLiteral(" SELECT ") + CloseDayColumns()
        + QStringLiteral(" FROM close_day WHERE location = ") + QuoteSqlText(location)
        + QStringLiteral(" ORDER BY close_bgn_day");
    if (LIB_DB_SelectAsStored(sql, rows) != 0)
        return -1;
    for (int record = 0; record < rows.recordCount(); ++record)
        periods << closingPeriodFrom(closingPeriodRow(rows, record));
    return 0;
}

// An index out of range, such as -1, yields a period built from an absent row, so callers get a
// value whose row is not found instead of an error.
ClosingPeriod ClosingPeriodAt(const QList<ClosingPeriod>& periods, int i)
{
    if (i >= 0 && i < periods.size())
        return periods[i];
    return closingPeriodFrom(closingPeriodRow(ResultShape(), -1));
}

CloseDayAddResult AddClosingPeriods(
    const CloseDayLocations& locations, const CloseDayInput& input, int days, QList<ClosingPeriod>& added)
{
    const int count = int(locations.codes.size());
    bool locationGone = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
            return -1;
        // Every location is checked before the first begin day, so a deleted location is reported
        // ahead of a clash, and locationGone is set only for that refusal.
        for (int i = 0; i < count; ++i) {
            if (RequireRowStored(QStringLiteral("location_lst"), LocationCondition(locations.codes[i]),
                    QStringLiteral("馆藏地“%1”").arg(locations.names.value(i)), refusal)
                < 0)
                return -1;
            if (refusal) {
                locationGone = true;
                return 0;
            }
        }
        for (int i = 0; i < count; ++i) {
            // Only with several locations does the message have to name the one that clashes.
            const QString message = count == 1
                ? QStringLiteral("E该馆藏地已有起始日为%1的闭馆日！").arg(input.beginDay)
                : QStringLiteral("E馆藏地“%1”已有起始日为%2的闭馆日！").arg(locations.names.value(i), input.beginDay);
            if (RequireNoRow(QStringLiteral("close_day"), CloseDayCondition(locations.codes[i], input.beginDay),
                    RefuseWith(message), refusal)
                < 0)
                return -1;
            if (refusal)
                break;
        }
        return 0;
    };
    QStringList calls;
    for (const QString& code : locations.codes)
        calls << CloseDayCall(code, input, days);
    // Reads the new periods back within the same write, so added holds the rows as stored and a
    // failed read fails the addition. The caller's list is touched only here: after a refusal it
    // still has its old contents.
    const auto writes = [&]() -> short {
        if (CallEach(calls) < 0)
            return -1;
        added.clear();
        for (const QString& code : locations.codes) {
            LoadedRow period;
            if (LoadRowAsStored(
                    QStringLiteral("close_day"), CloseDayColumns(), CloseDayCondition(code, input.beginDay), period)
                < 0)
                return -1;
            added << closingPeriodFrom(period);
        }
        return 0;
    };
    switch (WriteChecked(check, writes)) {
    case GuardedWrite::Written:
        return CloseDayAddResult::Added;
    case GuardedWrite::Refused:
        return locationGone ? CloseDayAddResult::LocationGone : CloseDayAddResult::BeginDayTaken;
    case GuardedWrite::Failed:
    case GuardedWrite::FailedClose:
        break;
    }
    return CloseDayAddResult::Failed;
}

CloseDayModifyResult ModifyClosingPeriod(
    const ClosingPeriod& loaded, const CloseDayInput& input, const CloseDayEdits& edits, int days)
{
    const QString& oldBeginDay = loaded.beginDay;
    bool gone = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0 || LockTableForCheck(QStringLiteral("close_day")) < 0
            || RequireRowAsLoaded(loaded.row, periodWhat(oldBeginDay), refusal) < 0)
            return -1;
        // A refusal up to here means the period was deleted or changed meanwhile; one after this
        // line can only mean the new begin day is taken.
        gone = bool(refusal);
        // An unchanged begin day is not looked up, because the period would find itself.
        if (gone || !edits.beginDay || input.beginDay == oldBeginDay)
            return 0;
        return RequireNoRow(QStringLiteral("close_day"), CloseDayCondition(loaded.location, input.beginDay),
            RefuseWith(QStringLiteral("E该馆藏地已有起始日为%1的闭馆日，不能修改为这一天！").arg(input.beginDay)),
            refusal);
    };
    QStringList columns;
    QVariantList values;
    if (edits.beginDay) {
        columns << QStringLiteral("close_bgn_day");
        values << input.beginDay;
    }
    if (edits.endDay) {
        columns << QStringLiteral("close_end_day");
        values << input.endDay;
    }
    if (edits.extDays) {
        columns << QStringLiteral("ext_days");
        values << qlonglong(days);
    }
    if (edits.remark) {
        columns << QStringLiteral("remark");
        // An emptied remark is stored as NULL, not as empty text.
        values << (input.remark.isEmpty() ? QVariant() : QVariant(input.remark));
    }
    switch (WriteChecked(check, [&] { return WriteChangedColumns(loaded.row, columns, values); })) {
    case GuardedWrite::Written:
        return CloseDayModifyResult::Modified;
    case GuardedWrite::Refused:
        return gone ? CloseDayModifyResult::Gone : CloseDayModifyResult::BeginDayTaken;
    case GuardedWrite::Failed:
    case GuardedWrite::FailedClose:
        break;
    }
    return CloseDayModifyResult::Failed;
}

// With everywhere set, each statement deletes by begin day alone and so reaches locations that are
// not shown: a period shown for A also removes the one of B that begins on that day. Only the
// shown rows are checked for changes. Otherwise the row's own condition limits the deletion to it.
CloseDayDeleteResult DeleteShownPeriods(const QList<ClosingPeriod>& shown, bool everywhere)
{
    QStringList statements;
    for (const ClosingPeriod& period : shown) {
        const QString beginDay = QuoteSqlText(period.row.value(1));
        statements << (everywhere ? QStringLiteral(" DELETE FROM close_day WHERE close_bgn_day=") + beginDay
                                  : QStringLiteral(" DELETE FROM close_day WHERE ") + period.row.condition);
    }
    return deletePeriods(shown, statements);
}

// No rows are passed for checking, so the result here is Deleted or Failed, never PeriodChanged.
CloseDayDeleteResult DeleteEveryPeriodOf(const QStringList& locations)
{
    QStringList statements;
    for (const QString& location : locations)
        statements << DeleteCloseDaySql(CloseDayDelete::WholeLocation, location);
    return deletePeriods({}, statements);
}

LoanExtensionResult ExtendLoansOverPeriods(
    const QList<ClosingPeriod>& periods, const QString& beginDay, const QString& endDay, int days)
{
    // The new due day is the end day plus the days, the same for all the periods. An empty result
    // means it lies past the last possible day; the function then ends before any lock or call.
    const QString dueDay = NewDueDate(ReadCloseDay(endDay), days);
    if (dueDay.isEmpty()) {
        ShowMessage(QStringLiteral("E")
            + DayOutOfRangeText(QStringLiteral("应还日期"), ReadCloseDay(endDay).addDays(days))
            + QStringLiteral("：闭馆截至日%1加上延期%2天已超过最后的日期，借书没有延期。")
                  .arg(endDay, QString::number(days)));
        return LoanExtensionResult::PastLastDay;
    }
    // One call per period, differing only in the location.
    QStringList calls;
    for (const ClosingPeriod& period : periods)
        calls << LoanExtensionCall(beginDay, endDay, dueDay, period.location);
    bool changed = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
            return -1;
        for (const ClosingPeriod& period : periods) {
            if (RequireRowAsLoaded(period.row, periodWhat(beginDay), refusal) < 0)
                return -1;
            if (refusal) {
                changed = true;
                break;
            }
        }
        return 0;
    };
    switch (WriteChecked(check, [&] { return CallEach(calls); })) {
    case GuardedWrite::Written:
        return LoanExtensionResult::Extended;
    case GuardedWrite::Refused:
        return changed ? LoanExtensionResult::PeriodChanged : LoanExtensionResult::Failed;
    case GuardedWrite::Failed:
    case GuardedWrite::FailedClose:
        break;
    }
    return LoanExtensionResult::Failed;
}
