// Connection strings as an operator types them (ostrel-initdb's --dsn, the DSN of ostrel.ini, handed
// on to add-ins): what the program makes of the text is held to libpq's own reading of it
// (PQconninfoParse). The input is the text, as UTF-8.
//  - What it names (dsnForm): a "postgresql://" or "postgres://" URI, a "key=value" string libpq reads,
//    one it cannot read, or else a SQLite file.
//  - Taken apart (splitPgUri, dsnWithoutPassword): exactly when libpq reads it; the user, the password
//    and the key's password (sslpassword) are libpq's, and the URI made of the rest reads, with libpq,
//    as the same connection without either password (and without the user, unless kept).
//  - Shown (maskedDsn, maskDsnPasswords): the password masked in every form it can take, the key's
//    password as the password. A text libpq
//    reads is shown as one it reads as the same connection, with no password or "***"; a text it
//    cannot read shows nothing after a "password =" of a "key=value" string, nor the password of a
//    URI's user part or of any parameter whose name, percent-decoded, is "password"; a message that
//    quotes the text or its password shows neither.
//  - The same database (samePgDatabase): a readable text names the same database as itself and as
//    its URI without the password.
#include "FuzzSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/DsnText.h"
#include "platform/db/PgConnection.h"

#include <libpq-fe.h>

#include <QMap>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kMask = QStringLiteral("***");

// libpq's reading of a text: the keywords it gives a value, or why it reads none.
struct Libpq
{
    bool read = false;
    QString error;
    QMap<QString, QString> values;
};

Libpq libpqReading(const QString& text)
{
    Libpq out;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.toUtf8().constData(), &error);
    if (!options) {
        out.error = error ? QString::fromUtf8(error) : QStringLiteral("out of memory");
        PQfreemem(error);
        return out;
    }
    out.read = true;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val)
            out.values.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return out;
}

// The connection the values name, as libpq connects: an empty value is no value, one port stands for
// every host, and a list of ports all empty is the default port for each.
QMap<QString, QString> connectionOf(QMap<QString, QString> values)
{
    values.removeIf([](const auto& it) { return it.value().isEmpty(); });
    const QString hosts = values.value(QStringLiteral("host"), values.value(QStringLiteral("hostaddr")));
    const qsizetype count = hosts.isEmpty() ? 1 : hosts.split(u',').size();
    const QString port = values.value(QStringLiteral("port"));
    if (!port.isEmpty() && !port.contains(u',') && count > 1)
        values.insert(QStringLiteral("port"), QStringList(count, port).join(u','));
    if (!port.isEmpty() && port.count(u',') == port.size())
        values.remove(QStringLiteral("port"));
    return values;
}

QString describe(const QMap<QString, QString>& values)
{
    QStringList parts;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        parts << it.key() + u'=' + it.value();
    return parts.join(u' ');
}

// A text as a message may print it, its NULs shown.
QString visible(QString text)
{
    return text.replace(QChar(0), QStringLiteral("\\0"));
}

