/*
 * Converts MARC text to and from the escapes and dumps of wide mode. Text bound for SQL passes
 * through MarcTextArgument, which writes each UTF-16 unit as four hexadecimal digits. Rows read
 * back pass through LIB_DB_SelectDump, which hands the matching cells to DumpToText, where
 * nextByte walks the list two bytes per unit. gUnicodeMarc is looked at on each call of the two
 * outer functions, not by the converters themselves.
 */
#include "marc/WideStorage.h"

#include "core/LibDb.h"

QString ToUnistrEscapes(QStringView text)
{
    static const char16_t hex[] = u"0123456789ABCDEF";
    QString out;
    out.reserve(text.size() * 5);
    // A character beyond U+FFFF is two code units and gives two escapes: U+20000 becomes
    // \D840\DC00.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out += u'\\';
        out += QChar(hex[(u >> 12) & 0xF]);
        out += QChar(hex[(u >> 8) & 0xF]);
        out += QChar(hex[(u >> 4) & 0xF]);
        out += QChar(hex[u & 0xF]);
    }
    return out;
}

QString MarcTextArgument(QStringView text)
{
    if (!gUnicodeMarc || text.isEmpty())
        return QuoteSqlText(text.toString());
    QString out;
    // Five characters per unit, and ten for unistr(' and ') together.
    out.reserve(text.size() * 5 + 10);
    out += QLatin1String("unistr('");
    out += ToUnistrEscapes(text);
    out += QLatin1String("')");
    return out;
}

namespace {

// One byte written as one or two hexadecimal digits, either case, blanks around them allowed; -1
// when it is not.
int hexByte(QStringView digits)
{
    digits = digits.trimmed();
    if (digits.isEmpty() || digits.size() > 2)
        return -1;
    int value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        const int digit = (u >= u'0' && u <= u'9') ? u - u'0'
            : (u >= u'a' && u <= u'f')             ? u - u'a' + 10
            : (u >= u'A' && u <= u'F')             ? u - u'A' + 10
                                                   : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The byte of the list's piece that begins at position at; at moves past the piece's comma, to -1
// after the last piece.
int nextByte(QStringView list, qsizetype& at)
{
    const qsizetype comma = list.indexOf(u',', at);
    const QStringView piece = comma < 0 ? list.mid(at) : list.mid(at, comma - at);
    at = comma < 0 ? -1 : comma + 1;
    return hexByte(piece);
}

} // namespace

QString DumpToText(const QString& dumpValue, bool* ok)
{
    if (ok)
        *ok = true;
    if (dumpValue.isEmpty() || dumpValue == QLatin1String("NULL"))
        return QString();
    const qsizetype colon = dumpValue.indexOf(u':');
    // A value without a colon, or with nothing behind it, counts as an empty text, not as an
    // unreadable one.
    const QStringView bytes = colon < 0 ? QStringView() : QStringView(dumpValue).mid(colon + 1).trimmed();
    if (bytes.isEmpty())
        return QString();
    QString out;
    out.reserve(bytes.size() / 5 + 1);
    qsizetype at = 0;
    while (at >= 0) {
        const int hi = nextByte(bytes, at);
        // An odd number of bytes takes 0 as its last low byte: a list of just 4e gives U+4E00. The
        // test keeps nextByte from being called with -1.
        const int lo = at >= 0 ? nextByte(bytes, at) : 0;
        if (hi < 0 || lo < 0) {
            if (ok)
                *ok = false;
            return QString();
        }
        out += QChar(char16_t((hi << 8) | lo));
    }
    return out;
}

short LIB_DB_SelectDump(const QString& sql, ResultShape& result)
{
    if (!gUnicodeMarc)
        return LIB_DB_SelectRows(sql, result);
    QString badDump;
    ResultShape shape;
    // The callback returns nothing and so cannot stop the select: the first unreadable cell is
    // kept in badDump and later cells are passed over. Rows gather in shape, so a failure leaves
    // result as it was.
    const short status = LIB_DB_SelectRows(sql, shape, [&](QString& cell) {
        if (!badDump.isEmpty() || !(cell.startsWith(QLatin1String("Typ=")) || cell == QLatin1String("NULL")))
            return;
        bool ok = true;
        const QString text = DumpToText(cell, &ok);
        if (ok)
            cell = text;
        else
            badDump = cell;
    });
    if (status < 0)
        return status;
    if (!badDump.isEmpty()) {
        FillErrorRecord(ErrKind::Select, -1, QStringLiteral("无法解读的dump值：") + badDump.left(80),
            QStringLiteral("LIB_DB_Select"));
        return -1;
    }
    result = std::move(shape);
    return 0;
}
