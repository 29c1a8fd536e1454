#include "platform/text/Gbk.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

QByteArray converterEncode(QStringView text)
{
    QStringEncoder& e = encoder();
    e.resetState();
    QByteArray out = e.encode(text);
    return out;
}

QString converterDecode(QByteArrayView bytes)
{
    QStringDecoder& d = decoder();
    d.resetState();
    QString out = d.decode(bytes);
    return out;
}

// A byte that begins no character stands as U+F700 + the byte: the converter maps no character of
// this private-use block, so the escape is never mistaken for text.
constexpr char16_t kByteEscape = 0xF700;

// The character of each double-byte sequence (lead 0x81-0xFE, trail 0x40-0xFE but 0x7F) as the
// converter reads it, and of each single byte from 0x80 up that it reads alone; 0 where it reads none.
struct PairTable
{
    PairTable()
    {
        // A lead byte's pairs are read in one call, a line feed after each: a line feed is no trail
        // byte, so the converter never takes it into a pair and reads each pair as it reads the pair
        // alone. The table is made at the first decoding of a process; a call a pair made it cost more
        // than a whole file of records.
        constexpr int kTrails = 0xFE - 0x40 + 1;
        QByteArray row(3 * kTrails, '\n');
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int t = 0; t < kTrails; ++t) {
                row[3 * t] = char(lead);
                row[3 * t + 1] = char(0x40 + t);
            }
            const QString read = converterDecode(row);
            const QList<QStringView> pairs = QStringView(read).split(u'\n');
            for (int t = 0; t < kTrails && pairs.size() == kTrails + 1; ++t) {
                const QStringView s = pairs[t];
                if (0x40 + t != 0x7F && s.size() == 1 && s[0] != QChar::ReplacementCharacter)
                    chars[index(lead, 0x40 + t)] = s[0].unicode();
            }
            if (pairs.size() != kTrails + 1)
                readPairsAlone(lead);
        }
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char single = char(b);
            const QString s = converterDecode(QByteArrayView(&single, 1));
            if (s.size() == 1 && s[0] != QChar::ReplacementCharacter)
                singles[b - 0x80] = s[0].unicode();
        }
    }
    // The pairs of a lead byte, each read in a call of its own.
    void readPairsAlone(int lead)
    {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = { char(lead), char(trail) };
            const QString s = converterDecode(QByteArrayView(pair, 2));
            chars[index(lead, trail)]
                = trail != 0x7F && s.size() == 1 && s[0] != QChar::ReplacementCharacter ? s[0].unicode() : 0;
        }
    }
    static int index(int lead, int trail) { return (lead - 0x81) * 191 + (trail - 0x40); }
    std::array<char16_t, 126 * 191> chars {};
    std::array<char16_t, 128> singles {};
};

const PairTable& pairTable()
{
    static const PairTable table;
    return table;
}

// The byte an escape stands for, 0 when ch is no escape.
int escapedByte(char16_t ch)
{
    if (ch < kByteEscape + 0x80 || ch > kByteEscape + 0xFF)
        return 0;
    const int b = ch - kByteEscape;
    return pairTable().singles[b - 0x80] == 0 ? b : 0;
}

// What the converter writes for each BMP character that is no surrogate, asked once per character:
// 0 = not asked yet, else 0x10000 * (byte count + 1) + the bytes (first byte high), with kMissing
// set when GBK lacks the character (the converter wrote a replacement, or bytes that read back as
// another character).
constexpr quint32 kMissing = 0x80000000u;

std::array<quint32, 65536>& encodeTable()
{
    thread_local std::array<quint32, 65536> table {};
    return table;
}

quint32 encoded(char16_t ch)
{
    quint32& entry = encodeTable()[ch];
    if (entry == 0) {
        if (const int b = escapedByte(ch)) {
            entry = 0x10000 * 2 + quint32(b);
            return entry;
        }
        const QChar c(ch);
        const QByteArray bytes = converterEncode(QStringView(&c, 1));
        quint32 value = 0;
        for (qsizetype i = 0; i < bytes.size() && i < 2; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[i]);
        entry = 0x10000 * (quint32(qMin<qsizetype>(bytes.size(), 2)) + 1) + value;
        if (bytes.isEmpty() || bytes.size() > 2 || converterDecode(bytes) != QStringView(&c, 1))
            entry |= kMissing;
    }
    return entry;
}

// Encodes character by character through the table. With exact set, stops at the first character
// GBK lacks and returns its code unit; otherwise writes "?" for it. -1 when every character was written.
qsizetype encodeInto(QStringView text, QByteArray& out, bool exact)
{
    out.resize(text.size() * 2);
    char* dst = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < 0x80) {
            dst[n++] = char(ch);
            continue;
        }
        const quint32 e = QChar::isSurrogate(ch) ? kMissing : encoded(ch);
        if (e & kMissing) {
            if (exact) {
                out.clear();
                return i;
            }
            dst[n++] = '?';
            if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i; // a pair is one character
            continue;
        }
        const int length = int((e >> 16) & 0x3) - 1;
        if (length == 2)
            dst[n++] = char((e >> 8) & 0xFF);
        if (length >= 1)
            dst[n++] = char(e & 0xFF);
    }
    out.truncate(n);
    return -1;
}

} // namespace

