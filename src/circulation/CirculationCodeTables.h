#pragma once

#include "basecodes/CodeTableDef.h"

#include <QList>

// The tabs of the circulation code editor, in tab order: lend grades, violation types, circulation
// types, the class ranges of the circulation types (a page of the window's own), departments and
// restriction types.
enum class CircCodeTab
{
    LendGrades = 0,
    ViolateCodes,
    CircTypes,
    ClassRanges,
    Departments,
    LimitTypes,
};

// The five code tables, in tab order (the class ranges are no code table).
const QList<CodeTableDef>& CirculationCodeTables();
// The table of a code-table tab; not for CircCodeTab::ClassRanges.
const CodeTableDef& CirculationCodeTable(CircCodeTab tab);
