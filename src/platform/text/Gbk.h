#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// The program's byte layer: the GBK code page in which the library's files are written and in which
// the limits of names, MARC data and index terms are counted. Every byte count and every conversion
// goes through here, so the whole program agrees on what a character costs.
namespace gbk {

// The text's GBK bytes. A character GBK lacks becomes "?": only for counting and for tests; text on
// its way to a file or the database goes through encodeExact, which refuses it instead.
QByteArray encode(QStringView text);
// The text's GBK bytes into out; false, out empty and *missingAt set to the code unit of the first
// character GBK lacks (emoji, Hangul, "ö" ...), when there is one. Nothing is ever substituted.
bool encodeExact(QStringView text, QByteArray& out, qsizetype* missingAt = nullptr);
// The text's GBK bytes with each character GBK lacks written as its number, "<U+1F600>": for a log,
// which must keep every line and say what it held.
QByteArray encodeWithNumbers(QStringView text);
// The code unit of the first character GBK lacks, -1 when GBK has every character of the text.
qsizetype firstMissing(QStringView text);
// The character at code unit i as a message names it: “ö”（U+00F6）; a control character only by
// its number (U+0000).
QString describeChar(QStringView text, qsizetype i);

// Every byte gives a character: a byte that begins no GBK character (a lead byte without its trail
// byte, at the end of a field for instance) becomes a private-use character, U+F700 plus the byte,
// that encodes back to the same byte. Decoding and encoding again gives the bytes decoded.
QString decode(QByteArrayView bytes);
// The same into out, whose buffer is written over when it is out's own and large enough: a reader that
// decodes piece after piece allocates nothing once its buffers have grown.
void decode(QByteArrayView bytes, QString& out);
// The bytes' text when every byte belongs to a GBK character; false when one begins none (out then
// holds decode's escapes).
bool decodeExact(QByteArrayView bytes, QString& out);
// Whether the bytes read as GB18030 text with nothing left over: each byte below 0x80, each pair decode
// reads as one character (a lead byte 0x81-0xFE and its trail) and each four-byte character
// fourByteCharAt reads. A byte that begins none of them makes it false: FF, a lead byte without its
// trail, and a lone 80 (which decode keeps as the converter reads it, but GB18030 and most GBK readers
// refuse). What a file converted to GBK holds reads so.
bool readsWhole(QByteArrayView bytes);
// GB18030 writes the characters GBK lacks in four bytes: a byte 0x81-0xFE, a digit, a byte 0x81-0xFE,
// a digit. decode reads none of them (a digit is no trail byte) and leaves escape, digit, escape, digit.
// The character such four code units of decoded text at i stand for; 0 when they are none, or when
// GB18030 gives those bytes no character.
char32_t fourByteCharAt(QStringView decoded, qsizetype i);

// Bytes the text takes in GBK: 2 for a Chinese character, 1 for ASCII (and for a character GBK
// lacks, which counts as the one byte "?" would take).
qsizetype byteLength(QStringView text);
// How many code units from i on are ASCII, one byte each: counts that walk a text character by
// character pass over such a run at once (MARC text is mostly ASCII between short Chinese runs).
qsizetype asciiRun(QStringView text, qsizetype i);
int charByteLength(char16_t ch);

// One character of a text as GBK counts it: a surrogate pair is one character of one byte (GBK has
// no such characters; the encoder writes one replacement byte for the pair).
struct CharSize
{
    int units = 1; // UTF-16 code units
    int bytes = 1; // GBK bytes
};
inline CharSize charSizeAt(QStringView text, qsizetype i)
{
    const char16_t ch = text[i].unicode();
    if (ch < 0x80)
        return { 1, 1 };
    if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return { 2, 1 };
    return { 1, charByteLength(ch) };
}

// The longest prefix of text that fits in maxBytes, never splitting a double-byte character.
QString leftBytes(QStringView text, qsizetype maxBytes);

// Where each character of a text begins, counted in GBK bytes, so that byte positions (as a MARC
// directory holds them) can be mapped onto the text. It takes about a fifth of a byte per byte.
class CharIndex
{
public:
    explicit CharIndex(QStringView text);

    qsizetype byteSize() const { return m_byteSize; }
    // Whether a byte position falls between two characters (0 and byteSize() included).
    bool isBoundary(qsizetype bytePos) const;
    // The code units [first, last) of the characters that lie wholly inside bytes [start, end).
    std::pair<qsizetype, qsizetype> unitRange(qsizetype start, qsizetype end) const;

private:
    bool startsAt(qsizetype bytePos) const { return (m_starts[bytePos / 64] >> (bytePos % 64)) & 1; }
    // The code unit of the character beginning at a boundary.
    qsizetype unitAt(qsizetype boundary) const;

    qsizetype m_byteSize = 0;
    qsizetype m_unitCount = 0;
    std::vector<quint64> m_starts; // bit p: a character begins at byte p
    std::vector<qint32> m_blockUnits; // code units before each block of 64 bytes
    std::vector<qint32> m_pairUnits; // only for a text with surrogate pairs: the unit of each boundary
};

} // namespace gbk