bool isUri(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

void checkForm(const QString& dsn, const Libpq& libpq)
{
    const QString text = dsn.trimmed();
    db::DsnForm expected = db::DsnForm::SqliteFile;
    if (isUri(text))
        expected = db::DsnForm::PgConnection;
    else if (!text.startsWith(QLatin1String("file:")) && text.contains(u'='))
        expected = libpq.read ? db::DsnForm::PgConnection : db::DsnForm::UnreadableConnection;
    QString why;
    const db::DsnForm form = db::dsnForm(dsn, &why);
    FUZZ_CHECK(form == expected, QStringLiteral("form %1, %2 expected").arg(int(form)).arg(int(expected)));
    FUZZ_CHECK(db::Connection::isPostgresDsn(dsn) == (expected == db::DsnForm::PgConnection), dsn);
    if (form == db::DsnForm::UnreadableConnection)
        FUZZ_CHECK(!why.isEmpty(), QStringLiteral("unreadable without a reason"));
}

// A URI made of the text reads as the same connection, less the password and, unless kept, the user.
void checkUri(const QString& uri, const Libpq& libpq, bool keepUser, const char* what)
{
    const Libpq again = libpqReading(uri);
    FUZZ_CHECK(again.read, QStringLiteral("%1: libpq cannot read \"%2\": %3").arg(what, uri, again.error));
    QMap<QString, QString> expected = libpq.values;
    expected.remove(QStringLiteral("password"));
    expected.remove(QStringLiteral("sslpassword"));
    if (!keepUser)
        expected.remove(QStringLiteral("user"));
    FUZZ_CHECK(connectionOf(again.values) == connectionOf(expected),
        QStringLiteral("%1: \"%2\" reads as\n  %3\nwhere the text reads as\n  %4")
            .arg(what, uri, describe(connectionOf(again.values)), describe(connectionOf(expected))));
}

void checkParts(const QString& dsn, const Libpq& libpq)
{
    for (const bool keepUser : { false, true }) {
        const db::PgUriParts parts = db::splitPgUri(dsn, keepUser);
        FUZZ_CHECK(parts.ok == libpq.read, QStringLiteral("taken apart: %1, libpq: %2").arg(parts.ok).arg(libpq.error));
        if (!parts.ok) {
            FUZZ_CHECK(!parts.error.isEmpty(), QStringLiteral("refused without a reason"));
            continue;
        }
        FUZZ_CHECK(parts.user == libpq.values.value(QStringLiteral("user")), parts.user);
        FUZZ_CHECK(parts.password == libpq.values.value(QStringLiteral("password")), QStringLiteral("the password"));
        FUZZ_CHECK(parts.sslPassword == libpq.values.value(QStringLiteral("sslpassword")),
            QStringLiteral("the key's password"));
        checkUri(parts.uri, libpq, keepUser, "splitPgUri");
    }
    const QString without = db::dsnWithoutPassword(dsn);
    const db::DsnForm form = db::dsnForm(dsn);
    if (form == db::DsnForm::SqliteFile)
        FUZZ_CHECK(without == dsn, without);
    else if (!libpq.read)
        FUZZ_CHECK(without.isEmpty(), QStringLiteral("a text libpq cannot read handed on: ") + without);
    else
        checkUri(without, libpq, true, "dsnWithoutPassword");
}

// Where passwords stand in a URI, as libpq reads one: the password of its user part (after the first
// ":" of what comes before an "@" that no "/" precedes) and the values of its parameters (after the
// first "?" past the user part, split at "&") whose names, percent-decoded, are "password" or
// "sslpassword" (in any letter case). Each as its start and length.
QList<std::pair<qsizetype, qsizetype>> uriPasswordPlaces(const QString& text)
{
    QList<std::pair<qsizetype, qsizetype>> places;
    const qsizetype authorityStart = text.indexOf(QLatin1String("://")) + 3;
    const qsizetype slash = text.indexOf(u'/', authorityStart);
    const QString authority = text.mid(authorityStart, slash < 0 ? -1 : slash - authorityStart);
    const qsizetype at = authority.indexOf(u'@');
    const qsizetype colon = authority.indexOf(u':');
    if (at >= 0 && colon >= 0 && colon < at)
        places.append({ authorityStart + colon + 1, at - colon - 1 });
    const qsizetype query = text.indexOf(u'?', at >= 0 ? authorityStart + at + 1 : authorityStart);
    if (query < 0)
        return places;
    qsizetype start = query + 1;
    for (const QString& parameter : text.mid(query + 1).split(u'&')) {
        const qsizetype equals = parameter.indexOf(u'=');
        const QString name = QUrl::fromPercentEncoding(parameter.left(equals).toUtf8());
        if (equals >= 0
            && (name.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("sslpassword"), Qt::CaseInsensitive) == 0))
            places.append({ start + equals + 1, parameter.size() - equals - 1 });
        start += parameter.size() + 1;
    }
    return places;
}

QStringList uriPasswords(const QString& text)
{
    QStringList values;
    for (const auto& [start, length] : uriPasswordPlaces(text))
        values << text.mid(start, length);
    return values;
}

// What stands for a part of a text taken out: a lone surrogate, which no text read from UTF-8 holds.
const QChar kTakenOut(0xD800);

// How many times a text shown holds a secret (overlapping ones each once): looked for once every mask is
// taken out of both, since a mask beside the text around it may spell a secret that begins or ends with
// "*" without showing it.
qsizetype timesShown(QString shown, QString secret)
{
    shown.replace(kMask, QString(kTakenOut));
    secret.replace(kMask, QString(kTakenOut));
    qsizetype times = 0;
    for (qsizetype at = shown.indexOf(secret); at >= 0; at = shown.indexOf(secret, at + 1))
        ++times;
    return times;
}

// Whether a text shown holds a secret at all.
bool shows(const QString& shown, const QString& secret)
{
    return timesShown(shown, secret) > 0;
}

