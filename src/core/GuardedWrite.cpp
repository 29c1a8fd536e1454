/*
 * Runs a check and the writes that depend on it in one transaction, so that what the check saw
 * still holds when the writes commit. A check locks first and reads afterwards; it returns a
 * negative status for a database failure, and 0 with a WriteRefusal set when the write must not go
 * on. The lock helpers belong inside WriteChecked's transaction, because its commit or rollback
 * releases their locks. LoadRowAsStored takes the earlier reading that RequireRowAsLoaded later
 * compares with the stored row.
 */
#include "core/GuardedWrite.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/Messages.h"

namespace {

// Also false when no database is open, so callers then take the embedded branch.
bool onServer()
{
    return gOraDatabase && gOraDatabase->connection().backend() == db::Backend::Postgres;
}

// The embedded database has one write lock for the whole file: a write that changes nothing takes it,
// waiting as long as any write waits for another workstation's commit.
short claimWriteLock(const QString& table)
{
    return LIB_DB_Execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE 1 = 0"), 0);
}

} // namespace

short LockTableForCheck(const QString& table, TableLock mode)
{
    // The mode makes no difference here, since the lock covers the whole file.
    if (!onServer())
        return claimWriteLock(table);
    // Both modes hold off other writers and let plain reads through. EXCLUSIVE also blocks SELECT
    // ... FOR UPDATE, so another connection's LockRowsForCheck on the table waits as well.
    return LIB_DB_Execute(QStringLiteral("LOCK TABLE ") + table
            + (mode == TableLock::Rewrite ? QStringLiteral(" IN EXCLUSIVE MODE")
                                          : QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE")),
        0);
}

// Locks are taken in list order, so callers that share tables need the same order or they can
// deadlock on the server. After a failure the locks already taken stay until the rollback.
short LockTablesForCheck(const QStringList& tables)
{
    for (const QString& table : tables)
        if (LockTableForCheck(table) < 0)
            return -1;
    return 0;
}

// Returns how many rows match, or -1 on failure. FOR UPDATE holds only rows that exist and does
// not stop a matching row from being inserted. The embedded database claims its lock before the
// SELECT, so no other commit can fall between the count and the write.
int LockRowsForCheck(const QString& table, const QString& condition)
{
    const bool server = onServer();
    if (!server && claimWriteLock(table) < 0)
        return -1;
    const QString sql = QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ") + condition
        + (server ? QStringLiteral(" FOR UPDATE") : QString());
    ResultShape rows;
    if (LIB_DB_Select(sql, rows) < 0)
        return -1;
    return rows.recordCount();
}

short RequireRowStored(const QString& table, const QString& condition, const QString& what, WriteRefusal& refusal)
{
    const int found = LockRowsForCheck(table, condition);
    if (found < 0)
        return -1;
    // A missing row is a refusal, not a failure, so the status stays 0. A row that is found leaves
    // refusal untouched, and a refusal set by an earlier check survives.
    if (found == 0)
        refusal = RefuseWith(DeletedElsewhereMessage(what));
    return 0;
}

short RequireNoRow(const QString& table, const QString& condition, const WriteRefusal& whenFound, WriteRefusal& refusal)
{
    // An absent row cannot be locked, so the whole table is; otherwise another workstation could
    // insert the row between this check and the write.
    if (LockTableForCheck(table) < 0)
        return -1;
    // One row answers the question, however many there are (the loans, the largest table, among them).
    const QString sql
        = QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ") + condition + QStringLiteral(" LIMIT 1");
    ResultShape rows;
    if (LIB_DB_Select(sql, rows) < 0)
        return -1;
    if (rows.recordCount() > 0)
        refusal = whenFound;
    return 0;
}

short LoadRowAsStored(const QString& table, const QString& columns, const QString& condition, LoadedRow& row)
{
    // The parts of the query are kept with the values so that RequireRowAsLoaded can repeat the
    // same select. Clearing found and values first means a failed read leaves no earlier row
    // behind.
    row.table = table;
    row.columns = columns;
    row.condition = condition;
    row.found = false;
    row.values.clear();
    const QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table
        + QStringLiteral(" WHERE ") + condition;
    ResultShape rows;
    if (LIB_DB_SelectAsStored(sql, rows) < 0)
        return -1;
    if (rows.recordCount() == 0)
        return 0;
    row.found = true;
    row.values.reserve(rows.fieldCount());
    // Only the first row is kept, so the condition has to pick out a single row.
    for (int c = 0; c < rows.fieldCount(); ++c)
        row.values.append(rows.value(c, 0));
    return 0;
}

bool SameStoredValues(const QVector<QVariant>& a, const QVector<QVariant>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // A null equals only another null, not an empty text or a zero.
        if (a[i].isNull() != b[i].isNull())
            return false;
        // Both readings come through the same select, so a value that did not change has the same type
        // and the same text: a number is compared as its text, never through a rounding.
        if (!a[i].isNull() && (a[i].typeId() != b[i].typeId() || a[i].toString() != b[i].toString()))
            return false;
    }
    return true;
}

