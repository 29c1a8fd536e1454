#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The rules of the opening times, the closing days and the extension of loans over a closing
// period, without widgets: the checks, and the statements and calls the windows send.

// The weekday codes of open_time, Monday first: grid row r is kWeekCodes[r - 1].
const QStringList& WeekCodes();
// The six time texts of a weekday of a day that is closed all day ("00:00" each).
QStringList ClosedDayTimes();

// The week as the grid holds it: per weekday the six times (morning open, morning close, afternoon
// open, afternoon close, evening open, evening close) and the closed box.
struct WeekdayTimes
{
    QStringList times;
    bool closed = false;
};

// A time as open_time holds it: "HH:MM", hours 00 to 23, minutes 00 to 59.
bool IsTimeText(const QString& text);
// The first time of a day not ticked closed that is no time "HH:MM" (an emptied cell): its weekday
// (0-based) and its index among the six, day -1 when there is none. A day ticked closed is stored as
// six "00:00" whatever its cells hold.
struct TimeFault
{
    int day = -1;
    int time = -1;
};
// Per weekday, per time: whether a check looks at it (an empty list: at every time).
using TimeCells = QList<QList<bool>>;
TimeFault FirstInvalidTime(const QList<WeekdayTimes>& week, const TimeCells& cells = {});
// The times the operator gave: the times typed over what the grid showed after the load, and every time
// of a day whose closed box was taken off; with wholeWeek (the week written to every location) every
// time. A time left as shown stays as stored, however another client wrote it ("8:00"), and is no
// concern of a save's checks. (A day ticked closed is stored as zeros; its typed times are still
// compared for their order, as the closed box plays no part there.)
TimeCells TimesToCheck(const QList<WeekdayTimes>& shown, const QList<WeekdayTimes>& now, bool wholeWeek);
// The refusal of that time, naming the weekday and the cell ("星期一上午开放时间不能为空！").
QString InvalidTimeMessage(const QList<WeekdayTimes>& week, TimeFault fault);

// True when all six times are "00:00", as a day closed all day is stored.
bool IsAllZeroDay(const QStringList& times);
// The first weekday (0-based) that is not ticked closed yet has all six times "00:00"; -1 when none.
int FirstUntickedAllZeroDay(const QList<WeekdayTimes>& week);
// The order check: each opening time compared as text with its closing time (equal passes). The
// first failing weekday (0-based) and the index of its closing time among the six (1, 3 or 5), or
// -1 when every pair passes. The closed box plays no part. Given cells, only the pairs with a time
// to check are compared, and only when both are "HH:MM".
struct OrderFault
{
    int day = -1;
    int closingTime = -1;
};
OrderFault CheckOpenTimeOrder(const QList<WeekdayTimes>& week, const TimeCells& cells = {});

// The deletes of the weeks "apply to all" rewrites (the rows of other locations stay).
QStringList OpenTimeDeleteSql(const QStringList& locations);
// The XT_open_time calls of a save, weekday by weekday and within a weekday location by location;
// a day ticked closed is sent as six "00:00". The week's first day is weekday firstDay (0 Monday).
QStringList OpenTimeSaveCalls(const QStringList& locations, const QList<WeekdayTimes>& week, int firstDay = 0);

// Which weekdays the operator changed: times or closed box not as the grid showed them after the load.
QList<bool> ChangedWeekdays(const QList<WeekdayTimes>& shown, const QList<WeekdayTimes>& now);
// The week as the save's checks see it: a day left as shown counts as closed, so that only the days
// the save writes are checked.
QList<WeekdayTimes> WeekdaysToCheck(const QList<WeekdayTimes>& week, const QList<bool>& changed);

// A closing-period input: the day texts as typed, the extension days and the remark.
struct CloseDayInput
{
    QString beginDay;
    QString endDay;
    QString extDays;
    QString remark;
};
// A typed day as a calendar date ("2026-05-01", "2026-5-1", "20260501" ...); invalid when it is none.
QDate ReadCloseDay(const QString& text);
// Checks a period as the dialog does before a save; the ShowMessage argument of the first fault
// ("E闭馆起始日不能为空" ... "ECM201"), or "" when it may be saved. On success the two days are
// rewritten "yyyy-MM-dd" and days holds the extension days.
QString CheckCloseDayInput(CloseDayInput& input, int* days);
// The boxes of the closing-period dialog a Modify changed.
struct CloseDayEdits
{
    bool beginDay = false;
    bool endDay = false;
    bool extDays = false;
    bool remark = false;
    bool any() const { return beginDay || endDay || extDays || remark; }
};
// Checks what a Modify changed as CheckCloseDayInput checks a new period, and the order of the two
// days when either changed: a value left as stored is taken as it stands. "" when it may be saved;
// then the changed days are rewritten "yyyy-MM-dd" and, when the extension days changed, days holds
// them.
QString CheckCloseDayChange(CloseDayInput& input, const CloseDayEdits& edits, int* days);
// The strict order of a period: the begin text sorts before the end text.
bool CheckCloseDayRange(const QString& beginDay, const QString& endDay);
// The XT_close_day call of a checked period for one location; the days enter as a number.
QString CloseDayCall(const QString& location, const CloseDayInput& input, int days);

// The columns of a closing period as the grid reads it, and how a period is addressed: by its
// location and begin day exactly as stored.
QString CloseDayColumns();
QString CloseDayCondition(const QString& location, const QString& beginDay);

// The three forms of the closing-day delete.
enum class CloseDayDelete
{
    BeginDayEverywhere, // the periods with the begin day at every location
    BeginDayOfLocation, // the period of the location with the begin day
    WholeLocation, // every period of the location
};
QString DeleteCloseDaySql(CloseDayDelete form, const QString& location, const QString& beginDay = QString());

// The due day of the loans extended over a period: the end day plus the extension days, "yyyy-MM-dd";
// "" when that day is past the last day a day column holds (9999-12-31: a period "until 9999-12-31"
// closes a branch for good, and its loans cannot be due after it).
QString NewDueDate(const QDate& endDay, int days);
// The LT_batch_lend_lst2 call for one location.
QString LoanExtensionCall(
    const QString& beginDay, const QString& endDay, const QString& newDueDay, const QString& location);
