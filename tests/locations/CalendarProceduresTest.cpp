// The procedures of the opening times, the closing periods and the extension of loans, on both
// backends.
#include "core/LibDb.h"
#include "locations/OpenCloseRules.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Saves opening times, closing periods and loan due days through stored procedures, then reads the
// tables back to check what was stored. Some tests spell the procedure call out as text; others
// let builders such as OpenTimeSaveCalls and CloseDayCall make it, which also covers their
// quoting. A result of 0 means the call succeeded and a negative one that it was refused. The
// counts and lists cover whole tables, so each test relies on open_time, close_day and lend_lst
// holding no rows when it starts.
class CalendarProceduresTest : public ConnectedBackendTest
{
};

// Splits at every single blank, so six times need exactly one blank between them; a double blank
// would add an empty entry and shift the later times.
WeekdayTimes storedDay(const char* times, bool closed = false)
{
    return { QString::fromLatin1(times).split(QLatin1Char(' ')), closed };
}

// Same order as the times given to storedDay, so a row read with these columns compares position
// by position.
const QString kOpenTimeColumns
    = QStringLiteral("morn_open_time,morn_close_time,aftn_open_time,aftn_close_time,even_open_time,"
                     "even_close_time");

} // namespace

TEST_P(CalendarProceduresTest, AnOpeningTimeIsInsertedThenRewritten)
{
    ASSERT_EQ(call("XT_open_time '01','MON','08:00','11:30','13:30','17:30','00:00','00:00'"), 0)
        << gErrDesc.toStdString();
    // The same weekday at a second location: the rewrite of '01' that follows must not touch or
    // replace this row.
    ASSERT_EQ(call("XT_open_time '02','MON','09:00','12:00','00:00','00:00','00:00','00:00'"), 0);
    ASSERT_EQ(call("XT_open_time '01','MON','07:00','11:00','14:00','18:00','19:00','21:00'"), 0)
        << gErrDesc.toStdString();
    EXPECT_EQ(row("SELECT morn_open_time,morn_close_time,aftn_open_time,aftn_close_time,even_open_time,"
                  "even_close_time FROM open_time WHERE location='01' AND week='MON'"),
        (QStringList { "07:00", "11:00", "14:00", "18:00", "19:00", "21:00" }));
    // Without DISTINCT, a second row for '01' would show up here as a repeated code, so this
    // proves the rewrite added none.
    EXPECT_EQ(column("SELECT location FROM open_time ORDER BY location"), (QStringList { "01", "02" }));
    EXPECT_LT(call("XT_open_time '01','MON'"), 0);
}

TEST_P(CalendarProceduresTest, APeriodSavedAgainUnderItsBeginDayIsRewritten)
{
    ASSERT_EQ(call(" XT_close_day '01','2026-10-01','2026-10-07',3,'国庆'"), 0) << gErrDesc.toStdString();
    ASSERT_EQ(call(" XT_close_day '02','2026-10-01','2026-10-05',1,''"), 0) << gErrDesc.toStdString();
    // Shares location and begin day with the first call, so it replaces that row; the doubled
    // quote inside the literal stores a single apostrophe.
    ASSERT_EQ(call(" XT_close_day '01','2026-10-01','2026-10-08',5,'It''s closed'"), 0) << gErrDesc.toStdString();
    EXPECT_EQ(row("SELECT close_end_day,ext_days,remark FROM close_day WHERE location='01'"),
        (QStringList { "2026-10-08", "5", "It's closed" }));
    // Three calls leave two rows, as a period is identified by location and begin day together.
    EXPECT_EQ(column("SELECT COUNT(*) FROM close_day"), QStringList { "2" });
    // The dash can only come from COALESCE, so the empty remark was stored as NULL.
    EXPECT_EQ(row("SELECT COALESCE(remark,'-') FROM close_day WHERE location='02'"), QStringList { "-" });
}

TEST_P(CalendarProceduresTest, AWeekSavedForSeveralLocationsStoresEachDayAndAClosedDayAsZeros)
{
    QList<WeekdayTimes> week(7, storedDay("08:00 11:30 13:30 17:30 00:00 00:00"));
    // The closed day keeps real times in its input, so the zeros read back must come from the
    // flag.
    week[0] = storedDay("08:00 11:30 13:30 17:30 00:00 00:00", true);
    week[1] = storedDay("08:00 11:30 13:30 17:30 18:00 21:00");
    // An existing Monday for '02' makes the save rewrite one row while it inserts the others: 3
    // locations by 7 days give 21 rows, not 22.
    execute("INSERT INTO open_time (location, week, morn_open_time) VALUES ('02', 'MON', '07:00')");
    ASSERT_EQ(CallEach(OpenTimeSaveCalls({ "02", "01", "O'K" }, week)), 0) << gErrDesc.toStdString();
    EXPECT_EQ(column("SELECT COUNT(*) FROM open_time"), QStringList { "21" });
    const QStringList zeros(6, QStringLiteral("00:00"));
    // The location goes into the SQL text as it stands, so its apostrophe is already doubled here,
    // whereas the save call took the plain O'K.
    for (const char* location : { "02", "O''K" })
        EXPECT_EQ(row(QStringLiteral("SELECT %1 FROM open_time WHERE location='%2' AND week='MON'")
                          .arg(kOpenTimeColumns, QLatin1String(location))),
            zeros)
            << location;
    EXPECT_EQ(row(QStringLiteral("SELECT %1 FROM open_time WHERE location='01' AND week='TUE'").arg(kOpenTimeColumns)),
        (QStringList { "08:00", "11:30", "13:30", "17:30", "18:00", "21:00" }));
    // The days come back in alphabetical order, not in the order of the week.
    EXPECT_EQ(column("SELECT DISTINCT week FROM open_time WHERE location='O''K' ORDER BY week"),
        (QStringList { "FRI", "MON", "SAT", "SUN", "THU", "TUE", "WED" }));

    // A save for several locations first takes the times of the others away.
    ASSERT_EQ(ExecuteEach(OpenTimeDeleteSql({ "02", "01" })), 0) << gErrDesc.toStdString();
    EXPECT_EQ(column("SELECT DISTINCT location FROM open_time"), QStringList { "O'K" });
}

