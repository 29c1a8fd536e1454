#pragma once

#include "core/GuardedWrite.h"
#include "loanrules/LoanRuleRecord.h"

#include <QList>
#include <QVariant>
#include <QVector>

#include <optional>

// The writes of the rule-combination list. The list knows a row by its position (no), and a click
// (New, Modify, Delete, Up, Down) changes a few rows and renumbers those below: a save writes those
// rows, each addressed by every value it held when the list read it, and moves the numbers below by
// one statement, never the whole table (a table of 100,000 combinations took seconds a click). Only
// a table whose numbers the list cannot shift by a range (two rows with one number) is written whole.

namespace loanrules {

// A combination as stored: no, rule_no, the four code lists and the remark, each value as stored.
using StoredRuleComp = QVector<QVariant>;
// The table's columns in that order.
const QStringList& RuleCompColumns();
// The row as the list shows it: the number in digits, NULL as the empty text.
RuleCompRow RuleCompRowOf(const StoredRuleComp& stored);
// The rows, in the order of no, as stored. 0, or -1 with the error record filled.
short ReadRuleComps(QList<StoredRuleComp>& rows);

// Where a grid row came from: the row read that it is (-1 for a new row), and the row read whose
// cells it shows (Up and Down exchange the cells of two rows; -1 for cells typed in the dialog). A
// cell written with the text of the row it came from is written with that row's value as stored.
struct RuleCompSource
{
    int row = -1;
    int cells = -1;
};
using RuleCompSources = QList<RuleCompSource>;
// Each row read, as itself.
RuleCompSources RuleCompSourcesOf(qsizetype rows);

// What a save changes, from the rows read (read), the grid's rows now (grid) and where each grid row
// came from (origin).
struct RuleCompChanges
{
    QList<int> deleted; // rows read that the grid no longer holds
    QList<int> updated; // grid rows whose cells changed
    int shiftBy = 0; // the rows read with a number above shiftAbove move by this much
    std::optional<qint64> shiftAbove; // none: every row moves (when shiftBy is not 0)
    QList<int> inserted; // grid rows that are new
    bool rewrite = false; // the numbering cannot move by a range: the whole table is written
    bool none() const { return !rewrite && deleted.isEmpty() && updated.isEmpty() && !shiftBy && inserted.isEmpty(); }
};
RuleCompChanges RuleCompChangesOf(
    const QList<StoredRuleComp>& read, const QList<RuleCompRow>& grid, const RuleCompSources& origin);

// Under the lock of rule_comp: the table is as read where the save writes it (every row it deletes
// or changes, the rows at the edge of the numbers it moves, and as many rows; all of it for a whole
// rewrite), and what a new or changed row names exists: its loan rule, stored and in use, and the
// locations, circulation types and departments its lists add. Refused otherwise; -1 when a
// statement failed. Locks rule_comp first, then the rows named, the order of every delete of them.
short CheckRuleCompChanges(const QList<StoredRuleComp>& read, const QList<RuleCompRow>& grid,
    const RuleCompSources& origin, const RuleCompChanges& changes, const QString& caption, WriteRefusal& refusal);
// The writes, in the open transaction.
short WriteRuleCompChanges(const QList<StoredRuleComp>& read, const QList<RuleCompRow>& grid,
    const RuleCompSources& origin, const RuleCompChanges& changes);
// The check and the writes in one transaction, committed, or rolled back and reported.
GuardedWrite SaveRuleCompChanges(const QList<StoredRuleComp>& read, const QList<RuleCompRow>& grid,
    const RuleCompSources& origin, const RuleCompChanges& changes, const QString& caption);
// The rows the table holds after those writes, as stored.
QList<StoredRuleComp> RuleCompsAfter(
    const QList<StoredRuleComp>& read, const QList<RuleCompRow>& grid, const RuleCompSources& origin);

} // namespace loanrules
