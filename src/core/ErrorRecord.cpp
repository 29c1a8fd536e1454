/*
 * Holds the last database or log failure in separate globals and the run-time error in one object
 * of its own. A failing procedure fills the record, and the code that reports it reads and then
 * clears it. Code that may overwrite the record in between takes a copy first and puts it back.
 */
#include "core/ErrorRecord.h"

#include <QApplication>

int gErrKind = ErrKind::None;
int gOraCode = -1;
QString gErrText;
QString gErrDesc;
QString gErrSource;
QString gErrSql;

namespace {

RuntimeError& runtimeError()
{
    static RuntimeError e;
    return e;
}

} // namespace

void SystemBeep()
{
    // Without a QApplication, as in a console program, the cast gives null and no beep sounds.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

void FillErrorRecord(int kind, int oraCode, const QString& description, const QString& source, const QString& statement)
{
    // gErrText is not set here and keeps its earlier value.
    SystemBeep();
    gErrKind = kind;
    gOraCode = oraCode;
    gErrDesc = description;
    gErrSource = source;
    gErrSql = statement;
}

void ClearErrorRecord()
{
    gErrKind = ErrKind::None;
    gErrText.clear();
    gErrDesc.clear();
    gErrSource.clear();
    gErrSql.clear();
}

ErrorRecord CurrentErrorRecord()
{
    return ErrorRecord { gErrKind, gOraCode, gErrText, gErrDesc, gErrSource, gErrSql };
}

void RestoreErrorRecord(const ErrorRecord& record)
{
    gErrKind = record.kind;
    gOraCode = record.oraCode;
    gErrText = record.text;
    gErrDesc = record.description;
    gErrSource = record.source;
    gErrSql = record.statement;
}

void SetRuntimeError(int number, const QString& description, const QString& source)
{
    runtimeError() = RuntimeError { number, description, source };
}

const RuntimeError& CurrentRuntimeError()
{
    return runtimeError();
}

void ClearRuntimeError()
{
    runtimeError() = RuntimeError();
}
