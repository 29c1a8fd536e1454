/*
 * Shows a code table in a DataGrid as its CodeTableDef describes, checks edited cells, turns rows
 * into procedure calls and deletes rows. SetUpCodeGrid must run first, because the other functions
 * take column types and counts from the grid. A loaded row exists twice: as cell text and, if the
 * caller asks, as the stored values. Calls and deletes work from the stored values, so that what
 * the text cannot show is neither lost nor overlooked. Grid rows and columns count from 1, answers
 * and lists from 0, hence the col - 1 throughout.
 */
#include "basecodes/CodeGrid.h"

#include "basecodes/CodeProposal.h"
#include "core/CodeListColumns.h"
#include "core/DeleteQuestion.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/StoredNumbers.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridValidators.h"

#include <QFontMetrics>
#include <QHash>
#include <QTableView>

namespace {

const QString kRunSource = QStringLiteral("LoadCodeGrid");
// A rate cell holds the whole range of its column, NUMERIC(12,2).
constexpr double kRateLargest = 9999999999.99;

// Switches the grid's repainting off for the lifetime of the object.
class RedrawOff
{
public:
    explicit RedrawOff(DataGrid& grid)
        : m_grid(grid)
    {
        m_grid.setRedraw(false);
    }
    // Runs on every way out of the scope, so the early returns of LoadCodeGrid switch repainting
    // on again too.
    ~RedrawOff() { m_grid.setRedraw(true); }
    // With a copy, the first of the two to go would switch repainting on while the other still
    // needs it off.
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    DataGrid& m_grid;
};

// Wide enough for the caption, and for a text of the column's length up to a reasonable width.
double columnWidthUnits(const DataGrid& grid, const CodeColumnDef& column)
{
    const QFontMetrics metrics = grid.view()->fontMetrics();
    const double digit = metrics.horizontalAdvance(QLatin1Char('0'));
    // Widths are counted in digits of the grid's font: a caption 80 pixels wide with digits of 8
    // pixels needs (80 + 16) / 8 = 12 units.
    const double caption = (metrics.horizontalAdvance(column.caption) + 16) / digit;
    // A text column of length 2 gets 4 + 2 = 6 units, one of 10 gets 12 and one of 100 stops at
    // 26; tick boxes and rates get 8.
    const double content = column.kind == CodeCellKind::Text ? qBound(4, column.maxLength, 24) + 2 : 8;
    return std::max(caption, content);
}

// The argument carries its own trailing comma, which the callers cut off after the last column. An
// empty cell is passed as NULL, not as an empty text, and numbers go quoted like texts.
QString cellArgument(const DataGrid& grid, int row, int col)
{
    if (grid.columnType(col) == GridCellType::CheckBox)
        return QuoteSqlText(grid.isChecked(row, col) ? "1" : "0") + QLatin1Char(',');
    const QString text = grid.text(row, col);
    if (text.isEmpty())
        return QStringLiteral("NULL ,");
    return QuoteSqlText(StoredFormOf(text, kCodeCellStored)) + QLatin1Char(',');
}

QString keyCondition(const CodeTableDef& def, const QString& code)
{
    return def.keyColumn + QStringLiteral(" = ") + QuoteSqlText(code);
}

QString codeWhat(const QString& code)
{
    return QStringLiteral("代码“%1”").arg(code);
}

// A stored value as its cell shows it.
QString cellText(const QVariant& stored)
{
    // Text stays exactly as stored and NULL becomes an empty cell; only other types go through the
    // number formatting.
    return stored.typeId() == QMetaType::QString || stored.isNull() ? stored.toString() : StoredNumberText(stored);
}

} // namespace

// The definition's columns become grid columns 1, 2 and so on in their order. The first must be
// the code: it is locked here, and the functions below take it as the row's key.
void SetUpCodeGrid(DataGrid& grid, const CodeTableDef& def)
{
    grid.setObjectName(def.gridName);
    QStringList captions;
    for (const CodeColumnDef& column : def.columns)
        captions.append(column.caption);
    grid.setMaxRows(0);
    grid.setColumnCaptions(captions);
    for (int col = 1; col <= def.columns.size(); ++col) {
        const CodeColumnDef& column = def.columns[col - 1];
        switch (column.kind) {
        case CodeCellKind::Text:
            grid.setColumnType(col, GridCellType::Text);
            grid.setColumnMaxLength(col, column.maxLength);
            break;
        case CodeCellKind::CheckBox:
            grid.setColumnType(col, GridCellType::CheckBox);
            break;
        case CodeCellKind::Rate:
            // Two decimals, from 0 up to ten digits before the point, which together make the
            // twelve digits of the column.
            grid.setColumnNumberFormat(col, 2, 0, kRateLargest);
            break;
        }
        grid.setColumnWidth(col, columnWidthUnits(grid, column));
    }
    grid.setColumnLocked(1, true);
}