QByteArray encode(QStringView text)
{
    QByteArray out;
    encodeInto(text, out, false);
    return out;
}

bool encodeExact(QStringView text, QByteArray& out, qsizetype* missingAt)
{
    const qsizetype at = encodeInto(text, out, true);
    if (missingAt)
        *missingAt = at;
    return at < 0;
}

QByteArray encodeWithNumbers(QStringView text)
{
    QByteArray out;
    while (true) {
        QByteArray part;
        const qsizetype at = encodeInto(text, part, true);
        if (at < 0)
            return out + part;
        encodeInto(text.left(at), part, false);
        out += part;
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        out += "<U+" + QByteArray::number(uint(code), 16).toUpper().rightJustified(4, '0') + '>';
        text = text.mid(at + (pair ? 2 : 1));
    }
}

qsizetype firstMissing(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch >= 0x80 && (QChar::isSurrogate(ch) || (encoded(ch) & kMissing)))
            return i;
    }
    return -1;
}

QString describeChar(QStringView text, qsizetype i)
{
    if (i < 0 || i >= text.size())
        return QString();
    char32_t code = text[i].unicode();
    qsizetype units = 1;
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text[i], text[i + 1]);
        units = 2;
    }
    const QString number = QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    if (code < 0x20 || QChar::isSurrogate(code))
        return number; // nothing to show
    return QStringLiteral("“%1”（%2）").arg(text.mid(i, units).toString(), number);
}

// Both tables cover every byte sequence: a pair the converter reads, a single byte it reads alone, or
// else one escaped byte (the byte after it is read afresh).
namespace {

// Widens the run of ASCII at the head of src, up to N bytes (16 or 8), into dst: how many bytes it
// took (at least 1, src[0] being ASCII). All N places of dst are written, and N bytes of src must be
// there. MARC data is ASCII between short Chinese runs (tags, codes, digits, call numbers, Latin text);
// the ends of fields and the ASCII between Chinese runs are mostly shorter than sixteen.
template <int N> qsizetype widenAscii(const char* src, char16_t* dst)
{
    static_assert(N == 16 || N == 8);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if constexpr (N == 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(bytes, zero));
        const unsigned high = unsigned(_mm_movemask_epi8(bytes)); // a bit for each byte from 0x80 up
        return high ? std::countr_zero(high) : N;
    } else {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(bytes, zero));
        const unsigned high = unsigned(_mm_movemask_epi8(bytes)) & 0xFF;
        return high ? std::countr_zero(high) : N;
    }
#else
    qsizetype k = 0;
    while (k < N && static_cast<unsigned char>(src[k]) < 0x80) {
        dst[k] = char16_t(static_cast<unsigned char>(src[k]));
        ++k;
    }
    return k;
#endif
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    decode(bytes, out);
    return out;
}

void decode(QByteArrayView bytes, QString& out)
{
    out.resize(bytes.size());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const char* src = bytes.data();
    const qsizetype size = bytes.size();
    // Each byte gives at most one code unit, so dst never runs ahead of src: n <= i.
    qsizetype n = 0;
    qsizetype i = 0;
    const PairTable* tables = nullptr;
    while (i < size) {
        const int b = static_cast<unsigned char>(src[i]);
        if (b < 0x80) {
            if (size - i >= 8) {
                const qsizetype run
                    = size - i >= 16 ? widenAscii<16>(src + i, dst + n) : widenAscii<8>(src + i, dst + n);
                n += run;
                i += run;
                continue;
            }
            // The end of a field, shorter than eight bytes: ASCII as far as it goes.
            do {
                dst[n++] = char16_t(static_cast<unsigned char>(src[i++]));
            } while (i < size && static_cast<unsigned char>(src[i]) < 0x80);
            continue;
        }
        if (!tables)
            tables = &pairTable();
        // A run of double-byte characters, as Chinese text comes, each looked up at once.
        const qsizetype runStart = i;
        while (i + 1 < size) {
            const int lead = static_cast<unsigned char>(src[i]);
            const int trail = static_cast<unsigned char>(src[i + 1]);
            if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE)
                break;
            const char16_t ch = tables->chars[PairTable::index(lead, trail)];
            if (ch == 0)
                break;
            dst[n++] = ch;
            i += 2;
        }
        if (i != runStart)
            continue;
        // A byte that begins no pair the converter reads: read alone, or else escaped.
        const char16_t single = tables->singles[b - 0x80];
        dst[n++] = single ? single : char16_t(kByteEscape + b);
        ++i;
    }
    out.truncate(n);
}

bool decodeExact(QByteArrayView bytes, QString& out)
{
    out = decode(bytes);
    for (const QChar ch : std::as_const(out))
        if (escapedByte(ch.unicode()) != 0)
            return false;
    return true;
}

