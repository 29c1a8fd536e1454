#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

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

// The longest prefix of text that fits in maxBytes, never splitting a double-byte character.
QString leftBytes(QStringView text, qsizetype maxBytes);

} // namespace gbk
