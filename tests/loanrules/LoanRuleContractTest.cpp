// Every write path of the loan rules, the rule combinations and the virtual-branch rules against a
// second workstation, on both backends: the windows open and take the operator's edit, another
// workstation deletes or changes the row, takes its key or deletes a row it names (committed before
// the save), and the save (a real click) is refused with the rules' message, writes nothing over what
// the other stored, and the window shows the rows as they are now.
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
#include "platform/widgets/TwoListPicker.h"
#include "support/ContractCases.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/PickerHands.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

namespace {

// Declared ahead because the PathCase alias below names the fixture before its body is known; the
// bare name is enough for that.
class LoanRuleContractTest;
using PathCase = ContractCase<LoanRuleContractTest>;

// Declared here because caseName() indexes the table, while the table itself has to follow the
// path functions and checks it is built from.
const std::vector<PathCase>& contractCases();

// The parameter pairs an index into contractCases() with a backend. The case's path function works
// the windows through open() and press(), lets the other workstation write at the moment it
// chooses, and saves; the case's check then reads the window through shown(). SetUp() stores the
// few rows on which those scripts rely.
class LoanRuleContractTest : public ModuleWindowTest, public ::testing::WithParamInterface<std::tuple<int, TestBackend>>
{
public:
    // The backend has to reach the base class at construction, ahead of SetUp(). GetParam() can be
    // called this early because it is a static function whose value GoogleTest sets before it
    // creates the fixture.
    LoanRuleContractTest()
        : ModuleWindowTest(std::get<1>(GetParam()))
    {
    }

    // The rows are chosen for the scripts. Both combinations name R1 and none names R2, so R2 can
    // be deleted; positions 1 and 2 are taken, which leaves 3 for a new combination; the branch
    // rule covers type A, which leaves B for newGroupRule(). Adding or reordering rows shifts the
    // grid rows the scripts click and the texts the checks expect.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // A fatal failure or a skip inside the base SetUp() returns from that function alone, so
        // without this test the inserts would still be tried on a setup that did not finish.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The path functions open their windows by the keys "RuleEdit", "Rule" and "GroupRule", so
        // the registration has to come before they run.
        RegisterLoanRuleWindows();
        for (const char* sql : {
                 "INSERT INTO location_lst (location, location_name) VALUES ('01', '中文书库'), ('02', '外文书库')",
                 "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('01', '3', '001'), "
                 "('02', '3', '002')",
                 "INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES "
                 "('A', '图书', '1'), ('B', '参考', '1')",
                 "INSERT INTO reader_type (redr_type_code, redr_type_name, code_use_flag) VALUES ('1', '本科生', '1')",
                 "INSERT INTO department (dep_id, dep_name, use_flag) VALUES ('D1', '文学院', '1')",
                 "INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, renew_calc_flag, rule_flag) VALUES "
                 "('R1', '规则R1', 'D', 30, '0', '1'), ('R2', '规则R2', 'D', 15, '0', '1')",
                 "INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) VALUES "
                 "(1, 'R1', '*', '*', '*'), (2, 'R1', '01', 'A', '*')",
                 "INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('G1', '西区', '1')",
                 "INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) VALUES "
                 "('G1', '*', 'A', 5)",
             })
            execute(QString::fromUtf8(sql));
    }

    // Public, like press() and shown(), because the path functions and checks are free functions
    // outside the class. The caller gives both the window class and the key, and the two must
    // belong together.
    template <class Window> Window* open(const char* key) { return openModule<Window>(QString::fromLatin1(key)); }
    void press(const char* key) { click(QString::fromLatin1(key)); }
    // The cast gives null when the active child window is of another class or there is none; the
    // checks turn that into a failure instead of reading the wrong grid.
    template <class Window> Window* shown() { return qobject_cast<Window*>(mainWindow().ActiveChildForm()); }
    QStringList values(const QString& sql) { return column(sql); }
};

