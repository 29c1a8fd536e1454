#pragma once

#include <QString>

// The error record that every failing procedure fills and the run-time error being handled: plain
// state, which the MARC engine and the log write without a database, apart from the procedures that
// fill them from the database's failures (LibDb) and the reporter that shows them (ErrorReporter).

// The error record, in this order.
namespace ErrKind {
constexpr int None = 0;
constexpr int Connect = 1001;
constexpr int Close = 1002;
constexpr int Select = 1003;
constexpr int Execute = 1005;
constexpr int LogWrite = 1007;
} // namespace ErrKind
extern int gErrKind;
extern int gOraCode;
extern QString gErrText;
extern QString gErrDesc;
extern QString gErrSource;
// The statement, call or calls that failed, as the database layer ran them (secrets masked), for the log.
extern QString gErrSql;

// Fills the error record as a failing procedure does (and sounds the beep); statement is what failed.
void FillErrorRecord(
    int kind, int oraCode, const QString& description, const QString& source, const QString& statement = {});
// Clears the record but gOraCode, as the error reporter does after reporting.
void ClearErrorRecord();

// A copy of the record, for code that must write the log without losing the failure it logs
// (a failed log write fills the record too).
struct ErrorRecord
{
    int kind = ErrKind::None;
    int oraCode = -1;
    QString text;
    QString description;
    QString source;
    QString statement;
};
ErrorRecord CurrentErrorRecord();
void RestoreErrorRecord(const ErrorRecord& record);

void SystemBeep();

// Run-time error numbers the reporter and its callers know.
namespace RuntimeErr {
constexpr int InvalidCall = 5; // an invalid argument to a built-in operation
constexpr int Overflow = 6; // an arithmetic overflow
constexpr int TypeMismatch = 13; // a text that should have been a number
constexpr int Internal = 51; // an unexpected failure inside the program
constexpr int ObjectNotSet = 91; // no database session
constexpr int FormUnloaded = 364; // a window that disappeared while it was loading
constexpr int Automation = 440; // an error raised by the database interface
constexpr int Refused = 1001; // data refused for a reason the operator can mend: the description is shown
} // namespace RuntimeErr

// The run-time error being handled: an error path that met no database failure sets it before it
// calls ShowDbError.
struct RuntimeError
{
    int number = 0;
    QString description;
    QString source;
};
void SetRuntimeError(int number, const QString& description, const QString& source);
const RuntimeError& CurrentRuntimeError();
void ClearRuntimeError();
