#include "shell/ProgramInfo.h"

QString FormatProgramVersion(int major, int minor, int revision)
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision, 4, 10, QLatin1Char('0'));
}

QString ProgramVersionText()
{
    return FormatProgramVersion(kProgramMajorVersion, kProgramMinorVersion, kProgramRevision);
}

QString ProgramIssueDate()
{
    return QStringLiteral("2008-01-01");
}

QString ProgramRightsStatement()
{
    return QStringLiteral("© Ostrel 项目组\n保留所有权利。");
}

QString ProgramSupportAddress()
{
    return QStringLiteral("ostrel.example.org");
}

QString LoginWindowCaption()
{
    return QStringLiteral("Ostrel3.5登录 - 系统管理");
}
