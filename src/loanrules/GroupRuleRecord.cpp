/*
 * Reads, saves and deletes the rows of group_rule_comp, each addressed by its three key texts. A
 * write takes the rule as a LoadedRow, which comes either from the database (LoadGroupRule) or
 * from a row of the list already read (GroupRuleAsListed); both carry the same columns in the same
 * order. Saving and deleting hand WriteChecked a check and a write: the check compares the stored
 * row with the LoadedRow and fills in a refusal when they no longer agree.
 */
#include "loanrules/GroupRuleRecord.h"

#include "core/CodeListColumns.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"

#include <QStringList>

namespace {

// The order here is shared: the column lists, the values given to StoredRowCondition and the first
// three loaded values all follow it, so a change of order must be made in all of them.
const QStringList& groupRuleKeys()
{
    static const QStringList keys { QStringLiteral("r_group_id"), QStringLiteral("redr_type_code_r"),
        QStringLiteral("circ_type_code_r") };
    return keys;
}

} // namespace

short LoadGroupRules(ResultShape& rules)
{
    // GroupRuleAsListed reads these columns by number, so their order is fixed. The join leaves
    // out a rule whose branch id has no row in loca_group.
    return LIB_DB_SelectAsStored(QStringLiteral(" SELECT loca_group.group_name,group_rule_comp.redr_type_code_r,"
                                                " group_rule_comp.circ_type_code_r,group_rule_comp.max_lend_qty,"
                                                " group_rule_comp.r_group_id "
                                                " FROM group_rule_comp,loca_group "
                                                " WHERE group_rule_comp.r_group_id=loca_group.group_id "
                                                " ORDER BY group_rule_comp.r_group_id "),
        rules);
}

short LoadGroupRule(const GroupRuleKey& key, LoadedRow& rule)
{
    // A null text becomes an invalid QVariant, which stands for NULL; QVariant(value) alone would
    // be a valid variant holding a text, and NULL could not be told from the empty text.
    const auto text = [](const QString& value) { return value.isNull() ? QVariant() : QVariant(value); };
    return LoadRowAsStored(QStringLiteral("group_rule_comp"),
        groupRuleKeys().join(u',') + QStringLiteral(",max_lend_qty"),
        StoredRowCondition(groupRuleKeys(), { text(key.groupId), text(key.readers), text(key.circTypes) }), rule);
}

LoadedRow GroupRuleAsListed(const ResultShape& rules, int i)
{
    // The answer's columns: branch name, reader types, circulation types, limit, branch id.
    const QVariant groupId = rules.value(4, i);
    const QVariant readers = rules.value(1, i);
    const QVariant circTypes = rules.value(2, i);
    LoadedRow loaded;
    loaded.table = QStringLiteral("group_rule_comp");
    loaded.columns = groupRuleKeys().join(u',') + QStringLiteral(",max_lend_qty");
    loaded.condition = StoredRowCondition(groupRuleKeys(), { groupId, readers, circTypes });
    loaded.found = true;
    // The values stand in the order of loaded.columns, the limit last at index 3, although the
    // list's answer has the branch id last.
    loaded.values = { groupId, readers, circTypes, rules.value(3, i) };
    return loaded;
}

short LoadGroupRuleLimitColumn(NumberColumn& limit)
{
    QHash<QString, NumberColumn> numbers;
    if (ReadNumberColumns(QStringLiteral("group_rule_comp"), numbers) < 0)
        return -1;
    // The fallback is an argument, so it is evaluated and dereferenced even when the column was
    // found; NumberColumnOfType must know INTEGER in either case.
    limit = numbers.value(QStringLiteral("max_lend_qty"), *NumberColumnOfType(QStringLiteral("INTEGER")));
    return 0;
}

