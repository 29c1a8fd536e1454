#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"

#include <QList>
#include <QString>
#include <QStringList>

// The publisher register as stored (press): its list, the dialog's save and the delete.

// A publisher's key as stored, trailing blanks included.
struct PressKey
{
    QString code;
    QString name;
};
// The fourteen columns of press in their one order: the list, the dialog's values, the procedures.
const QStringList& PressColumns();
// The condition that selects the publisher of this key as stored.
QString PressKeyCondition(const QString& code, const QString& name);
// The publisher in the messages of a refused save ("出版社“7-01 人民出版社”").
QString PressDescription(const QString& code, const QString& name);

// Every publisher by code, exactly as stored, in the columns of PressColumns: a change and a delete
// address a publisher by its key as stored (a code typed "7-5053 " is its own row) and compare the row
// with this reading. 0, or -1 with the error record filled.
short LoadPublishers(ResultShape& publishers);
// Publisher i of that reading: its key, and its row as a change or a delete compares it.
PressKey PublisherKeyOf(const ResultShape& publishers, int i);
LoadedRow PublisherRowOf(const ResultShape& publishers, int i);

// What the dialog saves: a new publisher every value, a change the values the operator changed.
struct PublisherEntry
{
    bool isNew = true;
    QStringList values; // the fourteen in the order of PressColumns, as typed (the country as its code)
    QList<int> changed; // a change's: the values the operator changed
    QString countryName; // as the list shows it, for the refusal when it is gone
    PressKey storedKey; // a change's: the key as stored, which it addresses
    LoadedRow loaded; // a change's: the row as the list read it
};

enum class PublisherSaveResult
{
    Saved,
    Registered, // the code and name are registered together: ESC110 shown, nothing written
    Vanished, // a change of a publisher another workstation deleted or changed: told, nothing written
    CountryGone, // the country chosen is no longer in use: told, nothing written
    Failed, // the database failed; rolled back and reported
};

// Decided under the lock of the write: a change needs the publisher still as the register read it; a
// new publisher, or a change to another code and name, needs that key free; a country chosen here must
// still be one in use. A new publisher goes through insert_press; a change writes the values the
// operator changed, and only those, into the row of the key as stored; an emptied value is stored as
// one blank, as the register stores every empty value.
PublisherSaveResult SavePublisher(const PublisherEntry& entry);

// Deletes publisher i of the reading, addressed by its key as stored, only while it is as read
// (deleted or changed meanwhile: refused, told, nothing written).
GuardedWrite DeletePublisher(const ResultShape& publishers, int i);
