#pragma once

// Registers the loan-rule list ("RuleEdit"), the rule combinations ("Rule") and the virtual-branch
// rules ("GroupRule") with the main window.
void RegisterLoanRuleWindows();
