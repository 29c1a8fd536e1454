#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "core/GuardedWrite.h"

// Code lists: the codes of one kind joined by "," without blanks ("01,03"), or "*" for every code of
// the kind. The rule combinations and the virtual-branch rules name circulation types, reader types,
// locations and departments this way. A code deleted from its own table is taken out of the lists
// that name it, in the delete's transaction, so that no list goes on naming a code no row has (a new
// row could take the code up again later and inherit rules nobody gave it).

// The codes of a list in order; "*" and the empty list give none.
QStringList CodeListCodes(const QString& list);
// Whether the list names the code (as one of its entries, compared exactly).
bool CodeListNames(const QString& list, const QString& code);
// The list without the code (every entry equal to it); "*" and lists not naming it as they are.
QString CodeListWithout(const QString& list, const QString& code);

// A condition that selects the row holding exactly these values, column by column: "=" for a value,
// "IS NULL" for NULL; texts with their trailing blanks, numbers in plain digits.
QString StoredRowCondition(const QStringList& columns, const QVector<QVariant>& values);

// The rows of the table whose list column names the code, every column as stored: the lists that a
// delete of the code changes. Run under the lock of the table (LockTableForCheck). 0, or -1 with the
// error record filled.
struct ListRows
{
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    int listColumn = -1;

    // How many of the rows name nothing but the code: taking it out would leave them empty.
    int onlyNaming(const QString& code) const;
};
short ReadListsNaming(const QString& table, const QString& listColumn, const QString& code, ListRows& found);

// Takes the code out of the list of each row read, every row addressed by all its values as stored; an
// emptied list is stored as NULL (the empty text is NULL to the library's other clients). 0, or -1 with
// the error record filled.
short TakeCodeOutOfLists(const QString& table, const ListRows& found, const QString& code);

// A new or changed list may name only codes their table holds: locks the rows of the codes (the
// table's key column) until the commit and refuses with DeletedElsewhereMessage("what“code”") when one
// is gone. 0, or -1 with the error record filled.
short RequireCodesStored(
    const QString& table, const QString& column, const QStringList& codes, const QString& what, WriteRefusal& refusal);
