#pragma once

#include "core/CodeTables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What one tab of a code-table editor holds: the table behind it, its grid's columns and how the
// editor writes, proposes and deletes its codes. The base code editor and the circulation code
// editor each list their tabs this way; the code-table grid and the frame read nothing else.
//
// The grid's columns are the table's columns in the order of the def, which is also the argument
// order of the save procedure; column 1 is the code (the table's key), column 2 the name.

enum class CodeCellKind
{
    Text, // text of at most maxLength characters
    CheckBox, // "1" ticked (in use), "0" cleared
    Rate, // a number with two decimals from 0 to 9999999999.99, the range of its column
};

struct CodeColumnDef
{
    QString tableColumn;
    QString caption;
    CodeCellKind kind = CodeCellKind::Text;
    int maxLength = 60;
    bool required = false; // no row may leave it empty for the tab to be saved
};

// The columns as the tables' lists give them: a text, the name (a required text of 60), an in-use box.
CodeColumnDef CodeTextColumn(const char* column, const QString& caption, int maxLength = 60, bool required = false);
CodeColumnDef CodeNameColumn(const char* column, const QString& caption);
CodeColumnDef CodeCheckColumn(const char* column, const QString& caption = QStringLiteral("使用标志"));

// How "New" finds the code of a new row.
enum class NewCodeKind
{
    Proposed, // the next free number in codeFormat, written into the locked code cell
    Typed, // the operator types it into the new row's code cell, which is unlocked until a save
};

// Another table that names the codes of this one. A code's delete deletes the holder's rows of the
// code (a key column), or takes the code out of the holder's lists (a list column, CodeListColumns.h),
// in the delete's transaction: no row is left naming a code no row has.
struct CodeHolder
{
    QString table;
    QString column;
    bool list = false;
    // A list left without any code is refused (the editors of the list never store one empty),
    // unless it may be empty.
    bool listMayEmpty = false;
    QString what; // the holder's rows, for the refusal ("规则组合")
};

struct CodeTableDef
{
    QString caption; // the tab's text
    QString gridName; // the grid's object name (spdDocCode ...)
    QString table;
    QString keyColumn; // empty: the editor never deletes rows of this table
    QString procedure; // the save procedure, called once per grid row
    NewCodeKind newCode = NewCodeKind::Proposed;
    QString codeFormat; // Proposed codes: "00", "000", "0000"
    int useFlagColumn = 0; // the in-use box a new row gets ticked; 0 for none
    QString loadSql; // the select that fills the grid, its columns in grid order
    bool emptiesGridFirst = false; // the load empties the grid before it sets the row count
    QStringList reservedCodes; // codes Delete passes over without a word
    bool clickSwitchesDeleteOff = false; // any click in the grid switches "Delete" off
    bool needsClassGroups = false; // served only while the database has class groups (gClassGroup)
    std::optional<CodeTable> cacheAfterWrite; // the code-table cache every Save and Delete reload
    QList<CodeHolder> holders; // what a Delete takes with the code
    QString helpText;
    QList<CodeColumnDef> columns;

    QList<int> requiredColumns() const;
    // What the codes name, for messages: the code column's caption without "代码" ("流通类型").
    QString codeKind() const;
    // The procedure text SaveCodeGrid starts every call with: the name with a blank on each side.
    QString procedureText() const { return QLatin1Char(' ') + procedure + QLatin1Char(' '); }
};
