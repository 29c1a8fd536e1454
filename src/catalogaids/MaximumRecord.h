#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"

#include <QList>
#include <QString>
#include <QStringList>

// The book-number maxima as stored (max_class_serial): one row per document type, scheme and class
// number, with a prefix and the largest number handed out.

// The columns a row is read with, in this order: the maxima window's search, and the rows a change
// compares.
const QStringList& MaximumColumns();
namespace MaximumValue {
constexpr int DocType = 0;
constexpr int Scheme = 1;
constexpr int Class = 2;
constexpr int Prefix = 3;
constexpr int Max = 4;
} // namespace MaximumValue
// The condition that selects the row of the key (document type, scheme, class number) as given.
QString MaximumKeyCondition(const QStringList& key);

// The maxima whose class number begins with the text ("%" and "_" act as wildcards, the backslash
// matches itself), over every document type and scheme, exactly as stored: a change and a delete
// address a row by its key as stored ("TP3 " is not "TP3") and compare it with this reading. In the
// columns of MaximumColumns, ordered by document type, scheme, class number and maximum. 0, or -1 with
// the error record filled.
short FindMaxima(const QString& classPrefix, ResultShape& found);
// Row i of that reading, as the compare of a change or a delete takes it.
LoadedRow MaximumRowOf(const ResultShape& found, int i);
// Deletes row i of the reading through DELETE01_max_class_serial, addressed by its key as stored, only
// while it is as read (deleted or changed meanwhile: refused, told, nothing written).
GuardedWrite DeleteMaximum(const ResultShape& found, int i);

// The call of the procedure that adds a row: every value quoted as it stands.
QString AddMaximumCall(const QStringList& values);

// A save of the row dialog: an add of values, or a change of the values changed (indices of
// MaximumColumns) in the row as it was read.
struct MaximumSave
{
    bool modify = false;
    QStringList values; // in the order of MaximumColumns
    QList<int> changed; // an add's: all of them
    QString docTypeName; // what the refusals name
    QString schemeName;
};
// Under the lock of the write: a change needs the row as it was read (deleted or changed meanwhile:
// *reread, the window searches again); a key an add or a change takes must be free; a document type or
// scheme chosen must still be stored. An add goes through the insert procedure; a change writes the
// values the operator changed, and no other, into the row of the key as stored. Either way row is read
// back as written, inside the transaction, for the next change.
GuardedWrite SaveMaximum(const MaximumSave& save, LoadedRow& row, bool* reread);
