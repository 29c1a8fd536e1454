#include "locations/OpenTimeRecord.h"

#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "locations/LocationDetails.h"

namespace {

constexpr int kWeekTimes = 6;

short readWeekRows(const QString& location, ResultShape& rows)
{
    return LIB_DB_SelectAsStored(QStringLiteral(" SELECT week,morn_open_time,morn_close_time,aftn_open_time,"
                                                "aftn_close_time,even_open_time,even_close_time FROM open_time "
                                                "WHERE location = ")
            + QuoteSqlText(location) + QStringLiteral(" ORDER BY week"),
        rows);
}

// The calls of a save: the changed weekdays of the shown location, then the others' whole week.
QStringList weekCalls(const OpenTimeEntry& entry)
{
    QStringList calls;
    for (int day = 0; day < entry.week.size(); ++day) {
        if (entry.changed.value(day))
            calls << OpenTimeSaveCalls({ entry.location }, { entry.week[day] }, day);
    }
    calls << OpenTimeSaveCalls(entry.others, entry.week);
    return calls;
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
    const QStringList calls = weekCalls(entry);
    if (calls.isEmpty())
        return OpenTimeSaveResult::NothingToSave;
    bool locationGone = false;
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
        if (RowsAsStored(rows) != entry.loaded)
            refusal = RefuseWith(ChangedElsewhereMessage(QStringLiteral("馆藏地“%1”的开放时间").arg(entry.location)));
        return 0;
    };
    const GuardedWrite written = WriteChecked(check, [&] {
        if (ExecuteEach(OpenTimeDeleteSql(entry.others)) < 0)
            return short(-1);
        return CallEach(calls);
    });
    switch (written) {
    case GuardedWrite::Written:
        return OpenTimeSaveResult::Saved;
    case GuardedWrite::Refused:
        return locationGone ? OpenTimeSaveResult::LocationGone : OpenTimeSaveResult::Changed;
    case GuardedWrite::Failed:
    case GuardedWrite::FailedClose:
        break;
    }
    return OpenTimeSaveResult::Failed;
}
