// The rules of the index definition editor without its window: the code New proposes, the rows Save
// writes, and, on both backends, the procedure that stores one row of the definitions and the rows a
// group's deletion takes.
#include "marctools/MarcIndexDefs.h"
#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

TEST(MarcGroupCode, NewProposesAFreeTwoDigitCode)
{
    QStringList full;
    for (int code = 1; code <= 99; ++code)
        full << QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
    QStringList fromTheTopDown; // 99, 98 ... 03: no gap in grid order, the default and all above it taken
    for (int code = 99; code >= 3; --code)
        fromTheTopDown << QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
    const struct
    {
        QStringList codes;
        const char* proposal;
    } cases[] = {
        { { "01", "02", "05" }, "03" },
        { { "01", "02", "03" }, "04" },
        { {}, "01" },
        // the default (rows + 1) is held by a row: the next free number
        { { "02", "03" }, "04" },
        { { "03", "04", "01" }, "05" },
        // an exact text comparison: "5" does not hold "05", yet takes part in gaps by its value
        { { "5", "01", "02", "03" }, "05" },
        { { "01", "02", "03", "5" }, "04" },
        { { "01", "5", "05" }, "02" },
        // a code that is not a number takes no part in gaps, but counts as a row
        { { "01", "AB", "04" }, "02" },
        { { "01", "AB" }, "03" },
        // the gaps first, in grid order; a gap whose numbers are taken is passed over
        { { "01", "04", "03", "02", "06" }, "05" },
        { { "01", "03", "02" }, "04" },
        // past 99 the search starts again from 01; with 01 to 99 taken there is none
        { fromTheTopDown, "01" },
        { full + QStringList { "AB" }, "" },
        { full, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes.join(u' ').toStdString());
        EXPECT_EQ(ProposeMarcGroupCode(c.codes), QString::fromLatin1(c.proposal));
    }
}

namespace {

QVariant n(qlonglong value)
{
    return value;
}
const QVariant kNull;

QString rowText(const StoredDefRow& row)
{
    QStringList values;
    for (const QVariant& value : row)
        values << (value.isNull() ? QStringLiteral("<NULL>") : value.toString());
    return values.join(u'|');
}

QStringList rowTexts(const QVector<StoredDefRow>& rows)
{
    QStringList texts;
    for (const StoredDefRow& row : rows)
        texts << rowText(row);
    texts.sort();
    return texts;
}

// The definitions as another client may have stored them: a name with a trailing blank and a NULL
// flag, a MARC type no grid shows.
const QVector<StoredDefRow> kParams {
    { n(0), n(0), "01", "题名", n(1), "200a" },
    { n(0), n(0), "02", "Name ", kNull, "510a" },
    { n(1), n(0), "01", "题名", n(1), "200a" },
    { n(2), n(0), "01", "特色索引", n(0), "2A11" },
    { n(3), n(0), "02", "特色索引", n(0), "1111" },
    { n(0), n(5), "07", "Other type", n(0), "x" },
    { n(1), n(0), "02", "Name ", kNull, "510a" },
};

MarcIndexEdits editsAsLoaded()
{
    MarcIndexEdits edits;
    edits.groups[0] = { { 0, ShownGroup(kParams[0]) }, { 1, ShownGroup(kParams[1]) } };
    edits.groups[4] = { { 2, ShownGroup(kParams[2]) }, { 6, ShownGroup(kParams[6]) } };
    edits.shortGroups = { { "01", true, true }, { "02", false, false } };
    edits.shortModes = edits.shortModesAtLoad = { QStringLiteral("2A11"), QStringLiteral("1111") };
    return edits;
}

} // namespace

