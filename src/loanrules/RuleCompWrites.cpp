#include "loanrules/RuleCompWrites.h"

#include "core/CodeListColumns.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/ResultShape.h"
#include "core/StoredNumbers.h"
#include "core/TextHelpers.h"

#include <QSet>

#include <cmath>

namespace loanrules {

namespace {

constexpr int kCells = 6;

qint64 numberOf(const QString& no)
{
    return std::llround(LeadingNumber(no));
}

qint64 storedNo(const StoredRuleComp& row)
{
    // Read for every row of the list, several times a save: a whole number as stored is taken as it is.
    const QVariant no = row.value(0);
    if (no.typeId() == QMetaType::LongLong || no.typeId() == QMetaType::Int)
        return no.toLongLong();
    return numberOf(StoredNumberText(no));
}

QString rowCondition(const StoredRuleComp& row)
{
    return StoredRowCondition(RuleCompColumns(), row);
}

// A cell as the procedure and the other clients store it: the empty text as NULL.
QVariant cellValue(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The value a cell is written with: the value as stored of the row the cells came from, when the cell
// still shows it; else what it shows.
QVariant cellToWrite(const QList<StoredRuleComp>& read, const RuleCompSource& source, int j, const QString& text)
{
    if (source.cells >= 0 && source.cells < read.size()) {
        const QVariant stored = read[source.cells].value(j + 1);
        if (stored.toString() == text)
            return stored;
    }
    return cellValue(text);
}

// Whether a grid row writes other values than the row read it is.
bool rowChanged(const QList<StoredRuleComp>& read, const RuleCompSource& source, const RuleCompRow& now)
{
    for (int j = 0; j < kCells; ++j)
        if (!SameStoredValues(
                { read[source.row].value(j + 1) }, { cellToWrite(read, source, j, now.cells[size_t(j)]) }))
            return true;
    return false;
}

short countRows(const QString& condition, qint64& count)
{
    ResultShape answer;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM rule_comp")
        + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
    if (LIB_DB_Select(sql, answer) < 0)
        return -1;
    count = std::llround(answer.number(0, 0));
    return 0;
}

// The codes a list names: one of the kind's table, its key column and what a message calls it.
struct ListKind
{
    int cell;
    const char* table;
    const char* column;
    const char* what;
};
// Reader types are left out: the reader-type list deletes a type without looking at who names it.
const ListKind kNamedCodes[] = {
    { 1, "location_lst", "location", "馆藏地" },
    { 2, "circ_type_code", "circ_type_code", "流通类型" },
    { 4, "department", "dep_id", "系别" },
};

// The loan rule a new or changed row names: still stored and in use, and kept so until the commit.
short requireRule(const QString& rule, WriteRefusal& refusal)
{
    const QString condition = QStringLiteral("rule_no=") + QuoteSqlText(rule);
    const QString what = QStringLiteral("借阅规则“%1”").arg(rule);
    const int found = LockRowsForCheck(QStringLiteral("circ_rule"), condition);
    if (found < 0)
        return -1;
    if (found == 0) {
        refusal = RefuseWith(DeletedElsewhereMessage(what));
        return 0;
    }
    ResultShape flag;
    if (LIB_DB_SelectAsStored(QStringLiteral("SELECT rule_flag FROM circ_rule WHERE ") + condition, flag) < 0)
        return -1;
    if (flag.value(0, 0).toString() != QLatin1String("1"))
        refusal = RefuseWith(QStringLiteral("E%1已被其他工作站停用").arg(what));
    return 0;
}

short requireReferences(const QList<StoredRuleComp>& read, const QList<RuleCompRow>& grid,
    const RuleCompSources& origin, const RuleCompChanges& changes, WriteRefusal& refusal)
{
    QStringList rules;
    QList<QStringList> codes(std::size(kNamedCodes));
    for (int g : changes.inserted + changes.updated) {
        // What the row names anew: against the cells it came from (a row moved up brings its own).
        const int from = origin.value(g).cells;
        const RuleCompRow before = from >= 0 ? RuleCompRowOf(read[from]) : RuleCompRow();
        const RuleCompRow& after = grid[g];
        if ((from < 0 || after.cells[0] != before.cells[0]) && !after.cells[0].isEmpty()
            && !rules.contains(after.cells[0]))
            rules << after.cells[0];
        for (size_t k = 0; k < std::size(kNamedCodes); ++k) {
            const size_t cell = size_t(kNamedCodes[k].cell);
            const QStringList had = CodeListCodes(before.cells[cell]);
            for (const QString& code : CodeListCodes(after.cells[cell]))
                if (!had.contains(code) && !codes[qsizetype(k)].contains(code))
                    codes[qsizetype(k)] << code;
        }
    }
    for (const QString& rule : rules)
        if (requireRule(rule, refusal) < 0 || refusal)
            return refusal ? 0 : -1;
    for (size_t k = 0; k < std::size(kNamedCodes); ++k)
        if (RequireCodesStored(QString::fromLatin1(kNamedCodes[k].table), QString::fromLatin1(kNamedCodes[k].column),
                codes[qsizetype(k)], QString::fromUtf8(kNamedCodes[k].what), refusal)
                < 0
            || refusal)
            return refusal ? 0 : -1;
    return 0;
}

// The rows the save's statements address or border on are stored as read, and as many rows as read.
short requireRowsAsRead(
    const QList<StoredRuleComp>& read, const RuleCompSources& origin, const RuleCompChanges& changes, bool& same)
{
    same = false;
    if (changes.rewrite) {
        QList<StoredRuleComp> now;
        if (ReadRuleComps(now) < 0)
            return -1;
        same = now.size() == read.size();
        for (qsizetype i = 0; same && i < now.size(); ++i)
            same = SameStoredValues(now[i], read[i]);
        return 0;
    }
    qint64 count = 0;
    if (countRows(QString(), count) < 0)
        return -1;
    if (count != read.size())
        return 0;
    QList<int> rows = changes.deleted;
    for (int g : changes.updated)
        rows << origin[g].row;
    // The numbers move by a range: the rows on either side of its edge must be where they were.
    if (changes.shiftBy != 0) {
        for (qsizetype i = 0; i < read.size(); ++i) {
            const qint64 no = storedNo(read[i]);
            const bool below = changes.shiftAbove && no <= *changes.shiftAbove;
            const bool nextBelow
                = i + 1 < read.size() && changes.shiftAbove && storedNo(read[i + 1]) <= *changes.shiftAbove;
            if ((below && !nextBelow)
                || (!below && (i == 0 || (changes.shiftAbove && storedNo(read[i - 1]) <= *changes.shiftAbove)))) {
                rows << int(i);
            }
        }
    }
    for (int o : rows) {
        if (countRows(rowCondition(read[o]), count) < 0)
            return -1;
        if (count != 1)
            return 0;
    }
    same = true;
    return 0;
}

// A changed row: the cells that differ from the row as read, into that row (found by every value it
// held), each value bound as it is.
short writeRowChange(const QList<StoredRuleComp>& read, const RuleCompSource& source, const RuleCompRow& now)
{
    const StoredRuleComp& row = read[source.row];
    const LoadedRow loaded { QStringLiteral("rule_comp"), RuleCompColumns().join(u','), rowCondition(row), true, row };
    QStringList columns;
    QVariantList values;
    for (int j = 0; j < kCells; ++j) {
        const QVariant value = cellToWrite(read, source, j, now.cells[size_t(j)]);
        if (SameStoredValues({ row.value(j + 1) }, { value }))
            continue;
        columns << RuleCompColumns()[j + 1];
        values << value;
    }
    return WriteChangedColumns(loaded, columns, values);
}

} // namespace

RuleCompSources RuleCompSourcesOf(qsizetype rows)
{
    RuleCompSources sources;
    sources.reserve(rows);
    for (int i = 0; i < rows; ++i)
        sources << RuleCompSource { i, i };
    return sources;
}

const QStringList& RuleCompColumns()
{
    static const QStringList columns { "no", "rule_no", "loca_code_c", "circ_type_code_c", "redr_type_code_c",
        "r_dep_id", "remark" };
    return columns;
}

RuleCompRow RuleCompRowOf(const StoredRuleComp& stored)
{
    RuleCompRow row;
    row.no = StoredNumberText(stored.value(0));
    for (int j = 0; j < kCells; ++j)
        row.cells[size_t(j)] = stored.value(j + 1).toString();
    return row;
}

short ReadRuleComps(QList<StoredRuleComp>& rows)
{
    ResultShape answer;
    const QString sql
        = QStringLiteral("SELECT ") + RuleCompColumns().join(u',') + QStringLiteral(" FROM rule_comp ORDER BY no");
    if (LIB_DB_SelectAsStored(sql, answer) < 0)
        return -1;
    rows.clear();
    rows.reserve(answer.recordCount());
    for (int i = 0; i < answer.recordCount(); ++i) {
        StoredRuleComp row;
        row.reserve(answer.fieldCount());
        for (int c = 0; c < answer.fieldCount(); ++c)
            row << answer.value(c, i);
        rows << row;
    }
    return 0;
}

RuleCompChanges RuleCompChangesOf(
    const QList<StoredRuleComp>& read, const QList<RuleCompRow>& grid, const RuleCompSources& origin)
{
    RuleCompChanges changes;
    bool rising = true;
    for (qsizetype i = 1; i < read.size(); ++i)
        rising = rising && storedNo(read[i]) > storedNo(read[i - 1]);
    QVector<bool> kept(read.size(), false);
    QVector<bool> moved(read.size(), false);
    for (qsizetype g = 0; g < grid.size(); ++g) {
        const int o = origin.value(g).row;
        if (o < 0 || o >= read.size()) {
            changes.inserted << int(g);
            continue;
        }
        kept[o] = true;
        if (rowChanged(read, origin[g], grid[g]))
            changes.updated << int(g);
        const qint64 delta = numberOf(grid[g].no) - storedNo(read[o]);
        if (delta == 0)
            continue;
        if (changes.shiftBy != 0 && changes.shiftBy != delta)
            changes.rewrite = true;
        changes.shiftBy = int(delta);
        moved[o] = true;
    }
    std::optional<qint64> highestStaying;
    std::optional<qint64> lowestMoving;
    for (qsizetype o = 0; o < read.size(); ++o) {
        if (!kept[o]) {
            changes.deleted << int(o);
            continue;
        }
        const qint64 no = storedNo(read[o]);
        if (moved[o])
            lowestMoving = lowestMoving ? std::min(*lowestMoving, no) : no;
        else
            highestStaying = highestStaying ? std::max(*highestStaying, no) : no;
    }
    if (changes.shiftBy != 0) {
        changes.shiftAbove = highestStaying;
        // Numbers that do not rise from row to row cannot be moved by a range of them, nor rows that
        // move among rows that stay.
        if (!rising || (highestStaying && lowestMoving && *lowestMoving <= *highestStaying))
            changes.rewrite = true;
    }
    if (changes.rewrite) {
        const RuleCompChanges whole { {}, {}, 0, std::nullopt, {}, true };
        return whole;
    }
    return changes;
}

short CheckRuleCompChanges(const QList<StoredRuleComp>& read, const QList<RuleCompRow>& grid,
    const RuleCompSources& origin, const RuleCompChanges& changes, const QString& caption, WriteRefusal& refusal)
{
    if (LockTableForCheck(QStringLiteral("rule_comp")) < 0)
        return -1;
    bool same = false;
    if (requireRowsAsRead(read, origin, changes, same) < 0)
        return -1;
    if (!same) {
        refusal = [caption] {
            MsgBox(QStringLiteral("规则组合已被其他工作站修改，列表已重新读入。"), PromptButtons::Ok,
                PromptIcon::Warning, caption);
        };
        return 0;
    }
    RuleCompChanges written = changes;
    if (changes.rewrite) {
        // A whole rewrite writes every row: what each names is checked where it changed.
        written.updated.clear();
        for (qsizetype g = 0; g < grid.size(); ++g) {
            const int o = origin.value(g).row;
            if (o < 0)
                written.inserted << int(g);
            else if (rowChanged(read, origin[g], grid[g]))
                written.updated << int(g);
        }
    }
    return requireReferences(read, grid, origin, written, refusal);
}

short WriteRuleCompChanges(const QList<StoredRuleComp>& read, const QList<RuleCompRow>& grid,
    const RuleCompSources& origin, const RuleCompChanges& changes)
{
    return LIB_DB_Batch([&]() -> short {
        if (changes.rewrite) {
            if (LIB_DB_Execute(QStringLiteral("DELETE FROM rule_comp "), 0) != 0)
                return -1;
            for (const RuleCompRow& row : grid) {
                if (LIB_DB_CallProc(RuleCompCallText(row), 0) != 0)
                    return -1;
            }
            return 0;
        }
        QStringList deletes;
        for (int o : changes.deleted)
            deletes << QStringLiteral("DELETE FROM rule_comp WHERE ") + rowCondition(read[o]);
        if (ExecuteEach(deletes) < 0)
            return -1;
        // Each changed row is found by its number as read: before the numbers move.
        for (int g : changes.updated) {
            if (writeRowChange(read, origin[g], grid[g]) < 0)
                return -1;
        }
        if (changes.shiftBy != 0) {
            const QString shift = QStringLiteral("UPDATE rule_comp SET no = no + %1").arg(changes.shiftBy)
                + (changes.shiftAbove ? QStringLiteral(" WHERE no > %1").arg(*changes.shiftAbove) : QString());
            if (LIB_DB_Execute(shift, 0) < 0)
                return -1;
        }
        for (int g : changes.inserted) {
            if (LIB_DB_CallProc(RuleCompCallText(grid[g]), 0) != 0)
                return -1;
        }
        return 0;
    });
}

GuardedWrite SaveRuleCompChanges(const QList<StoredRuleComp>& read, const QList<RuleCompRow>& grid,
    const RuleCompSources& origin, const RuleCompChanges& changes, const QString& caption)
{
    return WriteChecked(
        [&](WriteRefusal& refusal) { return CheckRuleCompChanges(read, grid, origin, changes, caption, refusal); },
        [&] { return WriteRuleCompChanges(read, grid, origin, changes); });
}

QList<StoredRuleComp> RuleCompsAfter(
    const QList<StoredRuleComp>& read, const QList<RuleCompRow>& grid, const RuleCompSources& origin)
{
    QList<StoredRuleComp> rows;
    rows.reserve(grid.size());
    for (qsizetype g = 0; g < grid.size(); ++g) {
        StoredRuleComp row;
        row << QVariant(numberOf(grid[g].no));
        for (int j = 0; j < kCells; ++j)
            row << cellToWrite(read, origin.value(g), j, grid[g].cells[size_t(j)]);
        rows << row;
    }
    return rows;
}

} // namespace loanrules
