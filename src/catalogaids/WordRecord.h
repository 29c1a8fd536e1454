#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"

#include <QString>

// The pinyin word list as stored (word_lst: serial number, phrase, pinyin): the search, one phrase's
// reading, the dialog's save and the delete.

// The condition that selects the phrase of this serial number as stored, and the phrase in the
// messages of a refused save.
QString WordRowCondition(const QString& serial);
QString WordDescription(const QString& serial);

// The phrases that begin with the text, shortest first ("%" and "_" act as wildcards, the backslash
// matches itself), exactly as stored in the columns serial, phrase, pinyin: a change and a delete
// address a phrase by its serial as stored and compare it with this reading. 0, or -1 with the error
// record filled.
short FindPhrases(const QString& text, ResultShape& phrases);
// Phrase i of that reading, as a delete compares it.
LoadedRow PhraseRowOf(const ResultShape& phrases, int i);

// A phrase as stored, each column by its name (NULL as ""), and the row itself exactly as stored,
// which a change compares and addresses. found is false when no phrase has the serial.
struct StoredPhrase
{
    bool found = false;
    QString serial;
    QString phrase;
    QString pinyin;
    LoadedRow row;
};
// 0, or -1 with the error record filled.
short LoadPhrase(const QString& serial, StoredPhrase& phrase);

// The largest serial number stored, as its digits without leading zeros ("" when none is a whole
// number). 0, or -1 with the error record filled.
short LoadLargestPhraseSerial(QString& digits);

// What the dialog saves: a new phrase everything, a change the phrase or pinyin the operator changed.
struct PhraseEntry
{
    bool isNew = true;
    QString serial; // a new phrase's: as shown; a change's: as the list read it, for its messages
    QString phrase; // as stored (lower-cased)
    QString pinyin; // as stored (lower-cased)
    bool phraseChanged = true;
    bool pinyinChanged = true;
    LoadedRow loaded; // a change's: the phrase as the dialog read it
};

enum class PhraseSaveResult
{
    Saved,
    Vanished, // a change of a phrase another workstation deleted or changed: told, nothing written
    SerialTaken, // another workstation took the new phrase's serial: told, nothing written
    Failed, // the database failed; rolled back and reported
};

// Decided under the lock of the write: a change needs the phrase as the dialog read it, a new phrase a
// serial number no other workstation took since the dialog counted it; the table's key stays the last
// guard, and a refusal by it is told as a taken serial too. A change writes what the operator changed
// into the row of the serial as stored; a value left alone is kept as stored.
PhraseSaveResult SavePhrase(const PhraseEntry& entry);

// Deletes phrase i of the reading, addressed by its serial as stored, only while it is as read
// (deleted or changed meanwhile: refused, told, nothing written).
GuardedWrite DeletePhrase(const ResultShape& phrases, int i);
