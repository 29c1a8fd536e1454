// The save procedures of the base and circulation code tables: every save sends every row, so each
// call inserts a new code and updates a stored one, on both backends.
#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Drives the code-table save procedures through their text call form, with one table of cases per
// test. The first test sends two calls with the same key in one transaction, commits, and compares
// the row read back with the second call's values. The second sends calls that must fail and
// checks the error number each leaves in gOraCode, then that refused rows did not reach two of the
// tables. The calls report by return value, 0 or -1, and the details are read from the shared
// error globals.
class CodeTableProceduresTest : public ConnectedBackendTest
{
};

} // namespace

TEST_P(CodeTableProceduresTest, InsertANewCodeAndUpdateAStoredOne)
{
    // Both calls of a case must name the same key, and select must look up that key, or the update
    // would add a second row unnoticed.
    const struct
    {
        const char* insert;
        const char* update;
        const char* select;
        // One text for each selected column, in the order of the select; a NULL is expected back
        // as an empty string, as for 'NZ', whose flag goes from '1' to NULL.
        QStringList expected;
    } cases[] = {
        { "XT_doc_type_code '20','地图','1','0'", "XT_doc_type_code '20','舆图','0',NULL ",
            "SELECT doc_type_name, code_use_flag, doc_type_prop FROM doc_type_code WHERE doc_type_code = '20'",
            { "舆图", "0", "" } },
        { "XT_classifica_code '09','X','690A',NULL,'1'", "XT_classifica_code '09','Y','692A','R','0'",
            "SELECT cls_name, marc_field, remark, code_use_flag FROM classifica_code WHERE cls_id = '09'",
            { "Y", "692A", "R", "0" } },
        { "XT_carrier_code '009','A','1'", "XT_carrier_code '009','B','1'",
            "SELECT carrier_name FROM carrier_code WHERE carrier_code = '009'", { "B" } },
        { "XT_country_code 'NZ','新西兰','1'", "XT_country_code 'NZ','新西兰',NULL ",
            "SELECT country_name, code_use_flag FROM country_code WHERE country_code = 'NZ'", { "新西兰", "" } },
        { "XT_language_code 'DUT','荷兰语','1'", "XT_language_code 'DUT','荷兰文','1'",
            "SELECT lang_name FROM language_code WHERE lang_code = 'DUT'", { "荷兰文" } },
        { "XT_money_type '0009','CHF','8.1'", "XT_money_type '0009','CHF','8.25'",
            "SELECT money_name, exchange_rate FROM money_type WHERE money_code = '0009'", { "CHF", "8.25" } },
        { "XT_cls_group_code '01','A'", "XT_cls_group_code '01','B'",
            "SELECT GRP_NAME FROM CLS_GROUP WHERE GRP_CODE = '01'", { "B" } },
        { "XT_lend_grd '03','三级','1'", "XT_lend_grd '03','高级',NULL ",
            "SELECT remark, code_use_flag FROM lend_grd WHERE lend_grd = '03'", { "高级", "" } },
        { "LT_violate_code '01','逾期',NULL ,'1'", "LT_violate_code '01','逾期','超期还书','0'",
            "SELECT volt_name, remark, code_use_flag FROM violate_code WHERE volt_code = '01'",
            { "逾期", "超期还书", "0" } },
        { "XT_circ_type_code '05','小说','X','1'", "XT_circ_type_code '05','文学',NULL ,'1'",
            "SELECT circ_type_name, remark, code_use_flag FROM circ_type_code WHERE circ_type_code = '05'",
            { "文学", "", "1" } },
        { "lt_dep_code 'CS','计算机系','1'", "lt_dep_code 'CS','计算机学院','0'",
            "SELECT dep_name, use_flag FROM department WHERE dep_id = 'CS'", { "计算机学院", "0" } },
        { "lt_limit_type '01','停借',NULL ,'1'", "lt_limit_type '01','停借','欠款','1'",
            "SELECT limit_type_name, remark, limit_use_flag FROM limit_type WHERE limit_type_code = '01'",
            { "停借", "欠款", "1" } },
        // the reserved codes are updated like any other
        { "XT_circ_type_code '99','其他',NULL ,'1'", "XT_circ_type_code '99','其它',NULL ,'1'",
            "SELECT circ_type_name FROM circ_type_code WHERE circ_type_code = '99'", { "其它" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.insert);
        // The second call has to find the row the first one wrote before anything is committed.
        LIB_DB_BeginTrans();
        EXPECT_EQ(call(QString::fromUtf8(c.insert)), 0) << gErrDesc.toStdString();
        EXPECT_EQ(call(QString::fromUtf8(c.update)), 0) << gErrDesc.toStdString();
        EXPECT_EQ(LIB_DB_CommitTrans(), 0);
        // Only the second call's values may show: for money code '0009' the rate is 8.25, no
        // longer 8.1.
        EXPECT_EQ(row(QString::fromUtf8(c.select)), c.expected);
    }
}

TEST_P(CodeTableProceduresTest, RefuseARowTheTableCannotTake)
{
    const struct
    {
        const char* call;
        // Oracle's numbers, expected on both backends: 1722 for text that is no number ('abc'),
        // 1400 for a missing key, where '' counts as NULL, and 6550 for a wrong argument list,
        // here two arguments where XT_carrier_code takes three.
        int oraCode;
    } cases[] = {
        { "XT_money_type '0009','CHF','abc'", 1722 },
        { "XT_country_code NULL,'X','1'", 1400 },
        { "XT_carrier_code '001','A'", 6550 },
        { "XT_lend_grd NULL ,'A','1'", 1400 },
        { "LT_violate_code '','A',NULL ,'1'", 1400 },
        { "XT_circ_type_code NULL ,'A',NULL ,'1'", 1400 },
        { "lt_dep_code NULL ,'计算机系','1'", 1400 },
        { "lt_dep_code '','计算机系','1'", 1400 },
        { "lt_limit_type NULL ,'A',NULL ,'1'", 1400 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(call(QString::fromUtf8(c.call)), -1);
        EXPECT_EQ(gOraCode, c.oraCode) << gErrDesc.toStdString();
        // Neighbouring cases expect the same 1400, so a number left from one could pass for the
        // next one's.
        ClearErrorRecord();
    }
    EXPECT_EQ(row("SELECT COUNT(*) FROM money_type WHERE money_code = '0009'"), QStringList { "0" });
    // Counts the whole table, not one key, because the refused calls had no key to look up; it
    // needs a database that starts without departments.
    EXPECT_EQ(row("SELECT COUNT(*) FROM department"), QStringList { "0" });
}

OSTREL_BOTH_BACKENDS(CodeTableProceduresTest);