TEST_P(CalendarProceduresTest, APeriodIsStoredWithItsQuotedRemarkAndDeletedInItsThreeForms)
{
    // The days typed as "03" are read back as 3.
    const CloseDayInput input { "2026-10-01", "2026-10-07", "03", "国庆'节" };
    const CloseDayInput noRemark { "2026-10-01", "2026-10-07", "0", "" };
    const CloseDayInput later { "2026-11-01", "2026-11-03", "1", "" };
    ASSERT_EQ(CallEach({ CloseDayCall("01", input, 3), CloseDayCall("0'1", noRemark, 0), CloseDayCall("0'1", later, 1),
                  CloseDayCall("02", input, 3), CloseDayCall("02", later, 1) }),
        0)
        << gErrDesc.toStdString();
    EXPECT_EQ(row("SELECT close_end_day,ext_days,remark FROM close_day WHERE location='01'"),
        (QStringList { "2026-10-07", "3", "国庆'节" }));
    EXPECT_EQ(row("SELECT ext_days,COALESCE(remark,'-') FROM close_day WHERE location='0''1' AND "
                  "close_bgn_day='2026-10-01'"),
        (QStringList { "0", "-" }));
    // Queries afresh at each call and sorts in Qt, so the order doesn't depend on a backend's
    // collation; the apostrophe sorts before the digits, which puts 0'1 ahead of 01.
    const auto periods = [this] {
        QStringList stored = column("SELECT location || ' ' || close_bgn_day FROM close_day");
        stored.sort();
        return stored;
    };

    ASSERT_EQ(LIB_DB_Execute(DeleteCloseDaySql(CloseDayDelete::BeginDayOfLocation, "0'1", "2026-10-01")), 0);
    EXPECT_EQ(periods(), (QStringList { "0'1 2026-11-01", "01 2026-10-01", "02 2026-10-01", "02 2026-11-01" }));
    // Location "01" is passed, yet the October period of "02" goes as well: this form matches on
    // the begin day alone.
    ASSERT_EQ(LIB_DB_Execute(DeleteCloseDaySql(CloseDayDelete::BeginDayEverywhere, "01", "2026-10-01")), 0);
    EXPECT_EQ(periods(), (QStringList { "0'1 2026-11-01", "02 2026-11-01" }));
    ASSERT_EQ(LIB_DB_Execute(DeleteCloseDaySql(CloseDayDelete::WholeLocation, "0'1")), 0);
    EXPECT_EQ(periods(), QStringList { "02 2026-11-01" });
}

TEST_P(CalendarProceduresTest, APeriodWithoutAWholeNumberOfDaysOrALocationIsRefused)
{
    // Each of the three calls has just one bad argument, so no other value can explain its
    // refusal.
    EXPECT_LT(call(" XT_close_day '01','2026-10-01','2026-10-07','x',''"), 0);
    EXPECT_LT(call(" XT_close_day '01','2026-10-01','2026-10-07',2.5,''"), 0);
    EXPECT_LT(call(" XT_close_day '','2026-10-01','2026-10-07',2,''"), 0);
    EXPECT_EQ(column("SELECT COUNT(*) FROM close_day"), QStringList { "0" });
}

TEST_P(CalendarProceduresTest, TheExtensionMovesOnlyTheLoansOfTheLocationFallingDueInThePeriod)
{
    // Due days on and next to both ends of the period show that both bounds are inclusive.
    const char* const loans[][3] = {
        { "P1", "01", "2026-09-30" }, // the day before
        { "P2", "01", "2026-10-01" }, // the begin day
        { "P3", "01", "2026-10-04" }, { "P4", "01", "2026-10-07" }, // the end day
        { "P5", "01", "2026-10-08" }, // the day after
        { "P6", "02", "2026-10-04" }, // another location
    };
    for (const auto& loan : loans)
        execute(QStringLiteral("INSERT INTO lend_lst (prop_no, cert_id, lend_location, due_day) VALUES "
                               "('%1', 'R1', '%2', '%3')")
                    .arg(loan[0], loan[1], loan[2]));
    // The third date is a fixed new due day, not a shift: loans due on 1, 4 and 7 October all move
    // to 10 October.
    ASSERT_EQ(call(" LT_batch_lend_lst2 '2026-10-01','2026-10-07','2026-10-10','01', NULL "), 0)
        << gErrDesc.toStdString();
    // Ordering by prop_no lines the due days up with P1 to P6.
    EXPECT_EQ(column("SELECT due_day FROM lend_lst ORDER BY prop_no"),
        (QStringList { "2026-09-30", "2026-10-10", "2026-10-10", "2026-10-10", "2026-10-08", "2026-10-04" }));
    // An empty location is refused; it doesn't stand for all locations.
    EXPECT_LT(call(" LT_batch_lend_lst2 '2026-10-01','2026-10-07','2026-10-10','', NULL "), 0);
}

OSTREL_BOTH_BACKENDS(CalendarProceduresTest);
