// The loan-rule procedures on both backends.
#include "core/LibDb.h"
#include "loanrules/LoanRuleRecord.h"
#include "support/TestDatabase.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// Each test runs on both backends. call() gives a procedure's result, 0 for done and -1 for
// refused in these tests, and the stored rows are then read back with plain SQL.
class LoanRuleProceduresTest : public ConnectedBackendTest
{
protected:
    short call(const QString& text) { return callInOwnTransaction(text, 0); }
    // Reads the update day stored for rule 0000000001, not the clock, so that rule has to exist
    // when it is called.
    QString today()
    {
        return row(QStringLiteral("SELECT upt_day FROM circ_rule WHERE rule_no = '0000000001'")).value(0);
    }
};

// A rule as the editor sends it: a code, a name, days, every number left empty, enabled.
loanrules::RuleFieldValues workedRule()
{
    // The indexes are the editor's field numbers and the argument order of LT_circ_rule: 0 is the
    // code, 3 norm_term, 22 fst_fine_price, 32 rule_flag. Entries not set here stay empty strings.
    loanrules::RuleFieldValues values;
    values[0] = QStringLiteral("0000000001");
    values[1] = QStringLiteral("教师");
    values[2] = QStringLiteral("D");
    values[6] = values[7] = QStringLiteral("0");
    values[31] = QStringLiteral("0");
    values[32] = QStringLiteral("1");
    return values;
}

QString workedCall()
{
    return loanrules::CircRuleCallText(workedRule(), QStringLiteral("A001"));
}

} // namespace

TEST_P(LoanRuleProceduresTest, ARuleIsInsertedOnceAndReplacedByItsCode)
{
    ASSERT_EQ(call(workedCall()), 0) << gErrDesc.toStdString();
    const QStringList stored = row(QStringLiteral(
        "SELECT rule_no, rule_name, time_unit, norm_term, perg_ysno, fst_fine_price, fst_notice_no, renew_calc_flag, "
        "rule_flag, reg_day, upt_day, resp_wkr FROM circ_rule"));
    // Stops the test when the row is missing, since the checks below index up to stored[11].
    ASSERT_EQ(stored.size(), 12);
    // Numbers left empty come back as 0, here norm_term and fst_fine_price, while the empty text
    // fst_notice_no stays empty.
    EXPECT_EQ(stored.mid(0, 9), (QStringList { "0000000001", "教师", "D", "0", "0", "0", "", "0", "1" }));
    EXPECT_EQ(stored[9].size(), 10);
    EXPECT_TRUE(QDate::fromString(stored[9], QStringLiteral("yyyy-MM-dd")).isValid()) << stored[9].toStdString();
    EXPECT_EQ(stored[10], stored[9]);
    EXPECT_EQ(stored[11], QStringLiteral("A001"));

    // The same code replaces the values; the day of registration stays, the day of update moves.
    execute(QStringLiteral("UPDATE circ_rule SET reg_day = '2001-02-03', upt_day = '2001-02-03'"));
    // The arguments follow the field numbers, with the operator last, so 12.5 is field 22 and N3
    // field 28. The name carries a doubled apostrophe and a closing blank; it is stored as O'Neil,
    // without the blank.
    ASSERT_EQ(call(QStringLiteral("LT_circ_rule '0000000001','O''Neil ','H',30,5,6,'1','1',2,3,10,11,4,1,7,2,8,"
                                  "15,30,45,1,10,12.5,0.1,999.99,20,'N1','N2','N3','N4',1,'1','0','B002'")),
        0)
        << gErrDesc.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM circ_rule")), QStringList { "1" });
    const QStringList changed = row(QStringLiteral(
        "SELECT rule_name, time_unit, norm_term, use_bef_exp_days, max_excd_times, fst_fine_price, other_fine_price, "
        "tech_fee, thd_notice_no, keep_book_qty, renew_calc_flag, rule_flag, reg_day, resp_wkr FROM circ_rule"));
    EXPECT_EQ(changed,
        (QStringList {
            "O'Neil", "H", "30", "7", "8", "12.5", "0.1", "999.99", "N3", "1", "1", "0", "2001-02-03", "B002" }));
    // Both days were set back to 2001 beforehand; otherwise an update on the day of the insert
    // would look the same as none.
    EXPECT_NE(today(), QStringLiteral("2001-02-03"));

    // A second code is a second row; an empty code is refused.
    ASSERT_EQ(call(workedCall().replace(QStringLiteral("0000000001"), QStringLiteral("7"))), 0);
    // The procedure stores 7 as given; filling a code up to ten digits belongs to
    // FormatLeftField().
    EXPECT_EQ(
        column(QStringLiteral("SELECT rule_no FROM circ_rule ORDER BY rule_no")), (QStringList { "0000000001", "7" }));
    // The search text includes the quotes, so the call gets '' as its code. The unchanged count of
    // 2 shows that the refusal stored nothing.
    EXPECT_EQ(call(workedCall().replace(QStringLiteral("'0000000001'"), QStringLiteral("''"))), -1);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM circ_rule")), QStringList { "2" });
}

