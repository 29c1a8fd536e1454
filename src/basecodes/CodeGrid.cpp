#include "basecodes/CodeGrid.h"

#include "basecodes/CodeProposal.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"

#include <QFontMetrics>
#include <QHash>
#include <QTableView>

namespace {

const QString kRunSource = QStringLiteral("LoadCodeGrid");

// Switches the grid's repainting off for the lifetime of the object.
class RedrawOff
{
public:
    explicit RedrawOff(DataGrid& grid)
        : m_grid(grid)
    {
        m_grid.setRedraw(false);
    }
    ~RedrawOff() { m_grid.setRedraw(true); }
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
    const double caption = (metrics.horizontalAdvance(column.caption) + 16) / digit;
    const double content = column.kind == CodeCellKind::Text ? qBound(4, column.maxLength, 24) + 2 : 8;
    return std::max(caption, content);
}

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
    return def.table + QStringLiteral(" WHERE ") + def.keyColumn + QStringLiteral(" = ") + QuoteSqlText(code);
}

// The select before the delete; -1 when it failed (reported), else the rows it found.
int storedRows(const CodeTableDef& def, const QString& code)
{
    if (SelectOrReport(QStringLiteral("SELECT * FROM ") + keyCondition(def, code), gRs) < 0)
        return -1;
    return gRs.recordCount();
}

bool deleteStoredRow(const CodeTableDef& def, const QString& code)
{
    gSql = QStringLiteral("DELETE FROM ") + keyCondition(def, code);
    return WriteOrReport([] { return LIB_DB_Execute(gSql, 0); }) == 0;
}

} // namespace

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
            grid.setColumnNumberFormat(col, 2, 0, 99999999.99);
            break;
        }
        grid.setColumnWidth(col, columnWidthUnits(grid, column));
    }
    grid.setColumnLocked(1, true);
}

namespace {

StoredCodeRow answerRow(const ResultShape& answer, int row, int columns)
{
    StoredCodeRow cells;
    for (int col = 0; col < columns; ++col)
        cells.append(answer.value(col, row).toString());
    return cells;
}

} // namespace

CodeLoad LoadCodeGrid(DataGrid& grid, const CodeTableDef& def, QList<StoredCodeRow>* loaded)
{
    RedrawOff quiet(grid);
    if (SelectOrReport(def.loadSql, gRs) < 0)
        return CodeLoad::QueryFailed;
    const int cols = grid.maxCols();
    // The answer has one spare column, so it may be one column short of the grid.
    if (gRs.fieldCount() + 1 < cols) {
        ReportRuntimeError(RuntimeErr::InvalidCall,
            QStringLiteral("%1: %2 columns for a grid of %3").arg(def.table).arg(gRs.fieldCount()).arg(cols),
            kRunSource);
        return CodeLoad::FillFailed;
    }
    if (def.emptiesGridFirst)
        grid.setMaxRows(0);
    const int rows = gRs.recordCount();
    grid.setMaxRows(rows);
    for (int i = 0; i < rows; ++i)
        for (int col = 1; col <= cols; ++col)
            grid.setText(i + 1, col, gRs.value(col - 1, i).toString());
    grid.setColumnLocked(1, true);
    if (loaded) {
        loaded->clear();
        for (int i = 0; i < rows; ++i)
            loaded->append(answerRow(gRs, i, cols));
    }
    return CodeLoad::Loaded;
}

short ReadStoredCodeRows(const CodeTableDef& def, int columns, QHash<QString, StoredCodeRow>& rows)
{
    ResultShape answer;
    gSql = def.loadSql;
    if (LIB_DB_Select(gSql, answer) < 0)
        return -1;
    rows.clear();
    for (int i = 0; i < answer.recordCount(); ++i) {
        StoredCodeRow cells = answerRow(answer, i, columns);
        const QString code = cells.value(0);
        rows.insert(code, std::move(cells));
    }
    return 0;
}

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

bool RequiredCellsFilled(const DataGrid& grid, const QList<int>& requiredColumns)
{
    for (int row = 1; row <= grid.maxRows(); ++row)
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
    grid.setCellLocked(row, 1, false);
    if (useFlagColumn > 0)
        grid.setChecked(row, useFlagColumn, true);
    grid.setActiveCell(row, 1);
}

QString CodeRowCall(const DataGrid& grid, int row, const QString& procedureText)
{
    QString call = procedureText;
    for (int col = 1; col <= grid.maxCols(); ++col)
        call += cellArgument(grid, row, col);
    call.chop(1);
    return call;
}

short CallCodeRows(const DataGrid& grid, const QList<int>& rows, const QString& procedureText)
{
    for (int row : rows) {
        gSql = CodeRowCall(grid, row, procedureText);
        if (LIB_DB_CallProc(gSql, 0) < 0)
            return -1;
    }
    return 0;
}

QString StoredCode(const QString& cellText)
{
    return StoredFormOf(cellText, kCodeCellStored);
}

int DuplicateCodeRow(const DataGrid& grid)
{
    QHash<QString, int> firstRow;
    for (int row = 1; row <= grid.maxRows(); ++row) {
        const QString code = StoredCode(grid.text(row, 1));
        if (code.isEmpty())
            continue;
        const int earlier = firstRow.value(code);
        if (earlier == 0) {
            firstRow.insert(code, row);
            continue;
        }
        return grid.isCellLocked(row, 1) && !grid.isCellLocked(earlier, 1) ? earlier : row;
    }
    return 0;
}

CodeDelete DeleteCodeRow(DataGrid& grid, const CodeTableDef& def, bool rowIsStored)
{
    const int row = grid.activeRow();
    if (row < 1 || row > grid.maxRows())
        return CodeDelete::NoRow;
    const QString code = StoredCode(grid.text(row, 1));
    if (def.reservedCodes.contains(code))
        return CodeDelete::NoRow;
    if (ShowMessage(QStringLiteral("QCM003")) == PromptAnswer::Cancel)
        return CodeDelete::Declined;
    if (rowIsStored) {
        SetWaitCursor();
        const int stored = storedRows(def, code);
        if (stored < 0)
            return CodeDelete::Failed;
        // No table row, or more than one: nothing is deleted there, and the grid row goes all the same.
        if (stored == 1 && !deleteStoredRow(def, code))
            return CodeDelete::Failed;
        RestoreDefaultCursor();
    }
    grid.removeRows(row);
    return CodeDelete::Deleted;
}
