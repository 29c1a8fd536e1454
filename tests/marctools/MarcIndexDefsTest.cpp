// The rules of the index definition editor without its window: the code New proposes, the rows Save
// writes, and the procedure that stores one row of the definitions on both backends.
#include "core/LibDb.h"
#include "marctools/MarcIndexDefs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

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

TEST(MarcIndexSave, TheCallsFollowTheGridsInTableOrder)
{
    MarcIndexDefs defs;
    defs.groups[0] = { { "01", "题名", "1", "200a,200e" }, { "", "无号", "0", "999a" }, { "02", "", "", "" } };
    defs.groups[1] = { { "01", "Title", "0", "245a" } };
    defs.groups[4] = { { "01", "题名", "1", "200a" } };
    defs.groups[7] = { { "03", "O'Brien", "0", "100a" } };
    defs.shortGroups = { { "01", true }, { "02", false }, { "05", true } };
    defs.shortModes = { QStringLiteral("2A11"), QString() };
    const QStringList expected {
        "insert_marc_idx_para '2','0','01','特色索引','0','2A11'",
        "insert_marc_idx_para '2','0','05','特色索引','0','2A11'",
        "insert_marc_idx_para '3','0','02','特色索引','0',''",
        "insert_marc_idx_para '0','0','01','题名','1','200a,200e'",
        "insert_marc_idx_para '0','0','02','','',''",
        "insert_marc_idx_para '0','1','01','Title','0','245a'",
        "insert_marc_idx_para '1','0','01','题名','1','200a'",
        "insert_marc_idx_para '1','3','03','O''Brien','0','100a'",
    };
    EXPECT_EQ(MarcIndexParamCalls(defs), expected);

    defs.shortGroups = { { "01", false } };
    EXPECT_EQ(MarcIndexParamCalls(defs).first(), "insert_marc_idx_para '3','0','02','特色索引','0',''");
}

TEST(MarcIndexSave, EveryTitleRowIsWrittenWithItsSerial)
{
    const QStringList expected {
        " INSERT INTO title_field(marc_type_id,serial,marc_field) VALUES( '0','1','200a')",
        " INSERT INTO title_field(marc_type_id,serial,marc_field) VALUES( '0','2','')",
        " INSERT INTO title_field(marc_type_id,serial,marc_field) VALUES( '1','1','24''a')",
    };
    EXPECT_EQ(TitleFieldInserts({ QStringList { "200a", "" }, QStringList { "24'a" } }), expected);
}

TEST(MarcIndexDelete, TheConditionSparesTheUsModeRowAndQuotesTheCode)
{
    EXPECT_EQ(MarcGroupRowsCondition(QStringLiteral("02"), 0),
        " WHERE marc_idx_grp= '02' AND (marc_type_id= '0' OR marc_type_id= '4') AND use_type<> '3'");
    EXPECT_EQ(MarcGroupRowsCondition(QStringLiteral("1'"), 3),
        " WHERE marc_idx_grp= '1''' AND (marc_type_id= '3' OR marc_type_id= '7') AND use_type<> '3'");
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

OSTREL_BOTH_BACKENDS(MarcIdxParaProcedure);
