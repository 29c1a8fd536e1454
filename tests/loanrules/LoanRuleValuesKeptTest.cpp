// Open, change one field, save: every other value another client stored comes back byte for byte,
// in every editor of the loan rules, the rule combinations and the virtual-branch rules. The rows
// hold odd but legal values: NULL, numbers at their columns' limits, texts with trailing blanks and at
// their columns' full length in GBK bytes, codes a list no longer offers, lists in an order of their own.
#include "core/LibDb.h"
#include "loanrules/LoanRuleWindows.h"
#include "loanrules/frmGroupRule.h"
#include "loanrules/frmGroupRuleNew.h"
#include "loanrules/frmRule.h"
#include "loanrules/frmRuleEdit.h"
#include "loanrules/frmRuleEditNew.h"
#include "loanrules/frmRuleNew.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/KeptValueCases.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

#include <QCheckBox>
#include <QPushButton>

#include <functional>

namespace {

class LoanRuleValuesKeptTest;

const std::vector<KeptCase<LoanRuleValuesKeptTest>>& keptCases();

class LoanRuleValuesKeptTest : public ModuleWindowTest,
                               public ::testing::WithParamInterface<std::tuple<int, TestBackend>>
{
public:
    LoanRuleValuesKeptTest()
        : ModuleWindowTest(std::get<1>(GetParam()))
    {
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        RegisterLoanRuleWindows();
    }
    template <class Window> Window* open(const char* key) { return openModule<Window>(QString::fromLatin1(key)); }
    void press(const char* key) { click(QString::fromLatin1(key)); }
    void run(const QString& sql) { execute(sql); }
};

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, TestBackend>>& info)
{
    return CaseOnBackendName(keptCases()[size_t(std::get<0>(info.param))].name, std::get<1>(info.param));
}

// 50 GBK bytes: the width of rule_name.
const QString kFullName = QString(25, QChar(u'规'));

const QString kOddRule = QStringLiteral(
    "INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, limt_lend_qty, max_lend_qty, perg_ysno, "
    "renew_ysno, max_renew_times, renew_bef_exp_days, fst_renew_days, add_renew_days, preg_keep_days, min_use_days, "
    "use_bef_exp_days, use_aft_asback_days, max_excd_times, fst_notice, snd_notice, thd_notice, unfine_ext_days, "
    "fst_fine_days, fst_fine_price, other_fine_price, tech_fee, serv_fee, fst_notice_no, snd_notice_no, "
    "thd_notice_no, preg_notice_no, keep_book_qty, renew_calc_flag, rule_flag, reg_day, upt_day, resp_wkr) VALUES "
    "('r1 ', 'old', 'X', 2147483647, -2147483648, 1000000, 'Y', NULL, 1000000000, NULL, 0, 7, 1000000, NULL, NULL, "
    "3, 99999, 5, 6, 7, NULL, 8, 9999999999.99, 123456.78, 123456.78, -0.5, 'N1   ', NULL, 'n3', 'n4', 2, NULL, '1', "
    "'2020-01-01', '2020-01-02', 'OLD')");

const QString kRuleKept = QStringLiteral(
    "(SELECT rule_no, time_unit, norm_term, limt_lend_qty, max_lend_qty, perg_ysno, renew_ysno, max_renew_times, "
    "renew_bef_exp_days, fst_renew_days, add_renew_days, preg_keep_days, min_use_days, use_bef_exp_days, "
    "use_aft_asback_days, max_excd_times, fst_notice, snd_notice, thd_notice, unfine_ext_days, fst_fine_days, "
    "fst_fine_price, other_fine_price, tech_fee, serv_fee, fst_notice_no, snd_notice_no, thd_notice_no, "
    "preg_notice_no, keep_book_qty, renew_calc_flag, rule_flag, reg_day FROM circ_rule) kept");