// Turns the index into the case's own name, so index 0 is listed as RuleModifyDeletedMeanwhile
// together with its backend. GoogleTest wants distinct names of letters, digits and underscores, a
// rule the table's first column has to respect.
std::string caseName(const ::testing::TestParamInfo<std::tuple<int, TestBackend>>& info)
{
    return CaseOnBackendName(contractCases()[size_t(std::get<0>(info.param))].name, std::get<1>(info.param));
}

// The loan-rule editor over the list: opens the rule of the list's first row, types into the name,
// lets the other workstation write and presses OK; a dialog left open afterwards is cancelled.
void modifyRule(LoanRuleContractTest& t, const Meanwhile& meanwhile)
{
    // A failed ASSERT_NE leaves this function alone, which is why the path functions return void;
    // no dialog script is set up when the window did not open.
    ASSERT_NE(t.open<frmRuleEdit>("RuleEdit"), nullptr);
    // The script is handed over before the press that opens the dialog. It captures locals by
    // reference, so it has to run before this function returns.
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& dialog) {
        TypeText(dialog.txtField[1], QStringLiteral("改"));
        // The dialog already shows R1 as read on opening and the edit is made, so the other write
        // falls exactly between reading and saving.
        meanwhile();
        dialog.cmdOk->click();
        if (dialog.isVisible())
            dialog.cmdCancel->click();
    });
    t.press("Modify");
}

// New and Copy share this script, with key naming the command. R9 is absent from the seeded rules
// and is the code the other workstation inserts in both cases, so the save collides on the key and
// not on a changed row.
void newRule(LoanRuleContractTest& t, const Meanwhile& meanwhile, const char* key)
{
    ASSERT_NE(t.open<frmRuleEdit>("RuleEdit"), nullptr);
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& dialog) {
        TypeText(dialog.txtField[0], QStringLiteral("R9"));
        TypeText(dialog.txtField[1], QStringLiteral("新规则"));
        meanwhile();
        dialog.cmdOk->click();
        // A refused save can leave the editor open. Cancelling it ends the script with the list in
        // front, where the check reads the grid.
        if (dialog.isVisible())
            dialog.cmdCancel->click();
    });
    t.press(key);
}

// Deleting goes through the list and not the editor, so the gap in which the other workstation
// writes lies between the loaded list and the Delete command. The grid still shows R2 as it was
// first read.
void deleteRule(LoanRuleContractTest& t, const Meanwhile& meanwhile)
{
    auto* list = t.open<frmRuleEdit>("RuleEdit");
    ASSERT_NE(list, nullptr);
    ClickGridCell(*list->spdRuleEdit, 2, 1); // R2, which nothing uses
    meanwhile();
    t.press("Delete");
}

// A new combination: the rule R2 chosen, circulation type A, every location and reader type.
void newCombination(LoanRuleContractTest& t, const Meanwhile& meanwhile)
{
    ASSERT_NE(t.open<frmRule>("Rule"), nullptr);
    PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
        // The second row of the dialog's rule grid is R2, the rule that the cases delete or switch
        // off once it has been chosen.
        ClickGridCell(*dialog.spdRuleNew, 2, 1);
        for (int pair : { frmRuleNew::kLocations, frmRuleNew::kReaderTypes })
            dialog.pickers[size_t(pair)]->chkAll->click();
        // The picker constants count the pickers, while this tab control has one page ahead of
        // them, hence the + 1; newGroupRule() uses its constant unchanged.
        dialog.sstRule->setCurrentIndex(frmRuleNew::kCircTypes + 1);
        // The picker is worked by name: 图书 is the name stored for code A. The refusal in
        // CombinationNewCircTypeDeletedMeanwhile names the code “A” instead.
        MoveToUsed(*dialog.pickers[frmRuleNew::kCircTypes], { QStringLiteral("图书") });
        meanwhile();
        dialog.cmdOk->click();
    });
    t.press("New");
}

