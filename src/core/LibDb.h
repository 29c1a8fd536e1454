#pragma once

#include "core/ErrorRecord.h"
#include "core/ResultShape.h"
#include "core/SchemaFeatures.h"
#include "platform/db/OraObjects.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// The program's one road to the database: the session, the statement and select procedures and the
// error record that every failing procedure fills, with the statement that failed. Procedures return a
// status word, 0 for success and -1 for failure; they never show anything themselves.

// Session objects and connection values (filled from ostrel.ini by GetSysEnvironment).
extern std::shared_ptr<OraSession> gOraSession;
extern std::shared_ptr<OraDatabase> gOraDatabase;
extern QString gDbName;
extern QString gDbUser;
extern QString gDbPassword;

// The status of the last call.
extern short gResult;
extern ResultShape gRs;

short LIB_DB_Connect();
// Closes the program's connection: the database stays the program's, not connected (every statement
// fails as on a lost connection) until the next LIB_DB_Connect. 0.
short LIB_DB_Close();
// Runs the close step and ends the program; a failure that ends it gives a non-zero exit code, so a
// launcher or script sees it.
void ExitSystem(int exitCode = 0);
// Ends the program at once, without the close step (a failure the program cannot go on from).
void EndProgram(int exitCode);
// What ExitSystem and EndProgram do to end the program (tests replace it); the default closes the
// database (LIB_DB_Close) and ends the process.
void SetExitHandler(std::function<void(int exitCode)> handler);

// Transactions. A failed commit is a failure: the work is rolled back, the error record filled
// and -1 returned.
short LIB_DB_BeginTrans();
short LIB_DB_CommitTrans();
short LIB_DB_Rollback();

// mode 1 sends every empty literal ('') as a literal of one blank.
short LIB_DB_Execute(const QString& sql, short mode = 0);
// One statement in a transaction of its own, for jobs that change row after row:
// a failure is rolled back without a word and left in the error record for the job's log. 0 or -1.
short LIB_DB_ExecuteAlone(const QString& sql);
// call is "NAME args" (XT_circ_type_code 'A1','Name'); sent as "Begin NAME(args); end;".
short LIB_DB_CallProc(const QString& call, short mode = 0);
// The call LIB_DB_CallProc makes of "NAME args" (mode 0), the arguments given as values instead of
// literals, so that no statement text is written and read again: bulk writers call a procedure once
// a row. An empty text goes as NULL, as the empty literal does. A failure fills the error record as
// LIB_DB_CallProc does, with the call's text: -1.
short LIB_DB_CallProcArgs(const QString& name, const QVariantList& args);
// LIB_DB_CallProcArgs for each row of arguments, in order, as one unit: the shared server takes the
// calls of a procedure that writes rows in one statement. On failure the record holds every call's text: -1.
short LIB_DB_CallProcRows(const QString& name, const QVector<QVariantList>& rows);
// One statement with "?" parameters bound to args, in mode 0: for statements run once a row, which
// stay prepared on the server. A failure fills the error record as
// LIB_DB_Execute does: -1. affected, when given, receives the number of rows the statement changed.
short LIB_DB_ExecuteArgs(const QString& sql, const QVariantList& args, qint64* affected = nullptr);
// Runs work, a run of statements and procedure calls that need no answer but success, as one unit
// that the shared server gets in one go rather than a round trip per statement. Inside it a call
// reports success once sent; a failure on the server comes out of LIB_DB_Batch. Any failure undoes
// everything work did and fills the error record: -1.
short LIB_DB_Batch(const std::function<short()>& work);
// LIB_DB_Batch as the last work of the open transaction, which it commits: the shared server gets the
// commit with the batch. Any failure, the commit's included, rolls the whole transaction back: -1.
short LIB_DB_BatchCommit(const std::function<short()>& work);
// Whether a batch saves round trips: on the shared server; the embedded database answers every statement
// at once, and a batch there is only the same statements one after another.
bool ServerTakesBatches();
// Runs the statements (LIB_DB_Execute) or procedure calls (LIB_DB_CallProc) in order, in mode 0; stops
// at the first failure, which the error record names: 0 or -1.
short ExecuteEach(const QStringList& statements);
short CallEach(const QStringList& calls);

// A SQL literal: apostrophes doubled and the value quoted; NULL gives ''.
QString QuoteSqlText(const QVariant& value);
QString QuoteSqlText(const QString& value);
inline QString QuoteSqlText(const char* value)
{
    return QuoteSqlText(QString::fromUtf8(value));
}

// The number after "ORA-" in the server's last error text, -1 when there is none.
int GetOraErrorCode();

// The mode-1 rewrite: each whole empty literal becomes ' '; everything else stays as written.
QString BlankEmptyLiterals(const QString& sql);

// Reads the whole answer of one select into result; on failure result keeps what it held.
short LIB_DB_Select(const QString& sql, ResultShape& result);
// LIB_DB_Select of a statement with "?" parameters, run once for each list of values in args, results[i]
// receiving the answer to args[i]: for a select run once a record, which stays prepared, reads many
// records in one go (the shared server answers all of them in one round trip) and sees them all in one
// state of the database. On failure results keeps what it held.
short LIB_DB_SelectEach(const QString& sql, const QVector<QVariantList>& args, QVector<ResultShape>& results);
// Reads that belong together run in order, their answers handed to sinks one each (db::Connection::queryAll):
// the shared server answers them all in one round trip. -1 when one failed, the error record filled as
// LIB_DB_Select fills it; the sinks may have seen the answers before it.
short LIB_DB_QueryAll(const QVector<db::Statement>& statements, const QVector<db::RowSink*>& sinks);
// The row reader behind it; textFilter, when given, may rewrite each non-NULL text cell.
using TextCellFilter = std::function<void(QString& cell)>;
short LIB_DB_SelectRows(const QString& sql, ResultShape& result, const TextCellFilter& textFilter = {});
// A text cell as the selects above hand it back: NULL as "", trailing blanks cut.
QString SelectedCellText(const QVariant& value);
// The same select with its cells exactly as stored: texts with their trailing blanks, NULL as a null
// value. For keys that address rows, which a trimmed text would miss ("ab1 " is not "ab1").
short LIB_DB_SelectAsStored(const QString& sql, ResultShape& result);

// The schema probes, run by LIB_DB_Connect.
bool HasWideMarcData(bool* ok);
bool HasMarcSummaryColumns(bool* ok);
bool HasClassGroupColumns(bool* ok);
short GetIdxContLength(bool* ok);
