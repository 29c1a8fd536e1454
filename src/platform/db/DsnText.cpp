#include "platform/db/DsnText.h"

#include "platform/db/PgConnection.h"

#include <libpq-fe.h>

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace db {
namespace {

const QString kMask = QStringLiteral("***");

bool isPgUri(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// The keywords and values libpq reads from the text; false when it reads none.
bool parseConnection(const QString& text, QHash<QString, QString>* values, QString* why = nullptr)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.toUtf8().constData(), &error);
    if (!options) {
        if (why)
            *why = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        return false;
    }
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (o->val && values)
            values->insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    }
    PQconninfoFree(options);
    return true;
}

struct Span
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// The keywords whose values libpq takes as secrets: the password and the password of the client's key.
bool isPasswordKeyword(const QString& name)
{
    return name.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("sslpassword"), Qt::CaseInsensitive) == 0;
}

// Where passwords stand in the text of a connection: in a URI the user part after its ":" and every
// parameter whose name, percent-decoded, is "password" or "sslpassword"; in a "key=value" string every
// value of either, and when libpq cannot read the string, everything after the first "password =" or
// "sslpassword =", since where the value ends is then unknown.
QList<Span> passwordSpans(const QString& text, bool readable)
{
    QList<Span> spans;
    const auto collect = [&](const QRegularExpression& pattern) {
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength(1) > 0)
                spans.append({ m.capturedStart(1), m.capturedLength(1) });
        }
    };
    if (isPgUri(text.trimmed())) {
        // The user part ends at an "@" no "/" precedes. A "password=" found inside it takes its value no
        // further than that "@": the user part's own span masks the rest of it, and the "@" stays, so the
        // masked text names the same host and database as the text.
        const qsizetype authority = text.indexOf(QLatin1String("://")) + 3;
        const qsizetype slash = text.indexOf(u'/', authority);
        const qsizetype at = text.indexOf(u'@', authority);
        const qsizetype userEnd = at >= 0 && (slash < 0 || at < slash) ? at : -1;
        const auto addValue = [&](qsizetype valueStart, qsizetype valueLength) {
            if (valueStart < userEnd && valueStart + valueLength > userEnd)
                valueLength = userEnd - valueStart;
            if (valueLength > 0)
                spans.append({ valueStart, valueLength });
        };
        static const QRegularExpression userPart(QStringLiteral(R"(://[^@/]*?:([^@/]*)@)"));
        static const QRegularExpression password(
            QStringLiteral(R"([?&](?:ssl)?password=([^&]*))"), QRegularExpression::CaseInsensitiveOption);
        collect(userPart);
        for (auto it = password.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            addValue(m.capturedStart(1), m.capturedLength(1));
        }
        // libpq decodes a parameter's name as it decodes its value: "pass%77ord" is "password" too. The
        // parameters are looked for as the patterns find them, and as libpq finds them: after the first
        // "?" that follows the user part, split at "&".
        const auto addIfPassword
            = [&](qsizetype nameStart, qsizetype nameLength, qsizetype valueStart, qsizetype valueLength) {
                  const QString name = QUrl::fromPercentEncoding(text.mid(nameStart, nameLength).toUtf8());
                  if (isPasswordKeyword(name))
                      addValue(valueStart, valueLength);
              };
        static const QRegularExpression parameter(QStringLiteral(R"([?&]([^&=]*)=([^&]*))"));
        for (auto it = parameter.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            addIfPassword(m.capturedStart(1), m.capturedLength(1), m.capturedStart(2), m.capturedLength(2));
        }
        const qsizetype query = text.indexOf(u'?', userEnd >= 0 ? userEnd + 1 : authority);
        for (qsizetype start = query + 1; query >= 0 && start <= text.size();) {
            qsizetype end = text.indexOf(u'&', start);
            if (end < 0)
                end = text.size();
            const qsizetype equals = text.indexOf(u'=', start);
            if (equals >= 0 && equals < end)
                addIfPassword(start, equals - start, equals + 1, end - equals - 1);
            start = end + 1;
        }
    } else if (readable) {
        // A keyword begins the text, or follows a blank or the quote that ends the value before it.
        static const QRegularExpression value(
            QStringLiteral(R"((?:^|[\s'])(?:ssl)?password\s*=\s*('(?:[^'\\]|\\.)*'|\S*))"),
            QRegularExpression::CaseInsensitiveOption);
        collect(value);
    } else {
        static const QRegularExpression rest(QStringLiteral(R"((?:^|[\s'])(?:ssl)?password\s*=\s*(.*)$)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        collect(rest);
    }
    return spans;
}

// Two patterns may find one password, or spans that overlap: spans that meet are masked as one.
QString masked(QString text, QList<Span> spans)
{
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    QList<Span> merged;
    for (const Span& span : std::as_const(spans)) {
        if (!merged.isEmpty() && span.start <= merged.last().start + merged.last().length) {
            Span& last = merged.last();
            last.length = qMax(last.start + last.length, span.start + span.length) - last.start;
        } else {
            merged.append(span);
        }
    }
    for (auto span = merged.crbegin(); span != merged.crend(); ++span)
        text.replace(span->start, span->length, kMask);
    return text;
}

// Every place of the text where a password stands holds the mask.
bool onlyMasksWherePasswordsStand(const QString& text)
{
    const QList<Span> spans = passwordSpans(text, true);
    return std::all_of(
        spans.cbegin(), spans.cend(), [&](const Span& span) { return text.mid(span.start, span.length) == kMask; });
}

// libpq quotes a piece of a text it cannot read (the parameter where it stopped, the text up to a NUL
// byte), which may hold part of a password without the whole: where in message a quoted piece of given
// reaches into one of its password spans. A password may hold a quote itself, so the quotes are not
// paired in order: the text between any two of them is a piece libpq may have quoted.
QList<Span> quotedPiecesOfPasswords(const QString& message, const QString& given, const QList<Span>& spans)
{
    const auto reachesPassword = [&](qsizetype at, qsizetype length) {
        return std::any_of(spans.cbegin(), spans.cend(),
            [&](const Span& span) { return at < span.start + span.length && span.start < at + length; });
    };
    QList<qsizetype> quotes;
    for (qsizetype at = message.indexOf(u'"'); at >= 0; at = message.indexOf(u'"', at + 1))
        quotes.append(at);
    QList<Span> pieces;
    for (qsizetype i = 0; i < quotes.size(); ++i) {
        for (qsizetype j = i + 1; j < quotes.size(); ++j) {
            const qsizetype start = quotes[i] + 1;
            const qsizetype length = quotes[j] - start;
            if (length <= 0)
                continue;
            const QString piece = message.mid(start, length);
            for (qsizetype at = given.indexOf(piece); at >= 0; at = given.indexOf(piece, at + 1)) {
                if (reachesPassword(at, piece.size())) {
                    pieces.append({ start, length });
                    break;
                }
            }
        }
    }
    return pieces;
}

bool readableConnection(const QString& dsn)
{
    return parseConnection(dsn.trimmed(), nullptr);
}

} // namespace

