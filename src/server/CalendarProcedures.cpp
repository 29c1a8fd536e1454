/*
 * Writes the opening times, closing periods and extended due days of a library location to the
 * database. Each procedure checks its arguments first and then runs a single SQL statement, so a
 * refused call has written nothing. The two calendar saves insert or overwrite by key; the loan
 * extension updates whatever rows match.
 */
#include "server/CalendarProcedures.h"

#include "platform/db/Procedures.h"
#include "server/ColumnLimits.h"

#include <cmath>

namespace server {

namespace {

bool saveOpenTime(db::ProcContext& ctx)
{
    // Location and week form the conflict key of the statement below. SQL treats NULLs as distinct
    // in a unique key, so a NULL there would add rows instead of rewriting one.
    if (ctx.isNull(0) || ctx.isNull(1))
        return ctx.fail(1400, QStringLiteral("cannot insert NULL into (\"OPEN_TIME\".\"LOCATION\", \"WEEK\")"));
    QVariantList values;
    // The arguments are bound by position, so their order must stay that of the column list.
    for (int i = 0; i < 8; ++i)
        values.append(ctx.value(i));
    return ctx.db().exec(QStringLiteral("INSERT INTO open_time (location, week, morn_open_time, morn_close_time, "
                                        "aftn_open_time, aftn_close_time, even_open_time, even_close_time) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (location, week) DO UPDATE SET "
                                        "morn_open_time = excluded.morn_open_time, "
                                        "morn_close_time = excluded.morn_close_time, "
                                        "aftn_open_time = excluded.aftn_open_time, "
                                        "aftn_close_time = excluded.aftn_close_time, "
                                        "even_open_time = excluded.even_open_time, "
                                        "even_close_time = excluded.even_close_time"),
        values);
}

bool saveCloseDay(db::ProcContext& ctx)
{
    if (ctx.isNull(0) || ctx.isNull(1))
        return ctx.fail(
            1400, QStringLiteral("cannot insert NULL into (\"CLOSE_DAY\".\"LOCATION\", \"CLOSE_BGN_DAY\")"));
    // Stays an invalid QVariant when no extension days are given, which keeps "not given" apart
    // from 0.
    QVariant days;
    if (!ctx.isNull(3)) {
        double number = 0;
        if (!ctx.number(3, number))
            return false;
        // A fraction is refused rather than cut off by the cast below: 2.5 differs from its floor
        // 2 and fails, 3.0 passes as 3.
        if (number != std::floor(number))
            return ctx.fail(1438, QStringLiteral("value larger than specified precision allowed for this column"));
        // Has to come before the cast, as converting a double beyond the range of qint64 is
        // undefined.
        if (!NumberFits(ctx, number, NumberLimit::Integer))
            return false;
        days = qint64(number);
    }
    return ctx.db().exec(
        QStringLiteral("INSERT INTO close_day (location, close_bgn_day, close_end_day, ext_days, remark) "
                       "VALUES (?, ?, ?, ?, ?) ON CONFLICT (location, close_bgn_day) DO UPDATE SET "
                       "close_end_day = excluded.close_end_day, ext_days = excluded.ext_days, "
                       "remark = excluded.remark"),
        { ctx.value(0), ctx.value(1), ctx.value(2), days, ctx.value(4) });
}

bool extendLoans(db::ProcContext& ctx)
{
    // A NULL day or location in the condition would match no loan and the call would seem to
    // succeed; a NULL new day would wipe the due days.
    for (int i = 0; i < 4; ++i)
        if (ctx.isNull(i))
            return ctx.fail(20001, QStringLiteral("临时延期的日期和馆藏地不能为空"));
    // The bind order follows the statement, not the arguments: new due day (2), location (3),
    // begin (0), end (1). Comparing days as texts works because year, month and day stand in that
    // order with leading zeros.
    return ctx.db().exec(QStringLiteral("UPDATE lend_lst SET due_day = ? "
                                        "WHERE lend_location = ? AND due_day >= ? AND due_day <= ?"),
        { ctx.text(2), ctx.text(3), ctx.text(0), ctx.text(1) });
}

} // namespace

void RegisterCalendarProcedures()
{
    auto& registry = db::ProcedureRegistry::instance();
    // The number is the argument count and must cover the highest index the procedure reads.
    registry.add(QStringLiteral("XT_open_time"), 8, saveOpenTime);
    registry.add(QStringLiteral("XT_close_day"), 5, saveCloseDay);
    registry.add(QStringLiteral("LT_batch_lend_lst2"), 5, extendLoans);
}

} // namespace server
