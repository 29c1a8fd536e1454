#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// Writes that depend on what they read, with several workstations on one database. The check that
// guards a write (the row a Modify read still exists, the key a New wants is still free, a list is
// as it was loaded) runs inside the write's transaction and holds what it read until the commit:
// on the shared server through row or table locks, on the embedded database through its write lock,
// taken before the check reads anything (a transaction that reads first could not write once
// another workstation has committed meanwhile).

// Keeps other workstations from writing the table until the transaction ends; they still read it.
// For a check over the whole table: a key still free, a list still as loaded. The shared server
// locks the table IN SHARE ROW EXCLUSIVE MODE, so a write another workstation has not committed yet
// is waited for. Runs first in the open transaction. 0, or -1 with the error record filled.
// Rewrite locks it IN EXCLUSIVE MODE, which waits as well for the rows other workstations hold locked for
// a write of their own (a save that read its row FOR UPDATE and writes it next): for a job that rewrites
// rows of the table, which a lock granted beside such a row lock would wait for while that save waits for
// the table, a deadlock the server breaks by failing one of them. Others still read the table.
enum class TableLock
{
    Check,
    Rewrite,
};
short LockTableForCheck(const QString& table, TableLock mode = TableLock::Check);
// The same for several tables, locked in the order given: every job that locks some of the same tables
// names them in one order, so that two such jobs never each hold a table the other waits for.
short LockTablesForCheck(const QStringList& tables);

// Locks the rows of the table that the condition (SQL text, values quoted) selects, so that they
// stay as they are until the transaction ends, and returns how many there are: 0 when the row a
// window read has gone meanwhile. Runs first in the open transaction. -1 with the error record
// filled when it failed.
int LockRowsForCheck(const QString& table, const QString& condition);

// Shows why a guarded write was refused: a message box, shown after the rollback.
using WriteRefusal = std::function<void()>;
// A refusal shown by ShowMessage (a stored message's code or a text with its kind letter).
WriteRefusal RefuseWith(const QString& message);

// The checks most saves of one row make, for use inside a WriteChecked check: each locks first and
// then reads, and sets refusal when the write must not go on; -1 when a statement failed, else 0.
// A Modify: the row the window read (the condition selects it by its key as stored) is still there,
// and stays until the commit; else refused with DeletedElsewhereMessage(what).
short RequireRowStored(const QString& table, const QString& condition, const QString& what, WriteRefusal& refusal);
// A New or Copy (the key it takes), or a Delete (the rows that hold on to what it deletes): no row of
// the table meets the condition, and none does until the commit, since the table stays locked against
// other workstations' writes; else refused with whenFound.
short RequireNoRow(
    const QString& table, const QString& condition, const WriteRefusal& whenFound, WriteRefusal& refusal);

// A row as a window loaded it, for a Modify that must not send its values over another workstation's
// change: the named columns' values exactly as stored (trailing blanks kept, NULL apart from an empty
// text, numbers as the backend gives them).
struct LoadedRow
{
    QString table;
    QString columns; // "*" or a column list
    QString condition; // selects the row by its key as stored (values quoted)
    bool found = false;
    QVector<QVariant> values;

    // The value of column i, as stored; a null QVariant for NULL or a row not found.
    QVariant value(int i) const { return i < values.size() ? values[i] : QVariant(); }
};

// Reads the row the condition selects (the first, when several do) as it is stored. 0, or -1 with the
// error record filled.
short LoadRowAsStored(const QString& table, const QString& columns, const QString& condition, LoadedRow& row);

// Whether two readings of a row hold the same values: NULL equals only NULL, texts compare with their
// trailing blanks.
bool SameStoredValues(const QVector<QVariant>& a, const QVector<QVariant>& b);

// A Modify's check: locks the row the window loaded, reads it again and compares. Gone meanwhile:
// refused with DeletedElsewhereMessage(what); any value different from the load: refused with
// ChangedElsewhereMessage(what). Either way nothing is written, and the window reads the row again.
// -1 when a statement failed, else 0.
short RequireRowAsLoaded(const LoadedRow& loaded, const QString& what, WriteRefusal& refusal);

// A Modify's write: the columns the operator changed, and only those, into the row the window loaded
// (its condition), each value bound as it is (a null QVariant writes NULL). Every other column keeps
// what is stored, whoever stored it. Nothing to write when columns is empty. 0, or -1 with the
// error record filled.
short WriteChangedColumns(const LoadedRow& row, const QStringList& columns, const QVariantList& values);

enum class GuardedWrite
{
    Written, // checked, written and committed
    Refused, // the check refused: rolled back, the refusal shown, nothing written
    Failed, // a statement or the commit failed: rolled back and reported (ShowDbError)
    FailedClose, // as Failed, and the report asks the window to close
};

// The program's one write skeleton: runs the check and then the writes in one transaction and
// commits; when a statement or the commit fails, everything is rolled back and the failure reported
// (ShowDbError) once the transaction is closed. The check takes its locks first (LockTableForCheck,
// LockRowsForCheck), then reads; it returns -1 after a failed statement, or 0, setting refusal to
// refuse the write. An empty check is a write that nothing guards. No box is shown while the
// transaction is open.
GuardedWrite WriteChecked(
    const std::function<short(WriteRefusal& refusal)>& check, const std::function<short()>& writes);

// The messages (for ShowMessage) of a row another workstation took away or changed since this one
// read it; what names the row ("用户“C1”").
QString DeletedElsewhereMessage(const QString& what);
QString ChangedElsewhereMessage(const QString& what);
QString StoredElsewhereMessage(const QString& what);
