#include "marc/LockedRecordJob.h"
#include "marc/RecordInBatch.h"

#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/StoppedJob.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/RecordSaving.h"
#include "platform/db/Connection.h"

#include <QStringList>

namespace {

// The server's error for a row another session holds locked (NOWAIT).
constexpr int kRowLockedCode = 54;

// SaveMarc's mode for a record saved inside the caller's transaction, without numbering.
constexpr short kInCallersTransaction = 2;

QString recordCondition(const MarcFamily& family, const QString& recno)
{
    return family.recNoColumn + QStringLiteral("=") + QuoteSqlText(recno);
}

// The header columns a save derives from the record's attributes, per family.
QStringList attributeColumns(short kind)
{
    QStringList columns { QStringLiteral("marc_type"), QStringLiteral("doc_type_code"), QStringLiteral("lang_code"),
        QStringLiteral("country_code") };
    if (GetMarcFamily(kind).kind != 1)
        columns << QStringLiteral("marc_use_flag");
    return columns;
}

// Rolls the record's transaction back, keeping the failure for the job's log.
void rollBackKeepingFailure()
{
    const ErrorRecord failure = CurrentErrorRecord();
    LIB_DB_Rollback();
    RestoreErrorRecord(failure);
}

// LockStoredRecord for a record in a batch, followed by the reads the work needs: on the shared server a
// row another session holds fails at once (ORA-00054) instead of being waited for while the batch holds the
// records before it. The embedded database has no rows locked by others: its write lock is the batch's
// already, or waited for as usual, and the reads follow the lock one by one.
// On the server the header and the text are locked by one statement, prepared once for the run: a batch
// locks hundreds of records, and a statement each for the two tables cost each record a round trip and
// a parse more. The text's rows are locked as the header's row is read, before the header's own lock;
// neither lock waits, so the order cannot make two sessions wait for each other. The reads go in the same
// round trip behind the lock, which the server runs first: what they read is what the lock holds, and a
// lock that fails leaves them unrun.
int lockWithoutWaiting(
    short kind, const QString& recno, const QVector<db::Statement>& reads, const QVector<db::RowSink*>& sinks)
{
    if (gOraDatabase->connection().backend() != db::Backend::Postgres) {
        const int locked = LockStoredRecord(kind, recno);
        return locked <= 0 || LIB_DB_QueryAll(reads, sinks) >= 0 ? locked : -1;
    }
    static const auto make = [](short k) {
        const MarcFamily& f = GetMarcFamily(k);
        return QStringLiteral("SELECT (SELECT count(*) FROM (SELECT 1 FROM %2 WHERE %3=? FOR UPDATE NOWAIT) t) "
                              "FROM %1 WHERE %3=? FOR UPDATE NOWAIT")
            .arg(f.headerTable, f.dataTable, f.recNoColumn);
    };
    static const QString statements[] = { make(0), make(1), make(2) };
    QVector<db::Statement> all { { statements[kind >= 0 && kind < 3 ? kind : 0], { recno, recno } } };
    all += reads;
    db::RowSetSink lock;
    QVector<db::RowSink*> answers { &lock };
    answers += sinks;
    if (LIB_DB_QueryAll(all, answers) < 0)
        return -1;
    return int(lock.take().rows.size());
}

} // namespace

int LockStoredRecord(short kind, const QString& recno)
{
    const MarcFamily& family = GetMarcFamily(kind);
    const QString condition = recordCondition(family, recno);
    const int headers = LockRowsForCheck(family.headerTable, condition);
    if (headers <= 0)
        return headers;
    // Its text as well: a client that rewrites the text without touching the header is waited for,
    // and the record is then read as that client stored it.
    return LockRowsForCheck(family.dataTable, condition) < 0 ? -1 : headers;
}

short WorkOnLockedRecord(short kind, const QString& recno, const std::function<short()>& work)
{
    if (LIB_DB_BeginTrans() != 0)
        return -1;
    const int locked = LockStoredRecord(kind, recno);
    if (locked <= 0) {
        rollBackKeepingFailure();
        return locked == 0 ? kRowLeftSelection : short(-1);
    }
    short status = work();
    if (status == 0 && LIB_DB_CommitTrans() != 0)
        status = -1;
    if (status != 0)
        rollBackKeepingFailure();
    return status;
}

short WorkOnRecordInBatch(short kind, const QString& recno, const std::function<short()>& work)
{
    return WorkOnRecordInBatch(kind, recno, {}, {}, work);
}

short WorkOnRecordInBatch(short kind, const QString& recno, const QVector<db::Statement>& reads,
    const QVector<db::RowSink*>& sinks, const std::function<short()>& work)
{
    db::Connection& conn = gOraDatabase->connection();
    short status = -1;
    // The savepoint undoes the record alone: a failure keeps the error record for the job's log.
    ErrorRecord failure;
    conn.atomically([&] {
        const int locked = lockWithoutWaiting(kind, recno, reads, sinks);
        if (locked < 0)
            status = GetOraErrorCode() == kRowLockedCode ? kRecordHeldElsewhere : short(-1);
        else if (locked == 0)
            status = kRowLeftSelection;
        else
            status = work();
        failure = CurrentErrorRecord();
        return status == 0;
    });
    if (status == kRecordHeldElsewhere)
        ClearErrorRecord();
    else
        RestoreErrorRecord(failure);
    return status;
}

short SaveLockedRecord(MarcRecord& record)
{
    const MarcFamily& family = GetMarcFamily(record.kind);
    const QStringList columns = attributeColumns(record.kind);
    LoadedRow stored;
    if (LoadRowAsStored(family.headerTable, columns.join(u','), recordCondition(family, record.recno), stored) < 0) {
        ReportMarcError();
        return -1;
    }
    if (SaveMarc(record, kInCallersTransaction) < 0)
        return -1;
    if (!stored.found)
        return 0; // cannot be: the header is locked; the save then wrote its own
    QVariantList values(stored.values.cbegin(), stored.values.cend());
    values << record.recno;
    const QString sql = QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?")
                            .arg(family.headerTable, columns.join(QStringLiteral("=?,")), family.recNoColumn);
    if (LIB_DB_ExecuteArgs(sql, values) < 0) {
        ReportMarcError();
        return -1;
    }
    return 0;
}