// The passwords of a URI, as written and percent-decoded, that the text shows nowhere else: those of
// four characters or more, which a masked text must not show. A password that holds the mask itself
// counts by its stretches between masks: the mask put in its place, next to the text around it, may
// spell it again without showing any of it.
QStringList uriSecrets(const QString& text)
{
    const auto places = uriPasswordPlaces(text);
    QString elsewhere = text;
    for (auto it = places.crbegin(); it != places.crend(); ++it)
        if (it->second > 0) // an empty one takes nothing out
            elsewhere.replace(it->first, it->second, kTakenOut);
    QStringList secrets;
    for (const auto& [start, length] : places)
        for (const QString& password :
            { text.mid(start, length), QUrl::fromPercentEncoding(text.mid(start, length).toUtf8()) })
            for (const QString& secret : password.split(kMask))
                if (secret.size() >= 4 && !elsewhere.contains(secret))
                    secrets << secret;
    return secrets;
}

// The values of the "password" and "sslpassword" keywords of a "key=value" string, as written, read by libpq's grammar:
// a keyword, blanks, "=", blanks and a value, either in quotes or up to a blank, a backslash keeping
// the character after it; up to where the text leaves the grammar.
QStringList keyValuePasswords(const QString& text)
{
    const auto blank = [&](qsizetype i) {
        if (i >= text.size())
            return false;
        const char16_t c = text[i].unicode();
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
    };
    QStringList values;
    qsizetype i = 0;
    while (true) {
        while (blank(i))
            ++i;
        if (i >= text.size())
            break;
        const qsizetype keyStart = i;
        while (i < text.size() && !blank(i) && text[i] != u'=')
            ++i;
        const QString key = text.sliced(keyStart, i - keyStart);
        while (blank(i))
            ++i;
        if (i >= text.size() || text[i] != u'=')
            break;
        ++i;
        while (blank(i))
            ++i;
        const qsizetype valueStart = i;
        if (i < text.size() && text[i] == u'\'') {
            for (++i; i < text.size();) {
                if (text[i] == u'\\') {
                    i += 2;
                } else if (text[i++] == u'\'') {
                    break;
                }
            }
        } else {
            while (i < text.size() && !blank(i))
                i += text[i] == u'\\' ? 2 : 1;
        }
        i = qMin(i, text.size());
        if (key == QLatin1String("password") || key == QLatin1String("sslpassword"))
            values << text.sliced(valueStart, i - valueStart);
    }
    return values;
}

