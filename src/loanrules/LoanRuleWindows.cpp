/*
 * Pairs three window keys with lambdas, each of which constructs a new form whenever it is called,
 * with no parent passed.
 */
#include "loanrules/LoanRuleWindows.h"

#include "loanrules/frmGroupRule.h"
#include "loanrules/frmRule.h"
#include "loanrules/frmRuleEdit.h"
#include "shell/WindowRegistry.h"

void RegisterLoanRuleWindows()
{
    RegisterModuleWindow(QStringLiteral("RuleEdit"), [] { return new frmRuleEdit; });
    RegisterModuleWindow(QStringLiteral("Rule"), [] { return new frmRule; });
    RegisterModuleWindow(QStringLiteral("GroupRule"), [] { return new frmGroupRule; });
}
