#pragma once

#include "marc/MarcRecord.h"

#include <QString>

#include <functional>

// Jobs that change stored records one after the other (the batch field tools, the index rebuild, the
// repair job that writes call-number fields again) while cataloguers and other workstations save and
// delete records. Each record is worked on in one transaction that begins by locking the record's
// header row: the job then reads the record under that lock, so it works on the record as stored now
// (never on a copy read before another workstation's change, which its save would undo), and a record
// deleted since the job selected its number is skipped instead of being written back.

// Locks the header row and the data rows of a stored record of the family (kind 0, 1 or 2) inside the
// open transaction, until it ends: 1 locked, 0 no such record is stored, -1 a statement failed (the
// error record says why).
int LockStoredRecord(short kind, const QString& recno);

// Runs work on one stored record in a transaction of its own that first locks the record's header row.
// work reads the record and writes it inside that transaction (SaveLockedRecord,
// RebuildMarcIndexInTransaction) and returns 0 done, 1 nothing to do, -1 failed (its reason raised or
// reported). 0 is committed; anything else is rolled back. A record that is no longer stored (deleted
// since the job selected it) has left the selection: nothing is written, and kRowLeftSelection comes
// back. -1 when the lock or the commit failed (the error record says why).
short WorkOnLockedRecord(short kind, const QString& recno, const std::function<short()>& work);

// Saves a record that work read under WorkOnLockedRecord's lock, inside that transaction (SaveMarc
// without numbering). The save stamps the operator and the date; the header columns it would derive
// from the record's attributes (MARC type, document type, language, country, use flag) keep the
// values stored there, whatever form another client gave them (NULL, lower case): a job that changes
// fields never rewrites them. 0 saved; -1 failed (reported; the transaction rolls back).
short SaveLockedRecord(MarcRecord& record);
