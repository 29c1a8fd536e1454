#pragma once

#include "core/ErrorRecord.h"
#include "core/FileJobPaths.h"
#include "marc/MarcRecord.h"
#include "marctools/ImportResume.h"
#include "marctools/MarcImportLog.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// The work of the three-family ISO 2709 import without its window: the files of a run, the stamps of
// a family, one record stamped, numbered and saved in a transaction of its own. The run's log, which the
// import wizard keeps too, is MarcImportLog.h.

// What every imported record of a run carries.
struct MarcImportStamp
{
    short kind = 0; // 0 bibliographic, 1 copy-cataloguing, 2 authority
    QString marcType; // "C", "U"; "c", "u" for authority records
    QString lang; // "chi", "eng"
    QString country; // "CN", "US"
    QString docType;
    QString oper; // the operator, cut to 4 characters
    bool pinyin = false; // chkPY: 0x1F "9" becomes 0x1F "A", and the 905 fields go
    QString job; // the import's caption, which begins its lines in the day's log
};

// The stamp of the family option (0 bibliographic, 1 copy-cataloguing, 2 authority) and the type
// option (0 CN MARC, 1 US MARC).
MarcImportStamp ImportStamp(int familyOption, int typeOption, const QString& docType, const QString& oper, bool pinyin);

// The family's highest stored record number ("SELECT max(marc_rec_no) FROM marc"); 0 for an empty
// family, -1 when the select failed (the error record says why, nothing is reported).
qint64 HighestStoredNumber(short kind);

// The record text as the run parses it: with pinyin, every 0x1F "9" becomes 0x1F "A".
QByteArray ImportRecordBytes(QByteArray bytes, bool pinyin);

// Stamps a parsed record and gives it the number (ten digits, in recno and as its one 001 in place of
// the first 001 it held): a CN authority record keeps its old 001 text in a new 015; the fields are
// sorted by tag; with pinyin the 905 fields go. 0, or -1 when an editor refused (reported).
short StampImportedRecord(MarcRecord& record, const MarcImportStamp& stamp, qint64 number);

// Saves one parsed record under the next number: the larger of previous + 1 and the register's next
// number, the register raised to it in the record's own transaction, so a workstation numbering
// meanwhile never collides. *number receives the number the record took (previous + 1 when the
// register could not be read). 0 saved and committed; -1 failed, reported and rolled back. With
// reserved, previous + 1 is a number the run reserved for the record (ReserveImportNumbers): the record
// takes it, and the register is left where it stands.
//
// beforeCommit, when given, is called with the number once the record is written and before its commit:
// the run logs the record there, so that the log names every record a kill may leave stored, and marks
// it in the record's transaction (MarcImportLog::markStored). -1 from it (reported: the log did not take
// the line, the mark was refused) rolls the record back.
short SaveImportedRecord(MarcRecord& record, const MarcImportStamp& stamp, qint64 previous, qint64* number,
    const std::function<short(qint64)>& beforeCommit = {}, bool reserved = false);

// Reserves up to count numbers of the family for the records of a slice, in a transaction of its own, from
// the larger of previous + 1 and the register's next number on: the register stands past them before any
// of them is stored, so another workstation numbering meanwhile (an import, a cataloguer's save) never
// takes one. Returns the first number and *reserved how many follow it (fewer than count only near the
// last record number; 0 when none is left); -1 when it failed (rolled back, the error record says why,
// nothing reported).
qint64 ReserveImportNumbers(short kind, qint64 previous, int count, int* reserved);

// SaveImportedRecord of a reserved number in one transaction sent at once (one round trip to the shared
// server): the record stamped with number, its rows, beforeCommit's mark and the commit sent together;
// date is the server's date for its header (empty: the save reads it). 0 saved and committed (record
// holds the stored form); 1 not saved and nothing reported, the record as it was given: another
// workstation stored a record under the number meanwhile (NumberHeldElsewhere), or the save refused the
// record and SaveImportedRecord says why; -1 the connection was lost (reported).
short SaveImportedRecordAtOnce(MarcRecord& record, const MarcImportStamp& stamp, qint64 number, const QString& date,
    const std::function<short(qint64)>& beforeCommit);

// At the end of a run the register holds at least the last number used, never less than it held.
// 0, or -1 when it failed (rolled back, reported).
short RaiseRegisterAfterImport(short kind, qint64 lastNumber);
