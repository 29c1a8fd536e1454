#pragma once

#include "core/GuardedWrite.h"
#include "core/StorableText.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class ResultShape;

// The class ranges of the circulation types (circ_type_sort): for each classification scheme, the
// classes that fall under each circulation type, as a text of items separated by ",". The class-range
// tab of the circulation code editor shows one scheme at a time, one grid row per circulation type in
// use; these are its rules without the widgets.
//
// Other clients store rows under a circulation type's code as it stands in circ_type_code, a lower-case
// "a1" among them, and class texts with blanks or in lower case: a row is addressed by its code as
// stored, and only the rows the operator changed are written.

// One scheme's row of a circulation type, as stored.
struct StoredClassRange
{
    QString circType; // the code exactly as stored
    QVariant classText; // NULL apart from the empty text
    bool operator==(const StoredClassRange&) const = default;
};
using LoadedClassRange = std::optional<StoredClassRange>; // none: the type has no row for the scheme

// The select of one scheme's rows: circulation type and class text, by circulation type. Read with
// LIB_DB_SelectAsStored.
QString ClassRangeSelectSql(const QString& clsId);

// The row of each circulation type (the cache's codes, which have no trailing blanks) among a
// scheme's rows as stored: the row under exactly its code, else one whose code differs only by
// trailing blanks. Rows of types not listed are passed over.
QList<LoadedClassRange> ClassRangesOfTypes(const QStringList& circTypes, const ResultShape& schemeRows);
// The text a type's row shows: its class text, empty when it has none.
QString ClassRangeText(const LoadedClassRange& range);

// How the class texts are stored, and so how they are checked before a save.
constexpr StoredForm kClassRangeStored = StoredForm::TrimmedUpper;

// One grid row a save writes: the type's row as loaded and the text the operator typed.
struct ClassRangeWrite
{
    QString circType; // as the grid lists it
    LoadedClassRange loaded;
    QString typed;
    QString storedType; // the type's code as circ_type_code stores it; set by the check for an insert
};

// Under the lock of circ_type_sort: the scheme is still stored, each row written is still stored as
// loaded (or still absent), and each type a row is inserted for is still stored. Refused with
// DeletedElsewhereMessage, ChangedElsewhereMessage or StoredElsewhereMessage; -1 when a statement failed.
short CheckClassRangeWrites(
    const QString& clsId, const QString& schemeName, QList<ClassRangeWrite>& writes, WriteRefusal& refusal);
// What a save writes for one row, in the open transaction: the class of the row as loaded changed to
// the typed text trimmed and upper-cased, or the row deleted when the text is blank; or a row inserted
// under the type's code as stored. Nothing for a blank text where no row was stored. 0, or -1 with the
// error record filled.
short WriteClassRange(const QString& clsId, const ClassRangeWrite& write);

// The rows of the scheme for the grid's circulation types, as stored (ClassRangesOfTypes). 0, or -1
// with the error record filled.
short ReadClassRanges(const QString& clsId, const QStringList& circTypes, QList<LoadedClassRange>& ranges);
// A save of the scheme's changed rows: checked (CheckClassRangeWrites) and written in one transaction,
// and the scheme's rows read again in it (after, for the grid's circulation types).
GuardedWrite WriteClassRanges(const QString& clsId, const QString& schemeName, QList<ClassRangeWrite>& writes,
    const QStringList& circTypes, QList<LoadedClassRange>& after);