// Row 2 is the combination of R1 with location 01 and type A. The edit touches the remark alone,
// so if a save went through over the other workstation's 别处, the remark column of the list would
// give it away.
void modifyCombination(LoanRuleContractTest& t, const Meanwhile& meanwhile)
{
    auto* window = t.open<frmRule>("Rule");
    ASSERT_NE(window, nullptr);
    ClickGridCell(*window->spdRule, 2, 2);
    PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
        TypeText(dialog.txtRemark, QStringLiteral("改"));
        meanwhile();
        dialog.cmdOk->click();
    });
    t.press("Modify");
}

// Serves the commands that act on the clicked row without a dialog script. Up on row 2 concerns
// the row above it too, which is why the two move cases change or delete position 1 and leave the
// clicked row alone.
void listCommand(LoanRuleContractTest& t, const Meanwhile& meanwhile, const char* key, int row)
{
    auto* window = t.open<frmRule>("Rule");
    ASSERT_NE(window, nullptr);
    ClickGridCell(*window->spdRule, row, 2);
    meanwhile();
    t.press(key);
}

// No row is clicked first, since the list holds a single rule. The limit goes from 5 to 8 here and
// to 20 at the other workstation, so the number in the list tells whose write was kept.
void modifyGroupRule(LoanRuleContractTest& t, const Meanwhile& meanwhile)
{
    ASSERT_NE(t.open<frmGroupRule>("GroupRule"), nullptr);
    PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
        // The box opens with the stored 5; it is emptied so that it holds 8 and not both digits.
        dialog.txtMaxLendQty->clear();
        TypeText(dialog.txtMaxLendQty, QStringLiteral("8"));
        meanwhile();
        dialog.cmdOK->click();
        if (dialog.isVisible())
            dialog.cmdCancel->click();
    });
    t.press("Modify");
}

// A new virtual-branch rule of branch G1: every reader type, circulation type B, limit 3.
void newGroupRule(LoanRuleContractTest& t, const Meanwhile& meanwhile)
{
    ASSERT_NE(t.open<frmGroupRule>("GroupRule"), nullptr);
    PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
        // The box stands for the reader type *, so with type B the new row has the key G1, *, B.
        // That is the key GroupRuleNewKeyTakenMeanwhile inserts from the other side, with limit 9
        // instead of 3.
        dialog.pickers[frmGroupRuleNew::kReaderTypes]->chkAll->click();
        dialog.sstGroupRule->setCurrentIndex(frmGroupRuleNew::kCircTypes);
        MoveToUsed(*dialog.pickers[frmGroupRuleNew::kCircTypes], { QStringLiteral("参考") });
        TypeText(dialog.txtMaxLendQty, QStringLiteral("3"));
        meanwhile();
        dialog.cmdOK->click();
        if (dialog.isVisible())
            dialog.cmdCancel->click();
    });
    t.press("New");
}

// One rule is stored, so Delete acts on it without a click. Both cases expect QCM003 ahead of the
// refusal, so the stored row is found changed or gone after that message.
void deleteGroupRule(LoanRuleContractTest& t, const Meanwhile& meanwhile)
{
    ASSERT_NE(t.open<frmGroupRule>("GroupRule"), nullptr);
    meanwhile();
    t.press("Delete");
}

// The list shows the rules as stored now, code and name.
std::function<void(LoanRuleContractTest&)> ruleListShows(const QStringList& rows)
{
    // The rows are captured by value: the list passed in is a temporary of the table's
    // initialiser, gone long before the check runs.
    return [rows](LoanRuleContractTest& t) {
        auto* list = t.shown<frmRuleEdit>();
        ASSERT_NE(list, nullptr);
        // Columns 1, 2 and 4 hold rule_no, rule_name and norm_term, joined with bars: R1 changed
        // to 45 reads R1|规则R1|45. The term is included because RuleModifyChangedMeanwhile alters
        // nothing else.
        EXPECT_EQ(GridRowTexts(*list->spdRuleEdit, { 1, 2, 4 }), rows);
    };
}

