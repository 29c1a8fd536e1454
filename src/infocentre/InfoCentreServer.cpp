/*
 * Builds page addresses from the configured server, reading the setting again on every call.
 * InfoCentreServer decides whether the setting is usable, and InfoCentrePage then joins the path
 * to it as text.
 */
#include "infocentre/InfoCentreServer.h"

#include "core/WindowHelpers.h"

namespace {

QString ServerText()
{
    QString text = GetSetting(ApplicationTitle(), QStringLiteral("Settings"), QStringLiteral("InfoCenter")).trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

QUrl InfoCentreServer()
{
    const QString text = ServerText();
    const QUrl server(text, QUrl::StrictMode);
    const QString scheme = server.scheme().toLower();
    if (!server.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || server.host().isEmpty() || server.hasQuery() || server.hasFragment())
        return QUrl();
    return server;
}

QUrl InfoCentrePage(const QString& pathAndQuery)
{
    if (InfoCentreServer().isEmpty())
        return QUrl();
    return QUrl(ServerText() + pathAndQuery);
}
