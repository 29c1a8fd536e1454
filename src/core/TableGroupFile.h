#pragma once

#include <QString>
#include <QStringList>

// The table-group file of the table statistics tool: GBK text, "sys/TableOptimize.txt" in the
// program's CFG folder. A line beginning with "[" heads a group (its name is the line without its
// first and last character); every other non-empty line names a table, as written; an empty line
// ends the group. The first group is the default one, named 缺省:
//
//   [缺省]
//   reader
//   item
//
//   [流通]
//   lend_lst
//
// The statistics tool reads it (maintenance/TableGroups.h); the database tool brings it up to date
// with the schema at every run, since a library's copy is never replaced.

// The file's lines; false when it cannot be read.
bool ReadTableGroupFile(const QString& path, QStringList* lines);

// The groups offered for a choice: every header's name in file order but the first.
QStringList TableGroupNames(const QStringList& lines);

// Which tables a run takes, in file order.
enum class TableRange
{
    Default = 0, // the tables of the group 缺省
    All = 1, // every table line, whatever its group (a table named twice runs twice)
    Chosen = 2, // the tables of the groups chosen
};
// A group runs from its header to the next empty line, so a group whose header follows the tables
// of another without an empty line between adds its tables to that one.
QStringList TablesOfRange(const QStringList& lines, TableRange range, const QStringList& chosenGroups = {});

// Letters, digits and "_", not beginning with a digit: the only table names that enter SQL.
bool IsPlainIdentifier(const QString& name);

// The lines with each of tables that no line names (blanks around a line and letter case aside) added
// at the end of the group 缺省, in the order given; every line there stays as it is. A file without that
// group gets one at its end. The lines unchanged when every table is named.
QStringList TableGroupLinesNaming(const QStringList& lines, const QStringList& tables);

// Brings the file at path up to date with tables (TableGroupLinesNaming), in its own line breaks, written
// whole; a file that names every table is not written. False, with the reason in *why, when it could not
// be read or written: the file is then as it was.
bool AddMissingTablesToGroupFile(const QString& path, const QStringList& tables, QString* why);
