/*
 * Supplies the texts and the web page that identify the program; only the page comes from the
 * settings, and it is an empty QUrl when unset or refused.
 */
#include "shell/ProgramInfo.h"

#include "core/WindowHelpers.h"

QString FormatProgramVersion(int major, int minor, int revision)
{
    // Pads the revision to at least four digits: 3, 5, 12 gives "3.5.0012".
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

// Only web addresses are taken: the setting names a page, not a program or a file.
QUrl ProgramHomePage()
{
    const QString home
        = GetSetting(ApplicationTitle(), QStringLiteral("Settings"), QStringLiteral("HomePage")).trimmed();
    if (home.isEmpty())
        return {};
    // Completes a bare host name with http, so it passes the scheme test; an absolute file path
    // becomes a file URL and fails it.
    const QUrl page = QUrl::fromUserInput(home);
    if (!page.isValid() || (page.scheme() != QLatin1String("http") && page.scheme() != QLatin1String("https")))
        return {};
    return page;
}

QString LoginWindowCaption()
{
    return QStringLiteral("Ostrel3.5登录 - 系统管理");
}
