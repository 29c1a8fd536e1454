/*
 * Reduces a table's rows to a count and a digest that does not depend on their order, so that two
 * copies can be compared. Each value is appended to the text of the current row in a form that
 * marks nulls and states lengths. Ending the row hashes that text, adds the hash to four running
 * 64-bit sums and clears the text for the next row; values not followed by that call count for
 * nothing.
 */
#include "TableDigest.h"

#include <QCryptographicHash>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

QByteArray CanonicalDecimal(const QByteArray& number)
{
    const QByteArray text = number.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    QByteArray digits; // every digit, the point left out
    qsizetype point = -1; // how many of the digits stand before the point
    for (; i < text.size(); ++i) {
        if (isDigit(text[i]))
            digits += text[i];
        else if (text[i] == '.' && point < 0)
            point = digits.size();
        else
            break;
    }
    if (digits.isEmpty())
        return number;
    if (point < 0)
        point = digits.size();
    // Whatever follows the digits must be a complete exponent: "1.2.3", "12abc" and "1e" come back
    // unchanged.
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E')
            return number;
        bool ok = false;
        const int exponent = text.mid(i + 1).toInt(&ok);
        // The bound also limits how many zeros the padding below can add.
        if (!ok || exponent > 4000 || exponent < -4000)
            return number;
        // "1.25e+3" has digits 125 and point 1, now 4: padded to 1250. "1.5e-3" gets point -2,
        // then digits 0015 and point 0: 0.0015.
        point += exponent;
    }
    // Digits before the point when it stands before the first or after the last of them.
    while (point < 0) {
        digits.prepend('0');
        ++point;
    }
    while (point > digits.size())
        digits += '0';
    QByteArray whole = digits.left(point);
    QByteArray fraction = digits.mid(point);
    while (whole.size() > 1 && whole[0] == '0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = "0";
    while (!fraction.isEmpty() && fraction.endsWith('0'))
        fraction.chop(1);
    QByteArray out = whole;
    if (!fraction.isEmpty())
        out += '.' + fraction;
    if (negative && out != "0")
        out.prepend('-');
    return out;
}

void TableDigest::appendNull(QByteArray* text)
{
    *text += 'N';
}

void TableDigest::appendValue(QByteArray* text, Kind kind, const char* data, qsizetype size)
{
    if (kind == Kind::Decimal) {
        const QByteArray number = CanonicalDecimal(QByteArray(data, size));
        // 12.50 is appended as V4:12.5, just as 12.5 is.
        appendValue(text, Kind::Exact, number.constData(), number.size());
        return;
    }
    // Its length before it: no value's bytes can be taken for the next one's.
    *text += 'V';
    *text += QByteArray::number(size);
    *text += ':';
    text->append(data, size);
}

void TableDigest::addNull()
{
    appendNull(&m_row);
}

void TableDigest::addValue(Kind kind, const char* data, qsizetype size)
{
    appendValue(&m_row, kind, data, size);
}

QByteArray TableDigest::endRow()
{
    const QByteArray hash = QCryptographicHash::hash(m_row, QCryptographicHash::Sha256);
    for (int w = 0; w < 4; ++w) {
        quint64 word = 0;
        for (int b = 0; b < 8; ++b)
            word = (word << 8) | quint8(hash[w * 8 + b]);
        // The unsigned sum wraps modulo 2^64. A repeated row still changes it, where an exclusive
        // or would cancel the pair.
        m_sum[size_t(w)] += word;
    }
    ++m_rows;
    m_row.clear();
    return hash;
}

QString TableDigest::hex() const
{
    QString out;
    for (const quint64 word : m_sum)
        out += QStringLiteral("%1").arg(word, 16, 16, QLatin1Char('0'));
    return out;
}