DsnForm dsnForm(const QString& dsn, QString* why)
{
    const QString text = dsn.trimmed();
    if (isPgUri(text))
        return DsnForm::PgConnection;
    // SQLite's own URIs hold "=" in their parameters.
    if (text.startsWith(QLatin1String("file:")) || !text.contains(u'='))
        return DsnForm::SqliteFile;
    QString error;
    if (parseConnection(text, nullptr, &error))
        return DsnForm::PgConnection;
    if (why)
        *why = maskDsnPasswords(error, text);
    return DsnForm::UnreadableConnection;
}

QString maskedDsn(const QString& dsn)
{
    if (dsnForm(dsn) == DsnForm::SqliteFile)
        return dsn;
    const bool readable = readableConnection(dsn);
    const QString text = masked(dsn, passwordSpans(dsn, readable));
    if (!readable)
        return text;
    // A password spelled in a way the patterns miss leaves the DSN without any password at all; so does
    // a mask that took in a "/" or "@" the text's reading stands on, after which the masked text reads
    // as another connection, with a password where the text had none.
    QHash<QString, QString> values;
    if (!parseConnection(text.trimmed(), &values) || values.value(QStringLiteral("password"), kMask) != kMask
        || values.value(QStringLiteral("sslpassword"), kMask) != kMask || !onlyMasksWherePasswordsStand(text))
        return dsnWithoutPassword(dsn);
    return text;
}