// Where the value of the first "password =" or "sslpassword =" of a "key=value" string begins: at the text's start,
// after a blank or after the quote that ends a value; -1 when there is none.
qsizetype keyValuePassword(const QString& text)
{
    static const QRegularExpression keyword(
        QStringLiteral(R"((?:^|[\s'])(?:ssl)?password\s*=\s*)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = keyword.match(text);
    return m.hasMatch() ? m.capturedEnd() : -1;
}

void checkMasked(const QString& dsn, const Libpq& libpq)
{
    const QString masked = db::maskedDsn(dsn);
    if (db::dsnForm(dsn) == db::DsnForm::SqliteFile) {
        FUZZ_CHECK(masked == dsn, masked);
        return;
    }
    const QString text = dsn.trimmed();
    if (libpq.read) {
        const Libpq shown = libpqReading(masked.trimmed());
        FUZZ_CHECK(shown.read, QStringLiteral("the masked text \"%1\" is no connection: %2").arg(masked, shown.error));
        for (const char* keyword : { "password", "sslpassword" }) {
            const QString password = shown.values.value(QLatin1String(keyword), kMask);
            FUZZ_CHECK(password == kMask || password.isEmpty(), QStringLiteral("shown: ") + masked);
        }
        // The rest as it was, but where a value holding what looks like a password is masked too.
        QMap<QString, QString> a = libpq.values;
        QMap<QString, QString> b = shown.values;
        for (const QString& keyword : { QStringLiteral("password"), QStringLiteral("sslpassword") }) {
            a.remove(keyword);
            b.remove(keyword);
        }
        a = connectionOf(a);
        b = connectionOf(b);
        bool same = a.keys() == b.keys();
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            same = same && (it.value() == b.value(it.key()) || b.value(it.key()).contains(kMask));
        bool looksLikePassword = false; // a value that holds "password" (the password itself among them)
        for (const QString& value : libpq.values)
            looksLikePassword = looksLikePassword || value.contains(QLatin1String("password"), Qt::CaseInsensitive);
        // A URI's every password counts, also one a later "password=" stands over in libpq's reading.
        if (isUri(text)) {
            for (const QString& value : uriPasswords(text))
                looksLikePassword = looksLikePassword || value.contains(QLatin1String("password"), Qt::CaseInsensitive);
        }
        // What looks like a password inside a value may be masked with what follows it; and libpq reads
        // a text up to its first NUL, where the masking looks at all of it. Either may show the text
        // otherwise, but never a password.
        FUZZ_CHECK(same || looksLikePassword || text.contains(QChar(0)),
            QStringLiteral("shown as another connection: \"%1\"\n  %2\n  %3").arg(masked, describe(a), describe(b)));
        // Every password written, not only the one libpq takes (in what it reads: up to a NUL).
        const QString m = masked.trimmed().section(QChar(0), 0, 0);
        for (const QString& value : isUri(m) ? uriPasswords(m) : keyValuePasswords(m))
            FUZZ_CHECK(
                value.isEmpty() || value == kMask || value == QLatin1String("''"), QStringLiteral("shown: ") + masked);
    } else if (isUri(text)) {
        for (const QString& secret : uriSecrets(text))
            FUZZ_CHECK(!shows(masked, secret), QStringLiteral("shown: %1 (%2)").arg(visible(masked), visible(secret)));
    } else {
        const qsizetype value = keyValuePassword(text);
        if (value >= 0) {
            const qsizetype shownValue = keyValuePassword(masked.trimmed());
            FUZZ_CHECK(shownValue >= 0 && (masked.trimmed().mid(shownValue) == kMask || value == text.size()),
                QStringLiteral("shown: ") + masked);
        }
    }

    // A message that quotes the text, or a password it holds, shows neither: the password libpq reads,
    // or, where it reads none, the words where a password stands. One of fewer than four characters is
    // masked where a message quotes it whole.
    QStringList secrets;
    if (libpq.read) {
        secrets << libpq.values.value(QStringLiteral("password")) << libpq.values.value(QStringLiteral("sslpassword"));
    } else if (isUri(text)) {
        for (const QString& value : uriPasswords(text))
            secrets << value << QUrl::fromPercentEncoding(value.toUtf8());
    } else if (const qsizetype value = keyValuePassword(text); value >= 0) {
        secrets << text.mid(value).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    QString message = QStringLiteral("connecting to \"%1\" failed: %2").arg(text, libpq.error);
    // The message's own words, every text it quotes taken out: a password such as "conn" or "fail" is
    // shown by a message only where it stands beyond them ("connecting" holds "conn" whatever is masked).
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
    const QString quote = u'"' + QString(kTakenOut) + u'"';
    QString words = QStringLiteral("connecting to %1 failed: %2").arg(quote, QString(libpq.error).replace(quoted, quote));
    for (const QString& secret : std::as_const(secrets)) {
        message += QStringLiteral("; password \"%1\" refused").arg(secret);
        words += QStringLiteral("; password %1 refused").arg(quote);
    }
    const auto showsBeyondWords
        = [&](const QString& shown, const QString& secret) { return timesShown(shown, secret) > timesShown(words, secret); };
    const QString shown = db::maskDsnPasswords(message, dsn);
    if (!masked.contains(text))
        FUZZ_CHECK(!shown.contains(text), QStringLiteral("a message shows the text: ") + shown);
    for (const QString& secret : std::as_const(secrets)) {
        if (secret.isEmpty() || secret == kMask)
            continue;
        // One that holds the mask is judged by its stretches between masks (see uriSecrets), those the
        // masked text itself does not show.
        if (secret.contains(kMask)) {
            for (const QString& stretch : secret.split(kMask))
                if (stretch.size() >= 4 && !masked.contains(stretch))
                    FUZZ_CHECK(!showsBeyondWords(shown, stretch),
                        QStringLiteral("a message shows \"%1\": %2").arg(visible(stretch), visible(shown)));
            continue;
        }
        if (secret.size() >= 4)
            FUZZ_CHECK(!showsBeyondWords(shown, secret),
                QStringLiteral("a message shows \"%1\": %2").arg(visible(secret), visible(shown)));
        else if (!secret.contains(u'"')) // a quote within it cannot be told from the quotes around it
            FUZZ_CHECK(!shown.contains(u'"' + secret + u'"'),
                QStringLiteral("a message shows \"%1\": %2").arg(visible(secret), visible(shown)));
    }
}

void checkSameDatabase(const QString& dsn, const Libpq& libpq)
{
    FUZZ_CHECK(db::samePgDatabase(dsn, dsn) == libpq.read, QStringLiteral("the same as itself"));
    if (libpq.read && db::dsnForm(dsn) == db::DsnForm::PgConnection)
        FUZZ_CHECK(db::samePgDatabase(dsn, db::dsnWithoutPassword(dsn)),
            QStringLiteral("another database than ") + visible(db::dsnWithoutPassword(dsn)));
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString dsn = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const Libpq libpq = libpqReading(dsn.trimmed());
    checkForm(dsn, libpq);
    checkParts(dsn, libpq);
    checkMasked(dsn, libpq);
    checkSameDatabase(dsn, libpq);
    return 0;
}
