#pragma once

#include "core/CodeTables.h"

#include <QList>
#include <QString>

#include <initializer_list>

class DataGrid;
class ResultShape;

namespace loanrules {

using NameLookup = QString (*)(const QString&);

// Reads the name caches a rule print uses again whole, each with the columns its other readers
// expect; a failure is reported and gives false (a cache already read stays so).
bool ReloadNameCaches(std::initializer_list<CodeTable> tables);

// Fills a print buffer from the rows: grid row k + 1, column j + 1 takes column j of record k, a
// code list turned into names where lookups[j] is given, the text as it stands where it is null.
void FillNamedRows(DataGrid& grid, const QList<QStringList>& rows, const QList<NameLookup>& lookups);
// The same from an answer of a select, its cells as texts.
void FillNamedRows(DataGrid& grid, const ResultShape& rows, const QList<NameLookup>& lookups);

// The rule combinations in their order as the print lists them: rule, locations, circulation types,
// reader types, departments, remark; trailing blanks cut, NULL as the empty text. 0, or -1 with the
// error record filled.
short LoadRuleCompsToPrint(QList<QStringList>& rows);

} // namespace loanrules
