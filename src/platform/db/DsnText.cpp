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

// Where passwords stand in the text of a connection: in a URI the user part after its ":" and every
// "password" parameter; in a "key=value" string every value of "password", and when libpq cannot read
// the string, everything after the first "password =", since where the value ends is then unknown.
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
        static const QRegularExpression userPart(QStringLiteral(R"(://[^@/]*?:([^@/]*)@)"));
        static const QRegularExpression parameter(
            QStringLiteral(R"([?&]password=([^&]*))"), QRegularExpression::CaseInsensitiveOption);
        collect(userPart);
        collect(parameter);
    } else if (readable) {
        static const QRegularExpression value(QStringLiteral(R"((?:^|\s)password\s*=\s*('(?:[^'\\]|\\.)*'|\S*))"),
            QRegularExpression::CaseInsensitiveOption);
        collect(value);
    } else {
        static const QRegularExpression rest(QStringLiteral(R"((?:^|\s)password\s*=\s*(.*)$)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        collect(rest);
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start > b.start; });
    return spans;
}

QString masked(QString text, const QList<Span>& spans)
{
    for (const Span& span : spans)
        text.replace(span.start, span.length, kMask);
    return text;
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
    // A password spelled in a way the patterns miss (a percent-encoded keyword) leaves the DSN without
    // any password at all.
    QHash<QString, QString> values;
    if (!parseConnection(text.trimmed(), &values) || values.value(QStringLiteral("password"), kMask) != kMask)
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
    for (const Span& span : passwordSpans(dsn, readable)) {
        const QString value = dsn.mid(span.start, span.length);
        secrets << value << QUrl::fromPercentEncoding(value.toUtf8());
        if (!readable)
            secrets << value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    QHash<QString, QString> values;
    if (readable && parseConnection(dsn.trimmed(), &values))
        secrets << values.value(QStringLiteral("password"));
    std::sort(secrets.begin(), secrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& secret : std::as_const(secrets)) {
        if (secret.isEmpty() || secret == kMask)
            continue;
        // A short one is masked only where a message quotes it whole.
        if (secret.size() >= 4)
            out.replace(secret, kMask);
        else
            out.replace(u'"' + secret + u'"', u'"' + kMask + u'"');
    }
    return out;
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
        return QStringList { hosts.join(u','), values.value(QStringLiteral("hostaddr")),
            values.value(QStringLiteral("port")), values.value(QStringLiteral("dbname")),
            values.value(QStringLiteral("service")) };
    };
    return server(first) == server(second);
}

} // namespace db