QString maskDsnPasswords(const QString& text, const QString& dsn)
{
    QString out = text;
    if (!dsn.trimmed().isEmpty())
        out.replace(dsn.trimmed(), maskedDsn(dsn));
    const bool readable = readableConnection(dsn);
    QStringList secrets;
    // The text libpq reads, without the blanks around it: a last password would otherwise take them in.
    const QString given = dsn.trimmed();
    const QList<Span> spans = passwordSpans(given, readable);
    for (const Span& span : spans) {
        const QString value = given.mid(span.start, span.length);
        secrets << value << QUrl::fromPercentEncoding(value.toUtf8());
        if (!readable)
            secrets << value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    QHash<QString, QString> values;
    if (readable && parseConnection(dsn.trimmed(), &values))
        secrets << values.value(QStringLiteral("password")) << values.value(QStringLiteral("sslpassword"));
    // Every place to mask is found in the same text and masked at once: masking one place first (a
    // quoted piece, a shorter password) could cut through another password the text shows, so that
    // the rest of it no longer reads as that password and stays shown.
    QList<Span> places = readable ? QList<Span>() : quotedPiecesOfPasswords(out, given, spans);
    for (const QString& secret : std::as_const(secrets)) {
        if (secret.isEmpty() || secret == kMask)
            continue;
        // A short one is masked only where a message quotes it whole.
        const QString shown = secret.size() >= 4 ? secret : u'"' + secret + u'"';
        const qsizetype skip = secret.size() >= 4 ? 0 : 1;
        for (qsizetype at = out.indexOf(shown); at >= 0; at = out.indexOf(shown, at + 1))
            places.append({ at + skip, secret.size() });
    }
    return masked(out, places);
}

QStringList hostsReachedWithoutVerifiedTls(const QString& dsn)
{
    QHash<QString, QString> values;
    if (dsnForm(dsn) != DsnForm::PgConnection || !parseConnection(dsn.trimmed(), &values))
        return {};
    // libpq takes what the text leaves out from its environment.
    const auto setting = [&](const char* keyword, const char* variable) {
        const QString value = values.value(QLatin1String(keyword));
        return value.isEmpty() ? qEnvironmentVariable(variable) : value;
    };
    if (setting("sslmode", "PGSSLMODE") == QLatin1String("verify-full"))
        return {};
    // Where libpq connects: a host's address when one is given, else its name; none is the local socket.
    const QStringList names = setting("host", "PGHOST").split(u',');
    const QStringList addresses = setting("hostaddr", "PGHOSTADDR").split(u',');
    QStringList remote;
    for (qsizetype i = 0; i < qMax(names.size(), addresses.size()); ++i) {
        const QString address = addresses.value(i).trimmed();
        const QString host = address.isEmpty() ? names.value(i).trimmed() : address;
        const bool local = host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@')
            || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
            || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
        if (!local && !remote.contains(host))
            remote << host;
    }
    return remote;
}

bool dsnHoldsPassword(const QString& dsn)
{
    if (dsnForm(dsn) == DsnForm::SqliteFile)
        return false;
    const QString text = dsn.trimmed();
    const bool readable = readableConnection(text);
    if (!passwordSpans(text, readable).isEmpty())
        return true;
    QHash<QString, QString> values;
    return readable && parseConnection(text, &values)
        && !(values.value(QStringLiteral("password")).isEmpty()
            && values.value(QStringLiteral("sslpassword")).isEmpty());
}

bool samePgDatabase(const QString& a, const QString& b)
{
    QHash<QString, QString> first;
    QHash<QString, QString> second;
    if (!parseConnection(a.trimmed(), &first) || !parseConnection(b.trimmed(), &second))
        return false;
    const auto server = [](const QHash<QString, QString>& values) {
        QStringList hosts = values.value(QStringLiteral("host")).split(u',');
        for (QString& host : hosts) {
            if (!host.startsWith(u'/'))
                host = host.toLower(); // a name, not a socket folder
        }
        // One port stands for every host, and ports all left empty are the default port of each: as
        // libpq reads them, "host=a,b port=5433" is "postgresql://a:5433,b:5433", and
        // "postgresql://a,b" (whose ports libpq reads as ",") is "host=a,b".
        const QString hostaddr = values.value(QStringLiteral("hostaddr"));
        const qsizetype count = (hosts.join(u',').isEmpty() ? hostaddr : hosts.join(u',')).split(u',').size();
        QString ports = values.value(QStringLiteral("port"));
        if (!ports.isEmpty() && !ports.contains(u',') && count > 1)
            ports = QStringList(count, ports).join(u',');
        if (ports.count(u',') == ports.size())
            ports.clear();
        return QStringList { hosts.join(u','), hostaddr, ports, values.value(QStringLiteral("dbname")),
            values.value(QStringLiteral("service")) };
    };
    return server(first) == server(second);
}

} // namespace db
