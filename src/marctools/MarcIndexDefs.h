#pragma once

#include "core/GuardedWrite.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>

// The rules of the index definition editor that need no widget: the group code New proposes, what
// Save changes in marc_idx_para and title_field, and which stored rows a group delete removes. The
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

// A row of marc_idx_para or title_field exactly as stored (NULL apart from an empty text, texts with
// their blanks), its values in the order the selects below name the columns.
using StoredDefRow = QVector<QVariant>;

// The columns the editor reads and writes, in order.
const QStringList& MarcIndexParamColumns(); // use_type, marc_type_id, marc_idx_grp, name, stopword_flag, marc_field
const QStringList& TitleFieldColumns(); // marc_type_id, serial, marc_field
// The selects of every row of each table, in the order the grids list them.
QString MarcIndexParamsSelect();
QString TitleFieldsSelect();

// Which grid a stored row belongs to: the group grid of its use type (0 index, 1 list display) and
// MARC type, the short-index rows (use type 2 or 3), the title grid of its MARC type.
bool IsGroupRowOf(const StoredDefRow& row, int useType, int marcType);
bool IsShortIndexRow(const StoredDefRow& row, int useType);
bool IsTitleRowOf(const StoredDefRow& row, int marcType);
// The group code of a stored row, as stored.
QString StoredGroupCode(const StoredDefRow& row);

// The group row as the grid shows it: code, name, the check cell ("1" for a stored 1, else "0") and
// the field list, texts as a select reads them.
struct MarcGroupRow
{
    QString code;
    QString name;
    QString stopwordFlag; // the check cell: "1" ticked, "0" not
    QString fields;
};
MarcGroupRow ShownGroup(const StoredDefRow& row);
// The title cell as the grid shows it.
QString ShownTitle(const StoredDefRow& row);

// One row of a group grid as the operator left it, with the stored row it was loaded from (-1 for a
// row added since the load).
struct MarcGroupEdit
{
    int source = -1;
    MarcGroupRow shown;
};
struct MarcTitleEdit
{
    int source = -1;
    QString field;
};
// One row of the short-index grid: whether it is ticked now and was at the load.
struct MarcShortGroupEdit
{
    QString code;
    bool ticked = false;
    bool tickedAtLoad = false;
};

// Everything the window holds, with what it held at the load, as Save compares it.
struct MarcIndexEdits
{
    std::array<QList<MarcGroupEdit>, kMarcIndexGrids> groups;
    QList<MarcShortGroupEdit> shortGroups;
    std::array<QString, 2> shortModes; // [0] CN MARC, [1] US MARC
    std::array<QString, 2> shortModesAtLoad;
    std::array<QList<MarcTitleEdit>, kTitleGrids> titles;
};

// What a save changes in one table: every stored row with the values of a deleted one goes, then the
// inserted rows come.
struct TableChanges
{
    QVector<StoredDefRow> deleted;
    QVector<StoredDefRow> inserted;
    bool isEmpty() const { return deleted.isEmpty() && inserted.isEmpty(); }
};

// The rows of marc_idx_para the edits change, against the rows as loaded: a row the operator left as
// loaded is not touched, and a changed row keeps as stored every value the operator did not change
// (a NULL flag, a name with its blanks). Rows no grid shows (other MARC types, other use types) stay.
// A group added since the load is written with its code; its short-index row when ticked; the CN MARC
// mode, when changed, goes into every short-index row; the US MARC mode row is written when there is
// none.
TableChanges MarcIndexParamChanges(const QVector<StoredDefRow>& loaded, const MarcIndexEdits& edits);
// The rows of title_field the edits change: a changed cell is written under its stored serial, a row
// added since the load under the next serial after the last of its type; a removed row goes.
TableChanges TitleFieldChanges(const QVector<StoredDefRow>& loaded, const MarcIndexEdits& edits);
// The statements that make the changes, deletes first.
QStringList TableChangeStatements(const QString& table, const QStringList& columns, const TableChanges& changes);
// Whether two readings of a table hold the same rows, each as often, in any order.
bool SameStoredRows(const QVector<StoredDefRow>& a, const QVector<StoredDefRow>& b);

// The stored rows of the group with this code shown in index grid marcType: its index and list rows
// and, for CN MARC, its short-index row; never the US MARC mode row, which shares the code "02".
QString MarcGroupRowsCondition(const QString& code, int marcType);
// The same rows among rows read as stored.
bool IsMarcGroupRow(const StoredDefRow& row, const QString& code, int marcType);

// ---- the tables as the editor reads and writes them

// Both tables as the editor reads them once: every row exactly as stored, in the order the grids list
// them. Every write compares them under its lock.
struct StoredIndexDefs
{
    QVector<StoredDefRow> params; // marc_idx_para
    QVector<StoredDefRow> titles; // title_field
};
// 0, or -1 with the error record filled.
short LoadMarcIndexDefs(StoredIndexDefs& defs);

// Each write runs in one transaction and goes through only while the tables it compares are as loaded
// (locked first, marc_idx_para before title_field); refused with ChangedElsewhereMessage otherwise.
// Save: what the edits change in both tables.
GuardedWrite SaveMarcIndexEdits(const StoredIndexDefs& loaded, const MarcIndexEdits& edits);
// The delete of the group with this code of index grid marcType (MarcGroupRowsCondition), compared
// with marc_idx_para; refused with DeletedElsewhereMessage when the group is gone meanwhile.
GuardedWrite DeleteMarcGroup(const StoredIndexDefs& loaded, const QString& code, int marcType);
// A title row's delete: what the edits change in title_field, compared with it; the table as the write
// left it is read into *written in the same transaction.
GuardedWrite SaveMarcTitleEdits(
    const StoredIndexDefs& loaded, const MarcIndexEdits& edits, QVector<StoredDefRow>* written);
