/*
 * Checks weekly opening times and closing days and builds the SQL texts that store them; running
 * those texts is left to the caller. For the week, TimesToCheck compares the times shown with the
 * present ones and yields a grid of cells that the format and order checks consult, while
 * ChangedWeekdays and WeekdaysToCheck work by whole days. For closing days, the checks rewrite
 * typed dates as yyyy-MM-dd in place, so they belong before CloseDayCall. Times and dates are
 * compared as text, which gives the right order only while their width is fixed.
 */
#include "locations/OpenCloseRules.h"

#include "core/LibDb.h"
#include "core/ValueFit.h"

#include <QRegularExpression>

namespace {

const QString kZero = QStringLiteral("00:00");

QString quotedList(const QStringList& values)
{
    QStringList quoted;
    for (const QString& value : values)
        quoted << QuoteSqlText(value);
    return quoted.join(QLatin1Char(','));
}

} // namespace

// OpenTimeSaveCalls picks the stored code by position, 0 for MON to 6 for SUN, so the order must
// not change.
const QStringList& WeekCodes()
{
    static const QStringList codes { QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"),
        QStringLiteral("THU"), QStringLiteral("FRI"), QStringLiteral("SAT"), QStringLiteral("SUN") };
    return codes;
}

QStringList ClosedDayTimes()
{
    // An opening and a closing time each for morning, afternoon and evening, in the order in which
    // InvalidTimeMessage names the cells.
    return QStringList(6, kZero);
}

