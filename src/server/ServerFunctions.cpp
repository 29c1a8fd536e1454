/*
 * Gives SQLite connections the Oracle functions nvl, to_number, chr, unistr and dump, and a
 * function for the program's local time. An open hook registers them on the connection it is
 * handed and leaves other kinds of connection alone. A function reports bad input through its
 * error string and returns NULL with it. DumpValue does the work of both forms of dump and can
 * also be called directly.
 */
#include "server/ServerFunctions.h"

#include "platform/db/Procedures.h"
#include "platform/db/ServerClock.h"
#include "platform/db/SqliteConnection.h"

namespace server {

namespace {

void appendByte(QString& out, int byte, int format)
{
    static const char16_t hex[] = u"0123456789abcdef";
    // Hexadecimal digits come without a leading zero, so 10 gives "a" and 65 gives "41". A format
    // other than 16 gives decimal.
    if (format == 16) {
        if (byte >= 16)
            out += QChar(hex[byte >> 4]);
        out += QChar(hex[byte & 15]);
        return;
    }
    if (byte >= 100)
        out += QChar(u'0' + byte / 100);
    // The remainder keeps the tens digit alone: for 105, 105 / 10 % 10 is 0, which keeps the zero
    // in the middle.
    if (byte >= 10)
        out += QChar(u'0' + byte / 10 % 10);
    out += QChar(u'0' + byte % 10);
}

} // namespace

QString DumpValue(const QVariant& value, int format)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    const QString text = value.toString();
    // An empty text counts as NULL, as it does in Oracle.
    if (text.isEmpty())
        return QStringLiteral("NULL");
    QString out;
    // A character takes at most eight places, as in "255,255,": two bytes of three digits, each
    // with a comma.
    out.reserve(20 + text.size() * 8);
    // The length counts bytes, two for each UTF-16 unit, the high byte first. "A" in format 10
    // gives "Typ=1 Len=2: 0,65".
    out += QStringLiteral("Typ=1 Len=%1: ").arg(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (i > 0)
            out += u',';
        appendByte(out, u >> 8, format);
        out += u',';
        appendByte(out, u & 0xff, format);
    }
    return out;
}

void InstallSqliteFunctions()
{
    db::Connection::addOpenHook([](db::Connection& c) {
        auto* lite = dynamic_cast<db::SqliteConnection*>(&c);
        if (!lite)
            return;
        // The embedded database's date and time are the program's: every stamp a statement takes from
        // it reads this computer's clock in its zone, right in every year, at each call.
        lite->createFunction(
            QLatin1String(db::kProgramLocalTimeFunction), 1,
            [](const QVariantList& a, QString*) -> QVariant { return db::ProgramLocalNow().toString(a[0].toString()); },
            false);
        lite->createFunction(QStringLiteral("nvl"), 2, [](const QVariantList& a, QString*) {
            return a[0].isNull() ? a[1] : a[0];
        });
        lite->createFunction(QStringLiteral("to_number"), 1, [](const QVariantList& a, QString* error) -> QVariant {
            const QString t = a[0].toString().trimmed();
            if (a[0].isNull() || t.isEmpty())
                return QVariant();
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (!ok) {
                *error = QStringLiteral("ORA-01722: invalid number");
                return QVariant();
            }
            return d;
        });
        lite->createFunction(QStringLiteral("chr"), 1, [](const QVariantList& a, QString*) -> QVariant {
            if (a[0].isNull())
                return QVariant();
            // The cast keeps the low 16 bits, so the result is a single UTF-16 unit: 65 gives "A".
            return QString(QChar(char16_t(a[0].toInt())));
        });
        lite->createFunction(QStringLiteral("unistr"), 1, [](const QVariantList& a, QString* error) -> QVariant {
            if (a[0].isNull())
                return QVariant();
            const auto text = db::decodeUnistr(a[0].toString());
            if (!text) {
                *error = QStringLiteral("ORA-30186: '\\' must be followed by four hexadecimal characters or another '\\'");
                return QVariant();
            }
            // A text that decodes to nothing is returned as NULL, again as Oracle treats an empty
            // string.
            return text->isEmpty() ? QVariant() : QVariant(*text);
        });
        // SQLite tells functions of one name apart by their argument count, so dump is registered
        // twice; this form uses decimal.
        lite->createFunction(QStringLiteral("dump"), 1, [](const QVariantList& a, QString*) -> QVariant {
            return DumpValue(a[0], 10);
        });
        lite->createFunction(QStringLiteral("dump"), 2, [](const QVariantList& a, QString*) -> QVariant {
            return DumpValue(a[0], a[1].toInt());
        });
    });
}

} // namespace server