bool readsWhole(QByteArrayView bytes)
{
    const PairTable& tables = pairTable();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const int lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 < size && lead >= 0x81 && lead <= 0xFE) {
            const int trail = static_cast<unsigned char>(bytes[i + 1]);
            if (trail >= 0x40 && trail <= 0xFE && tables.chars[PairTable::index(lead, trail)] != 0) {
                i += 2;
                continue;
            }
        }
        // No pair: GB18030's four bytes, or a byte that begins no character of the code page (the
        // converter's readings of a lone 80 or FF, which GB18030 and most GBK readers refuse, among them).
        if (i + 4 > size || fourByteCharAt(decode(bytes.sliced(i, 4)), 0) == 0)
            return false;
        i += 4;
    }
    return true;
}

char32_t fourByteCharAt(QStringView decoded, qsizetype i)
{
    if (i < 0 || i + 4 > decoded.size())
        return 0;
    const auto leadByte = [&decoded](qsizetype k) {
        const int b = escapedByte(decoded[k].unicode());
        return b >= 0x81 && b <= 0xFE ? b : 0;
    };
    const auto digit = [&decoded](qsizetype k) { return decoded[k] >= u'0' && decoded[k] <= u'9'; };
    const int first = leadByte(i);
    const int third = first ? leadByte(i + 2) : 0;
    if (!third || !digit(i + 1) || !digit(i + 3))
        return 0;
    const char bytes[4] = { char(first), char(decoded[i + 1].unicode()), char(third), char(decoded[i + 3].unicode()) };
    // A decoder of its own each time: resetState does not clear an error of the ICU converter behind it,
    // and four such bytes are rare.
    QStringDecoder gb18030("GB18030");
    const QString read = gb18030.decode(QByteArrayView(bytes, 4));
    const QList<uint> codes = read.toUcs4();
    if (gb18030.hasError() || codes.size() != 1 || codes[0] == QChar::ReplacementCharacter)
        return 0;
    return char32_t(codes[0]);
}

int charByteLength(char16_t ch)
{
    if (ch < 0x80 || QChar::isSurrogate(ch))
        return 1;
    const quint32 e = encoded(ch);
    return e & kMissing ? 1 : qMax(int((e >> 16) & 0x3) - 1, 1);
}

qsizetype asciiRun(QStringView text, qsizetype i)
{
    const char16_t* const begin = text.utf16() + i;
    const char16_t* const end = text.utf16() + text.size();
    const char16_t* at = begin;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; end - at >= 8; at += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const unsigned ascii = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), zero)));
        if (ascii != 0xFFFF)
            return (at - begin) + std::countr_one(ascii) / 2;
    }
#endif
    while (at != end && *at < 0x80)
        ++at;
    return at - begin;
}

qsizetype byteLength(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype run = asciiRun(text, i);
        n += run;
        i += run;
        if (i == text.size())
            break;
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
    m_starts.assign(size_t(text.size() * 2 / 64 + 1), 0);
    qint32 bytes = 0;
    qint32 chars = 0;
    bool paired = false; // a surrogate pair was met: from there on units and characters differ
    for (qsizetype i = 0; i < text.size(); ++chars) {
        const CharSize c = charSizeAt(text, i);
        m_starts[bytes / 64] |= quint64(1) << (bytes % 64);
        if (c.units == 2 && !paired) {
            // The map of characters to units begins here, even when the pair is the first character.
            paired = true;
            for (qint32 k = 0; k < chars; ++k)
                m_pairUnits.push_back(k);
        }
        if (paired)
            m_pairUnits.push_back(qint32(i));
        bytes += c.bytes;
        i += c.units;
    }
    m_byteSize = bytes;
    m_unitCount = text.size();
    m_starts.resize(size_t(bytes / 64 + 1));
    m_blockUnits.resize(m_starts.size());
    qint32 before = 0;
    for (size_t k = 0; k < m_starts.size(); ++k) {
        m_blockUnits[k] = before;
        before += qint32(std::popcount(m_starts[k]));
    }
}

bool CharIndex::isBoundary(qsizetype bytePos) const
{
    return bytePos == m_byteSize || (bytePos >= 0 && bytePos < m_byteSize && startsAt(bytePos));
}

qsizetype CharIndex::unitAt(qsizetype boundary) const
{
    if (boundary >= m_byteSize)
        return m_unitCount;
    const quint64 below = m_starts[boundary / 64] & ((quint64(1) << (boundary % 64)) - 1);
    const qsizetype chars = m_blockUnits[boundary / 64] + std::popcount(below);
    return m_pairUnits.empty() ? chars : m_pairUnits[chars];
}

std::pair<qsizetype, qsizetype> CharIndex::unitRange(qsizetype start, qsizetype end) const
{
    // The first boundary at or after start, the last one at or before end (characters take at
    // most two bytes, so each is at most one step away).
    start = std::clamp<qsizetype>(start, 0, m_byteSize);
    end = std::clamp<qsizetype>(end, start, m_byteSize);
    while (!isBoundary(start))
        ++start;
    while (end > start && !isBoundary(end))
        --end;
    if (end < start)
        end = start;
    return { unitAt(start), unitAt(end) };
}

} // namespace gbk
