#pragma once

// GBK and GB18030 as the MARC targets read them for themselves: each character asked of the ICU
// converters behind Qt's QStringDecoder and QStringEncoder, one at a time, and the answers kept. The
// program's own byte layer (platform/text/Gbk: its tables, its runs of pairs, its escapes) is what
// the targets test, so their reading never goes through it: a fault there would give the same wrong
// answer twice.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>

#include <vector>

namespace fuzz::own {

// How the engine's text holds a byte that begins no character: U+F700 plus the byte (a private-use
// block no GBK character maps to), written back as the byte itself.
constexpr char16_t kByteStandIn = 0xF700;

// The one character ICU's converter reads from bytes alone; 0 when it reads none or more than one.
inline char16_t IcuReads(const char* name, QByteArrayView bytes)
{
    QStringDecoder decoder(name);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.size() != 1 || text[0] == QChar::ReplacementCharacter)
        return 0;
    return text[0].unicode();
}

// The GBK character of a lead byte (0x81-0xFE) and a trail byte (0x40-0x7E, 0x80-0xFE); 0 when the
// pair is none.
inline char16_t GbkPair(int lead, int trail)
{
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F)
        return 0;
    static std::vector<int> known(126 * 191, -1);
    int& c = known[size_t((lead - 0x81) * 191 + (trail - 0x40))];
    if (c < 0) {
        const char pair[2] = { char(lead), char(trail) };
        c = IcuReads("GBK", QByteArrayView(pair, 2));
    }
    return char16_t(c);
}

// The character a byte from 0x80 up is alone in GBK (0x80, the euro sign); 0 when none.
inline char16_t GbkSingle(int b)
{
    static std::vector<int> known(128, -1);
    int& c = known[size_t(b - 0x80)];
    if (c < 0) {
        const char byte = char(b);
        c = IcuReads("GBK", QByteArrayView(&byte, 1));
    }
    return char16_t(c);
}

// The byte a stand-in holds; 0 when c is none (the stand-in of a byte GBK reads alone is no stand-in).
inline int StandInByte(char16_t c)
{
    if (c < kByteStandIn + 0x80 || c > kByteStandIn + 0xFF)
        return 0;
    const int b = c - kByteStandIn;
    return GbkSingle(b) ? 0 : b;
}

// Whether four bytes from i are one GB18030 character of its four-byte range (a byte 0x81-0xFE, a
// digit, a byte 0x81-0xFE, a digit, to which GB18030 gives a character): the character, 0 when not.
inline char32_t Gb18030FourAt(QByteArrayView bytes, qsizetype i)
{
    if (i < 0 || i + 4 > bytes.size())
        return 0;
    const auto lead = [&](qsizetype k) { return quint8(bytes[i + k]) >= 0x81 && quint8(bytes[i + k]) <= 0xFE; };
    const auto digit = [&](qsizetype k) { return bytes[i + k] >= '0' && bytes[i + k] <= '9'; };
    if (!lead(0) || !digit(1) || !lead(2) || !digit(3))
        return 0;
    QStringDecoder decoder("GB18030");
    const QList<uint> codes = QString(decoder.decode(bytes.sliced(i, 4))).toUcs4();
    return !decoder.hasError() && codes.size() == 1 && codes[0] != QChar::ReplacementCharacter ? char32_t(codes[0]) : 0;
}

// The GBK character that begins at i: its text and its bytes (two for a pair, one for a byte GBK reads
// alone or for a byte that begins none, which stands as its stand-in).
struct GbkChar
{
    char16_t c = 0;
    int bytes = 1;
    bool standIn = false;
};

inline GbkChar GbkCharAt(QByteArrayView bytes, qsizetype i)
{
    const int b = quint8(bytes[i]);
    if (b < 0x80)
        return { char16_t(b), 1, false };
    if (i + 1 < bytes.size())
        if (const char16_t pair = GbkPair(b, quint8(bytes[i + 1])))
            return { pair, 2, false };
    if (const char16_t single = GbkSingle(b))
        return { single, 1, false };
    return { char16_t(kByteStandIn + b), 1, true };
}

// Bytes as the engine's text holds GBK: each pair GBK reads its character, each byte that begins none
// its stand-in.
inline QString DecodeGbk(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const GbkChar c = GbkCharAt(bytes, i);
        text += QChar(c.c);
        i += c.bytes;
    }
    return text;
}

// Whether bytes read as GB18030 throughout, from the first byte on: each an ASCII byte, a GBK pair or
// a four-byte character, with no byte left over. No byte from 0x80 up is a character alone in
// GB18030, though ICU's GBK reads 0x80 as the euro sign and 0xFF as a private-use character.
inline bool ReadsAsGbk(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const GbkChar c = GbkCharAt(bytes, i);
        if (c.bytes == 2 || quint8(bytes[i]) < 0x80) {
            i += c.bytes;
            continue;
        }
        if (!Gb18030FourAt(bytes, i))
            return false;
        i += 4;
    }
    return true;
}

// The GBK bytes ICU's converter writes for a character alone (one or two, in the low bytes, first
// byte high), with their count above them; 0 when GBK lacks it: a surrogate, a character the converter
// cannot write, or one it writes as bytes that do not read back as it (a fallback). A stand-in is the
// one byte it holds.
inline int GbkWritten(char16_t c)
{
    if (c < 0x80)
        return 0x10000 | c;
    if (const int b = StandInByte(c))
        return 0x10000 | b;
    if (QChar::isSurrogate(c))
        return 0;
    static std::vector<int> known(0x10000, -1);
    int& n = known[c];
    if (n < 0) {
        QStringEncoder encoder("GBK");
        const QByteArray w = encoder.encode(QStringView(&c, 1));
        n = 0;
        if (!encoder.hasError() && w.size() == 2 && GbkPair(quint8(w[0]), quint8(w[1])) == c)
            n = 0x20000 | (quint8(w[0]) << 8) | quint8(w[1]);
        else if (!encoder.hasError() && w.size() == 1 && quint8(w[0]) >= 0x80 && GbkSingle(quint8(w[0])) == c)
            n = 0x10000 | quint8(w[0]);
    }
    return n;
}

// The GBK bytes of a character: 1 or 2, 0 when GBK lacks it.
inline int GbkBytesOf(char16_t c)
{
    return GbkWritten(c) >> 16;
}

// The code unit of the first character of text GBK lacks (a surrogate pair counting as one); -1 when
// there is none.
inline qsizetype FirstGbkLacks(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (GbkBytesOf(text[i].unicode()) == 0)
            return i;
    return -1;
}

// The GBK bytes of a text, "?" for each character GBK lacks (one for a surrogate pair).
inline QByteArray EncodeGbk(QStringView text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += char(c);
            continue;
        }
        if (const int b = StandInByte(c)) {
            bytes += char(b);
            continue;
        }
        if (GbkBytesOf(c) == 0) {
            bytes += '?';
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            continue;
        }
        const int w = GbkWritten(c);
        if (w >> 16 == 2)
            bytes += char((w >> 8) & 0xFF);
        bytes += char(w & 0xFF);
    }
    return bytes;
}

// What a GBK text is in plain storage: its bytes read again.
inline QString GbkAsHeld(QStringView text)
{
    return DecodeGbk(EncodeGbk(text));
}

} // namespace fuzz::own
