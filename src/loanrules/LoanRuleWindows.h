#pragma once

// Registers the loan-rule list ("RuleEdit") and the rule combinations ("Rule") with the main window.
void RegisterLoanRuleWindows();
