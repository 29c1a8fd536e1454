#pragma once

#include "core/GuardedWrite.h"

#include <QString>

#include <optional>

// The questions asked of the database before a loan rule is switched off or deleted. Each
// asks for one row at most (the loans table is the library's largest) and answers whether there is
// one; a failed select is reported and answers nothing, so the caller ends its command rather than
// switch off or delete a rule on the strength of a check that did not run.
std::optional<bool> RuleUsedInCombinations(const QString& code);
std::optional<bool> RuleUsedInLoans(const QString& code);
// Used by a combination, or else by a loan.
std::optional<bool> RuleInUse(const QString& code);

// The same question inside the transaction of a write that switches the rule off or deletes it: both
// tables stay locked against other workstations' writes until the commit, so no combination or loan
// takes the rule up between the check and the write. Refused with whenUsed; -1 when a select failed.
short RequireRuleUnused(const QString& code, const WriteRefusal& whenUsed, WriteRefusal& refusal);