// A Save writes the rows the operator changed and no other; a changed row keeps every value the operator
// left alone as stored.
TEST(MarcIndexSave, OnlyTheChangedRowsAreWrittenAndTheirOtherValuesKept)
{
    const struct
    {
        const char* name;
        std::function<void(MarcIndexEdits&)> edit;
        QStringList deleted;
        QStringList inserted;
    } cases[] = {
        { "nothing changed", [](MarcIndexEdits&) {}, {}, {} },
        { "a name", [](MarcIndexEdits& e) { e.groups[0][0].shown.name = "正题名"; }, { "0|0|01|题名|1|200a" },
            { "0|0|01|正题名|1|200a" } },
        { "a field list beside a NULL flag and a blank",
            [](MarcIndexEdits& e) { e.groups[0][1].shown.fields = "600a"; }, { "0|0|02|Name |<NULL>|510a" },
            { "0|0|02|Name |<NULL>|600a" } },
        { "a tick", [](MarcIndexEdits& e) { e.groups[0][1].shown.stopwordFlag = "1"; }, { "0|0|02|Name |<NULL>|510a" },
            { "0|0|02|Name |1|510a" } },
        { "a short index ticked", [](MarcIndexEdits& e) { e.shortGroups[1].ticked = true; }, {},
            { "2|0|02|特色索引|0|2A11" } },
        { "a short index unticked", [](MarcIndexEdits& e) { e.shortGroups[0].ticked = false; },
            { "2|0|01|特色索引|0|2A11" }, {} },
        { "the CN MARC mode", [](MarcIndexEdits& e) { e.shortModes[0] = "A"; }, { "2|0|01|特色索引|0|2A11" },
            { "2|0|01|特色索引|0|A" } },
        { "the US MARC mode emptied", [](MarcIndexEdits& e) { e.shortModes[1].clear(); }, { "3|0|02|特色索引|0|1111" },
            { "3|0|02|特色索引|0|<NULL>" } },
        { "a group added",
            [](MarcIndexEdits& e) {
                e.groups[0].append({ -1, { "03", "附注", "1", "300a" } });
                e.groups[4].append({ -1, { "03", "附注", "0", "" } });
            },
            {}, { "0|0|03|附注|1|300a", "1|0|03|附注|0|<NULL>" } },
        { "a group removed from both grids",
            [](MarcIndexEdits& e) {
                e.groups[0].removeLast();
                e.groups[4].removeLast();
            },
            { "0|0|02|Name |<NULL>|510a", "1|0|02|Name |<NULL>|510a" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarcIndexEdits edits = editsAsLoaded();
        c.edit(edits);
        const TableChanges changes = MarcIndexParamChanges(kParams, edits);
        EXPECT_EQ(rowTexts(changes.deleted), c.deleted);
        EXPECT_EQ(rowTexts(changes.inserted), c.inserted);
    }

    // Without a US MARC mode row, a Save stores one, as it always did.
    QVector<StoredDefRow> withoutUsMode = kParams;
    withoutUsMode.remove(4);
    MarcIndexEdits edits = editsAsLoaded();
    edits.groups[4][1].source = 5; // the rows after the one removed move up
    const TableChanges changes = MarcIndexParamChanges(withoutUsMode, edits);
    EXPECT_TRUE(changes.deleted.isEmpty());
    EXPECT_EQ(rowTexts(changes.inserted), QStringList { "3|0|02|特色索引|0|1111" });
}

TEST(MarcIndexSave, TitleRowsKeepTheirSerialsAndNewOnesFollowTheLast)
{
    const QVector<StoredDefRow> titles { { n(0), n(1), "200a" }, { n(0), n(3), "200e" }, { n(1), n(1), "245a" },
        { n(9), n(1), "zzz" } };
    MarcIndexEdits edits;
    edits.titles[0] = { { 0, "200a" }, { 1, "200f" } };
    edits.titles[1] = { { 2, "245a" }, { -1, "245b" }, { -1, "" } };
    TableChanges changes = TitleFieldChanges(titles, edits);
    EXPECT_EQ(rowTexts(changes.deleted), QStringList { "0|3|200e" });
    EXPECT_EQ(rowTexts(changes.inserted), (QStringList { "0|3|200f", "1|2|245b", "1|3|" }));

    edits.titles[0] = { { 1, "200e" } };
    edits.titles[1] = { { 2, "245a" } };
    changes = TitleFieldChanges(titles, edits);
    EXPECT_EQ(rowTexts(changes.deleted), QStringList { "0|1|200a" }) << "a removed row goes, the others stay";
    EXPECT_TRUE(changes.inserted.isEmpty());
}

TEST(MarcIndexSave, ReadingsCompareAsSetsOfRows)
{
    const QVector<StoredDefRow> a { { n(0), "a" }, { n(0), "a" }, { n(1), kNull } };
    EXPECT_TRUE(SameStoredRows(a, { { n(1), kNull }, { n(0), "a" }, { n(0), "a" } }));
    EXPECT_FALSE(SameStoredRows(a, { { n(1), kNull }, { n(0), "a" } }));
    EXPECT_FALSE(SameStoredRows(a, { { n(1), "" }, { n(0), "a" }, { n(0), "a" } })) << "NULL is no empty text";
    EXPECT_FALSE(SameStoredRows(a, { { n(1), kNull }, { n(0), "a " }, { n(0), "a" } }));
}

namespace {

class MarcIdxParaProcedure : public ConnectedBackendTest
{
protected:
    void SetUp() override
    {
        ConnectedBackendTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            execute(QStringLiteral("DELETE FROM marc_idx_para"));
    }
};

} // namespace

TEST_P(MarcIdxParaProcedure, StoresTheQuotedValuesWithTheirNumbersAsNumbers)
{
    LIB_DB_BeginTrans();
    EXPECT_EQ(call("insert_marc_idx_para '0','1','07','分类号','1','050a,082a'"), 0) << gErrDesc.toStdString();
    EXPECT_EQ(call("insert_marc_idx_para '1',' 2 ','08','O''Brien','','100a'"), 0) << gErrDesc.toStdString();
    EXPECT_EQ(call("insert_marc_idx_para '3','0','02','特色索引','0',''"), 0) << gErrDesc.toStdString();
    EXPECT_EQ(LIB_DB_CommitTrans(), 0);
    const QString select = QStringLiteral("SELECT use_type, marc_type_id, marc_idx_grp, marc_idx_grp_name, "
                                          "stopword_flag, COALESCE(marc_field, '') FROM marc_idx_para "
                                          "WHERE use_type = %1");
    EXPECT_EQ(row(select.arg(0)), (QStringList { "0", "1", "07", "分类号", "1", "050a,082a" }));
    EXPECT_EQ(row(select.arg(1)), (QStringList { "1", "2", "08", "O'Brien", "0", "100a" }));
    EXPECT_EQ(row(select.arg(3)), (QStringList { "3", "0", "02", "特色索引", "0", "" }));
}

TEST_P(MarcIdxParaProcedure, RefusesWhatTheTableCannotTake)
{
    const struct
    {
        const char* call;
        int oraCode;
    } cases[] = {
        { "insert_marc_idx_para 'x','0','01','A','0','200a'", 1722 },
        { "insert_marc_idx_para '0','0 OR 1=1','01','A','0','200a'", 1722 },
        { "insert_marc_idx_para '0','0','01','A','yes','200a'", 1722 },
        { "insert_marc_idx_para '','0','01','A','0','200a'", 1400 },
        { "insert_marc_idx_para '0','0','','A','0','200a'", 1400 },
        { "insert_marc_idx_para '0','0','01','A','0'", 6550 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(callInOwnTransaction(QString::fromUtf8(c.call), 0), -1);
        EXPECT_EQ(gOraCode, c.oraCode) << gErrDesc.toStdString();
        ClearErrorRecord();
    }
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM marc_idx_para")), QStringList { "0" });
}

// The rows a group's deletion takes: its index and list rows in the grid's MARC type (and the type four
// above it) and its short-index row, never the US MARC mode row that shares the code "02", nor a row of
// another code; a quote in the code is a character of it.
TEST_P(MarcIdxParaProcedure, AGroupsDeletionTakesItsRowsAndSparesTheUsModeRow)
{
    // use type, MARC type, code, and a name that tells the row in the result.
    const QStringList stored { "'0','0','02','index'", "'1','0','02','list'", "'2','0','02','short'",
        "'3','0','02','usmode'", "'0','4','02','index4'", "'0','3','02','usindex'", "'0','7','02','usindex7'",
        "'0','0','01','other'", "'0','0','1''','quoted'" };
    const QStringList all { "index", "index4", "list", "other", "quoted", "short", "usindex", "usindex7", "usmode" };
    const struct
    {
        const char* code;
        int marcType;
        QStringList kept;
    } cases[] = {
        { "02", 0, { "other", "quoted", "usindex", "usindex7", "usmode" } },
        { "02", 3, { "index", "index4", "list", "other", "quoted", "short", "usmode" } },
        { "1'", 0, { "index", "index4", "list", "other", "short", "usindex", "usindex7", "usmode" } },
        { "02' OR '1'='1", 0, all },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        execute(QStringLiteral("DELETE FROM marc_idx_para"));
        LIB_DB_BeginTrans();
        for (const QString& row : stored)
            EXPECT_EQ(call(QStringLiteral("insert_marc_idx_para ") + row + QStringLiteral(",'0','200a'")), 0)
                << gErrDesc.toStdString();
        EXPECT_EQ(LIB_DB_CommitTrans(), 0);
        execute(QStringLiteral("DELETE FROM marc_idx_para")
            + MarcGroupRowsCondition(QString::fromUtf8(c.code), c.marcType));
        EXPECT_EQ(
            column(QStringLiteral("SELECT marc_idx_grp_name FROM marc_idx_para ORDER BY marc_idx_grp_name")), c.kept);
    }
}

OSTREL_BOTH_BACKENDS(MarcIdxParaProcedure);
