#pragma once

#include "marc/IndexTerms.h"
#include "marc/MarcRecord.h"
#include "platform/db/Connection.h"

#include <QVariantList>
#include <QVector>

// Index rows of stored records: one row per index term in the index table of the record's family,
// each written by the family's index-row procedure.

// Writes every index term of the record (stopwords filtered for every MARC type) inside the caller's
// transaction, the rows as one unit. 0 written; -1 when the database refused a row: none of the rows
// stays, the error record is filled and nothing reported; the caller rolls the record back.
short InsertMarcIndex(const MarcRecord& record);

// The rows InsertMarcIndex writes, worked out apart from the writing (a save does it while its number
// is on the way), each (number, group, field, term) in the order they are written.
QVector<QVariantList> MarcIndexRows(const MarcRecord& record, StopwordScope scope = StopwordScope::EveryType);
// Writes rows worked out by MarcIndexRows, each under the record's number as it is now, as one
// statement of the caller's unit: 0 written, -1 refused (the error record filled, nothing reported).
short InsertMarcIndexRows(const MarcRecord& record, QVector<QVariantList> rows);

// Re-indexes one stored record in a transaction of its own: deletes its index rows, writes its terms
// afresh (stopwords filtered only for the bibliographic types) and rewrites its summary columns.
// 0 done and committed; -1 failed and rolled back, the record keeping its former rows. A failed
// summary is reported by the summary; a refused delete or row leaves the error record filled. A record
// that did not load (no number or no stored text) changes nothing and is reported.
short RebuildMarcIndex(const MarcRecord& record);
// The same inside the caller's transaction, which it neither commits nor rolls back: a job that read the
// record under its lock re-indexes it under that lock. -1 failed, the error record filled (a record that
// did not load is reported); the caller rolls back.
short RebuildMarcIndexInTransaction(const MarcRecord& record);
// The select of a record's stored index rows, its number bound, for a caller that reads them with the
// record's lock and load (LIB_DB_QueryAll), inside the transaction that holds the lock; on the embedded
// database the lock has taken the write lock before.
const QString& StoredIndexRowsSelect(short kind);
// RebuildMarcIndexInTransaction with the record's stored index rows read so (StoredIndexRowsSelect's
// answer) instead of read here.
short RebuildMarcIndexFromStored(const MarcRecord& record, const db::RowSet& stored);
