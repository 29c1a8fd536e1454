/*
 * Answers questions by number: GetSysPara looks a code up in the loaded gSysParas table and
 * converts its text to the type that code calls for, while GetSysInfo serves the server's date,
 * the operator's session values and the program folders. Both read shared globals that must be
 * filled beforehand, and an unknown number yields an empty text rather than an error.
 * GetServerDate runs a database procedure on every call. CheckRight decides from the session's
 * operator and rights list.
 */
#include "core/SysParams.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "core/TextHelpers.h"
#include "platform/db/Connection.h"

namespace {

// The first row whose leading number equals the code wins; a code without a row gives the same
// empty text as a row with an empty value.
QString storedParameter(int code)
{
    for (int i = 0; i < gSysParas.recordCount(); ++i) {
        if (LeadingNumber(gSysParas.text(0, i)) == code)
            return gSysParas.text(1, i);
    }
    return QString();
}

QVariant zeroOneOrText(const QString& value)
{
    if (value == QLatin1String("0"))
        return false;
    if (value == QLatin1String("1"))
        return true;
    return value;
}

// The second comma-separated field: up to the second comma, or the rest after the first.
QString secondField(const QString& value)
{
    const qsizetype first = value.indexOf(u',');
    if (first < 0)
        return QString();
    const qsizetype second = value.indexOf(u',', first + 1);
    return second < 0 ? value.mid(first + 1) : value.mid(first + 1, second - first - 1);
}

// The type inside the variant depends on the code, and for 3, 4, 7 and 28 on the value too, so
// callers must know which to expect.
QVariant converted(int code, const QString& value)
{
    switch (code) {
    case 3:
    case 4:
    case 7:
        return zeroOneOrText(value);
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 12:
        return LeadingNumber(value);
    case 11:
        return value == QLatin1String("1");
    case 14:
        // Codes 14 and 142 share one stored value: from "a,b,c", 14 gives "a" and 142 gives "b".
        return value.section(u',', 0, 0);
    case 142:
        return secondField(value);
    case 20: {
        // An underscore stands for a blank, so "_-_" becomes " - "; an empty value becomes a
        // single blank.
        QString separator = value.isEmpty() ? QStringLiteral(" ") : value;
        return separator.replace(u'_', u' ');
    }
    case 22:
        return TrimBlanks(value);
    case 28: {
        const QString trimmed = TrimBlanks(value);
        return trimmed.isEmpty() ? QVariant(-1) : QVariant(trimmed);
    }
    case 29:
        return TrimBlanks(value) == QLatin1String("1");
    default:
        return value;
    }
}

QString path(int index)
{
    return gPaths.value(index);
}

} // namespace

QVariant GetSysPara(int code)
{
    return converted(code, storedParameter(code == 142 ? 14 : code));
}

QVariant GetSysInfo(int selector)
{
    switch (selector) {
    case 0:
        return GetServerDate();
    case 1:
        // Each selector asks the server again, so a date and a time fetched separately can fall on
        // either side of midnight.
        return GetServerDate().left(10);
    case 2:
        return GetServerDate().right(8);
    case 7:
        return GetServerDate().left(4);
    case 3:
        return gWorkLocation;
    case 4:
        return gOperator;
    case 5:
        return gOperatorPwd;
    case 8:
        return true;
    case 10:
        return path(PathIndex::Program);
    case 11:
        return path(PathIndex::Bin);
    case 12:
        return path(PathIndex::Doc);
    case 13:
        return path(PathIndex::Tmp);
    case 14:
        return path(PathIndex::Cfg);
    case 15:
        return path(PathIndex::Log);
    case 16:
        return path(PathIndex::Dat);
    case 17:
    case 18:
    case 19:
    case 20:
        // Relies on the four PathIndex values being consecutive: selector 18 gives 7 + 18 - 17 =
        // 8, CardParam.
        return path(PathIndex::BaseParam + selector - 17);
    default:
        return QString();
    }
}

QString GetServerDate()
{
    const QString source = QStringLiteral("GetServerDate");
    if (!gOraDatabase) {
        ReportRuntimeError(RuntimeErr::ObjectNotSet, QStringLiteral("没有数据库连接"), source);
        return QString();
    }
    const QString name = QStringLiteral("SVRDATE");
    OraParameters& params = gOraDatabase->Parameters();
    params.Add(name, QString(), OraParam::Output, OraParam::ServerVarchar);
    const bool ok = gOraDatabase->DbExecuteSQL(QStringLiteral("Begin SYS_GetServerDate(:SVRDATE); end;"));
    // Read before Remove drops the parameter, which happens on failure too, so the next call can
    // add the name afresh.
    const QString value = params.Value(name).toString();
    params.Remove(name);
    if (!ok) {
        // A failure of the server's, reported as one: a lost connection is offered a reconnect, a
        // database file gone is named, never "程序运行出错" alone.
        const QString text = gOraDatabase->LastServerErrText();
        FillErrorRecord(ErrKind::Select, db::oraCodeOf(text), text, source, QStringLiteral("SYS_GetServerDate"));
        ShowDbError();
        return QString();
    }
    return value;
}

bool HoldsRight(const QString& operatorId, const ResultShape& rights, const QString& code)
{
    return operatorId == kRootOperator || rights.findRow(0, code) >= 0;
}

bool CheckRight(const QString& code, short kind, bool show)
{
    // Any kind other than 0 ignores the rights list and admits the root operator alone.
    const bool holds = kind == 0 ? HoldsRight(gOperator, gRights, code) : gOperator == kRootOperator;
    if (!holds && show)
        ShowMessage(QStringLiteral("ECM504"));
    return holds;
}
