#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The rules of the index definition editor that need no widget: the group code New proposes, what
// Save writes into marc_idx_para and title_field, and which stored rows a group delete removes. The
// tables themselves are described with the index parameters (marc/IndexParams.h).

// Group grids: index groups of MARC types 0-3 are grids 0-3, list-display groups grids 4-7.
constexpr int kMarcIndexGrids = 8;
constexpr int kTitleGrids = 2; // 0 CN MARC, 1 US MARC

// The code New offers for the grid whose codes (in grid order) are given: the row count + 1, or the
// first number a gap between two neighbouring codes leaves, as two digits. A code the grid holds (by
// exact text: "5" does not hold "05") is never offered; the search moves on to the next free number
// from 01 to 99 and wraps round. Codes that are not numbers take no part in gaps. Empty when 01 to 99
// are all taken.
QString ProposeMarcGroupCode(const QStringList& codes);

// One row of a group grid as the operator left it.
struct MarcGroupRow
{
    QString code;
    QString name;
    QString stopwordFlag; // the check cell: "1" ticked, "0" not
    QString fields;
};

// One row of the short-index grid.
struct MarcShortGroupRow
{
    QString code;
    bool ticked = false;
};

// Everything the window holds, as Save writes it.
struct MarcIndexDefs
{
    std::array<QList<MarcGroupRow>, kMarcIndexGrids> groups;
    QList<MarcShortGroupRow> shortGroups;
    std::array<QString, 2> shortModes; // [0] CN MARC, [1] US MARC
    std::array<QStringList, kTitleGrids> titles;
};

// The procedure calls Save makes, in order ("insert_marc_idx_para '2','0','01',..."): a short-index
// row per ticked group, the US MARC mode row (always), then the group rows of grids 0-7 that have a
// code. Every value is quoted.
QStringList MarcIndexParamCalls(const MarcIndexDefs& defs);

// The INSERT statements that write both title grids into title_field (an empty cell too), serials
// counted from 1 per grid.
QStringList TitleFieldInserts(const std::array<QStringList, kTitleGrids>& titles);

// The statements that clear the two tables before Save writes them again.
QString ClearMarcIndexParams();
QString ClearTitleFields();

// The stored rows of the group with this code shown in index grid marcType: its index and list rows
// and, for CN MARC, its short-index row; never the US MARC mode row, which shares the code "02".
QString MarcGroupRowsCondition(const QString& code, int marcType);
