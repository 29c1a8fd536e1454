#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"
#include "core/StoredNumbers.h"

#include <QString>

// The virtual-branch rules as stored (group_rule_comp): a branch, its reader-type and circulation-type
// lists ("*" for all of their kind) and a limit. The list and the rule dialog show them; these read
// and write them.

// Every rule (branch name, reader types, circulation types, limit, branch id), ordered by branch, as
// stored: the key texts address the rows, the
// limits show in plain digits. 0, or -1 with the error record filled.
short LoadGroupRules(ResultShape& rules);

// Row i of that answer as the rule a delete compares, as LoadGroupRule reads it.
LoadedRow GroupRuleAsListed(const ResultShape& rules, int i);

// A rule's key: its texts as stored (a null text for NULL).
struct GroupRuleKey
{
    QString groupId;
    QString readers;
    QString circTypes;
};
// The rule of the key as stored: its key and its limit (value 3). 0, or -1 with the error record
// filled.
short LoadGroupRule(const GroupRuleKey& key, LoadedRow& rule);

// The limit column as the database declares it (the schema's INTEGER when it declares none). 0, or -1
// with the error record filled.
short LoadGroupRuleLimitColumn(NumberColumn& limit);

// What the rule dialog offers: the branches (id, name) by id, the reader types and circulation types
// in use (code, name) by code. False after a failed select (reported).
struct GroupRuleChoices
{
    ResultShape branches;
    ResultShape readerTypes;
    ResultShape circTypes;
};
bool LoadGroupRuleChoices(GroupRuleChoices& choices);

// A save of the dialog: a new rule of the key, or (loaded.found or a Modify) the limit of the rule as
// it was read.
struct GroupRuleSave
{
    bool modify = false;
    GroupRuleKey key; // a new rule's
    LoadedRow loaded; // the rule a change read
    QVariant limit; // written as it is: the typed number in digits, or the limit as stored when left as shown
    QString branchName; // for the refusal of a branch deleted meanwhile
    QString title; // the dialog's, for its refusal boxes
};
// Checks and writes in one transaction. Every write of a branch's rules locks the branch's row first
// and counts under that lock, so two workstations never give one branch two limits. A new rule is
// refused when its key is stored or a circulation type it names is gone; a change, when its rule was
// changed or deleted meanwhile. gone: the branch or the rule is no longer stored.
GuardedWrite SaveGroupRule(const GroupRuleSave& save, bool* gone);

// Deletes the rule the list read, only while it is as read.
GuardedWrite DeleteGroupRule(const LoadedRow& rule);