// The selects run one after another and stop at the first that fails, so after false the earlier
// lists may be filled while the later ones are untouched.
bool LoadGroupRuleChoices(GroupRuleChoices& choices)
{
    // Ordered by id, so that both servers offer the branches in one order.
    return SelectOrReport(
               QStringLiteral(" SELECT group_id,group_name FROM loca_group ORDER BY group_id "), choices.branches)
        == 0
        && SelectOrReport(QStringLiteral(" SELECT redr_type_code,redr_type_name FROM reader_type "
                                         " WHERE code_use_flag='1' ORDER BY redr_type_code "),
               choices.readerTypes)
        == 0
        && SelectOrReport(QStringLiteral(" SELECT circ_type_code,circ_type_name FROM circ_type_code "
                                         " WHERE code_use_flag='1' ORDER BY circ_type_code "),
               choices.circTypes)
        == 0;
}

GuardedWrite SaveGroupRule(const GroupRuleSave& save, bool* gone)
{
    const GroupRuleKey& key = save.key;
    const LoadedRow& loaded = save.loaded;
    const QString newKey = QStringLiteral(" WHERE r_group_id=") + QuoteSqlText(key.groupId)
        + QStringLiteral(" AND redr_type_code_r=") + QuoteSqlText(key.readers)
        + QStringLiteral(" AND circ_type_code_r=") + QuoteSqlText(key.circTypes);
    *gone = false;
    // The check has three results: -1 when a statement failed, 0 with refusal set when the save
    // must not happen, and 0 with refusal empty when the write may follow.
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (RequireRowStored(QStringLiteral("loca_group"), QStringLiteral("group_id=") + QuoteSqlText(key.groupId),
                QStringLiteral("虚拟分馆“%1”").arg(save.branchName), refusal)
            < 0)
            return -1;
        *gone = bool(refusal);
        if (*gone)
            return 0;
        if (save.modify) {
            // The rule as the dialog read it: a limit another workstation set meanwhile is not
            // written over.
            const int found = loaded.found ? LockRowsForCheck(loaded.table, loaded.condition) : 0;
            // A rule the load did not find counts as zero rows without asking the database, and
            // takes the same way out as one deleted since.
            if (found < 0)
                return -1;
            if (found == 0) {
                *gone = true;
                refusal = RefuseWith(DeletedElsewhereMessage(QStringLiteral("该规则")));
                return 0;
            }
            return RequireRowAsLoaded(loaded, QStringLiteral("该规则"), refusal);
        }
        // A key not yet stored has no row to lock, so the whole table is locked before the count;
        // otherwise another workstation could insert the same key between the count and the
        // insert.
        if (LockTableForCheck(QStringLiteral("group_rule_comp")) < 0)
            return -1;
        ResultShape count;
        if (LIB_DB_Select(QStringLiteral(" SELECT count(*) FROM group_rule_comp ") + newKey, count) != 0)
            return -1;
        if (LeadingNumber(count.text(0, 0)) > 0) {
            // The title is captured by copy, so the refusal can be shown without reaching back
            // into save.
            refusal = [title = save.title] {
                MsgBox(QStringLiteral("该规则已经存在。"), PromptButtons::Ok, PromptIcon::Warning, title);
            };
            return 0;
        }
        // The circulation types the new rule names are still stored, and stay until the commit.
        return RequireCodesStored(QStringLiteral("circ_type_code"), QStringLiteral("circ_type_code"),
            CodeListCodes(key.circTypes), QStringLiteral("流通类型"), refusal);
    };
    // A change writes the limit alone and finds its row through loaded; the key in save.key serves
    // the branch check and new rules.
    const auto write = [&] {
        if (save.modify)
            return WriteChangedColumns(loaded, { QStringLiteral("max_lend_qty") }, { save.limit });
        return LIB_DB_ExecuteArgs(QStringLiteral("INSERT INTO group_rule_comp(r_group_id,redr_type_code_r,"
                                                 "circ_type_code_r,max_lend_qty) VALUES(?,?,?,?)"),
            { key.groupId, key.readers, key.circTypes, save.limit });
    };
    return WriteChecked(check, write);
}

GuardedWrite DeleteGroupRule(const LoadedRow& rule)
{
    const auto check
        = [&](WriteRefusal& refusal) { return RequireRowAsLoaded(rule, QStringLiteral("该规则"), refusal); };
    // The delete uses the very condition of the row that the check has just compared.
    return WriteChecked(check,
        [&] { return LIB_DB_Execute(QStringLiteral(" DELETE FROM group_rule_comp WHERE ") + rule.condition, 0); });
}
