/*
 * Loads a location's week of opening times from open_time and writes an edited week back in one
 * guarded transaction. The load keeps the rows twice, as texts and as stored; a save gets the
 * stored form back in its entry. SaveLocationWeek first locks, reads the rows again and compares
 * them with that form, and in the same step weekWrites turns the entry into column updates and
 * XT_open_time calls. The write step then sends them, so the two steps share the local variable
 * writes.
 */
#include "locations/OpenTimeRecord.h"

#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/ResultShape.h"
#include "locations/LocationDetails.h"

namespace {

constexpr int kWeekTimes = 6;
// The order is that of WeekdayTimes::times: time i belongs to columns[i] and, as week is selected
// first, to result column 1 + i.
const QString kTimeColumns
    = QStringLiteral("morn_open_time,morn_close_time,aftn_open_time,aftn_close_time,even_open_time,even_close_time");

// The load and the save's check read through this one query, so their rows come in the same order
// and can be compared list against list.
short readWeekRows(const QString& location, ResultShape& rows)
{
    return LIB_DB_SelectAsStored(QStringLiteral(" SELECT week,") + kTimeColumns
            + QStringLiteral(" FROM open_time "
                             "WHERE location = ")
            + QuoteSqlText(location) + QStringLiteral(" ORDER BY week"),
        rows);
}

// The times a changed weekday is written with: six "00:00" for a day ticked closed.
QStringList timesWritten(const WeekdayTimes& day)
{
    return day.closed ? ClosedDayTimes() : day.times;
}

// The writes of the shown location's changed weekdays, given its rows as stored under the lock: a
// weekday stored already gets the times the operator changed, into its row as stored (every other time
// stays as another client stored it, NULL and blanks included); a weekday not stored yet is inserted
// through XT_open_time.
struct TimesWrite
{
    LoadedRow row; // the weekday's row as stored under the lock
    QStringList columns; // the times changed
    QVariantList values;
};
struct WeekWrites
{
    QList<TimesWrite> changes;
    QStringList calls;
};

// Splits the changed weekdays into updates and calls. If Monday is stored and its morning close
// goes from "12:00" to "11:30", the result is one change holding morn_close_time and "11:30"; a
// changed Tuesday without a row becomes a call.
WeekWrites weekWrites(const OpenTimeEntry& entry, const ResultShape& stored)
{
    WeekWrites writes;
    const QStringList columns = kTimeColumns.split(u',');
    for (int day = 0; day < entry.week.size() && day < WeekCodes().size(); ++day) {
        if (!entry.changed.value(day))
            continue;
        int row = -1;
        for (int r = 0; r < stored.recordCount() && row < 0; ++r) {
            if (stored.value(0, r).toString() == WeekCodes()[day]) // as the load shows it
                row = r;
        }
        const QStringList now = timesWritten(entry.week[day]);
        if (row < 0) {
            // The list holds a single weekday, so its number goes along as firstDay; with the
            // default 0 it would be sent as Monday.
            writes.calls << OpenTimeSaveCalls({ entry.location }, { entry.week[day] }, day);
            continue;
        }
        LoadedRow loaded { QStringLiteral("open_time"), kTimeColumns,
            QStringLiteral("location=") + QuoteSqlText(entry.location) + QStringLiteral(" AND week=")
                + StoredValueLiteral(stored.value(0, row)),
            true, {} };
        // Both sides are compared as they would be written: ticking a day closed changes its
        // "08:00" to "00:00", while an evening already at "00:00" drops out. Without a shown day,
        // every time that is not empty counts as changed.
        const QStringList shown = day < entry.shown.size() ? timesWritten(entry.shown[day]) : QStringList();
        QStringList changedColumns;
        QVariantList values;
        for (int i = 0; i < kWeekTimes; ++i) {
            loaded.values.append(stored.value(1 + i, row));
            if (now.value(i) != shown.value(i)) {
                changedColumns << columns[i];
                values << now.value(i);
            }
        }
        // Taking the closed box off a day still at six "00:00" changes the weekday but none of its
        // times, so there is nothing to update.
        if (!changedColumns.isEmpty())
            writes.changes.append({ loaded, changedColumns, values });
    }
    writes.calls << OpenTimeSaveCalls(entry.others, entry.week);
    return writes;
}

} // namespace

short LoadLocationWeek(const QString& location, StoredWeek& week)
{
    week = StoredWeek {};
    ResultShape rows;
    if (readWeekRows(location, rows) < 0)
        return -1;
    week.rows = RowsAsStored(rows);
    for (int record = 0; record < rows.recordCount(); ++record) {
        StoredWeekday day;
        day.week = rows.value(0, record).toString();
        for (int i = 0; i < kWeekTimes; ++i)
            day.times << rows.value(1 + i, record).toString();
        week.days << day;
    }
    return 0;
}

OpenTimeSaveResult SaveLocationWeek(const OpenTimeEntry& entry)
{
    if (!entry.changed.contains(true) && entry.others.isEmpty())
        return OpenTimeSaveResult::NothingToSave;
    bool locationGone = false;
    WeekWrites writes;
    // Returns -1 for a database failure; a refusal returns 0 with refusal set, and 0 with refusal
    // empty lets the write go ahead.
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
            return -1;
        for (const QString& location : QStringList { entry.location } + entry.others) {
            if (RequireRowStored(QStringLiteral("location_lst"), LocationCondition(location),
                    QStringLiteral("馆藏地“%1”").arg(location), refusal)
                < 0)
                return -1;
            if (refusal) {
                locationGone = true;
                return 0;
            }
        }
        ResultShape rows;
        if (LockTableForCheck(QStringLiteral("open_time")) < 0 || readWeekRows(entry.location, rows) < 0)
            return -1;
        // The whole week is compared, so a change made elsewhere to a weekday this save leaves
        // alone refuses it too.
        if (RowsAsStored(rows) != entry.loaded)
            refusal = RefuseWith(ChangedElsewhereMessage(QStringLiteral("馆藏地“%1”的开放时间").arg(entry.location)));
        else
            writes = weekWrites(entry, rows);
        return 0;
    };
    const GuardedWrite written = WriteChecked(check, [&] {
        // The calls store a new week for these same locations, so a delete sent after them would
        // remove the fresh rows.
        if (ExecuteEach(OpenTimeDeleteSql(entry.others)) < 0)
            return short(-1);
        for (const TimesWrite& change : std::as_const(writes.changes)) {
            if (WriteChangedColumns(change.row, change.columns, change.values) < 0)
                return short(-1);
        }
        return CallEach(writes.calls);
    });
    switch (written) {
    case GuardedWrite::Written:
        return OpenTimeSaveResult::Saved;
    case GuardedWrite::Refused:
        // Both refusals come back as Refused; the flag set during the check tells them apart.
        return locationGone ? OpenTimeSaveResult::LocationGone : OpenTimeSaveResult::Changed;
    case GuardedWrite::Failed:
    case GuardedWrite::FailedClose:
        break;
    }
    return OpenTimeSaveResult::Failed;
}