namespace {

// Keeps the values as read, not as text, so that NULL stays apart from an empty text in later
// comparisons and calls.
StoredCodeRow answerRow(const ResultShape& answer, int row, int columns)
{
    StoredCodeRow cells;
    for (int col = 0; col < columns; ++col)
        cells.append(answer.value(col, row));
    return cells;
}

} // namespace

// Relies on loadSql selecting the code as its first column; a row without cells gives an empty
// code.
QString StoredRowCode(const StoredCodeRow& row)
{
    return row.value(0).toString();
}

// Both failures return before the first change, so the rows in the grid and the caller's list stay
// as they were. After a load, entry i of loaded belongs to grid row i + 1.
CodeLoad LoadCodeGrid(DataGrid& grid, const CodeTableDef& def, QList<StoredCodeRow>* loaded)
{
    RedrawOff quiet(grid);
    gResult = LIB_DB_SelectAsStored(def.loadSql, gRs);
    if (gResult < 0) {
        ShowDbError();
        return CodeLoad::QueryFailed;
    }
    const int cols = grid.maxCols();
    // The answer has one spare column, so it may be one column short of the grid.
    if (gRs.fieldCount() + 1 < cols) {
        // For a grid of 5 columns an answer of 4 passes, since 4 + 1 is not below 5, and one of 3
        // is reported.
        ReportRuntimeError(RuntimeErr::InvalidCall,
            QStringLiteral("%1: %2 columns for a grid of %3")
                .arg(def.table, QString::number(gRs.fieldCount()), QString::number(cols)),
            kRunSource);
        return CodeLoad::FillFailed;
    }
    if (def.emptiesGridFirst)
        grid.setMaxRows(0);
    const int rows = gRs.recordCount();
    grid.setMaxRows(rows);
    for (int i = 0; i < rows; ++i)
        for (int col = 1; col <= cols; ++col)
            grid.setText(i + 1, col, cellText(gRs.value(col - 1, i)));
    grid.setColumnLocked(1, true);
    if (loaded) {
        loaded->clear();
        for (int i = 0; i < rows; ++i)
            loaded->append(answerRow(gRs, i, cols));
    }
    return CodeLoad::Loaded;
}

// Uses its own answer instead of gRs, and reports nothing itself. On failure rows is left
// untouched; if a code occurs twice, the later row replaces the earlier.
short ReadStoredCodeRows(const CodeTableDef& def, int columns, QHash<QString, StoredCodeRow>& rows)
{
    ResultShape answer;
    if (LIB_DB_SelectAsStored(def.loadSql, answer) < 0)
        return -1;
    rows.clear();
    for (int i = 0; i < answer.recordCount(); ++i) {
        StoredCodeRow cells = answerRow(answer, i, columns);
        // Read before the insert, which moves the cells away.
        const QString code = StoredRowCode(cells);
        rows.insert(code, std::move(cells));
    }
    return 0;
}

// Ticks become "1" or "0", so two snapshots of a row can be compared text by text. The shown lists
// passed to StoredCodeRowCall and CodeCellsStorable must have this form.
QStringList CodeGridRowTexts(const DataGrid& grid, int row)
{
    QStringList texts;
    for (int col = 1; col <= grid.maxCols(); ++col) {
        if (grid.columnType(col) == GridCellType::CheckBox)
            texts.append(grid.isChecked(row, col) ? QStringLiteral("1") : QStringLiteral("0"));
        else
            texts.append(grid.text(row, col));
    }
    return texts;
}

// True when there are no rows or no required columns to look at.
bool RequiredCellsFilled(const DataGrid& grid, const QList<int>& rows, const QList<int>& requiredColumns)
{
    for (int row : rows)
        for (int col : requiredColumns)
            if (grid.text(row, col).isEmpty())
                return false;
    return true;
}

QStringList GridCodes(const DataGrid& grid)
{
    QStringList codes;
    for (int row = 1; row <= grid.maxRows(); ++row)
        codes.append(grid.text(row, 1));
    return codes;
}

// The proposal takes the codes from the grid, so rows added but not yet saved count as used. When
// none can be proposed the grid stays unchanged. A useFlagColumn of 0 means the table has no such
// column.
bool AddNextCodeRow(DataGrid& grid, const QString& codeFormat, int useFlagColumn)
{
    const std::optional<QString> code = ProposeNextCode(GridCodes(grid), codeFormat);
    if (!code)
        return false;
    const int row = grid.appendRow();
    grid.setText(row, 1, *code);
    if (useFlagColumn > 0)
        grid.setChecked(row, useFlagColumn, true);
    grid.selectRow(row);
    return true;
}

