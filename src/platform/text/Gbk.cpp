#include "platform/text/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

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

} // namespace

QByteArray encode(QStringView text)
{
    QStringEncoder& e = encoder();
    e.resetState();
    QByteArray out = e.encode(text);
    return out;
}

QString decode(QByteArrayView bytes)
{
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
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            n += encode(text.mid(i, 2)).size();
            ++i;
        } else {
            n += charByteLength(ch);
        }
    }
    return n;
}

QString leftBytes(QStringView text, qsizetype maxBytes)
{
    qsizetype n = 0;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const int len = charByteLength(text[i].unicode());
        if (n + len > maxBytes)
            break;
        n += len;
    }
    return text.left(i).toString();
}

} // namespace gbk