void renameRule(LoanRuleValuesKeptTest& t)
{
    ASSERT_NE(t.open<frmRuleEdit>("RuleEdit"), nullptr);
    PlayNextDialog<frmRuleEditNew>([](frmRuleEditNew& dialog) {
        EXPECT_EQ(dialog.txtField[3]->text(), QStringLiteral("2147483647"));
        EXPECT_EQ(dialog.txtField[5]->text(), QStringLiteral("1000000")) << "plain digits, never 1e+06";
        EXPECT_EQ(dialog.txtField[22]->text(), QStringLiteral("9999999999.99"));
        EXPECT_EQ(dialog.txtField[24]->text(), QStringLiteral("123456.78"));
        EXPECT_EQ(dialog.txtField[9]->text(), QString()) << "NULL shows as nothing";
        dialog.txtField[1]->selectAll();
        TypeText(dialog.txtField[1], kFullName);
        dialog.cmdOk->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    t.press("Modify");
}

// A row of the combinations: lists in an order of their own, a code the lists no longer offer,
// NULL where nothing was chosen, a remark with trailing blanks. Its rule is changed.
void changeCombinationRule(LoanRuleValuesKeptTest& t)
{
    auto* window = t.open<frmRule>("Rule");
    ASSERT_NE(window, nullptr);
    ClickGridCell(*window->spdRule, 2, 2);
    PlayNextDialog<frmRuleNew>([](frmRuleNew& dialog) {
        ClickGridCell(*dialog.spdRuleNew, 2, 1); // R2 instead of R1
        dialog.cmdOk->click();
    });
    t.press("Modify");
}

void moveCombinationUp(LoanRuleValuesKeptTest& t)
{
    auto* window = t.open<frmRule>("Rule");
    ASSERT_NE(window, nullptr);
    ClickGridCell(*window->spdRule, 3, 2);
    t.press("Up");
}

void changeGroupLimit(LoanRuleValuesKeptTest& t)
{
    ASSERT_NE(t.open<frmGroupRule>("GroupRule"), nullptr);
    PlayNextDialog<frmGroupRuleNew>([](frmGroupRuleNew& dialog) {
        EXPECT_EQ(dialog.txtMaxLendQty->text(), QStringLiteral("2147483647"));
        dialog.txtMaxLendQty->clear();
        TypeText(dialog.txtMaxLendQty, QStringLiteral("2147483646"));
        dialog.cmdOK->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    t.press("Modify");
}

const QStringList kCombinationSeed = {
    "INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES ('A', '图书', '1'), "
    "('B', '参考', '1')",
    "INSERT INTO circ_rule (rule_no, rule_name, rule_flag) VALUES ('R1', '规则1', '1'), ('R2', '规则2', '1')",
    "INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id, remark) VALUES "
    "(1, 'R1', '*', '*', '*', NULL, NULL), (2, 'R1', '09,01', 'B,A,Z', '*', NULL, '备注  '), "
    "(3, 'R2', '*', 'A', '3,1', 'D9', '')",
};

const std::vector<KeptCase<LoanRuleValuesKeptTest>>& keptCases()
{
    static const std::vector<KeptCase<LoanRuleValuesKeptTest>> cases = {
        { "LoanRuleName", { kOddRule }, renameRule, kRuleKept, "SELECT rule_name FROM circ_rule", { kFullName } },
        { "CombinationRule", kCombinationSeed, changeCombinationRule,
            "(SELECT no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id, remark FROM rule_comp) kept",
            "SELECT rule_no FROM rule_comp ORDER BY no", { "R1", "R2", "R2" } },
        // Up moves the cells of two rows; the rows, and every other row, keep their values as stored.
        { "CombinationUp", kCombinationSeed, moveCombinationUp,
            "(SELECT rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id, remark FROM rule_comp) kept",
            "SELECT rule_no || ':' || no FROM rule_comp ORDER BY no", { "R1:1", "R2:2", "R1:3" } },
        { "GroupRuleLimit",
            { "INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('g1', '西区', NULL)",
                "INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) VALUES "
                "('g1', '3,1', 'B,A ', 2147483647)" },
            changeGroupLimit, "(SELECT r_group_id, redr_type_code_r, circ_type_code_r FROM group_rule_comp) kept",
            "SELECT max_lend_qty FROM group_rule_comp", { "2147483646" } },
    };
    return cases;
}

} // namespace

TEST_P(LoanRuleValuesKeptTest, OneFieldChangedGivesBackEveryOtherValueAsStored)
{
    RunKeptCase(*this, database, keptCases()[size_t(std::get<0>(GetParam()))]);
}

INSTANTIATE_TEST_SUITE_P(Editors, LoanRuleValuesKeptTest,
    ::testing::Combine(
        ::testing::Range(0, int(keptCases().size())), ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres)),
    caseName);

namespace {

class LoanRuleBoxesTest : public ModuleWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    LoanRuleBoxesTest()
        : ModuleWindowTest(GetParam())
    {
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        RegisterLoanRuleWindows();
        execute(QStringLiteral("INSERT INTO circ_rule (rule_no, rule_name, rule_flag) VALUES ('R1', '规则1', '1')"));
        execute(QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
                               "VALUES (1, 'R1', '*', '*', '*')"));
    }
};

} // namespace

// Every box holds its column's whole range, text measured in the column's GBK bytes: what the column
// cannot hold is refused with a message that names the box, and nothing is written.
TEST_P(LoanRuleBoxesTest, WhatAColumnCannotHoldIsRefusedNamingTheBox)
{
    ASSERT_NE(openModule<frmRuleEdit>(QStringLiteral("RuleEdit")), nullptr);
    const QStringList before = StoredRows(database, QStringLiteral("circ_rule"));
    ScriptedMessages messages;
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& dialog) {
        const struct
        {
            int field;
            QString typed;
            QString refusal;
        } refused[] = {
            { 1, QString(26, QChar(u'规')),
                QStringLiteral("E“借阅规则名称”超过50个字节（一个汉字占两个字节），不能保存。") },
            { 8, QStringLiteral("2147483648"),
                QStringLiteral("E“最大续借次数”超出范围（0～2147483647），不能保存。") },
            { 24, QStringLiteral("10000000000"),
                QStringLiteral("E“技术处理费”超出范围（0～9999999999.99），不能保存。") },
        };
        for (const auto& c : refused) {
            SCOPED_TRACE(c.typed.toStdString());
            messages.clearShown();
            dialog.txtField[c.field]->setText(c.typed);
            EXPECT_EQ(dialog.txtField[c.field]->text(), c.typed) << "the box holds what its column could";
            dialog.cmdOk->click();
            EXPECT_EQ(messages.arguments(), QStringList { c.refusal });
            EXPECT_TRUE(dialog.isVisible());
            dialog.txtField[c.field]->setText(QString());
        }
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(StoredRows(database, QStringLiteral("circ_rule")), before);

    // The remark of a combination, in the 255 bytes of its column.
    const QStringList combinations = StoredRows(database, QStringLiteral("rule_comp"));
    ASSERT_NE(openModule<frmRule>(QStringLiteral("Rule")), nullptr);
    messages.clearShown();
    PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
        dialog.txtRemark->setText(QString(128, QChar(u'注')));
        dialog.cmdOk->click();
        EXPECT_EQ(messages.arguments(),
            QStringList { QStringLiteral("E“说明”超过255个字节（一个汉字占两个字节），不能保存。") });
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(StoredRows(database, QStringLiteral("rule_comp")), combinations);
}

OSTREL_BOTH_BACKENDS(LoanRuleBoxesTest);