void AddBlankCodeRow(DataGrid& grid, int useFlagColumn)
{
    const int row = grid.appendRow();
    // The code column is locked as a whole, so only this cell is opened; otherwise no code could
    // be typed.
    grid.setCellLocked(row, 1, false);
    if (useFlagColumn > 0)
        grid.setChecked(row, useFlagColumn, true);
    grid.setActiveCell(row, 1);
}

// Arguments are appended directly, so procedureText must end where the first one begins. Cells A
// and empty add 'A',NULL and a final comma, which chop removes; no closing bracket is added.
QString CodeRowCall(const DataGrid& grid, int row, const QString& procedureText)
{
    QString call = procedureText;
    for (int col = 1; col <= grid.maxCols(); ++col)
        call += cellArgument(grid, row, col);
    call.chop(1);
    return call;
}

// An untouched cell is written from its stored value, not from its text. An empty text that was
// loaded and left alone therefore does not go through cellArgument, which would make it NULL.
QString StoredCodeRowCall(
    const DataGrid& grid, int row, const QString& procedureText, const StoredCodeRow& stored, const QStringList& shown)
{
    const QStringList now = CodeGridRowTexts(grid, row);
    QString call = procedureText;
    for (int col = 1; col <= grid.maxCols(); ++col) {
        // The code is kept whatever its cell says, because it identifies the row to be changed.
        const bool kept = col == 1 || now.value(col - 1) == shown.value(col - 1);
        call += kept ? StoredValueSql(stored.value(col - 1)) + QLatin1Char(',') : cellArgument(grid, row, col);
    }
    call.chop(1);
    return call;
}

// An empty shown list means a new row, whose text and number cells are all checked. Otherwise
// unchanged cells are skipped, since StoredCodeRowCall writes those from the stored values. The
// first bad cell is reported, made active and ends the check.
bool CodeCellsStorable(DataGrid& grid, int row, const QStringList& shown, StoredForm form)
{
    const QStringList now = CodeGridRowTexts(grid, row);
    for (int col = 1; col <= grid.maxCols(); ++col) {
        const GridCellType type = grid.columnType(col);
        if ((type != GridCellType::Text && type != GridCellType::Number)
            || (!shown.isEmpty() && now.value(col - 1) == shown.value(col - 1)))
            continue;
        const QString label = QStringLiteral("第%1行“%2”").arg(QString::number(row), grid.columnCaption(col));
        if (type == GridCellType::Number) {
            // A number left half-typed in its cell ("-", "12.") is refused, never stored as the old one.
            const QString text = grid.text(row, col);
            if (!text.isEmpty() && CellTextState(grid.model()->column(col), text) == QValidator::Intermediate) {
                ShowMessage(QStringLiteral("E%1%2").arg(label, HalfTypedCellWord(grid.model()->column(col), text)));
                grid.setActiveCell(row, col);
                return false;
            }
            // Number cells are done here; the byte and character rules below concern text only.
            continue;
        }
        StorableTextRule rule;
        rule.form = form;
        rule.maxBytes = grid.columnMaxLength(col);
        const QString reason = UnstorableTextReason(label, grid.text(row, col), rule);
        if (!reason.isEmpty()) {
            ShowMessage(QStringLiteral("E") + reason);
            grid.setActiveCell(row, col);
            return false;
        }
    }
    return true;
}

// The same form cellArgument writes, so codes are compared as they would be stored, not as typed.
QString StoredCode(const QString& cellText)
{
    return StoredFormOf(cellText, kCodeCellStored);
}

// Counts the codes of all rows first, then searches from firstNewRow, so the row named is a new
// one even if its twin stands above. Codes 01, 02, 01 with firstNewRow 3 give 3, with 1 they give
// 1. Rows without a code are ignored; 0 means no duplicate.
int DuplicateCodeRow(const DataGrid& grid, int firstNewRow)
{
    QHash<QString, int> rowsOf;
    for (int row = 1; row <= grid.maxRows(); ++row) {
        const QString code = StoredCode(grid.text(row, 1));
        if (!code.isEmpty())
            rowsOf.insert(code, rowsOf.value(code) + 1);
    }
    for (int row = std::max(1, firstNewRow); row <= grid.maxRows(); ++row) {
        const QString code = StoredCode(grid.text(row, 1));
        if (!code.isEmpty() && rowsOf.value(code) > 1)
            return row;
    }
    return 0;
}