short RequireRowAsLoaded(const LoadedRow& loaded, const QString& what, WriteRefusal& refusal)
{
    // The lock comes before the second reading, so the values compared cannot change before the
    // write commits.
    const int found = LockRowsForCheck(loaded.table, loaded.condition);
    if (found < 0)
        return -1;
    // A row that was not found when loaded has no values to compare, so it is refused as deleted
    // even if it exists now.
    if (found == 0 || !loaded.found) {
        refusal = RefuseWith(DeletedElsewhereMessage(what));
        return 0;
    }
    LoadedRow now;
    if (LoadRowAsStored(loaded.table, loaded.columns, loaded.condition, now) < 0)
        return -1;
    if (!now.found)
        refusal = RefuseWith(DeletedElsewhereMessage(what));
    else if (!SameStoredValues(now.values, loaded.values))
        refusal = RefuseWith(ChangedElsewhereMessage(what));
    return 0;
}

short WriteChangedColumns(const LoadedRow& row, const QStringList& columns, const QVariantList& values)
{
    // With no columns the SET list would be empty and the statement invalid, so nothing to change
    // counts as success.
    if (columns.isEmpty())
        return 0;
    QStringList sets;
    for (const QString& column : columns)
        sets << column + QStringLiteral(" = ?");
    // Columns A and B give "SET A = ?, B = ?", so values must hold one entry for each column in
    // the same order.
    const QString sql = QStringLiteral("UPDATE ") + row.table + QStringLiteral(" SET ")
        + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + row.condition;
    return LIB_DB_ExecuteArgs(sql, values);
}

WriteRefusal RefuseWith(const QString& message)
{
    // The message is captured by value because the refusal runs later, after the function that
    // built it has returned.
    return [message] { ShowMessage(message); };
}

GuardedWrite WriteChecked(
    const std::function<short(WriteRefusal& refusal)>& check, const std::function<short()>& writes)
{
    LIB_DB_BeginTrans();
    WriteRefusal refusal;
    gResult = check ? check(refusal) : 0;
    if (gResult >= 0 && refusal) {
        // The rollback comes before the message, so no lock is held while the box waits for the
        // operator. A negative status from the check skips this branch, even with a refusal set,
        // and is reported as a failure.
        LIB_DB_Rollback();
        refusal();
        return GuardedWrite::Refused;
    }
    if (gResult >= 0)
        gResult = writes();
    if (gResult >= 0)
        gResult = LIB_DB_CommitTrans();
    // Reached by a failed check, write or commit alike. ShowDbError also runs after the rollback,
    // for the same reason, and its true result (run-time error 364) becomes FailedClose.
    if (gResult < 0) {
        LIB_DB_Rollback();
        return ShowDbError() ? GuardedWrite::FailedClose : GuardedWrite::Failed;
    }
    return GuardedWrite::Written;
}

QString DeletedElsewhereMessage(const QString& what)
{
    return QStringLiteral("E") + what + QStringLiteral("已被其他工作站删除");
}

QString ChangedElsewhereMessage(const QString& what)
{
    return QStringLiteral("E") + what + QStringLiteral("已被其他工作站修改");
}

QString StoredElsewhereMessage(const QString& what)
{
    return QStringLiteral("E") + what + QStringLiteral("已被其他工作站使用");
}
