#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"
#include "core/StoredNumbers.h"
#include "loanrules/LoanRuleRecord.h"

#include <QHash>
#include <QString>

// The loan rules as stored (circ_rule), every column in the order RuleColumnList gives: the list's
// reading, one rule's, and the editor's and the list's writes.

namespace loanrules {

// Every rule by code, as stored. 0, or -1 with the error record filled.
short LoadLoanRules(ResultShape& rules);
// The rule of the code as stored (found false when there is none). 0, or -1 with the error record
// filled.
short LoadLoanRule(const QString& code, LoadedRow& rule);

// The number columns of circ_rule as the database declares them (ReadNumberColumns); none without a
// database. 0, or -1 with the error record filled.
short LoadRuleNumberColumns(QHash<QString, NumberColumn>& columns);

// The editor's save: New and Copy need a code no rule has (the procedure would overwrite that rule),
// a Modify the rule it opened still as read (one deleted meanwhile would come back). A Modify that
// switches the rule off needs it unused by combinations and loans (refused with inUse), and keeps them
// so until the commit: the flag is checked again when one uses it. Their tables are locked before the
// rule's row, the order of every write that locks both (a combination's save, a rule's delete).
struct LoanRuleSave
{
    bool modify = false;
    QString code;
    bool switchedOff = false;
    WriteRefusal inUse;
    LoadedRow loaded; // the rule a Modify opened
    RuleFieldValues arguments; // RuleFieldArgument of each field
    QString operatorId;
};
// Checks and writes in one transaction. *gone when the rule was deleted meanwhile, *changed when it
// was changed.
GuardedWrite SaveLoanRule(const LoanRuleSave& save, bool* gone, bool* changed);

// Deletes the rule as the list read it (row i of rules), only while no combination or loan uses it
// (asked again under the lock of the delete) and it is as read.
GuardedWrite DeleteLoanRule(const ResultShape& rules, int i);

} // namespace loanrules
