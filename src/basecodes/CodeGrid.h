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
// One stored row as the grid's load reads it: the cells of the grid's columns, as text.
using StoredCodeRow = QStringList;

// Fills the grid from def.loadSql in the answer's order and locks the code column. Repainting is
// off while it fills and on again afterwards, whatever happened. loaded, when given, receives the
// rows as read, one per grid row.
CodeLoad LoadCodeGrid(DataGrid& grid, const CodeTableDef& def, QList<StoredCodeRow>* loaded = nullptr);

// The table's rows as the grid's load reads them now, by their code as stored; -1 when the select
// failed (the error record is filled, nothing reported).
short ReadStoredCodeRows(const CodeTableDef& def, int columns, QHash<QString, StoredCodeRow>& rows);

// The texts of a grid row as it shows them, the check boxes as "1" or "0".
QStringList CodeGridRowTexts(const DataGrid& grid, int row);

// False when a row leaves one of the columns empty (a cell of blanks is not empty).
bool RequiredCellsFilled(const DataGrid& grid, const QList<int>& requiredColumns);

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
// Sends the rows given through the procedure, inside the open transaction; -1 at the first failure.
short CallCodeRows(const DataGrid& grid, const QList<int>& rows, const QString& procedureText);

// A code as the save procedure receives it: trimmed of blanks and upper-cased. Every comparison of
// a grid code with a stored one uses this form.
QString StoredCode(const QString& cellText);

// The first row whose code, in its stored form, another row holds too; 0 when every code is its
// own. Of two such rows the one whose code is still open to typing is named (the operator's new
// row), else the later one. Empty codes are not compared.
int DuplicateCodeRow(const DataGrid& grid);

enum class CodeDelete
{
    NoRow, // no active row, or its code is reserved: nothing asked, nothing done
    Declined, // the operator answered Cancel to QCM003
    Failed, // the select or the delete failed (reported); the grid row stays
    Deleted, // the grid row is removed; the table row of its code with it when the table held one
};
// Deletes the active row after QCM003: a row the table holds (rowIsStored) is deleted from the table
// by its stored code and leaves the grid; a row never saved only leaves the grid, so nothing stored
// under an equal code is touched.
CodeDelete DeleteCodeRow(DataGrid& grid, const CodeTableDef& def, bool rowIsStored = true);
