// The rules of the opening times, the closing periods and the extension of loans, without windows.
#include "locations/OpenCloseRules.h"

#include <gtest/gtest.h>

namespace {

// Splits on single spaces, so the text needs exactly one space between times. The six parts are
// three pairs, an opening time before its closing time, for morning, afternoon and evening. A day
// counts as not ticked closed unless the caller says otherwise.
WeekdayTimes day(const char* times, bool closed = false)
{
    return { QString::fromLatin1(times).split(QLatin1Char(' ')), closed };
}

// A week that passes both checks: the unused evening is 00:00 to 00:00, and equal times are no
// order fault. Tests then spoil single days of it.
QList<WeekdayTimes> openWeek()
{
    return QList<WeekdayTimes>(7, day("08:00 11:30 13:30 17:30 00:00 00:00"));
}

} // namespace

TEST(OpenTimeRules, TheOrderCheckComparesEachOpeningTimeWithItsClosingTime)
{
    struct Case
    {
        const char* times;
        int day;
        // Position of the closing time among the day's six times, counted from 0, so a fault gives
        // 1, 3 or 5. Both numbers are -1 when the week is in order.
        int closingTime;
    };
    const Case cases[] = {
        { "08:00 08:00 12:00 12:00 00:00 00:00", -1, -1 }, // equal passes
        { "11:59 12:00 00:00 00:00 00:00 00:00", -1, -1 },
        { "08:00 11:30 13:00 12:30 00:00 00:00", 3, 3 }, // afternoon open after its close
        { "09:00 08:59 00:00 00:00 00:00 00:00", 3, 1 },
        { "08:00 11:30 13:00 17:00 19:00 18:00", 3, 5 },
    };
    for (const Case& c : cases) {
        // A fresh week for each case, so a fault can come only from day 3.
        QList<WeekdayTimes> week = openWeek();
        week[3] = day(c.times, true); // the closed box plays no part
        const OrderFault fault = CheckOpenTimeOrder(week);
        EXPECT_EQ(fault.day, c.day) << c.times;
        EXPECT_EQ(fault.closingTime, c.closingTime) << c.times;
    }
    // The later day is spoiled first, yet day 2 is expected: the lowest day index is reported.
    QList<WeekdayTimes> twoFaults = openWeek();
    twoFaults[5] = day("09:00 08:00 00:00 00:00 00:00 00:00");
    twoFaults[2] = day("00:00 00:00 15:00 14:00 00:00 00:00");
    EXPECT_EQ(CheckOpenTimeOrder(twoFaults).day, 2);
}

TEST(OpenTimeRules, OnlyAnUntickedDayOfSixZeroTimesIsRefused)
{
    QList<WeekdayTimes> week = openWeek();
    EXPECT_EQ(FirstUntickedAllZeroDay(week), -1);
    week[6] = day("00:00 00:00 00:00 00:00 00:00 00:00", true);
    EXPECT_EQ(FirstUntickedAllZeroDay(week), -1);
    // Days 4 and 5 both break the rule and the first is named. Day 6 is just as empty but ticked
    // closed, so it passes.
    week[4] = day("00:00 00:00 00:00 00:00 00:00 00:00");
    week[5] = day("00:00 00:00 00:00 00:00 00:00 00:00");
    EXPECT_EQ(FirstUntickedAllZeroDay(week), 4);
    EXPECT_TRUE(IsAllZeroDay(ClosedDayTimes()));
    // One minute in the last of the six times is enough to make the day count as open.
    EXPECT_FALSE(IsAllZeroDay(day("00:00 00:00 00:00 00:00 00:00 00:01").times));
}

TEST(CloseDayRules, TheDialogsChecksComeInTheirOrder)
{
    struct Case
    {
        const char* begin;
        const char* end;
        const char* days;
        // An empty text means the input is accepted.
        const char* fault;
    };
    const Case cases[] = {
        { "", "2026-10-07", "3", "E闭馆起始日不能为空" },
        { "  ", "", "", "E闭馆起始日不能为空" },
        { "2026-10-01", " ", "3", "E闭馆截至日不能为空" },
        { "2026-10-01", "2026-10-07", "", "E延期天数不能为空" },
        { "2026-02-30", "2026-10-07", "3", "E闭馆起始日不是有效日期" },
        { "2026-10-01", "2026-13-01", "3", "E闭馆截至日不是有效日期" },
        { "2026-10-01", "abc", "3", "E闭馆截至日不是有效日期" },
        { "2026-10-01", "2026-10-07", "1'); DELETE FROM close_day; --", "E延期天数必须是0到99的整数" },
        { "2026-10-01", "2026-10-07", "100", "E延期天数必须是0到99的整数" },
        { "2026-10-01", "2026-10-07", "-1", "E延期天数必须是0到99的整数" },
        { "2026-10-01", "2026-10-07", "2.5", "E延期天数必须是0到99的整数" },
        { "2026-10-07", "2026-10-07", "3", "ECM201" }, // equal days are refused
        { "2026-10-08", "2026-10-07", "3", "ECM201" },
        { "2026-9-30", "2026-10-01", "3", "" }, // read as dates, not compared as typed
        { "2026-10-01", "2026-10-02", "0", "" },
        { "2026-10-01", "2026-10-02", "99", "" },
    };
    for (const Case& c : cases) {
        CloseDayInput input { QString::fromUtf8(c.begin), QString::fromUtf8(c.end), QString::fromUtf8(c.days), {} };
        int days = -1;
        EXPECT_EQ(CheckCloseDayInput(input, &days), QString::fromUtf8(c.fault)) << c.begin << " " << c.end;
    }
    // The check also rewrites the input: both days come back as yyyy-MM-dd, whether typed with a
    // one-digit month or without dashes, and blanks around the number of days are ignored.
    CloseDayInput input { "2026-9-30", "20261003", " 7 ", "" };
    int days = 0;
    ASSERT_EQ(CheckCloseDayInput(input, &days), "");
    EXPECT_EQ(input.beginDay, "2026-09-30");
    EXPECT_EQ(input.endDay, "2026-10-03");
    EXPECT_EQ(days, 7);
}

TEST(LoanExtensionRules, TheNewDueDateCarriesOverMonthAndYearEnds)
{
    struct Case
    {
        QDate end;
        int days;
        const char* due;
    };
    // 28 September plus 7 days uses two days to reach the 30th and lands on 5 October. A result
    // after 9999-12-31 comes back as an empty string, not as a longer date.
    const Case cases[] = {
        { QDate(2026, 10, 7), 0, "2026-10-07" },
        { QDate(2026, 9, 28), 7, "2026-10-05" },
        { QDate(2026, 12, 30), 3, "2027-01-02" },
        { QDate(2028, 2, 28), 1, "2028-02-29" },
        { QDate(2027, 2, 28), 1, "2027-03-01" },
        // The last day a day column holds, and none past it.
        { QDate(9999, 12, 26), 5, "9999-12-31" },
        { QDate(9999, 12, 31), 0, "9999-12-31" },
        { QDate(9999, 12, 31), 1, "" },
        { QDate(9999, 12, 31), 99, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewDueDate(c.end, c.days), QString::fromLatin1(c.due)) << c.due;
    // The quote inside the last argument is doubled, so 0'1 stays one SQL literal instead of
    // ending it early. NULL is passed without quotes.
    EXPECT_EQ(LoanExtensionCall("2026-10-01", "2026-10-07", "2026-10-10", "0'1"),
        " LT_batch_lend_lst2 '2026-10-01','2026-10-07','2026-10-10','0''1', NULL ");
}
