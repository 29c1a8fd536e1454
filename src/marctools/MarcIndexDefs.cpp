/*
 * Turns the state of an index definition window into row deletes and inserts for marc_idx_para and
 * title_field, and runs them as guarded writes. Rows are loaded exactly as stored, and each edit
 * points back to its loaded row by position, so edits are valid only with the very vectors they
 * were made from. For a save, the wanted content of a whole table is built first, then compared
 * with the loaded rows by text keys, and only the difference becomes SQL. Under the table locks
 * the rows are read again and must equal the loaded ones before a statement runs.
 */
#include "marctools/MarcIndexDefs.h"

#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"

#include <QMap>

#include <algorithm>

namespace {

constexpr int kLastCode = 99;
const QString kShortIndexName = QStringLiteral("特色索引");
const QString kUsModeCode = QStringLiteral("02");

QString twoDigits(int number)
{
    // Pads to two digits: 7 gives "07", while 12 stays as it is.
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// The code as a number, when it is one (digits only, blanks around allowed).
bool codeNumber(const QString& code, int& number)
{
    // The digit test comes first because toInt alone would also accept a sign, as in "+5". A run
    // of digits too long for an int passes that test and is then turned down by toInt through ok.
    const QString digits = code.trimmed();
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    bool ok = false;
    number = digits.toInt(&ok);
    return ok;
}

QString quoted(int number)
{
    return QuoteSqlText(QString::number(number));
}

} // namespace

QString ProposeMarcGroupCode(const QStringList& codes)
{
    const auto taken = [&codes](int number) { return codes.contains(twoDigits(number)); };
    QList<int> numbers;
    for (const QString& code : codes) {
        int number = 0;
        if (codeNumber(code, number))
            numbers.append(number);
    }
    // Only neighbours in grid order form a gap: "01", "02", "05" give the pair 2 and 5, so "03" is
    // offered. A falling pair such as 5 and 2 gives an upper bound below the lower one and the
    // inner loop does not run. The clamps keep candidates between 1 and 99.
    for (int i = 0; i + 1 < numbers.size(); ++i) {
        const int last = std::min(numbers[i + 1] - 1, kLastCode);
        for (int candidate = std::max(numbers[i] + 1, 1); candidate <= last; ++candidate)
            if (!taken(candidate))
                return twoDigits(candidate);
    }
    // Without a usable gap the search starts at the row count + 1, counting also rows whose code
    // is not a number. With more than 98 rows it starts at 1.
    const int rowsPlusOne = int(codes.size()) + 1;
    const int start = rowsPlusOne <= kLastCode ? rowsPlusOne : 1;
    for (int step = 0; step < kLastCode; ++step) {
        // Shifting to a zero base before the modulo makes 99 wrap to 1, never to 0: with start 98,
        // step 1 gives 99 and step 2 gives 1. The 99 steps try each number once.
        const int candidate = (start - 1 + step) % kLastCode + 1;
        if (!taken(candidate))
            return twoDigits(candidate);
    }
    return QString();
}

namespace {

// Positions within a marc_idx_para row. They have to follow the order of MarcIndexParamColumns,
// since the select, the row builders below and the generated statements all pair values with
// columns by position.
enum ParamColumn
{
    UseCol,
    TypeCol,
    GroupCol,
    NameCol,
    FlagCol,
    FieldCol,
};
// Positions within a title_field row, tied in the same way to TitleFieldColumns.
enum TitleColumn
{
    TitleTypeCol,
    SerialCol,
    TitleFieldCol,
};
// The number of MARC types per use type. Grid k stands for use type k / 4 and MARC type k % 4, so
// grid 6 is use type 1, MARC type 2.
constexpr int kTypes = kMarcIndexGrids / 2;

// A whole number of a stored value, when it is one.
bool wholeNumber(const QVariant& value, int& number)
{
    // A NULL leaves number as the caller set it; the -1 that callers start with then matches no
    // grid.
    if (value.isNull())
        return false;
    bool ok = false;
    number = value.toString().trimmed().toInt(&ok);
    return ok;
}

// What the operator typed, as the procedure the Parts name stores it: an empty text is NULL.
QVariant typedText(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Gives 0 for every cell text but "1", so a flag written from the grid is never NULL. The integer
// type matters: valueKey would see a text "1" as a different value.
QVariant typedFlag(const QString& cell)
{
    return qlonglong(cell == QLatin1String("1") ? 1 : 0);
}

// The value of a row for comparing readings: its kind and its text, NULL apart.
QString valueKey(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("N");
    // All integer widths share one prefix, so an int 1 from a reading and the qlonglong 1 built
    // here both become "I1", while the text "1" becomes "S1".
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QStringLiteral("I") + value.toString();
    case QMetaType::Double:
        // Seventeen significant digits keep any two different doubles apart.
        return QStringLiteral("D") + QString::number(value.toDouble(), 'g', 17);
    default:
        return QStringLiteral("S") + value.toString();
    }
}

QString rowKey(const StoredDefRow& row)
{
    QStringList keys;
    for (const QVariant& value : row)
        keys.append(valueKey(value));
    // The control character separates the values, so "a","bc" and "ab","c" do not run together
    // into the same key.
    return keys.join(QChar(0x1F));
}

// Sorting removes the row order from the comparison but keeps duplicates, so a row stored twice
// differs from the same row stored once.
QStringList sortedKeys(const QVector<StoredDefRow>& rows)
{
    QStringList keys;
    for (const StoredDefRow& row : rows)
        keys.append(rowKey(row));
    keys.sort();
    return keys;
}

// The changes that turn the loaded rows into the wanted ones: rows wanted as often as loaded stay.
TableChanges changesBetween(const QVector<StoredDefRow>& loaded, const QVector<StoredDefRow>& wanted)
{
    // Counts equal rows, because a DELETE by values hits all of them at once. With A, A, B loaded
    // and A, B, C wanted, B is left alone, A is deleted once by value and inserted once, and C is
    // inserted.
    QMap<QString, int> loadedCount;
    QMap<QString, StoredDefRow> byKey;
    for (const StoredDefRow& row : loaded) {
        ++loadedCount[rowKey(row)];
        byKey.insert(rowKey(row), row);
    }
    QMap<QString, QVector<StoredDefRow>> wantedRows;
    for (const StoredDefRow& row : wanted)
        wantedRows[rowKey(row)].append(row);
    TableChanges changes;
    for (auto it = loadedCount.cbegin(); it != loadedCount.cend(); ++it) {
        // A key no longer wanted yields an empty list here, so its size of 0 differs from the
        // count and the row is deleted with nothing put back.
        if (wantedRows.value(it.key()).size() == it.value())
            continue;
        // Rows of equal values cannot be told apart: all go, and as many as wanted come back.
        changes.deleted.append(byKey.value(it.key()));
        changes.inserted.append(wantedRows.value(it.key()));
    }
    for (auto it = wantedRows.cbegin(); it != wantedRows.cend(); ++it)
        if (!loadedCount.contains(it.key()))
            changes.inserted.append(it.value());
    return changes;
}

// A loaded group row with the operator's changes: what the grid shows differently from the load is
// written, every other value stays as stored.
StoredDefRow changedGroup(const StoredDefRow& stored, const MarcGroupRow& now)
{
    StoredDefRow row = stored;
    // The comparison is between shown texts, made by the same conversion the grid uses. A stored
    // NULL flag shows as "0"; if the cell still says "0", the NULL stays and the row produces no
    // change.
    const MarcGroupRow before = ShownGroup(stored);
    if (now.code != before.code)
        row[GroupCol] = typedText(now.code);
    if (now.name != before.name)
        row[NameCol] = typedText(now.name);
    if (now.stopwordFlag != before.stopwordFlag)
        row[FlagCol] = typedFlag(now.stopwordFlag);
    if (now.fields != before.fields)
        row[FieldCol] = typedText(now.fields);
    return row;
}

// The values stand in ParamColumn order.
StoredDefRow newGroup(int useType, int marcType, const MarcGroupRow& now)
{
    return { qlonglong(useType), qlonglong(marcType), typedText(now.code), typedText(now.name),
        typedFlag(now.stopwordFlag), typedText(now.fields) };
}

// Builds a row for use type 2 or 3. The mode goes into the marc_field column, MARC type and flag
// are 0, and an empty mode becomes NULL.
StoredDefRow shortIndexRow(int useType, const QString& code, const QString& mode)
{
    return { qlonglong(useType), qlonglong(0), QVariant(code), QVariant(kShortIndexName), qlonglong(0),
        typedText(mode) };
}

// Whether the short-index grid untickes the code (shows it, and ticked nowhere).
bool untickedNow(const MarcIndexEdits& edits, const QString& code)
{
    // A code the grid does not list gives false, so its stored row is kept. If a code is listed
    // more than once, one ticked row is enough to keep it.
    bool shown = false;
    for (const MarcShortGroupEdit& row : edits.shortGroups) {
        if (row.code != code)
            continue;
        shown = true;
        if (row.ticked)
            return false;
    }
    return shown;
}

} // namespace

const QStringList& MarcIndexParamColumns()
{
    static const QStringList columns { "use_type", "marc_type_id", "marc_idx_grp", "marc_idx_grp_name", "stopword_flag",
        "marc_field" };
    return columns;
}

const QStringList& TitleFieldColumns()
{
    static const QStringList columns { "marc_type_id", "serial", "marc_field" };
    return columns;
}

QString MarcIndexParamsSelect()
{
    return QStringLiteral("SELECT ") + MarcIndexParamColumns().join(u',')
        + QStringLiteral(" FROM marc_idx_para ORDER BY use_type,marc_type_id,marc_idx_grp");
}

QString TitleFieldsSelect()
{
    return QStringLiteral("SELECT ") + TitleFieldColumns().join(u',')
        + QStringLiteral(" FROM title_field ORDER BY marc_type_id,serial");
}

bool IsGroupRowOf(const StoredDefRow& row, int useType, int marcType)
{
    int use = -1;
    int type = -1;
    return wholeNumber(row.value(UseCol), use) && use == useType && wholeNumber(row.value(TypeCol), type)
        && type == marcType;
}

bool IsShortIndexRow(const StoredDefRow& row, int useType)
{
    int use = -1;
    return wholeNumber(row.value(UseCol), use) && use == useType;
}

bool IsTitleRowOf(const StoredDefRow& row, int marcType)
{
    int type = -1;
    return wholeNumber(row.value(TitleTypeCol), type) && type == marcType;
}

// The raw text, which is the form IsMarcGroupRow and MarcGroupRowsCondition compare with.
// ShownGroup passes the code through SelectedCellText instead, so its result need not match a
// stored code.
QString StoredGroupCode(const StoredDefRow& row)
{
    return row.value(GroupCol).toString();
}

MarcGroupRow ShownGroup(const StoredDefRow& row)
{
    // Compared as a number, so a stored 1 ticks the cell whether it arrives as integer, double or
    // text.
    const QVariant flag = row.value(FlagCol);
    return { SelectedCellText(row.value(GroupCol)), SelectedCellText(row.value(NameCol)),
        !flag.isNull() && flag.toDouble() == 1 ? QStringLiteral("1") : QStringLiteral("0"),
        SelectedCellText(row.value(FieldCol)) };
}

QString ShownTitle(const StoredDefRow& row)
{
    return SelectedCellText(row.value(TitleFieldCol));
}

// Builds the full wanted table in two passes, first the edits by grid and then the loaded rows,
// and leaves it to changesBetween to find what differs. Any loaded row not appended to wanted is
// thereby deleted, so each kind of row that must survive needs its own path to the append.
TableChanges MarcIndexParamChanges(const QVector<StoredDefRow>& loaded, const MarcIndexEdits& edits)
{
    // Maps a loaded row to its edit. The pointers refer into edits, which outlives them; a null
    // means no grid holds the row.
    QVector<const MarcGroupEdit*> editOf(loaded.size(), nullptr);
    QVector<StoredDefRow> wanted;
    for (int k = 0; k < kMarcIndexGrids; ++k) {
        for (const MarcGroupEdit& edit : edits.groups[k]) {
            // A source outside the loaded rows marks an added row. Such a row is left out while
            // its code is empty; a loaded row whose code was cleared is kept, with NULL as its
            // code.
            if (edit.source >= 0 && edit.source < loaded.size())
                editOf[edit.source] = &edit;
            else if (!edit.shown.code.isEmpty())
                wanted.append(newGroup(k / kTypes, k % kTypes, edit.shown));
        }
    }
    const bool cnModeChanged = edits.shortModes[0] != edits.shortModesAtLoad[0];
    const bool usModeChanged = edits.shortModes[1] != edits.shortModesAtLoad[1];
    bool usModeStored = false;
    for (int i = 0; i < loaded.size(); ++i) {
        StoredDefRow row = loaded[i];
        int useType = -1;
        int marcType = -1;
        wholeNumber(row.value(UseCol), useType);
        wholeNumber(row.value(TypeCol), marcType);
        if ((useType == 0 || useType == 1) && marcType >= 0 && marcType < kTypes) {
            if (editOf[i])
                wanted.append(changedGroup(row, editOf[i]->shown));
            continue; // a group row no grid holds any more was removed there
        }
        // Matched by the shown code. Unticking drops the row; those that remain take the new mode,
        // while an unchanged mode leaves the stored value alone, NULL included.
        if (useType == 2) {
            if (untickedNow(edits, SelectedCellText(row.value(GroupCol))))
                continue;
            if (cnModeChanged)
                row[FieldCol] = typedText(edits.shortModes[0]);
        } else if (useType == 3) {
            // Remembered for the check after the loop, which must not add a second mode row.
            usModeStored = true;
            if (usModeChanged)
                row[FieldCol] = typedText(edits.shortModes[1]);
        }
        wanted.append(row);
    }
    // Rows ticked at the load are not added here, since the loop above has already carried over
    // their stored rows.
    for (const MarcShortGroupEdit& row : edits.shortGroups)
        if (row.ticked && !row.tickedAtLoad)
            wanted.append(shortIndexRow(2, row.code, edits.shortModes[0]));
    // Does not depend on a mode change: a table without a row of use type 3 gets one on any save,
    // with the current mode.
    if (!usModeStored)
        wanted.append(shortIndexRow(3, kUsModeCode, edits.shortModes[1]));
    return changesBetween(loaded, wanted);
}

TableChanges TitleFieldChanges(const QVector<StoredDefRow>& loaded, const MarcIndexEdits& edits)
{
    QVector<const MarcTitleEdit*> editOf(loaded.size(), nullptr);
    for (const QList<MarcTitleEdit>& grid : edits.titles)
        for (const MarcTitleEdit& edit : grid)
            if (edit.source >= 0 && edit.source < loaded.size())
                editOf[edit.source] = &edit;
    QVector<StoredDefRow> wanted;
    // Highest serial per title grid among the rows that stay, starting at 0 so the first row of an
    // empty grid gets serial 1.
    std::array<qlonglong, kTitleGrids> lastSerial {};
    for (int i = 0; i < loaded.size(); ++i) {
        int marcType = -1;
        wholeNumber(loaded[i].value(TitleTypeCol), marcType);
        const bool shown = marcType >= 0 && marcType < kTitleGrids;
        // Skipped before its serial is counted, so a removed last serial is used again: from 1, 2,
        // 3 without 3, an added row gets 3. Removing 2 instead leaves the hole, and the added row
        // gets 4.
        if (shown && !editOf[i])
            continue; // removed
        StoredDefRow row = loaded[i];
        if (shown) {
            lastSerial[marcType] = std::max(lastSerial[marcType], row.value(SerialCol).toLongLong());
            // A cleared title becomes an empty text, unlike in typedText, where it would become
            // NULL. A stored NULL stays as long as the shown text is unchanged.
            if (editOf[i]->field != ShownTitle(row))
                row[TitleFieldCol] = QVariant(editOf[i]->field.isNull() ? QStringLiteral("") : editOf[i]->field);
        }
        wanted.append(row);
    }
    // Runs after the loop over the loaded rows, when the highest serials are final. Added rows are
    // numbered in grid order.
    for (int marcType = 0; marcType < kTitleGrids; ++marcType)
        for (const MarcTitleEdit& edit : edits.titles[marcType])
            if (edit.source < 0 || edit.source >= loaded.size())
                wanted.append({ qlonglong(marcType), ++lastSerial[marcType],
                    QVariant(edit.field.isNull() ? QStringLiteral("") : edit.field) });
    return changesBetween(loaded, wanted);
}

// Each DELETE names every column, so it hits exactly the rows with these values, duplicates
// included. Deletes have to come first: changesBetween may list the same values in both parts, and
// the reverse order would remove the rows just inserted. Table and column names enter the text as
// given; only values are turned into literals.
QStringList TableChangeStatements(const QString& table, const QStringList& columns, const TableChanges& changes)
{
    QStringList statements;
    for (const StoredDefRow& row : changes.deleted) {
        QStringList conditions;
        for (int c = 0; c < columns.size(); ++c)
            conditions.append(StoredValueCondition(columns[c], row.value(c)));
        statements.append(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ")
            + conditions.join(QStringLiteral(" AND ")));
    }
    for (const StoredDefRow& row : changes.inserted) {
        QStringList literals;
        for (int c = 0; c < columns.size(); ++c)
            literals.append(StoredValueLiteral(row.value(c)));
        statements.append(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(u',')
            + QStringLiteral(") VALUES (") + literals.join(u',') + u')');
    }
    return statements;
}

bool SameStoredRows(const QVector<StoredDefRow>& a, const QVector<StoredDefRow>& b)
{
    return a.size() == b.size() && sortedKeys(a) == sortedKeys(b);
}

// MARC type 1 covers stored types 1 and 5. For code "02" and type 0, a short-index row of use type
// 2 matches, but the mode row of use type 3 does not. The rule is also written as SQL in
// MarcGroupRowsCondition, so the two have to change together.
bool IsMarcGroupRow(const StoredDefRow& row, const QString& code, int marcType)
{
    int useType = -1;
    int type = -1;
    return row.value(GroupCol).toString() == code && wholeNumber(row.value(TypeCol), type)
        && (type == marcType || type == marcType + 4) && !(wholeNumber(row.value(UseCol), useType) && useType == 3);
}

QString MarcGroupRowsCondition(const QString& code, int marcType)
{
    // Starts with a blank because it is appended directly to the table name.
    return QStringLiteral(" WHERE marc_idx_grp= ") + QuoteSqlText(code) + QStringLiteral(" AND (marc_type_id= ")
        + quoted(marcType) + QStringLiteral(" OR marc_type_id= ") + quoted(marcType + 4)
        + QStringLiteral(") AND use_type<> ") + quoted(3);
}

namespace {

const QString kDefinitions = QStringLiteral("MARC索引定义");

short readDefRows(const QString& sql, QVector<StoredDefRow>& rows)
{
    ResultShape answer;
    if (LIB_DB_SelectAsStored(sql, answer) < 0)
        return -1;
    // Cleared only after the select succeeded, so a failed reading leaves the caller's rows as
    // they were.
    rows.clear();
    rows.reserve(answer.recordCount());
    for (int i = 0; i < answer.recordCount(); ++i) {
        StoredDefRow row;
        for (int c = 0; c < answer.fieldCount(); ++c)
            row.append(answer.value(c, i));
        rows.append(row);
    }
    return 0;
}

// Under the lock of the write, the tables named are as loaded; else refused.
short requireDefsAsLoaded(const StoredIndexDefs& loaded, bool params, bool titles, WriteRefusal& refusal)
{
    // Both locks are taken before the first reading, so the rows compared are still the rows the
    // statements meet. A database failure returns -1; a refusal is a regular outcome, returned as
    // 0 with refusal set.
    if ((params && LockTableForCheck(QStringLiteral("marc_idx_para")) < 0)
        || (titles && LockTableForCheck(QStringLiteral("title_field")) < 0))
        return -1;
    QVector<StoredDefRow> now;
    if (params) {
        if (readDefRows(MarcIndexParamsSelect(), now) < 0)
            return -1;
        if (!SameStoredRows(now, loaded.params))
            refusal = RefuseWith(ChangedElsewhereMessage(kDefinitions));
    }
    // After a refusal for the first table the second is not read, as one difference already stops
    // the write.
    if (titles && !refusal) {
        if (readDefRows(TitleFieldsSelect(), now) < 0)
            return -1;
        if (!SameStoredRows(now, loaded.titles))
            refusal = RefuseWith(ChangedElsewhereMessage(kDefinitions));
    }
    return 0;
}

QStringList titleStatements(const StoredIndexDefs& loaded, const MarcIndexEdits& edits)
{
    return TableChangeStatements(
        QStringLiteral("title_field"), TitleFieldColumns(), TitleFieldChanges(loaded.titles, edits));
}

} // namespace

short LoadMarcIndexDefs(StoredIndexDefs& defs)
{
    // The second select runs only if the first succeeded, so after -1 the params may be new while
    // the titles are still the old ones.
    return readDefRows(MarcIndexParamsSelect(), defs.params) < 0 || readDefRows(TitleFieldsSelect(), defs.titles) < 0
        ? -1
        : 0;
}

GuardedWrite SaveMarcIndexEdits(const StoredIndexDefs& loaded, const MarcIndexEdits& edits)
{
    // The statements can be prepared before the lock because they are derived from the loaded
    // rows, and the check lets them run only if the tables still hold those rows.
    const QStringList statements = TableChangeStatements(QStringLiteral("marc_idx_para"), MarcIndexParamColumns(),
                                       MarcIndexParamChanges(loaded.params, edits))
        + titleStatements(loaded, edits);
    return WriteChecked([&](WriteRefusal& refusal) { return requireDefsAsLoaded(loaded, true, true, refusal); },
        [&] { return ExecuteEach(statements); });
}

GuardedWrite DeleteMarcGroup(const StoredIndexDefs& loaded, const QString& code, int marcType)
{
    const auto isGroupRow = [&](const StoredDefRow& stored) { return IsMarcGroupRow(stored, code, marcType); };
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("marc_idx_para")) < 0)
            return -1;
        QVector<StoredDefRow> rows;
        if (readDefRows(MarcIndexParamsSelect(), rows) < 0)
            return -1;
        // Tested before the general comparison: a vanished group also makes the rows differ, and
        // would otherwise be reported only as a change.
        if (std::none_of(rows.cbegin(), rows.cend(), isGroupRow))
            refusal = RefuseWith(DeletedElsewhereMessage(QStringLiteral("索引组“%1”").arg(SelectedCellText(code))));
        else if (!SameStoredRows(rows, loaded.params))
            refusal = RefuseWith(ChangedElsewhereMessage(kDefinitions));
        return 0;
    };
    return WriteChecked(check, [&] {
        return LIB_DB_Execute(QStringLiteral(" DELETE FROM marc_idx_para") + MarcGroupRowsCondition(code, marcType), 0);
    });
}

GuardedWrite SaveMarcTitleEdits(
    const StoredIndexDefs& loaded, const MarcIndexEdits& edits, QVector<StoredDefRow>* written)
{
    // Only title_field is compared and written; group edits held in the same MarcIndexEdits have
    // no part in it.
    const QStringList statements = titleStatements(loaded, edits);
    return WriteChecked([&](WriteRefusal& refusal) { return requireDefsAsLoaded(loaded, false, true, refusal); },
        [&]() -> short {
            // Reading back after the statements gives the caller the rows, with their new serials
            // and positions, that later edits must refer to. written must point to a vector, and a
            // failed reading fails the whole write step.
            if (ExecuteEach(statements) < 0 || readDefRows(TitleFieldsSelect(), *written) < 0)
                return -1;
            return 0;
        });
}