namespace {

// What hangs on the code, read under the locks of the delete: the holders' tables are locked before
// the code's own row, the order every write of those tables keeps.
struct HeldCode
{
    QList<ListRows> lists; // by holder, for the list holders
};

// Returns 0 for a refusal as well as for success, so the caller must look at refusal too; -1 is a
// database failure.
short lockHolders(const CodeTableDef& def, const QString& code, HeldCode& held, WriteRefusal& refusal)
{
    held.lists.clear();
    for (const CodeHolder& holder : def.holders) {
        // The lock comes before the read, so the lists cannot change between here and their
        // rewriting in deleteHolders.
        if (LockTableForCheck(holder.table) < 0)
            return -1;
        ListRows rows;
        if (holder.list && ReadListsNaming(holder.table, holder.column, code, rows) < 0)
            return -1;
        // Plain holders get an empty entry, which keeps the indexes of lists and def.holders
        // equal.
        held.lists.append(rows);
        // Counts the rows that name this code and no other. Taking it out would leave their lists
        // empty, so the delete is refused unless the holder permits that.
        if (const int emptied = holder.list && !holder.listMayEmpty ? rows.onlyNaming(code) : 0; emptied > 0) {
            refusal = RefuseWith(QStringLiteral("E%1“%2”是%3条%4唯一的%1，不能删除。")
                                     .arg(def.codeKind(), code, QString::number(emptied), holder.what));
            return 0;
        }
    }
    return 0;
}

// Needs the lists lockHolders read. A list holder's row survives and loses only the code; a plain
// holder's rows are deleted whole.
short deleteHolders(const CodeTableDef& def, const QString& code, const HeldCode& held)
{
    for (qsizetype i = 0; i < def.holders.size(); ++i) {
        const CodeHolder& holder = def.holders[i];
        if (holder.list) {
            if (TakeCodeOutOfLists(holder.table, held.lists.value(i), code) < 0)
                return -1;
            continue;
        }
        const QString sql = QStringLiteral("DELETE FROM ") + holder.table + QStringLiteral(" WHERE ") + holder.column
            + QStringLiteral(" = ") + QuoteSqlText(code);
        if (LIB_DB_Execute(sql, 0) < 0)
            return -1;
    }
    return 0;
}

// The delete of a stored row: the row must still be as loaded, under the lock of its table.
GuardedWrite deleteStoredRow(const CodeTableDef& def, int columns, const StoredCodeRow& stored)
{
    const QString code = StoredRowCode(stored);
    // Filled by check and used by writes, so the two must run in that order within one call.
    HeldCode held;
    const auto check = [&](WriteRefusal& refusal) -> short {
        // A refusal ends the check with 0 and the reason set, a database failure with -1 and no
        // reason.
        if (lockHolders(def, code, held, refusal) < 0 || refusal)
            return refusal ? 0 : -1;
        if (LockTableForCheck(def.table) < 0)
            return -1;
        QHash<QString, StoredCodeRow> now;
        if (ReadStoredCodeRows(def, columns, now) < 0)
            return -1;
        const auto found = now.constFind(code);
        if (found == now.cend())
            refusal = RefuseWith(DeletedElsewhereMessage(codeWhat(code)));
        else if (!SameStoredValues(*found, stored))
            refusal = RefuseWith(ChangedElsewhereMessage(codeWhat(code)));
        return 0;
    };
    const auto writes = [&]() -> short {
        // Holders go before the code's own row, the order in which the locks were taken.
        if (deleteHolders(def, code, held) < 0)
            return -1;
        const QString sql
            = QStringLiteral("DELETE FROM ") + def.table + QStringLiteral(" WHERE ") + keyCondition(def, code);
        return LIB_DB_Execute(sql, 0);
    };
    return WriteChecked(check, writes);
}

} // namespace

// Without stored the row was never saved, so it is only taken off the grid and the database is not
// touched. For a saved row the code comes from the stored values, not from its cell. A reserved
// code gives NoRow before any question is asked.
CodeDelete DeleteCodeRow(DataGrid& grid, const CodeTableDef& def, const StoredCodeRow* stored)
{
    const int row = grid.activeRow();
    if (row < 1 || row > grid.maxRows())
        return CodeDelete::NoRow;
    const QString code = stored ? StoredRowCode(*stored) : StoredCode(grid.text(row, 1));
    if (def.reservedCodes.contains(code))
        return CodeDelete::NoRow;
    if (!AskToDelete(grid.text(row, 1).trimmed() + u' ' + grid.text(row, 2).trimmed()))
        return CodeDelete::Declined;
    if (stored) {
        SetWaitCursor();
        // The column count must be the one the row was loaded with, as in LoadCodeGrid, or the
        // comparison would see rows of different lengths.
        const GuardedWrite deleted = deleteStoredRow(def, grid.maxCols(), *stored);
        RestoreDefaultCursor();
        if (deleted == GuardedWrite::Refused)
            return CodeDelete::Refused;
        if (deleted != GuardedWrite::Written)
            return CodeDelete::Failed;
    }
    // A saved row gets here only after its delete was written, so a refused or failed delete
    // leaves it visible.
    grid.removeRows(row);
    return CodeDelete::Deleted;
}
