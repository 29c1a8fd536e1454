/*
 * Reads circ_rule and guards its writes against changes made since a rule was read. A save and a
 * delete each hand WriteChecked a check and a write; the check returns -1 on a database error and
 * otherwise 0, with any objection left in refusal. Comparisons rest on values kept in the column
 * order of RuleColumnList.
 */
#include "loanrules/LoanRuleWrites.h"

#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "loanrules/LoanRuleChecks.h"

namespace loanrules {

namespace {

QString ruleCondition(const QString& code)
{
    return QStringLiteral("rule_no = ") + QuoteSqlText(code);
}

} // namespace

short LoadLoanRules(ResultShape& rules)
{
    return LIB_DB_SelectAsStored(RuleColumnsSelect(QStringLiteral("circ_rule ORDER BY rule_no")), rules);
}

short LoadLoanRule(const QString& code, LoadedRow& rule)
{
    return LoadRowAsStored(QStringLiteral("circ_rule"), RuleColumnList(), ruleCondition(code), rule);
}

short LoadRuleNumberColumns(QHash<QString, NumberColumn>& columns)
{
    columns.clear();
    return gOraDatabase ? ReadNumberColumns(QStringLiteral("circ_rule"), columns) : 0;
}

// *gone and *changed are assigned only on the Modify paths that reach them, so the caller must set
// both to false first.
GuardedWrite SaveLoanRule(const LoanRuleSave& save, bool* gone, bool* changed)
{
    const QString rule = ruleCondition(save.code);
    const QString what = QStringLiteral("借阅规则“%1”").arg(save.code);
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (!save.modify)
            return RequireNoRow(QStringLiteral("circ_rule"), rule, RefuseWith(QStringLiteral("ELT700")), refusal);
        if (save.switchedOff) {
            if (RequireRuleUnused(save.code, save.inUse, refusal) < 0)
                return -1;
            // Returning 0 here still stops the save, because the verdict is in refusal and not in
            // the return value.
            if (refusal)
                return 0;
        }
        const int found = LockRowsForCheck(QStringLiteral("circ_rule"), rule);
        if (found < 0)
            return -1;
        // A Modify whose rule was already missing when opened has no values to compare, so it
        // counts as deleted even if a row exists now.
        if (found == 0 || !save.loaded.found) {
            *gone = true;
            refusal = RefuseWith(DeletedElsewhereMessage(what));
            return 0;
        }
        if (RequireRowAsLoaded(save.loaded, what, refusal) < 0)
            return -1;
        *changed = bool(refusal);
        return 0;
    };
    return WriteChecked(check, [&] { return LIB_DB_CallProc(CircRuleCall(save.arguments, save.operatorId), 0); });
}

GuardedWrite DeleteLoanRule(const ResultShape& rules, int i)
{
    const QString code = rules.value(0, i).toString();
    LoadedRow loaded;
    loaded.table = QStringLiteral("circ_rule");
    loaded.columns = RuleColumnList();
    loaded.condition = ruleCondition(code);
    loaded.found = true;
    // The values go in by position to match loaded.columns; value() takes the column first, then
    // the row.
    for (int c = 0; c < rules.fieldCount(); ++c)
        loaded.values.append(rules.value(c, i));
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (RequireRuleUnused(code, RefuseWith(QStringLiteral("ELT701")), refusal) < 0)
            return -1;
        // A rule in use keeps that refusal; the comparison runs only when none is set.
        return refusal ? 0 : RequireRowAsLoaded(loaded, QStringLiteral("借阅规则“%1”").arg(code), refusal);
    };
    return WriteChecked(
        check, [&] { return LIB_DB_Execute(QStringLiteral("DELETE FROM circ_rule WHERE ") + loaded.condition, 0); });
}

} // namespace loanrules