std::function<void(LoanRuleContractTest&)> combinationsShow(const QStringList& rows)
{
    return [rows](LoanRuleContractTest& t) {
        auto* window = t.shown<frmRule>();
        ASSERT_NE(window, nullptr);
        // Columns 1, 2, 4 and 7 are position, rule, circulation type and remark. An empty remark
        // still leaves its bar, so the second seeded row reads 2|R1|A| in full.
        EXPECT_EQ(GridRowTexts(*window->spdRule, { 1, 2, 4, 7 }), rows);
    };
}

std::function<void(LoanRuleContractTest&)> groupRulesShow(const QStringList& rows)
{
    return [rows](LoanRuleContractTest& t) {
        auto* window = t.shown<frmGroupRule>();
        ASSERT_NE(window, nullptr);
        // Columns 1, 3 and 4 are the branch's name, the circulation type and the limit, as in
        // 西区|A|5. An empty list is expected where the other workstation deleted the rule.
        EXPECT_EQ(GridRowTexts(*window->spdGroupRule, { 1, 3, 4 }), rows);
    };
}

// Objects at namespace scope are initialised in the order of their definition within a file, so
// this string is ready before the suite's registration at the end can reach the table that copies
// it.
const QString kCombinationsChanged = QStringLiteral("规则组合已被其他工作站修改，列表已重新读入。");

