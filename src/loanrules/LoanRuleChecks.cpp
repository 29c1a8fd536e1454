/*
 * Answers whether a loan rule is still named by a combination (rule_comp) or a loan (lend_lst).
 * Combinations are asked first, and the loans only when no combination names the rule.
 */
#include "loanrules/LoanRuleChecks.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"

namespace {

std::optional<bool> anyRow(const QString& sql)
{
    ResultShape answer;
    gResult = LIB_DB_Select(sql, answer);
    if (gResult != 0) {
        ShowDbError();
        return std::nullopt;
    }
    return answer.recordCount() > 0;
}

} // namespace

std::optional<bool> RuleUsedInCombinations(const QString& code)
{
    return anyRow(QStringLiteral("SELECT rule_comp.rule_no FROM rule_comp  where rule_no=") + QuoteSqlText(code)
        + QStringLiteral(" LIMIT 1"));
}

std::optional<bool> RuleUsedInLoans(const QString& code)
{
    return anyRow(QStringLiteral("SELECT lend_lst.rule_no_f FROM lend_lst where rule_no_f=") + QuoteSqlText(code)
        + QStringLiteral(" LIMIT 1"));
}

std::optional<bool> RuleInUse(const QString& code)
{
    const std::optional<bool> combinations = RuleUsedInCombinations(code);
    // A failed select and a yes both end here: the failure has to reach the caller as no answer,
    // not be covered by the loans' answer.
    if (!combinations || *combinations)
        return combinations;
    return RuleUsedInLoans(code);
}

short RequireRuleUnused(const QString& code, const WriteRefusal& whenUsed, WriteRefusal& refusal)
{
    const QString quoted = QuoteSqlText(code);
    if (RequireNoRow(QStringLiteral("rule_comp"), QStringLiteral("rule_no=") + quoted, whenUsed, refusal) < 0)
        return -1;
    // Already refused by a combination: returning 0 leaves that refusal standing, and lend_lst is
    // not asked.
    if (refusal)
        return 0;
    return RequireNoRow(QStringLiteral("lend_lst"), QStringLiteral("rule_no_f=") + quoted, whenUsed, refusal);
}
