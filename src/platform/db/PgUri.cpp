#include "platform/db/PgConnection.h"

#include "platform/db/DsnText.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QUrl>

// Connection strings taken apart and put together again: what libpq reads, without the password.
namespace db {

namespace {

// A host as a URI's authority may hold it: a name or an IPv4 address, or an IPv6 address in brackets;
// "" for a socket folder or anything else, which only a parameter can carry. The "%" before an IPv6
// address's zone ("fe80::1%eth0") is written "%25": libpq decodes the authority, and takes a bare "%"
// for the start of a percent-encoded byte.
QString authorityHost(const QString& host)
{
    // Anchored whole: "$" alone would let a name end with a line break.
    static const QRegularExpression name(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]+")));
    static const QRegularExpression ipv6(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f:.]+(%[A-Za-z0-9_.-]+)?")));
    if (name.match(host).hasMatch())
        return host;
    if (host.contains(u':') && ipv6.match(host).hasMatch())
        return u'[' + QString(host).replace(u'%', QStringLiteral("%25")) + u']';
    return QString();
}

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The hosts and ports in the URI's authority ("h1:5432,h2:5432"), or "" when they must go as parameters.
QString authority(const QString& hostList, const QString& portList)
{
    if (hostList.isEmpty())
        return QString();
    const QStringList hosts = hostList.split(u',');
    const QStringList ports = portList.isEmpty() ? QStringList() : portList.split(u',');
    if (ports.size() > 1 && ports.size() != hosts.size())
        return QString();
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    QStringList parts;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        const QString host = authorityHost(hosts[i]);
        if (host.isEmpty())
            return QString();
        // One port stands for every host; an empty one is the default port.
        const QString port = ports.isEmpty() ? QString() : ports.value(ports.size() == 1 ? 0 : i);
        if (!port.isEmpty() && !number.match(port).hasMatch())
            return QString();
        parts << (port.isEmpty() ? host : host + u':' + port);
    }
    return parts.join(u',');
}

} // namespace

PgUriParts splitPgUri(const QString& dsn, bool keepUser)
{
    PgUriParts parts;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(dsn.trimmed().toUtf8().constData(), &error);
    if (!options) {
        parts.error = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        return parts;
    }
    QList<std::pair<QString, QString>> given; // keyword, value, in libpq's order
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (o->val)
            given.append({ QString::fromUtf8(o->keyword), QString::fromUtf8(o->val) });
    }
    PQconninfoFree(options);
    auto take = [&given](const QString& key) {
        for (qsizetype i = 0; i < given.size(); ++i) {
            if (given[i].first == key)
                return given.takeAt(i).second;
        }
        return QString();
    };
    parts.password = take(QStringLiteral("password"));
    parts.sslPassword = take(QStringLiteral("sslpassword"));
    parts.user = take(QStringLiteral("user"));
    const QString database = take(QStringLiteral("dbname"));
    const QString hosts = take(QStringLiteral("host"));
    const QString ports = take(QStringLiteral("port"));
    QString netloc = authority(hosts, ports);
    QStringList query;
    if (netloc.isEmpty()) {
        if (!hosts.isEmpty())
            query << QStringLiteral("host=") + encoded(hosts);
        if (!ports.isEmpty())
            query << QStringLiteral("port=") + encoded(ports);
    }
    if (keepUser && !parts.user.isEmpty())
        netloc.prepend(encoded(parts.user) + u'@');
    for (const auto& [key, value] : std::as_const(given))
        query << key + u'=' + encoded(value);
    parts.uri = QStringLiteral("postgresql://") + netloc;
    if (!database.isEmpty())
        parts.uri += u'/' + encoded(database);
    if (!query.isEmpty())
        parts.uri += (database.isEmpty() ? QStringLiteral("/?") : QStringLiteral("?")) + query.join(u'&');
    parts.ok = true;
    return parts;
}

QString dsnWithoutPassword(const QString& dsn)
{
    const DsnForm form = dsnForm(dsn);
    if (form == DsnForm::SqliteFile)
        return dsn;
    if (form == DsnForm::UnreadableConnection)
        return QString();
    const PgUriParts parts = splitPgUri(dsn, true);
    return parts.ok ? parts.uri : QString();
}

} // namespace db
