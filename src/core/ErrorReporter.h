#pragma once

#include "core/ErrorRecord.h"
#include "core/ResultShape.h"

#include <QString>

#include <functional>

// The central error reporter: ShowDbError turns the error record (or, when no database failure is
// recorded, the run-time error being handled) into a message for the operator, offers to reconnect
// when the connection was lost, writes the failure to the daily log and clears the record but
// gOraCode.

// Reports and clears. True only for run-time error 364, which is neither shown nor logged.
bool ShowDbError();

// Reads the select into result (status into gResult); a failure is reported.
// Returns the status.
short SelectOrReport(const QString& sql, ResultShape& result);

// WriteChecked with no check, as a status: the writes (statements and procedure calls; a negative
// status stops them) in one transaction, committed, or rolled back and reported. 0, or -1 after a failure.
short WriteOrReport(const std::function<short()>& writes);

// Sets the run-time error and reports it.
bool ReportRuntimeError(int number, const QString& description, const QString& source);

// The message for a unique-key violation (server error 1) and for a record still referenced
// (server error 2292), chosen by the constraint name in the upper-cased description.
QString UniqueKeyMessage(const QString& upperDescription);
QString ReferencedRecordMessage(const QString& upperDescription);

// Server errors that mean the connection is gone: 28, 1041, 3113, 3114.
bool IsLostConnection(int oraCode);

// What happened, in the operator's words, for the server errors that say it plainly: a logon the server
// refused (1017) and the failures of the database's storage (db::isStorageError: a full disk, a file
// that cannot be read, written or opened, a damaged file). "" for any other error. The error's own text
// names the file, or gives the server's words.
QString DatabaseFaultText(int oraCode);
// The same for a database file other than the program's own (empty: the shared server, no file named).
QString DatabaseFaultText(int oraCode, const QString& file);
// Why the last database failure happened, in a few of the operator's words, for the end of a job it
// stopped: "与数据库的连接中断", the storage's fault (DatabaseFaultText), else the error's own text. Read
// from the error code a report leaves behind (gOraCode), so it may follow ShowDbError.
QString FailureCause();
// The box for a failure of the database's storage (db::isStorageError), as ShowDbError shows it: what
// happened, that the change was not stored when a write met it, and the error that names the file.
QString StorageFaultMessage(int oraCode, const QString& description, bool writing);

// Asks whether to reconnect and reconnects until it succeeds or the operator gives up. The failed
// statement's status (gResult) is left alone; after a reconnect that failed the program has no
// database until a later one succeeds.
void ReconnectDialogue();
