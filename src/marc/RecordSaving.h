#pragma once

#include "marc/MarcRecord.h"

#include <QString>
#include <QStringList>

#include <functional>

// Storing a record of any of the three families: its header row through the family's procedures (with
// its summary columns in the same row where the schema has them), its ISO 2709 text cut into chunks of
// at most 2000 GBK bytes, three chunks to a data row, then its index rows. A new record first takes the
// next number of its family's register.

// Saves the record, which keeps the number, the 001 field and the leader that saving gives it.
// mode 0: a transaction of its own; a record without a number is numbered and inserted, one with a
//         number has its rows deleted and written again.
//         A number another workstation stored a record under between its taking and this save's write
//         (the import wizard keeps its file's numbers) is left to that record: the save takes the
//         register's next number, up to three times, and reports only the last refusal.
// mode 1: inserted under the number it carries, inside the caller's transaction.
// other:  as mode 0 but inside the caller's transaction and without numbering.
// 0 saved; -1 failed and reported (in mode 0 everything is rolled back; otherwise the caller rolls
// back). A numbering failure stops the save before anything is written, and so does a record holding
// U+0000 (reported, naming the field that holds it).
// date, when given, is the server's date ("yyyy-mm-dd") the caller read already for the header's
// stamp; otherwise the save reads it (or takes it with the new number).
short SaveMarc(MarcRecord& record, short mode, const QString& date = QString());

// Where a test holds a workstation: called in mode 0 with the number a new record took, before anything
// of it is written. Never set by the program.
void SetNewRecordNumberedProbe(std::function<void(const QString& recno)> probe);

// Whether the family holds a record under number: 1 yes, 0 no, -1 when the select failed (the error
// record says why, nothing reported).
short NumberHeldElsewhere(short kind, qint64 number);

// The register's next number of a family (kind 0, 1 or 2) as decimal text, taken in a short
// transaction of its own; "" when numbering failed (reported).
QString GetNewMarcNo(short kind);

// How RaiseMarcRegister moves a family's number register.
enum class RegisterRaise
{
    AtLeast, // to the number when it is below it (a record stored under a number of its own)
    NextAtLeast // to the larger of its next number and the number (the number a new record takes)
};
// Raises the number register of a family (kind 0, 1 or 2) inside the caller's transaction, which
// holds the register's row until it ends, so a workstation numbering meanwhile waits and never gets
// a number taken here. The register is never lowered. Returns the register's value afterwards; -1
// when the statement failed or the family has no register row (the error record says why, nothing
// is reported).
qint64 RaiseMarcRegister(short kind, qint64 number, RegisterRaise how = RegisterRaise::AtLeast);
// Raises the register as RaiseMarcRegister(AtLeast) does, as a statement that needs no answer but
// success, so that a batch can carry it: on the shared server the statement itself fails when the
// family has no register row. 0, or -1 when it failed (the error record says why, but not always in
// RaiseMarcRegister's words: a caller that must tell why raises the register again with that).
short RaiseMarcRegisterInBatch(short kind, qint64 number);

// A record's stored text cut into data-row chunks: each the longest part of the rest that fits in
// 2000 GBK bytes without splitting a character, less the blanks that end it (they begin the next
// chunk); a part that is all blanks is taken as it is.
QStringList SplitStoredText(QStringView text);
