#include "loanrules/LoanRuleChecks.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"

namespace {

std::optional<bool> anyRow(const QString& sql)
{
    ResultShape answer;
    gSql = sql;
    gResult = LIB_DB_Select(gSql, answer);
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
    if (!combinations || *combinations)
        return combinations;
    return RuleUsedInLoans(code);
}
