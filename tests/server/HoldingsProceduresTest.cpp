// The procedures the MARC import writes holdings through: an empty argument is stored as NULL, a
// number argument must be a number, and a row that stands already fails under the constraint name the
// error reporter turns into its message.
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class HoldingsProceduresTest : public ConnectedBackendTest
{
protected:
    static QString copyCall(const QString& prop, const QString& barCode, const QString& price)
    {
        return QStringLiteral("insert_indi_acct '%1','','0000000001','',%2,'A','','','I1/1','2024','v.1','%3',"
                              "'2024-03-01','01','','CD','','ADM','','01','02'")
            .arg(prop, price, barCode);
    }
    static QString uniqueMessage() { return UniqueKeyMessage(gErrDesc.toUpper()); }
};

TEST_P(HoldingsProceduresTest, EmptyArgumentsAreNullAndRepeatedRowsNameTheirKeys)
{
    ASSERT_EQ(call("insert_call_no_lst 'I1/1','01','','02','0000000001',0,0,0,0,0,0"), 0) << gErrDesc.toStdString();
    EXPECT_EQ(row("SELECT COALESCE(lend_grd, '<null>'), circ_type_code, CAST(circ_times AS VARCHAR(5)) FROM "
                  "call_no_lst"),
        (QStringList { "<null>", "02", "0" }));
    EXPECT_EQ(call("insert_call_no_lst 'I1/1','01','','','0000000002',0,0,0,0,0,0"), -1);
    EXPECT_EQ(uniqueMessage(), QStringLiteral("E索书号重复!")) << gErrDesc.toStdString();
    EXPECT_EQ(call("insert_call_no_lst 'I1/2','','','','0000000002',0,0,0,0,0,0"), -1)
        << "a call number needs its scheme";

    ASSERT_EQ(call(copyCall("P1", "B1", "NULL")), 0) << gErrDesc.toStdString();
    EXPECT_EQ(row("SELECT COALESCE(CAST(price AS VARCHAR(20)), '<null>'), COALESCE(asord_no, '<null>'), resp_wkr, "
                  "get_mode_code FROM indi_acct"),
        (QStringList { "<null>", "<null>", "ADM", "02" }));
    EXPECT_EQ(call(copyCall("P1", "B2", "1")), -1);
    EXPECT_EQ(uniqueMessage(), QStringLiteral("E财产号重复!")) << gErrDesc.toStdString();
    EXPECT_EQ(call(copyCall("P2", "B1", "1")), -1);
    EXPECT_EQ(uniqueMessage(), QStringLiteral("E条码号重复!")) << gErrDesc.toStdString();

    ASSERT_EQ(call("insert_item 'P1','0000000001','01','A','I1/1','B1','01','0','2024','v.1',12.5,'2024-03-01',0,0,"
                   "'','','','','','CD','','ADM'"),
        0)
        << gErrDesc.toStdString();
    EXPECT_EQ(row("SELECT book_lend_flag, COALESCE(cert_id, '<null>'), resp_wkr FROM item WHERE price = 12.5"),
        (QStringList { "0", "<null>", "ADM" }));
    EXPECT_EQ(call("insert_item 'P3','0000000001','01','A','I1/1','B3','01','0','2024','v.1','x','2024-03-01',0,0,"
                   "'','','','','','CD','','ADM'"),
        -1);
    EXPECT_TRUE(gErrDesc.contains(QStringLiteral("invalid number"), Qt::CaseInsensitive)) << gErrDesc.toStdString();
}

OSTREL_BOTH_BACKENDS(HoldingsProceduresTest);

} // namespace
