// The rules of the location editor that need no window: the list conversions, the limits of the
// name box, the statement of a save and the proposal of a branch id.
#include "core/LibDb.h"
#include "locations/LocationDetails.h"
#include "platform/text/Gbk.h"
#include "support/ResultShapes.h"

#include <gtest/gtest.h>

namespace {

// Three locations as the cache holds them (code, name; the other columns do not matter here).
ResultShape details()
{
    QVector<QVariantList> rows;
    for (const auto& [code, name] : { std::pair { "01", "总馆书库" }, { "02", "阅览室" }, { "03", "期刊室" } }) {
        QVariantList row { QString::fromUtf8(code), QString::fromUtf8(name) };
        while (row.size() < 14)
            row.append(QString());
        rows.append(row);
    }
    return MakeResultShape({ "location", "location_name", "short_loca_name", "location_address", "location_tele",
                               "location_fax", "location_email", "contact", "location_dept", "lend_location",
                               "ret_location", "fine_location", "location_property", "circ_type" },
        rows);
}

} // namespace

TEST(LocationLists, StoredCodesShowAsNames)
{
    const struct
    {
        const char* codes;
        const char* names;
        int vanished;
    } cases[] = {
        { "01", "总馆书库", 0 },
        { "01,ZZ,02", "总馆书库,阅览室", 1 }, // a vanished code is dropped alone
        { "01,", "总馆书库", 1 }, // a trailing comma is an empty part
        { "02,02", "阅览室,阅览室", 0 }, // a code twice shows twice
        { "03,01", "期刊室,总馆书库", 0 }, // in the list's order
        { "", "", 1 },
        { " 01", "", 1 }, // parts are taken as written
        { "ZZ,YY", "", 2 },
    };
    const ResultShape cache = details();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes);
        int vanished = 0;
        EXPECT_EQ(LocationCodesToNames(cache, QString::fromUtf8(c.codes), &vanished), QString::fromUtf8(c.names));
        EXPECT_EQ(vanished, c.vanished);
    }
}

TEST(LocationLists, NamesAreStoredAsCodes)
{
    const struct
    {
        short mode;
        const char* names;
        const char* codes;
    } cases[] = {
        { LocationMode::Modify, "总馆书库,阅览室", "01,02" },
        { LocationMode::Modify, "阅览室,阅览室", "02,02" },
        { LocationMode::Modify, "阅览室,无此地,期刊室", "02,03" }, // an unknown name is dropped alone
        { LocationMode::Modify, "无此地", "" },
        // a new location: its location's own name (the name box, trimmed) gives the code box
        { LocationMode::New, "新馆", "05" },
        { LocationMode::New, "新馆,阅览室", "05,02" },
        // a modification: the stored name of the location being modified gives its code
        { LocationMode::Modify, "旧名,期刊室", "05,03" },
        { LocationMode::Modify, "新馆", "" },
        // the repair knows no own name
        { LocationMode::Repair, "新馆,旧名,阅览室", "02" },
    };
    const ResultShape cache = details();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.names);
        EXPECT_EQ(LocationNamesToCodes(cache, QString::fromUtf8(c.names), c.mode, QStringLiteral(" 05 "),
                      QStringLiteral("新馆 "), QStringLiteral("旧名")),
            QString::fromUtf8(c.codes));
    }
}

TEST(LocationLists, SaveNeedsTheTrimmedCodeAndName)
{
    EXPECT_TRUE(LocationSaveAllowed("05", "新馆"));
    EXPECT_FALSE(LocationSaveAllowed("  ", "新馆"));
    EXPECT_FALSE(LocationSaveAllowed("05", " "));
    EXPECT_FALSE(LocationSaveAllowed("", ""));
}

TEST(LocationLists, TheNameKeepsToFiftyBytesAndTakesNoComma)
{
    const QString fortyNine = QString(49, QLatin1Char('a'));
    const QString fifty = QString(25, QChar(0x9986));
    ASSERT_EQ(gbk::byteLength(fifty), 50);
    EXPECT_FALSE(LocationNameEditAllowed(fortyNine, fortyNine + QChar(0x9986))); // 51 bytes
    EXPECT_TRUE(LocationNameEditAllowed(fortyNine, fortyNine + QLatin1Char('b')));
    EXPECT_TRUE(LocationNameEditAllowed(QString(), fifty)); // a paste that fits
    EXPECT_FALSE(LocationNameEditAllowed(QString(), fifty + QLatin1Char('x'))); // one that does not
    EXPECT_FALSE(LocationNameEditAllowed(QStringLiteral("A"), QStringLiteral("A,B")));
    // a longer name stored by another client may be shortened, never lengthened
    const QString stored = QString(30, QChar(0x9986));
    EXPECT_TRUE(LocationNameEditAllowed(stored, stored.left(29)));
    EXPECT_FALSE(LocationNameEditAllowed(stored, stored + QLatin1Char('a')));
}

TEST(LocationSave, TheCallHasEighteenArgumentsInEveryMode)
{
    LocationSaveArgs args;
    args.boxes = { " 05 ", " 新馆 ", "", "", "", "", "", "", "校区名", "新馆", "", "O'Hare" };
    args.listCodes = { "05", "", "" };
    args.campusName = QStringLiteral("总馆");
    args.operatorId = QStringLiteral("ROOT");
    args.mode = LocationMode::New;
    EXPECT_EQ(LocationSaveCall(args),
        QStringLiteral(" XT_location_lst '05','新馆',' ',' ',' ',' ',' ',' ','总馆',"
                       "'05',' ','','00','0',NULL,NULL,NULL,'ROOT'"));
    args.mode = LocationMode::Modify;
    EXPECT_EQ(LocationSaveCall(args),
        QStringLiteral(" XT_location_lst '05','新馆',' ',' ',' ',' ',' ',' ','',"
                       "'05',' ','','','0',NULL,NULL,NULL,'ROOT'"));
    args.campusName = QStringLiteral("O'Hare");
    args.mode = LocationMode::New;
    EXPECT_TRUE(LocationSaveCall(args).contains(QStringLiteral("'O''Hare'")));
}

TEST(LocationBranches, TheIdFillsTheFirstGap)
{
    const struct
    {
        QStringList ids;
        const char* proposal;
    } cases[] = {
        { {}, "0001" },
        { { "0001", "0002", "0004" }, "0003" },
        { { "0001", "0002", "0003" }, "0004" },
        { { "0002", "0003" }, "0001" },
        { { "0003" }, "0002" },
        { { "0001", "0005", "0009" }, "0002" },
        { { "0002", "0003", "0004" }, "0001" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids.join(",").toStdString());
        EXPECT_EQ(ProposeLocationGroupId(c.ids), QString::fromLatin1(c.proposal));
    }
    // The column holds four digits: past 9999 the smallest free id, or none at all.
    QStringList full;
    for (int i = 1; i <= 9999; ++i)
        full << QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(ProposeLocationGroupId(full), QString());
    EXPECT_EQ(ProposeLocationGroupId(full + QStringList { "10000" }), QString());
    QStringList freed = full;
    freed.removeOne(QStringLiteral("0500"));
    EXPECT_EQ(ProposeLocationGroupId(freed), QStringLiteral("0500"));
    freed.removeOne(QStringLiteral("9999"));
    EXPECT_EQ(ProposeLocationGroupId(freed + QStringList { "12000" }), QStringLiteral("0500"));
    EXPECT_EQ(ProposeLocationGroupId({ "9999", "10001" }), QStringLiteral("0001"));
}
