#pragma once

#include "basecodes/CodeTableDef.h"
#include "core/StorableText.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class DataGrid;

// The code-table grid: one table row per grid row, column 1 the code (locked after every load),
// column 2 the name, in-use boxes as check boxes. These are the grid's own steps, shared by every
// code-table editor; the toolbar is the frame's business (CodeTableFrame).

// Gives the grid the def's columns (captions, cell kinds, lengths) and no rows.
void SetUpCodeGrid(DataGrid& grid, const CodeTableDef& def);

enum class CodeLoad
{
    Loaded,
    QueryFailed, // the select failed and was reported; the grid keeps what it showed
    FillFailed, // the answer could not fill the grid (reported); the editor closes
};
// One stored row as the grid's load reads it: the values of the grid's columns exactly as stored
// (texts with their trailing blanks, NULL apart from the empty text, numbers as the backend gives
// them). Other clients store codes in lower case or with a trailing blank, and rows whose name is
// NULL: a row is addressed, compared and written back by these values, never by what a cell shows.
using StoredCodeRow = QVector<QVariant>;
// The row's code: its key exactly as stored.
QString StoredRowCode(const StoredCodeRow& row);

// Fills the grid from def.loadSql in the answer's order and locks the code column: each cell the
// stored value as text (NULL empty, a number in plain digits, a text with its blanks). Repainting is
// off while it fills and on again afterwards, whatever happened. loaded, when given, receives the
// rows as stored, one per grid row.
CodeLoad LoadCodeGrid(DataGrid& grid, const CodeTableDef& def, QList<StoredCodeRow>* loaded = nullptr);

// The table's rows as stored now, by their code as stored; -1 when the select failed (the error
// record is filled, nothing reported).
short ReadStoredCodeRows(const CodeTableDef& def, int columns, QHash<QString, StoredCodeRow>& rows);

// The texts of a grid row as it shows them, the check boxes as "1" or "0".
QStringList CodeGridRowTexts(const DataGrid& grid, int row);

// False when one of the rows leaves one of the columns empty (a cell of blanks is not empty).
bool RequiredCellsFilled(const DataGrid& grid, const QList<int>& rows, const QList<int>& requiredColumns);

// The codes of column 1 in row order.
QStringList GridCodes(const DataGrid& grid);

// Appends a row with the proposed code (ProposeNextCode) in its locked code cell and its in-use box
// ticked (useFlagColumn 0: none), and selects it. False, with nothing added, when no code fits the
// format.
bool AddNextCodeRow(DataGrid& grid, const QString& codeFormat, int useFlagColumn);
// Appends a row whose code cell the operator types into (unlocked for that row), its in-use box
// ticked, and makes the code cell the active cell.
void AddBlankCodeRow(DataGrid& grid, int useFlagColumn);

// How the save procedures receive every text cell, and so how the cells are checked before a save.
constexpr StoredForm kCodeCellStored = StoredForm::TrimmedUpper;

// The call of the save procedure for one row: the procedure text (" XT_money_type "), then each
// cell trimmed of blanks, upper-cased and quoted, separated by commas; an empty cell as "NULL ";
// a check box as '1' or '0'.
QString CodeRowCall(const DataGrid& grid, int row, const QString& procedureText);
// The same for a row the table holds: its code and every cell that still shows what it showed at
// the load (shown, CodeGridRowTexts then) go as stored; only the cells the operator changed go as
// typed. So a row is written under its own key, and a value another client stored (a lower-case
// code, NULL, a flag other than "1" or "0") comes back as it was.
QString StoredCodeRowCall(
    const DataGrid& grid, int row, const QString& procedureText, const StoredCodeRow& stored, const QStringList& shown);
// Checks the text of the cells a save writes, in the form it stores them: every text cell of a new
// row (shown empty), only the changed cells of a stored one. A cell's length limit is its column's
// width in GBK bytes; a changed number cell left half typed ("12.") is refused. Shows the first
// refusal ("第n行“caption”...") and makes that cell active.
bool CodeCellsStorable(DataGrid& grid, int row, const QStringList& shown, StoredForm form);

// A code as the save procedure receives it: trimmed of blanks and upper-cased. Every comparison of
// a grid code with a stored one uses this form.
QString StoredCode(const QString& cellText);

// The first of the new rows (firstNewRow and after) whose code, in its stored form, another row
// holds too in that form; 0 when there is none. Rows the table holds are not compared among
// themselves: twins another client stored ("fr" beside "FR") are its business and block no save.
// Empty codes are not compared.
int DuplicateCodeRow(const DataGrid& grid, int firstNewRow);

enum class CodeDelete
{
    NoRow, // no active row, or its code is reserved: nothing asked, nothing done
    Declined, // the operator answered Cancel to QCM003
    Failed, // the select or the delete failed (reported); the grid row stays
    Refused, // the row was gone or changed meanwhile, or something holding on to its code refused
    Deleted, // the grid row is removed; the table row of its code with it when the table held one
};
// Deletes the active row after QCM003: a row the table holds (stored, its values as loaded) is
// deleted from the table by its code exactly as stored, with what hangs on the code (def.holders),
// and leaves the grid; a row never saved (stored null) only leaves the grid, so nothing stored under
// an equal code is touched. Under the lock of the delete the row must still be as loaded: gone or
// changed meanwhile is refused (Refused), nothing deleted, and the caller reads the table again.
CodeDelete DeleteCodeRow(DataGrid& grid, const CodeTableDef& def, const StoredCodeRow* stored);
