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

QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);

// Bytes the text takes in GBK: 2 for a Chinese character, 1 for ASCII (and for a character GBK
// lacks, which the encoder writes as one replacement byte).
qsizetype byteLength(QStringView text);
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
// directory holds them) can be mapped onto the text.
class CharIndex
{
public:
    explicit CharIndex(QStringView text);

    qsizetype byteSize() const { return m_bytes.back(); }
    // Whether a byte position falls between two characters (0 and byteSize() included).
    bool isBoundary(qsizetype bytePos) const;
    // The code units [first, last) of the characters that lie wholly inside bytes [start, end).
    std::pair<qsizetype, qsizetype> unitRange(qsizetype start, qsizetype end) const;

private:
    std::vector<qint32> m_bytes; // per character its first byte, then the total
    std::vector<qint32> m_units; // per character its first code unit, then the text's size
};

} // namespace gbk
