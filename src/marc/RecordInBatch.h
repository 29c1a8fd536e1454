#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QVector>

#include <functional>

// WorkOnLockedRecord (LockedRecordJob.h) for a job that works on many records in one transaction of its
// own (a batch, marctools/RecordBatches.h).

// What WorkOnRecordInBatch gives for a record another workstation holds locked: nothing was written or
// waited for; the caller does the record on its own, once its batch is committed.
constexpr short kRecordHeldElsewhere = -3;

// The record is locked and worked on inside the open transaction, behind a savepoint (none when the
// transaction is undone whole on a failure, Connection::undoWholeTransactionOnFailure: its writes are then
// the caller's to roll back), and never committed here. 0 done (kept in the transaction); 1 nothing to do, -1 failed
// and kRowLeftSelection (no longer stored) undone alone, back to the savepoint, the failure kept in the error record; a
// record another workstation holds gives kRecordHeldElsewhere at once, without waiting for it while the batch holds the
// records before it.
short WorkOnRecordInBatch(short kind, const QString& recno, const std::function<short()>& work);
// The same, with the reads the work needs (the record's load, its stored rows) run under the lock before
// work, their answers handed to sinks, one each: on the shared server in the same round trip as the lock,
// which a batch of hundreds of records would otherwise pay a round trip each for; on the embedded database
// one by one after it. A read that fails fails the record as a failed lock does (-1, the error record
// filled), and a record held elsewhere or no longer stored leaves them unread or unused.
short WorkOnRecordInBatch(short kind, const QString& recno, const QVector<db::Statement>& reads,
    const QVector<db::RowSink*>& sinks, const std::function<short()>& work);