bool IsTimeText(const QString& text)
{
    // "08:30" and "23:59" pass, "8:30" and "24:00" do not. The two-digit hour is what lets
    // CheckOpenTimeOrder compare times as text.
    static const QRegularExpression time(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    return time.match(text).hasMatch();
}

namespace {

// Whether the checks look at a cell: every cell when no cells are given.
bool toCheck(const TimeCells& cells, int day, int time)
{
    // A cell outside a grid that is not empty reads as false and is left unchecked.
    return cells.isEmpty() || cells.value(day).value(time);
}

} // namespace

TimeCells TimesToCheck(const QList<WeekdayTimes>& shown, const QList<WeekdayTimes>& now, bool wholeWeek)
{
    TimeCells cells;
    for (int day = 0; day < now.size(); ++day) {
        QList<bool> dayCells;
        // A day no longer ticked as closed is checked whole, even where its times are as shown,
        // because FirstInvalidTime passes over closed days.
        const bool reopened = day < shown.size() && shown[day].closed && !now[day].closed;
        for (int time = 0; time < now[day].times.size(); ++time) {
            // With "08:00" shown and "08:30" now in cell 0, only that cell is marked; a day that
            // was not shown at all is marked throughout.
            const bool typed = day >= shown.size() || shown[day].times.value(time) != now[day].times[time];
            dayCells << (wholeWeek || typed || reopened);
        }
        cells << dayCells;
    }
    return cells;
}

TimeFault FirstInvalidTime(const QList<WeekdayTimes>& week, const TimeCells& cells)
{
    for (int day = 0; day < week.size(); ++day) {
        if (week[day].closed)
            continue;
        for (int time = 0; time < week[day].times.size(); ++time)
            if (toCheck(cells, day, time) && !IsTimeText(week[day].times[time]))
                return { day, time };
    }
    return {};
}

QString InvalidTimeMessage(const QList<WeekdayTimes>& week, TimeFault fault)
{
    static const QStringList days { QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
        QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日") };
    static const QStringList cells { QStringLiteral("上午开放"), QStringLiteral("上午关闭"), QStringLiteral("下午开放"),
        QStringLiteral("下午关闭"), QStringLiteral("晚上开放"), QStringLiteral("晚上关闭") };
    // Day 1 and time 2 give 星期二下午开放时间. An index out of range adds an empty text instead of
    // failing.
    const QString place = days.value(fault.day) + cells.value(fault.time) + QStringLiteral("时间");
    const QString text = week.value(fault.day).times.value(fault.time);
    if (text.trimmed().isEmpty())
        return place + QStringLiteral("不能为空，请按HH:MM输入时间！");
    return place + QStringLiteral("“%1”不是HH:MM格式的时间！").arg(text);
}

bool IsAllZeroDay(const QStringList& times)
{
    return times.join(QString()) == ClosedDayTimes().join(QString());
}

// Looks for an open day that would be stored exactly like a closed one: OpenTimeSaveCalls writes
// the same six zero times for a ticked day, so the rows could not tell the two apart. Returns the
// day's index, or -1 for none.
int FirstUntickedAllZeroDay(const QList<WeekdayTimes>& week)
{
    for (int day = 0; day < week.size(); ++day)
        if (!week[day].closed && IsAllZeroDay(week[day].times))
            return day;
    return -1;
}

OrderFault CheckOpenTimeOrder(const QList<WeekdayTimes>& week, const TimeCells& cells)
{
    for (int day = 0; day < week.size(); ++day) {
        const QStringList& times = week[day].times;
        // Steps through the pairs at 0, 2 and 4, each an opening time with its closing time.
        for (int open = 0; open + 1 < times.size(); open += 2) {
            const bool typed = toCheck(cells, day, open) || toCheck(cells, day, open + 1);
            // A pair the operator left alone goes as stored; one time of it typed is compared with the
            // other when that one is a time this program would store too.
            const bool comparable = cells.isEmpty() || (IsTimeText(times[open]) && IsTimeText(times[open + 1]));
            // "12:00" to "08:00" is a fault and points at the closing time. Equal times pass, so
            // an unused part of the day may stay at "00:00" to "00:00".
            if (typed && comparable && times[open] > times[open + 1])
                return { day, open + 1 };
        }
    }
    return {};
}

QStringList OpenTimeDeleteSql(const QStringList& locations)
{
    QStringList statements;
    for (const QString& location : locations)
        statements << QStringLiteral("DELETE FROM open_time WHERE location=") + QuoteSqlText(location);
    return statements;
}

// Entry 0 of week belongs to weekday firstDay: a single entry with firstDay 2 writes WED. Entries
// that would go past SUN are dropped. The calls are grouped by day, so a full week for two
// locations gives 14 calls, both locations for MON first.
QStringList OpenTimeSaveCalls(const QStringList& locations, const QList<WeekdayTimes>& week, int firstDay)
{
    QStringList calls;
    for (int i = 0; i < week.size() && firstDay + i < WeekCodes().size(); ++i) {
        // A closed day is written as zero times, whatever its cells still contain.
        const QStringList times = week[i].closed ? ClosedDayTimes() : week[i].times;
        const QString rowPart = QuoteSqlText(WeekCodes()[firstDay + i]) + QLatin1Char(',') + quotedList(times);
        for (const QString& location : locations)
            calls << QStringLiteral("XT_open_time ") + QuoteSqlText(location) + QLatin1Char(',') + rowPart;
    }
    return calls;
}

QList<bool> ChangedWeekdays(const QList<WeekdayTimes>& shown, const QList<WeekdayTimes>& now)
{
    QList<bool> changed;
    for (int day = 0; day < now.size(); ++day) {
        // A change of the closed tick alone is enough, and a day missing from shown counts as
        // changed.
        const bool same
            = day < shown.size() && shown[day].times == now[day].times && shown[day].closed == now[day].closed;
        changed << !same;
    }
    return changed;
}

QList<WeekdayTimes> WeekdaysToCheck(const QList<WeekdayTimes>& week, const QList<bool>& changed)
{
    QList<WeekdayTimes> checked = week;
    for (int day = 0; day < checked.size(); ++day) {
        // An unchanged day becomes a closed day with zero times, which passes the format, all-zero
        // and order checks. It is replaced and not removed, so that the day index in a fault still
        // names the right weekday.
        if (!changed.value(day))
            checked[day] = WeekdayTimes { ClosedDayTimes(), true };
    }
    return checked;
}

QDate ReadCloseDay(const QString& text)
{
    const QString day = text.trimmed();
    // The formats are tried in turn: "2024-3-5" fails the first and matches the second. A date
    // that does not exist, such as "2024-02-30", matches none and gives an invalid date.
    for (const char* format : { "yyyy-MM-dd", "yyyy-M-d", "yyyyMMdd", "yyyy/M/d", "yyyy.M.d" }) {
        const QDate date = QDate::fromString(day, QString::fromLatin1(format));
        if (date.isValid())
            return date;
    }
    return {};
}

bool CheckCloseDayRange(const QString& beginDay, const QString& endDay)
{
    // Text order equals date order only for yyyy-MM-dd, so both days must be normalised before.
    // Equal days do not pass: the end must be later than the beginning.
    return beginDay < endDay;
}

// An empty result means that the input passed. When only the range fails, both dates have already
// been rewritten in input, but days is still untouched.
QString CheckCloseDayInput(CloseDayInput& input, int* days)
{
    if (input.beginDay.trimmed().isEmpty())
        return QStringLiteral("E闭馆起始日不能为空");
    if (input.endDay.trimmed().isEmpty())
        return QStringLiteral("E闭馆截至日不能为空");
    if (input.extDays.trimmed().isEmpty())
        return QStringLiteral("E延期天数不能为空");
    const QDate begin = ReadCloseDay(input.beginDay);
    if (!begin.isValid())
        return QStringLiteral("E闭馆起始日不是有效日期");
    const QDate end = ReadCloseDay(input.endDay);
    if (!end.isValid())
        return QStringLiteral("E闭馆截至日不是有效日期");
    bool ok = false;
    const QString dayText = input.extDays.trimmed();
    const int number = dayText.toInt(&ok);
    // toInt accepts a leading plus sign, so "+5" has to be refused separately.
    if (!ok || number < 0 || number > 99 || dayText.startsWith(QLatin1Char('+')))
        return QStringLiteral("E延期天数必须是0到99的整数");
    // Normalised before the comparison: as typed, "2024-9-30" would sort after "2024-10-1", while
    // "2024-09-30" sorts before "2024-10-01".
    input.beginDay = begin.toString(QStringLiteral("yyyy-MM-dd"));
    input.endDay = end.toString(QStringLiteral("yyyy-MM-dd"));
    if (!CheckCloseDayRange(input.beginDay, input.endDay))
        return QStringLiteral("ECM201");
    if (days)
        *days = number;
    return QString();
}

QString CheckCloseDayChange(CloseDayInput& input, const CloseDayEdits& edits, int* days)
{
    // Joins each date to its edit flag and its two messages, so that one loop can treat both.
    struct Day
    {
        QString* text;
        bool changed;
        const char* empty;
        const char* invalid;
    };
    const Day both[] = { { &input.beginDay, edits.beginDay, "E闭馆起始日不能为空", "E闭馆起始日不是有效日期" },
        { &input.endDay, edits.endDay, "E闭馆截至日不能为空", "E闭馆截至日不是有效日期" } };
    QString normalised[2];
    for (int i = 0; i < 2; ++i) {
        // With neither date edited both are skipped. With one edited the other is read too, since
        // the range needs both, and an unreadable stored date then stops the change.
        if (!both[i].changed && !edits.beginDay && !edits.endDay)
            continue;
        if (both[i].changed && both[i].text->trimmed().isEmpty())
            return QString::fromUtf8(both[i].empty);
        const QDate date = ReadCloseDay(*both[i].text);
        if (!date.isValid())
            return QString::fromUtf8(both[i].invalid);
        normalised[i] = date.toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (edits.extDays) {
        // The two fixed dates are valid and in order, so only the number of days can fail in this
        // call. days is set only when that number was edited.
        CloseDayInput numberOnly { QStringLiteral("2000-01-01"), QStringLiteral("2000-01-02"), input.extDays, {} };
        const QString fault = CheckCloseDayInput(numberOnly, days);
        if (!fault.isEmpty())
            return fault;
    }
    if ((edits.beginDay || edits.endDay) && !CheckCloseDayRange(normalised[0], normalised[1]))
        return QStringLiteral("ECM201");
    // Only an edited date is written back; the other keeps the text it came with, although it was
    // normalised for the comparison.
    if (edits.beginDay)
        input.beginDay = normalised[0];
    if (edits.endDay)
        input.endDay = normalised[1];
    return QString();
}

QString CloseDayCall(const QString& location, const CloseDayInput& input, int days)
{
    // The number comes from days, as the checks deliver it; input.extDays is not read here.
    return QStringLiteral(" XT_close_day ") + QuoteSqlText(location) + QLatin1Char(',') + QuoteSqlText(input.beginDay)
        + QLatin1Char(',') + QuoteSqlText(input.endDay) + QLatin1Char(',') + QString::number(days) + QLatin1Char(',')
        + QuoteSqlText(input.remark);
}

QString CloseDayColumns()
{
    return QStringLiteral("location,close_bgn_day,close_end_day,ext_days,remark");
}

QString CloseDayCondition(const QString& location, const QString& beginDay)
{
    return QStringLiteral("location=") + QuoteSqlText(location) + QStringLiteral(" AND close_bgn_day=")
        + QuoteSqlText(beginDay);
}

QString DeleteCloseDaySql(CloseDayDelete form, const QString& location, const QString& beginDay)
{
    switch (form) {
    // location is not used in this form: the closing days with this first day go at every
    // location.
    case CloseDayDelete::BeginDayEverywhere:
        return QStringLiteral(" DELETE FROM close_day WHERE close_bgn_day= ") + QuoteSqlText(beginDay);
    case CloseDayDelete::BeginDayOfLocation:
        return QStringLiteral(" DELETE FROM close_day WHERE location= ") + QuoteSqlText(location)
            + QStringLiteral(" AND close_bgn_day= ") + QuoteSqlText(beginDay);
    // Leaves the switch for the last return, which deletes the closing days of the location
    // whatever their first day and ignores beginDay.
    case CloseDayDelete::WholeLocation:
        break;
    }
    return QStringLiteral(" DELETE FROM close_day WHERE location= ") + QuoteSqlText(location);
}

QString NewDueDate(const QDate& endDay, int days)
{
    // An end day of 2024-05-07 with 3 days gives 2024-05-10; with 0 days it stays the end day.
    return StoredDayText(endDay.addDays(days));
}

QString LoanExtensionCall(
    const QString& beginDay, const QString& endDay, const QString& newDueDay, const QString& location)
{
    // The new due day goes in as finished text, such as NewDueDate returns, and the last argument
    // is a bare NULL, not a quoted text.
    return QStringLiteral(" LT_batch_lend_lst2 ") + QuoteSqlText(beginDay) + QLatin1Char(',') + QuoteSqlText(endDay)
        + QLatin1Char(',') + QuoteSqlText(newDueDay) + QLatin1Char(',') + QuoteSqlText(location)
        + QStringLiteral(", NULL ");
}
