// The loads of the location windows' records: each field holds its column as stored, whichever client
// wrote it (lower case, trailing blanks and NULLs kept as they are), on both backends.
#include "core/LibDb.h"
#include "locations/CampusRecord.h"
#include "locations/CloseDayRecord.h"
#include "locations/LocationLists.h"
#include "locations/LocationSortRecord.h"
#include "locations/OpenTimeRecord.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class LocationRecordLoadsTest : public ConnectedBackendTest
{
protected:
    void executeAll(const QStringList& statements)
    {
        for (const QString& sql : statements)
            execute(sql);
    }
};

// "code|name" per location, in the order loaded.
QStringList recordLoadsNamed(const QList<NamedLocation>& locations)
{
    QStringList shown;
    for (const NamedLocation& location : locations)
        shown << location.code + QLatin1Char('|') + location.name;
    return shown;
}

const QStringList kRecordLoadsLocations = {
    "INSERT INTO location_lst (location, location_name) VALUES ('01', '总馆书库')",
    "INSERT INTO location_lst (location, location_name) VALUES ('02 ', 'Periodicals ')",
    "INSERT INTO location_lst (location, location_name) VALUES ('ab', NULL)",
    // the circulation order, naming a code no location has
    "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('02 ', '3', '000')",
    "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('zz', '3', '001')",
    "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('01', '3', '002')",
    "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('ab', '0', '000')",
};

} // namespace

TEST_P(LocationRecordLoadsTest, TheCampusListHoldsEveryStoredCampusButTheGiftCode)
{
    executeAll({
        "INSERT INTO campus (campus_code, campus_name) VALUES ('01', '东校区 ')",
        "INSERT INTO campus (campus_code, campus_name) VALUES ('04', '赠送')",
        "INSERT INTO campus (campus_code, campus_name) VALUES ('a1', NULL)",
    });
    QList<CodeAndName> campuses;
    ASSERT_EQ(LoadCampusList(campuses), 0) << gErrDesc.toStdString();
    QStringList shown;
    for (const CodeAndName& campus : campuses)
        shown << campus.code + QLatin1Char('|') + campus.name;
    EXPECT_EQ(shown, (QStringList { "00|总馆", "01|东校区 ", "a1|" }));
}

TEST_P(LocationRecordLoadsTest, TheLocationListsGiveCodesAndNamesAsStored)
{
    executeAll(kRecordLoadsLocations);
    struct Case
    {
        const char* list;
        short (*load)(QList<NamedLocation>&);
        QStringList expected;
    };
    const Case cases[] = {
        { "every location, by code", LoadLocationNames, { "01|总馆书库", "02 |Periodicals ", "ab|" } },
        { "the circulation locations", LoadCirculationLocations, { "02 |Periodicals ", "01|总馆书库" } },
    };
    for (const Case& c : cases) {
        QList<NamedLocation> locations;
        ASSERT_EQ(c.load(locations), 0) << c.list << ": " << gErrDesc.toStdString();
        EXPECT_EQ(recordLoadsNamed(locations), c.expected) << c.list;
    }
    // The closing-day list keeps the place of a listed code without a location, as an empty entry: a
    // code another client listed in another case or with a trailing blank names no location, a code
    // listed twice stands twice, and a location without a name has an empty one.
    executeAll({
        "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('AB', '3', '003')",
        "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('01 ', '3', '004')",
        "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('02 ', '3', '005')",
        "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('ab', '3', '006')",
    });
    CloseDayLocations closeDay;
    ASSERT_EQ(LoadCloseDayLocationList(closeDay), 0) << gErrDesc.toStdString();
    EXPECT_EQ(closeDay.codes, (QStringList { "02 ", "", "01", "", "", "02 ", "ab" }));
    EXPECT_EQ(closeDay.names, (QStringList { "Periodicals ", "", "总馆书库", "", "", "Periodicals ", "" }));
}

TEST_P(LocationRecordLoadsTest, ABusinessOrderHoldsItsCodesAndTellsEveryStoredChange)
{
    executeAll(kRecordLoadsLocations);
    BusinessOrder before;
    ASSERT_EQ(LoadBusinessOrder(Business::Circulation, before), 0) << gErrDesc.toStdString();
    EXPECT_EQ(before.codes, (QStringList { "02 ", "zz", "01" }));
    // Another client rewrites a position with the same order: the codes stay, the rows tell the change.
    execute("UPDATE location_sort SET sequence='002 ' WHERE location='01'");
    BusinessOrder after;
    ASSERT_EQ(LoadBusinessOrder(Business::Circulation, after), 0) << gErrDesc.toStdString();
    EXPECT_EQ(after.codes, before.codes);
    EXPECT_NE(after.rows, before.rows);
}

TEST_P(LocationRecordLoadsTest, AWeekComesByWeekdayCodeWithItsTimesAsStored)
{
    executeAll({
        "INSERT INTO open_time VALUES ('01', 'MON', '08:00', '12:00', '14:00', '18:00', '00:00', '00:00')",
        "INSERT INTO open_time VALUES ('01', 'sun', NULL, NULL, '8:00 ', NULL, NULL, NULL)",
        "INSERT INTO open_time VALUES ('02', 'TUE', '09:00', '12:00', '14:00', '18:00', '19:00', '21:00')",
    });
    StoredWeek week;
    ASSERT_EQ(LoadLocationWeek("01", week), 0) << gErrDesc.toStdString();
    ASSERT_EQ(week.days.size(), 2);
    EXPECT_EQ(week.days[0].week, "MON");
    EXPECT_EQ(week.days[0].times, (QStringList { "08:00", "12:00", "14:00", "18:00", "00:00", "00:00" }));
    EXPECT_EQ(week.days[1].week, "sun");
    EXPECT_EQ(week.days[1].times, (QStringList { "", "", "8:00 ", "", "", "" }));
    EXPECT_EQ(week.rows.size(), 2);
}

TEST_P(LocationRecordLoadsTest, ClosingPeriodsComeByBeginDayAddressingTheirRowsAsStored)
{
    executeAll({
        "INSERT INTO close_day VALUES ('01 ', '2026-05-01', '2026-05-03', 12, '劳动节 ')",
        "INSERT INTO close_day VALUES ('01 ', '2026-01-01', NULL, NULL, NULL)",
        "INSERT INTO close_day VALUES ('01', '2026-02-01', '2026-02-02', 1, 'x')",
    });
    QList<ClosingPeriod> periods;
    ASSERT_EQ(LoadClosingPeriods("01 ", periods), 0) << gErrDesc.toStdString();
    const QStringList expected[] = {
        { "01 ", "2026-01-01", "", "", "" },
        { "01 ", "2026-05-01", "2026-05-03", "12", "劳动节 " },
    };
    ASSERT_EQ(periods.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const ClosingPeriod& p = periods[i];
        EXPECT_EQ((QStringList { p.location, p.beginDay, p.endDay, p.extDays, p.remark }), expected[i]);
        // The row it keeps is the one stored under its key, NULLs and blanks as they are.
        LoadedRow again;
        ASSERT_EQ(LoadRowAsStored(p.row.table, p.row.columns, p.row.condition, again), 0) << gErrDesc.toStdString();
        EXPECT_TRUE(p.row.found && again.found);
        EXPECT_TRUE(SameStoredValues(p.row.values, again.values)) << i;
    }
    EXPECT_FALSE(ClosingPeriodAt(periods, 2).row.found);
}

OSTREL_BOTH_BACKENDS(LocationRecordLoadsTest);