// The position in the table is the test parameter. The vector is built on the first call and kept,
// so the name generator, the parameter range and the tests read the same entries.
const std::vector<PathCase>& contractCases()
{
    // An entry gives the name, the other workstation's statements, the expected messages in order,
    // the tables the refused save must leave alone, the path and the check.
    // RuleDeleteTakenUpMeanwhile adds a second message list, since its two runs differ: ELT701
    // alone in one, QCM003 before it in the other. Where a new row's key was taken in circ_rule or
    // group_rule_comp, the check expects the list without the other's row.
    static const std::vector<PathCase> cases = {
        // The loan-rule editor: Modify, New, Copy; the list's Delete.
        { "RuleModifyDeletedMeanwhile", { "DELETE FROM circ_rule WHERE rule_no = 'R1'" },
            { "E借阅规则“R1”已被其他工作站删除" }, { "circ_rule" }, modifyRule, ruleListShows({ "R2|规则R2|15" }) },
        { "RuleModifyChangedMeanwhile", { "UPDATE circ_rule SET norm_term = 45 WHERE rule_no = 'R1'" },
            { "E借阅规则“R1”已被其他工作站修改" }, { "circ_rule" }, modifyRule,
            ruleListShows({ "R1|规则R1|45", "R2|规则R2|15" }) },
        { "RuleNewKeyTakenMeanwhile",
            { "INSERT INTO circ_rule (rule_no, rule_name, rule_flag) VALUES ('R9', '别处', '1')" }, { "ELT700" },
            { "circ_rule" }, [](LoanRuleContractTest& t, const Meanwhile& m) { newRule(t, m, "New"); },
            ruleListShows({ "R1|规则R1|30", "R2|规则R2|15" }) },
        { "RuleCopyKeyTakenMeanwhile",
            { "INSERT INTO circ_rule (rule_no, rule_name, rule_flag) VALUES ('R9', '别处', '1')" }, { "ELT700" },
            { "circ_rule" }, [](LoanRuleContractTest& t, const Meanwhile& m) { newRule(t, m, "Copy"); },
            ruleListShows({ "R1|规则R1|30", "R2|规则R2|15" }) },
        { "RuleDeleteChangedMeanwhile", { "UPDATE circ_rule SET rule_name = '别处' WHERE rule_no = 'R2'" },
            { "QCM003", "E借阅规则“R2”已被其他工作站修改" }, { "circ_rule" }, deleteRule,
            ruleListShows({ "R1|规则R1|30", "R2|别处|15" }) },
        { "RuleDeleteDeletedMeanwhile", { "DELETE FROM circ_rule WHERE rule_no = 'R2'" },
            { "QCM003", "E借阅规则“R2”已被其他工作站删除" }, { "circ_rule" }, deleteRule,
            ruleListShows({ "R1|规则R1|30" }) },
        { "RuleDeleteTakenUpMeanwhile",
            { "INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) VALUES "
              "(3, 'R2', '*', '*', '*')" },
            { "ELT701" }, { "circ_rule", "rule_comp" }, deleteRule, ruleListShows({ "R1|规则R1|30", "R2|规则R2|15" }),
            { "QCM003", "ELT701" } },
        // The rule combinations: the dialog's New and Modify, the list's Delete, Up and Down.
        { "CombinationNewRuleDeletedMeanwhile", { "DELETE FROM circ_rule WHERE rule_no = 'R2'" },
            { "E借阅规则“R2”已被其他工作站删除" }, { "rule_comp" }, newCombination,
            combinationsShow({ "1|R1|*|", "2|R1|A|" }) },
        { "CombinationNewRuleSwitchedOffMeanwhile", { "UPDATE circ_rule SET rule_flag = '0' WHERE rule_no = 'R2'" },
            { "E借阅规则“R2”已被其他工作站停用" }, { "rule_comp" }, newCombination,
            combinationsShow({ "1|R1|*|", "2|R1|A|" }) },
        { "CombinationNewCircTypeDeletedMeanwhile", { "DELETE FROM circ_type_code WHERE circ_type_code = 'A'" },
            { "E流通类型“A”已被其他工作站删除" }, { "rule_comp" }, newCombination,
            combinationsShow({ "1|R1|*|", "2|R1|A|" }) },
        { "CombinationNewPositionTakenMeanwhile",
            { "INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) VALUES "
              "(3, 'R2', '02', 'B', '*')" },
            { kCombinationsChanged }, { "rule_comp" }, newCombination,
            combinationsShow({ "1|R1|*|", "2|R1|A|", "3|R2|B|" }) },
        { "CombinationModifyChangedMeanwhile", { "UPDATE rule_comp SET remark = '别处' WHERE no = 2" },
            { kCombinationsChanged }, { "rule_comp" }, modifyCombination,
            combinationsShow({ "1|R1|*|", "2|R1|A|别处" }) },
        { "CombinationModifyRuleDeletedMeanwhile", { "DELETE FROM circ_rule WHERE rule_no = 'R2'" },
            { "E借阅规则“R2”已被其他工作站删除" }, { "rule_comp" },
            [](LoanRuleContractTest& t, const Meanwhile& meanwhile) {
                // modifyCombination() would not do here: row 2 names R1, so deleting R2 matters to
                // the save only once the dialog has switched the row to R2. The write therefore
                // comes after that choice.
                auto* window = t.open<frmRule>("Rule");
                ASSERT_NE(window, nullptr);
                ClickGridCell(*window->spdRule, 2, 2);
                PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
                    ClickGridCell(*dialog.spdRuleNew, 2, 1); // R2 instead of R1
                    meanwhile();
                    dialog.cmdOk->click();
                });
                t.press("Modify");
            },
            combinationsShow({ "1|R1|*|", "2|R1|A|" }) },
        { "CombinationModifyDeletedMeanwhile", { "DELETE FROM rule_comp WHERE no = 2" }, { kCombinationsChanged },
            { "rule_comp" }, modifyCombination, combinationsShow({ "1|R1|*|" }) },
        { "CombinationDeleteChangedMeanwhile", { "UPDATE rule_comp SET circ_type_code_c = 'B' WHERE no = 2" },
            { "QCM003", kCombinationsChanged }, { "rule_comp" },
            [](LoanRuleContractTest& t, const Meanwhile& m) { listCommand(t, m, "Delete", 2); },
            combinationsShow({ "1|R1|*|", "2|R1|B|" }) },
        { "CombinationDeleteDeletedMeanwhile", { "DELETE FROM rule_comp WHERE no = 2" },
            { "QCM003", kCombinationsChanged }, { "rule_comp" },
            [](LoanRuleContractTest& t, const Meanwhile& m) { listCommand(t, m, "Delete", 2); },
            combinationsShow({ "1|R1|*|" }) },
        { "CombinationMoveDeletedMeanwhile", { "DELETE FROM rule_comp WHERE no = 1" }, { kCombinationsChanged },
            { "rule_comp" }, [](LoanRuleContractTest& t, const Meanwhile& m) { listCommand(t, m, "Up", 2); },
            combinationsShow({ "2|R1|A|" }) },
        { "CombinationMoveChangedMeanwhile", { "UPDATE rule_comp SET rule_no = 'R2' WHERE no = 1" },
            { kCombinationsChanged }, { "rule_comp" },
            [](LoanRuleContractTest& t, const Meanwhile& m) { listCommand(t, m, "Up", 2); },
            combinationsShow({ "1|R2|*|", "2|R1|A|" }) },
        // The virtual-branch rules: the dialog's New and Modify, the list's Delete.
        { "GroupRuleModifyChangedMeanwhile", { "UPDATE group_rule_comp SET max_lend_qty = 20" },
            { "E该规则已被其他工作站修改" }, { "group_rule_comp" }, modifyGroupRule, groupRulesShow({ "西区|A|20" }) },
        { "GroupRuleModifyDeletedMeanwhile", { "DELETE FROM group_rule_comp" }, { "E该规则已被其他工作站删除" },
            { "group_rule_comp" }, modifyGroupRule, groupRulesShow({}) },
        { "GroupRuleNewKeyTakenMeanwhile",
            { "INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) VALUES "
              "('G1', '*', 'B', 9)" },
            { "该规则已经存在。" }, { "group_rule_comp" }, newGroupRule, groupRulesShow({ "西区|A|5" }) },
        { "GroupRuleNewBranchDeletedMeanwhile",
            { "DELETE FROM group_rule_comp", "DELETE FROM loca_group WHERE group_id = 'G1'" },
            { "E虚拟分馆“西区”已被其他工作站删除" }, { "group_rule_comp" }, newGroupRule, groupRulesShow({}) },
        { "GroupRuleNewCircTypeDeletedMeanwhile", { "DELETE FROM circ_type_code WHERE circ_type_code = 'B'" },
            { "E流通类型“B”已被其他工作站删除" }, { "group_rule_comp" }, newGroupRule, groupRulesShow({ "西区|A|5" }) },
        { "GroupRuleDeleteChangedMeanwhile", { "UPDATE group_rule_comp SET max_lend_qty = 20" },
            { "QCM003", "E该规则已被其他工作站修改" }, { "group_rule_comp" }, deleteGroupRule,
            groupRulesShow({ "西区|A|20" }) },
        { "GroupRuleDeleteDeletedMeanwhile", { "DELETE FROM group_rule_comp" },
            { "QCM003", "E该规则已被其他工作站删除" }, { "group_rule_comp" }, deleteGroupRule, groupRulesShow({}) },
    };
    return cases;
}

} // namespace

TEST_P(LoanRuleContractTest, ASaveAfterAnotherWorkstationsWriteIsRefusedAndWritesNothing)
{
    RunCommittedMeanwhile<LoanRuleContractTest>(*this, database, contractCases()[size_t(std::get<0>(GetParam()))]);
}

// The same cases with the other workstation's write still open when the save begins, committed once
// the save waits for it: the save reads what it compares under its lock, so it sees the write.
TEST_P(LoanRuleContractTest, AWriteCommittedWhileTheSaveWaitsIsRefusedAndWritesNothing)
{
    RunCommittedWhileTheSaveWaits<LoanRuleContractTest>(
        *this, database, contractCases()[size_t(std::get<0>(GetParam()))]);
}

// Range() leaves out its end, so the indexes run from 0 to the last entry, and a case added to the
// table runs on both backends with no change here.
INSTANTIATE_TEST_SUITE_P(Paths, LoanRuleContractTest,
    ::testing::Combine(::testing::Range(0, int(contractCases().size())),
        ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres)),
    caseName);