// The editor's call stores a text with its apostrophe, an amount in its digits, and 0 for
// an amount left as ".".
TEST_P(LoanRuleProceduresTest, TheEditorsCallStoresTextsAndNumbersAsTyped)
{
    loanrules::RuleFieldValues values = workedRule();
    values[1] = QStringLiteral("O'Neil");
    values[3] = QStringLiteral("30");
    values[22] = QStringLiteral("12.50");
    values[23] = QStringLiteral(".");
    values[24] = QStringLiteral("999.99");
    values[26] = QStringLiteral("N1");
    ASSERT_EQ(call(loanrules::CircRuleCallText(values, QStringLiteral("A001"))), 0) << gErrDesc.toStdString();
    QStringList columns;
    // Column names come from the same field numbers as the values, so a mismatch between the
    // call's order and RuleColumnName() would show here.
    for (int field : { 1, 3, 22, 23, 24, 26 })
        columns << loanrules::RuleColumnName(field);
    EXPECT_EQ(row(QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM circ_rule")),
        (QStringList { "O'Neil", "30", "12.5", "0", "999.99", "N1" }));
}

TEST_P(LoanRuleProceduresTest, ACombinationRowIsStoredWithItsNumber)
{
    // The cells are rule, locations, circulation types, reader types, department and remark. The
    // position 001 is stored as the number 1.
    loanrules::RuleCompRow first { QStringLiteral("001"), { "1", "01,02", "*", "*", "", "" } };
    ASSERT_EQ(call(loanrules::RuleCompCallText(first)), 0) << gErrDesc.toStdString();
    ASSERT_EQ(call(QStringLiteral("LT_rule_comp '1000','2','01','*','A1,A2','D1','x'' OR 1=1'")), 0);
    // The remark keeps its leading blank and loses the closing one.
    ASSERT_EQ(call(QStringLiteral("LT_rule_comp '999','3','*','*','*','',' 说明 '")), 0);
    // Ordering by no puts 999 before 1000, which an order by text would reverse. The coalesce()
    // calls are needed because joining a NULL with || makes the whole line NULL.
    EXPECT_EQ(column(QStringLiteral("SELECT no || '|' || rule_no || '|' || loca_code_c || '|' || circ_type_code_c "
                                    "|| '|' || redr_type_code_c || '|' || coalesce(r_dep_id, '') || '|' || "
                                    "coalesce(remark, '') FROM rule_comp ORDER BY no")),
        (QStringList { "1|1|01,02|*|*||", "999|3|*|*|*|| 说明", "1000|2|01|*|A1,A2|D1|x' OR 1=1" }));
    // A position that is not a number is refused, and the count of 3 below shows that no row was
    // added for it.
    EXPECT_EQ(call(QStringLiteral("LT_rule_comp 'A1','4','*','*','*','',''")), -1);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM rule_comp")), QStringList { "3" });
}

OSTREL_BOTH_BACKENDS(LoanRuleProceduresTest);
