#include "platform/text/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>

namespace gbk {
namespace {

QStringEncoder& encoder()
{
    thread_local QStringEncoder e("GBK");
    return e;
}

QStringDecoder& decoder()
{
    thread_local QStringDecoder d("GBK");
    return d;
}

// Byte lengths of BMP characters, filled on first use of each character (0 = not asked yet).
std::array<unsigned char, 65536>& lengthTable()
{
    thread_local std::array<unsigned char, 65536> table {};
    return table;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QByteArray encode(QStringView text)
{
    if (isAscii(text)) // GBK's single bytes are ASCII: the common case needs no converter
        return text.toLatin1();
    QStringEncoder& e = encoder();
    e.resetState();
    QByteArray out = e.encode(text);
    return out;
}

QString decode(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder& d = decoder();
    d.resetState();
    QString out = d.decode(bytes);
    return out;
}

int charByteLength(char16_t ch)
{
    if (ch < 0x80)
        return 1;
    auto& table = lengthTable();
    unsigned char& len = table[ch];
    if (len == 0) {
        const QChar c(ch);
        len = static_cast<unsigned char>(encode(QStringView(&c, 1)).size());
        if (len == 0)
            len = 1;
    }
    return len;
}

qsizetype byteLength(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size();) {
        const CharSize c = charSizeAt(text, i);
        n += c.bytes;
        i += c.units;
    }
    return n;
}

QString leftBytes(QStringView text, qsizetype maxBytes)
{
    qsizetype n = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const CharSize c = charSizeAt(text, i);
        if (n + c.bytes > maxBytes)
            break;
        n += c.bytes;
        i += c.units;
    }
    return text.left(i).toString();
}

CharIndex::CharIndex(QStringView text)
{
    m_bytes.reserve(text.size() + 1);
    m_units.reserve(text.size() + 1);
    qint32 bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const CharSize c = charSizeAt(text, i);
        m_bytes.push_back(bytes);
        m_units.push_back(qint32(i));
        bytes += c.bytes;
        i += c.units;
    }
    m_bytes.push_back(bytes);
    m_units.push_back(qint32(text.size()));
}

bool CharIndex::isBoundary(qsizetype bytePos) const
{
    return std::binary_search(m_bytes.begin(), m_bytes.end(), bytePos);
}

std::pair<qsizetype, qsizetype> CharIndex::unitRange(qsizetype start, qsizetype end) const
{
    // The first character that begins at or after start, up to the last boundary at or before end.
    const auto first = std::lower_bound(m_bytes.begin(), m_bytes.end(), start);
    const auto last = std::upper_bound(m_bytes.begin(), m_bytes.end(), end);
    if (first == m_bytes.end() || last == m_bytes.begin() || last - 1 <= first)
        return { 0, 0 };
    return { m_units[first - m_bytes.begin()], m_units[last - 1 - m_bytes.begin()] };
}

} // namespace gbk
