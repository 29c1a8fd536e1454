#include "marc/Iso2709.h"

#include "core/LibDb.h"
#include "marc/MarcErrors.h"
#include "marc/MarcTextChecks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kMaxBase = 32766; // as written in the plain form
constexpr int kMaxBaseUForm = 32767; // as written in the "U" form, before it is halved
constexpr int kMaxFieldLength = 9999;
constexpr int kMaxStart = 99999;
constexpr qint64 kMaxRecordLength = 99999;
constexpr int kUtf8Position = 9; // leader position 10: "a" when the data part is UTF-8
constexpr qsizetype kBaseAddressStart = 12; // leader positions 13-17

enum class Form
{
    Plain,
    UForm
};

struct Head
{
    FixedText<24> leader;
    int base = 0;
    int count = 0;
    std::vector<MarcDirEntry> dir;
};

short refuse(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return -1;
}

char16_t unitOf(char c)
{
    return static_cast<unsigned char>(c);
}

char16_t unitOf(QChar c)
{
    return c.unicode();
}

// The number a group of head characters spells, read as ReadMarcNumber reads it. A directory holds
// two such groups per field, and they are almost always digits only: those are read at once, every
// character looked at without a branch.
template <int Width, typename Ch> int readNumber(const Ch* p)
{
    static_assert(Width <= 8);
    if constexpr (std::is_same_v<Ch, char> && (Width == 4 || Width == 5)
        && std::endian::native == std::endian::little) {
        // Four bytes as one number, the first in its lowest byte: all digits when each byte's high
        // half is 3 and stays 3 with 6 added; then the digits are combined in pairs, and the pairs.
        quint32 bytes;
        std::memcpy(&bytes, p, 4);
        const bool digits
            = (bytes & 0xF0F0F0F0u) == 0x30303030u && ((bytes + 0x06060606u) & 0xF0F0F0F0u) == 0x30303030u;
        const unsigned last = unsigned(static_cast<unsigned char>(p[Width - 1])) - u'0';
        if (digits && (Width == 4 || last <= 9)) [[likely]] {
            const quint32 d = bytes - 0x30303030u;
            const quint32 pairs = ((d * 10) + (d >> 8)) & 0x00FF00FFu;
            const int four = int(((pairs * 100) + (pairs >> 16)) & 0xFFFFu);
            return Width == 4 ? four : four * 10 + int(last);
        }
    }
    int plain = 0;
    unsigned notDigit = 0;
    for (int k = 0; k < Width; ++k) {
        const unsigned d = unsigned(unitOf(p[k])) - u'0';
        notDigit |= unsigned(d > 9);
        plain = plain * 10 + int(d);
    }
    if (!notDigit) [[likely]]
        return plain;
    char16_t units[8];
    for (int i = 0; i < Width; ++i)
        units[i] = unitOf(p[i]);
    return ReadMarcNumber(QStringView(units, Width));
}

// Whether every byte of [p, p + size) is below 0x80; sixteen at a time where the processor allows.
bool allAscii(const char* p, qsizetype size)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))))
            return false;
#endif
    for (; i < size; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

bool allAscii(const QChar* p, qsizetype size)
{
    return std::all_of(p, p + size, [](QChar c) { return c.unicode() < 0x80; });
}

// Rounds half to the even neighbour, as the base address of the "U" form is halved.
int halveToEven(int value)
{
    return int(std::nearbyint(value / 2.0));
}

// What a head character from 0x80 up is, for a message: a byte by its number, a character as
// describeChar names it.
QString nonAsciiUnit(const char* p, qsizetype i)
{
    return QStringLiteral("字节") + QString::number(static_cast<unsigned char>(p[i]), 16).toUpper();
}

QString nonAsciiUnit(const QChar* p, qsizetype i)
{
    return gbk::describeChar(QStringView(p + i, 1), 0);
}

// The refusal of a head holding a character from 0x80 up, naming where: a leader position (counted from
// 1), or a directory entry and the byte of the record. A RUSMARC file in CP1251 may hold a Cyrillic letter where a code
// letter of the leader belongs.
template <typename Ch> short refuseNonAsciiHead(const Ch* p, qsizetype base, QString* why)
{
    qsizetype i = 0;
    while (i < base && unitOf(p[i]) < 0x80)
        ++i;
    if (i < kLeaderSize)
        return refuse(why,
            QStringLiteral("头标区第%1位是%2，不是ASCII字符：头标区只用ASCII字符，记录没有读入")
                .arg(i + 1)
                .arg(nonAsciiUnit(p, i)));
    const qsizetype entry = (i - kLeaderSize) / kDirEntrySize;
    return refuse(why,
        QStringLiteral("目次区第%1项（记录第%2位）是%3，不是ASCII字符：目次区只用ASCII字符，记录没有读入")
            .arg(entry + 1)
            .arg(i + 1)
            .arg(nonAsciiUnit(p, i)));
}

// Reads the leader and the directory from the head of a record: positions up to the base address,
// which must all be ASCII. Ch is char (GBK bytes) or QChar (text).
template <typename Ch> short readHead(const Ch* p, qsizetype size, Form form, Head& head, QString* why)
{
    if (size < kLeaderSize)
        return refuse(why, QStringLiteral("记录不足24个字符，没有完整的头标区"));
    for (int i = 0; i < kLeaderSize; ++i)
        head.leader.setAt(i, QChar(unitOf(p[i])));
    int base = ReadMarcNumber(head.leader.view().mid(12, 5));
    const int limit = form == Form::UForm ? kMaxBaseUForm : kMaxBase;
    if (base > limit)
        return refuse(why, QStringLiteral("头标区的数据起始地址%1超出上限%2").arg(base).arg(limit));
    if (form == Form::UForm)
        base = halveToEven(base);
    if (base < kLeaderSize + 1)
        return refuse(why, QStringLiteral("头标区的数据起始地址%1容不下目次区").arg(base));
    if ((base - kLeaderSize - 1) % kDirEntrySize != 0)
        return refuse(why, QStringLiteral("头标区的数据起始地址%1与12字符的目次项不符").arg(base));
    if (base > size)
        return refuse(why, QStringLiteral("记录在数据区（起始地址%1）之前就结束了").arg(base));
    if (!allAscii(p, base))
        return refuseNonAsciiHead(p, base, why);
    if (unitOf(p[base - 1]) != Iso::FieldEnd)
        return refuse(why, QStringLiteral("目次区没有以0x1E结束"));
    head.base = base;
    head.count = (base - kLeaderSize - 1) / kDirEntrySize;
    head.dir.resize(head.count);
    for (int i = 0; i < head.count; ++i) {
        const Ch* e = p + kLeaderSize + i * kDirEntrySize;
        MarcDirEntry& entry = head.dir[i];
        for (int k = 0; k < 3; ++k)
            entry.tag.setAt(k, QChar(unitOf(e[k])));
        entry.length = readNumber<4>(e + 3);
        entry.start = readNumber<5>(e + 7);
    }
    return 0;
}

QString fieldName(const MarcDirEntry& e)
{
    return e.tag.text();
}

// Every field must lie inside the data part, on character boundaries, and end with 0x1E.
short checkFields(const std::vector<MarcDirEntry>& dir, const MarcData& data, QString* why)
{
    const qsizetype size = data.byteSize();
    for (const MarcDirEntry& e : dir) {
        if (e.length < 1)
            return refuse(why, QStringLiteral("字段%1的长度%2不正确").arg(fieldName(e), QString::number(e.length)));
        if (e.start < 0 || qint64(e.start) + e.length > size)
            return refuse(why,
                QStringLiteral("字段%1（起始%2，长度%3）超出数据区")
                    .arg(fieldName(e), QString::number(e.start), QString::number(e.length)));
        if (!data.isBoundary(e.start) || !data.isBoundary(e.start + e.length))
            return refuse(why, QStringLiteral("字段%1的起止位置落在一个汉字中间").arg(fieldName(e)));
        if (data.charBefore(e.start + e.length) != Iso::FieldEnd)
            return refuse(why, QStringLiteral("字段%1没有以0x1E结束").arg(fieldName(e)));
    }
    return 0;
}

// A record is held as GBK bytes (plain storage) or as text (wide storage), never as UTF-8: the leader
// never says it is UTF-8, whatever form it came in, so that what the engine writes reads back as it was.
void clearUtf8Mark(FixedText<24>& leader)
{
    if (leader.at(kUtf8Position) == u'a')
        leader.setAt(kUtf8Position, QChar(u' '));
}

void store(Head&& head, MarcData&& data, short uflag, MarcRecord& record)
{
    clearUtf8Mark(head.leader);
    record.leader = head.leader;
    record.count = short(head.count);
    record.dir = std::move(head.dir);
    record.data = std::move(data);
    record.uflag = uflag;
}

// The GBK byte at which each code unit of dataText that begins a character begins (-1 inside a
// surrogate pair), and at its end.
std::vector<qint32> gbkByteAtUnit(QStringView dataText)
{
    std::vector<qint32> byteAt(dataText.size() + 1, -1);
    qint32 bytes = 0;
    for (qsizetype i = 0; i < dataText.size();) {
        const gbk::CharSize c = gbk::charSizeAt(dataText, i);
        byteAt[i] = bytes;
        bytes += c.bytes;
        i += c.units;
    }
    byteAt[dataText.size()] = bytes;
    return byteAt;
}

// Sets an entry to the GBK bytes of code units [first, end) of the data text.
short entryToGbk(MarcDirEntry& e, qint64 first, qint64 end, const std::vector<qint32>& byteAt, QString* why)
{
    if (first < 0 || end > qint64(byteAt.size()) - 1 || first > end)
        return refuse(why,
            QStringLiteral("字段%1（起始%2，长度%3）超出数据区")
                .arg(fieldName(e), QString::number(e.start), QString::number(e.length)));
    if (byteAt[first] < 0 || byteAt[end] < 0)
        return refuse(why, QStringLiteral("字段%1的起止位置落在一个字符中间").arg(fieldName(e)));
    e.start = byteAt[first];
    e.length = byteAt[end] - byteAt[first];
    return 0;
}

// The "U" form: the directory counts UTF-16 bytes of dataText. Turns it into GBK bytes.
short convertUFormDirectory(Head& head, QStringView dataText, QString* why)
{
    const std::vector<qint32> byteAt = gbkByteAtUnit(dataText);
    for (MarcDirEntry& e : head.dir) {
        if (e.length < 2 || e.length % 2 != 0 || e.start % 2 != 0)
            return refuse(why,
                QStringLiteral("字段%1的长度%2或起始%3不是UTF-16字节数")
                    .arg(fieldName(e), QString::number(e.length), QString::number(e.start)));
        const qint64 first = e.start / 2;
        if (entryToGbk(e, first, first + e.length / 2, byteAt, why) < 0)
            return -1;
    }
    return 0;
}

// Strict UTF-8: the text of bytes and, for each byte that begins a character (and for the end), the
// code unit it begins; -1 for the bytes inside a character. False when the bytes are no UTF-8.
bool decodeUtf8(QByteArrayView bytes, QString& text, std::vector<qint32>& unitAt)
{
    text.clear();
    text.reserve(bytes.size());
    unitAt.assign(bytes.size() + 1, -1);
    for (qsizetype i = 0; i < bytes.size();) {
        const int b = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        char32_t code = 0;
        if (b < 0x80) {
            length = 1;
            code = char32_t(b);
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = char32_t(b & 0x1F);
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = char32_t(b & 0x0F);
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = char32_t(b & 0x07);
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const int c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            code = (code << 6) | char32_t(c & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        unitAt[i] = qint32(text.size());
        text += QChar::fromUcs4(code);
        i += length;
    }
    unitAt[bytes.size()] = qint32(text.size());
    return true;
}

// Where a data part that is no strict UTF-8 first fails: the first byte that begins no character, and
// the bytes of the sequence it begins (the lead byte and the continuation bytes after it, as far as
// they go).
struct Utf8Damage
{
    qsizetype firstBad = 0;
    qsizetype badLength = 1;
};

Utf8Damage firstUtf8Damage(QByteArrayView bytes)
{
    QString text;
    std::vector<qint32> unitAt;
    for (qsizetype i = 0; i < bytes.size();) {
        const int b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        const QByteArrayView piece = bytes.sliced(i, qMin(length, bytes.size() - i));
        if (length > 1 && piece.size() == length && decodeUtf8(piece, text, unitAt)) {
            i += length;
            continue;
        }
        qsizetype end = i + 1;
        while (end < i + piece.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            ++end;
        return { i, end - i };
    }
    return {};
}

QString hexBytes(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

// The record's number as its 001 gives it, for a message: "记录0000000123" or, without a readable
// 001, "记录".
QString recordName(const std::vector<MarcDirEntry>& dir, QByteArrayView data)
{
    for (const MarcDirEntry& e : dir) {
        if (e.tag.view() != u"001")
            continue;
        if (e.start < 0 || e.length < 2 || qint64(e.start) + e.length > data.size())
            break;
        const QByteArrayView number = data.sliced(e.start, e.length - 1);
        if (std::all_of(number.begin(), number.end(), [](char c) { return c > ' ' && c < 0x7F; }))
            return QStringLiteral("记录") + QString::fromLatin1(number);
        break;
    }
    return QStringLiteral("记录");
}

// The place of a byte of the data part: the field that covers it, else the data part.
QString placeOfDataByte(const std::vector<MarcDirEntry>& dir, qsizetype byte)
{
    for (const MarcDirEntry& e : dir)
        if (byte >= e.start && byte < qint64(e.start) + e.length)
            return MarcFieldPlace(e.tag);
    return QStringLiteral("数据区");
}

// The refusal of data that GBK cannot hold, in plain storage (wide storage keeps every character).
short refuseCharsGbkLacks(QStringView dataText, const std::vector<MarcDirEntry>& dir, QString* why)
{
    if (gUnicodeMarc)
        return 0;
    const MarcCharFault fault = FindCharGbkLacks(dataText, dir);
    return fault.found() ? refuse(why, GbkLacksReason(fault)) : 0;
}

// The data text, its directory counting GBK bytes of it, checked and stored in the run's storage mode.
short storeText(Head&& head, const QString& dataText, short uflag, MarcRecord& record, QString* why)
{
    if (refuseCharsGbkLacks(dataText, head.dir, why) < 0)
        return -1;
    MarcData data = MarcData::fromText(dataText);
    if (checkFields(head.dir, data, why) < 0)
        return -1;
    store(std::move(head), std::move(data), uflag, record);
    return 0;
}

// A record whose leader says its data is UTF-8 (position 10 "a", as MARC 21 files from most libraries
// are): read as UTF-8 and held as every record is, its directory then counting GBK bytes and its
// leader marking the record as this system's own.
//
// A data part that is no UTF-8 is told by what it is, never by a share of its bytes. 1, the record
// untouched, when its bytes read as GBK throughout (gbk::readsWhole, GB18030's four-byte characters
// among them): a file converted to GBK that kept its source's leader, as converters leave it, whatever
// letters it holds; it is read as GBK. A data part that is neither UTF-8 nor GBK is UTF-8 with a damaged
// sequence (a lone surrogate as some writers emit it, a character cut short, a stray byte): it is
// refused, naming the record, the field and the first byte that begins no UTF-8 character, since
// read as GBK it would be no text at all.
short utf8BytesToMarc(QByteArrayView bytes, MarcRecord& record, QString* why)
{
    Head head;
    if (readHead(bytes.data(), bytes.size(), Form::Plain, head, why) < 0)
        return -1;
    QByteArray dataBytes = bytes.sliced(head.base).toByteArray();
    if (!dataBytes.endsWith(char(Iso::RecordEnd)))
        dataBytes += char(Iso::RecordEnd);
    QString dataText;
    std::vector<qint32> unitAt;
    if (!decodeUtf8(dataBytes, dataText, unitAt)) {
        if (gbk::readsWhole(dataBytes))
            return 1;
        const Utf8Damage damage = firstUtf8Damage(dataBytes);
        return refuse(why,
            QStringLiteral("%1的%2中的字节%3（记录第%4字节起）不是UTF-8：头标区第10位“a”标明数据是UTF-8，"
                           "数据区也不是GBK，记录没有读入。")
                .arg(recordName(head.dir, dataBytes), placeOfDataByte(head.dir, damage.firstBad),
                    hexBytes(dataBytes.sliced(damage.firstBad, damage.badLength)),
                    QString::number(head.base + damage.firstBad + 1)));
    }
    const std::vector<qint32> byteAt = gbkByteAtUnit(dataText);
    for (MarcDirEntry& e : head.dir) {
        const qint64 end = qint64(e.start) + e.length;
        if (e.length < 1 || e.start < 0 || end > dataBytes.size())
            return refuse(why,
                QStringLiteral("字段%1（起始%2，长度%3）超出数据区")
                    .arg(fieldName(e), QString::number(e.start), QString::number(e.length)));
        if (unitAt[e.start] < 0 || unitAt[end] < 0)
            return refuse(why, QStringLiteral("字段%1的起止位置落在一个字符中间").arg(fieldName(e)));
        if (entryToGbk(e, unitAt[e.start], unitAt[end], byteAt, why) < 0)
            return -1;
    }
    if (storeText(std::move(head), dataText, 0, record, why) < 0)
        return -1;
    UpdateLeaderLengths(record);
    return 0;
}

// Whether GBK bytes may hold a GB18030 four-byte character (gbk::fourByteCharAt): a byte 0x81-0xFE,
// a digit, a byte 0x81-0xFE, a digit. Most records hold none, and are read as they always were. Every
// record read from a file is looked at so, byte by byte: sixteen places at a time where the processor
// allows.
bool mayHoldFourByteChars(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // As signed bytes a lead byte 0x81-0xFE lies between -128 and -1, both left out.
    const __m128i belowLead = _mm_set1_epi8(-128);
    const __m128i aboveLead = _mm_set1_epi8(-1);
    const __m128i belowDigit = _mm_set1_epi8('0' - 1);
    const __m128i aboveDigit = _mm_set1_epi8('9' + 1);
    const auto at = [p](qsizetype k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)); };
    const auto leads
        = [&](__m128i v) { return _mm_and_si128(_mm_cmpgt_epi8(v, belowLead), _mm_cmplt_epi8(v, aboveLead)); };
    const auto digits
        = [&](__m128i v) { return _mm_and_si128(_mm_cmpgt_epi8(v, belowDigit), _mm_cmplt_epi8(v, aboveDigit)); };
    // The places i to i + 15, each with the three bytes after it.
    for (; i + 19 <= size; i += 16) {
        const __m128i found = _mm_and_si128(
            _mm_and_si128(leads(at(i)), digits(at(i + 1))), _mm_and_si128(leads(at(i + 2)), digits(at(i + 3))));
        if (_mm_movemask_epi8(found))
            return true;
    }
#endif
    const auto lead = [](char c) {
        const unsigned b = static_cast<unsigned char>(c);
        return b >= 0x81 && b <= 0xFE;
    };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (; i + 4 <= size; ++i)
        if (lead(p[i]) && digit(p[i + 1]) && lead(p[i + 2]) && digit(p[i + 3]))
            return true;
    return false;
}

// The data text of a GBK record with each GB18030 four-byte character that decode left as escapes and
// digits made the character it is, and the directory, which counts the file's bytes, made to count
// GBK bytes of the new text. false when there is none (nothing changed); a field that begins or ends
// inside one is refused (-1 in status).
bool readFourByteChars(Head& head, QString& dataText, short& status, QString* why)
{
    status = 0;
    QString read;
    std::vector<qint32> readUnit(dataText.size() + 1, -1); // the unit of read at each unit of dataText
    bool found = false;
    for (qsizetype i = 0; i < dataText.size();) {
        readUnit[i] = qint32(read.size());
        if (const char32_t code = gbk::fourByteCharAt(dataText, i)) {
            read += QString::fromUcs4(&code, 1);
            i += 4;
            found = true;
            continue;
        }
        read += dataText[i++];
    }
    readUnit[dataText.size()] = qint32(read.size());
    if (!found)
        return false;
    // The decoded text counts its bytes as the file did (an escape is the one byte it stands for).
    const std::vector<qint32> fileByteAt = gbkByteAtUnit(dataText);
    std::vector<qint32> unitAtFileByte(size_t(fileByteAt.back()) + 1, -1);
    for (size_t u = 0; u < fileByteAt.size(); ++u)
        if (fileByteAt[u] >= 0)
            unitAtFileByte[size_t(fileByteAt[u])] = qint32(u);
    const std::vector<qint32> byteAt = gbkByteAtUnit(read);
    const auto unitOfByte = [&](qint64 byte) {
        if (byte < 0 || byte >= qint64(unitAtFileByte.size()) || unitAtFileByte[size_t(byte)] < 0)
            return qint64(-1);
        return qint64(readUnit[size_t(unitAtFileByte[size_t(byte)])]);
    };
    for (MarcDirEntry& e : head.dir) {
        const qint64 first = unitOfByte(e.start);
        const qint64 end = unitOfByte(qint64(e.start) + e.length);
        if (e.length < 1 || first < 0 || end < 0) {
            status = refuse(why,
                QStringLiteral("字段%1（起始%2，长度%3）的起止位置落在一个字符中间或超出数据区")
                    .arg(fieldName(e), QString::number(e.start), QString::number(e.length)));
            return true;
        }
        if (entryToGbk(e, first, end, byteAt, why) < 0) {
            status = -1;
            return true;
        }
    }
    dataText = std::move(read);
    return true;
}

// A GBK record (the plain form) holding GB18030 four-byte characters: read as text, each such
// character as itself, so that wide storage keeps it and plain storage refuses it as any character GBK
// lacks, never holding it as stand-ins for its bytes. 1, the record untouched, when it holds none.
// head is the record's, read from bytes.
short fourByteCharsToMarc(Head head, QByteArrayView bytes, MarcRecord& record, QString* why)
{
    QByteArrayView dataBytes = bytes.sliced(head.base);
    QString dataText = gbk::decode(dataBytes);
    if (!dataText.endsWith(QChar(Iso::RecordEnd)))
        dataText += QChar(Iso::RecordEnd);
    short status = 0;
    if (!readFourByteChars(head, dataText, status, why))
        return 1;
    if (status < 0 || storeText(std::move(head), dataText, 0, record, why) < 0)
        return -1;
    UpdateLeaderLengths(record);
    return 0;
}

short parseText(const QString& text, Form form, MarcRecord& record, QString* why)
{
    QStringView rest(text);
    if (form == Form::UForm)
        rest = rest.mid(1);
    Head head;
    if (readHead(rest.data(), rest.size(), form, head, why) < 0)
        return -1;
    QString dataText = rest.mid(head.base).toString();
    if (!dataText.endsWith(QChar(Iso::RecordEnd)))
        dataText += QChar(Iso::RecordEnd);
    if (form == Form::UForm && convertUFormDirectory(head, dataText, why) < 0)
        return -1;
    const short uflag = form == Form::UForm ? -1 : 0;
    if (storeText(std::move(head), dataText, uflag, record, why) < 0)
        return -1;
    if (uflag)
        UpdateLeaderLengths(record); // the leader now counts GBK bytes, as it will be written
    return 0;
}

short report(const QString& description)
{
    RaiseMarcError(QStringLiteral("MarcToIso"), description);
    ReportMarcError();
    return -1;
}

// Whether the directory and the record length fit the digits of the format.
short checkWritable(const MarcRecord& record)
{
    if (record.count < 0 || size_t(record.count) > record.dir.size())
        return report(QStringLiteral("目次项数%1多于目次区实有的%2项").arg(record.count).arg(record.dir.size()));
    for (int i = 0; i < record.count; ++i) {
        const MarcDirEntry& e = record.dir[i];
        if (e.length < 0 || e.length > kMaxFieldLength)
            return report(
                QStringLiteral("字段%1的长度%2超出ISO 2709的4位数字").arg(fieldName(e), QString::number(e.length)));
        if (e.start < 0 || e.start > kMaxStart)
            return report(
                QStringLiteral("字段%1的起始位置%2超出ISO 2709的5位数字").arg(fieldName(e), QString::number(e.start)));
    }
    const qint64 length = RecordByteLength(record);
    if (length > kMaxRecordLength)
        return report(QStringLiteral("记录长度%1超出ISO 2709的5位数字").arg(length));
    return 0;
}

// Leader, directory and its 0x1E, into a text or, when the head is ASCII as it should be, into bytes.
// The head is hundreds of characters: they are written in place rather than appended one by one.
template <typename Out> void appendHead(Out& out, const MarcRecord& record)
{
    const qsizetype start = out.size();
    out.resize(start + kLeaderSize + qsizetype(kDirEntrySize) * record.count + 1);
    auto* at = out.data() + start;
    using Unit = std::remove_reference_t<decltype(*at)>;
    const auto put = [&at](char16_t c) { *at++ = Unit(c); };
    const auto putDigits = [&put](int value, int width) {
        char16_t digits[8];
        for (int i = width - 1; i >= 0; --i, value /= 10)
            digits[i] = char16_t(u'0' + value % 10);
        for (int i = 0; i < width; ++i)
            put(digits[i]);
    };
    FixedText<24> leader = record.leader;
    clearUtf8Mark(leader); // the data written is GBK, whatever a caller set
    QStringView kept = leader.view();
    // A stored text's leader may begin with "U" (no form mark there). Written so, every reader would
    // take the record for the "U" form; positions 1-5 get the record length they stand for instead.
    if (kept.startsWith(u'U')) {
        putDigits(int(RecordByteLength(record)), 5);
        kept = kept.mid(5);
    }
    for (QChar c : kept)
        put(c.unicode());
    for (int i = 0; i < record.count; ++i) {
        const MarcDirEntry& e = record.dir[i];
        for (QChar c : e.tag.view())
            put(c.unicode());
        putDigits(e.length, 4);
        putDigits(e.start, 5);
    }
    put(Iso::FieldEnd);
}

bool headIsAscii(const MarcRecord& record)
{
    auto ascii
        = [](QStringView t) { return std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x80; }); };
    if (!ascii(record.leader.view()))
        return false;
    for (int i = 0; i < record.count; ++i) {
        if (!ascii(record.dir[i].tag.view()))
            return false;
    }
    return true;
}

} // namespace

short IsoToMarc(const QString& text, MarcRecord& record, QString* why)
{
    const Form form = text.startsWith(u'U') ? Form::UForm : Form::Plain;
    return parseText(text, form, record, why);
}

short StoredTextToMarc(const QString& text, MarcRecord& record, QString* why)
{
    return parseText(text, Form::Plain, record, why);
}

short IsoBytesToMarc(QByteArrayView gbkBytes, MarcRecord& record, QString* why)
{
    if (!gbkBytes.startsWith('U') && gbkBytes.size() > kUtf8Position && gbkBytes[kUtf8Position] == 'a') {
        const short status = utf8BytesToMarc(gbkBytes, record, why);
        if (status <= 0)
            return status;
    }
    if (gbkBytes.startsWith('U'))
        return IsoToMarc(gbk::decode(gbkBytes), record, why);
    // The head is read once, for the search of four-byte characters and for the plain record.
    Head head;
    if (readHead(gbkBytes.data(), gbkBytes.size(), Form::Plain, head, why) < 0)
        return -1;
    if (mayHoldFourByteChars(gbkBytes.sliced(head.base))) {
        if (const short status = fourByteCharsToMarc(head, gbkBytes, record, why); status <= 0)
            return status;
    }
    if (gUnicodeMarc)
        return IsoToMarc(gbk::decode(gbkBytes), record, why);
    QByteArray bytes = gbkBytes.sliced(head.base).toByteArray();
    if (!bytes.endsWith(char(Iso::RecordEnd)))
        bytes += char(Iso::RecordEnd);
    MarcData data = MarcData::fromGbk(std::move(bytes));
    if (checkFields(head.dir, data, why) < 0)
        return -1;
    store(std::move(head), std::move(data), 0, record);
    return 0;
}

QString MarcToIso(const MarcRecord& record)
{
    if (checkWritable(record) < 0)
        return QString();
    QString out;
    out.reserve(25 + 12 * record.count + record.data.byteSize());
    appendHead(out, record);
    out += record.data.toText();
    return out;
}

QByteArray MarcToIsoBytes(const MarcRecord& record)
{
    if (checkWritable(record) < 0)
        return QByteArray();
    // Wide data is encoded once, the encoding finding any character GBK lacks on its way.
    QByteArray body = record.data.isWide() ? QByteArray() : record.data.gbkBytes();
    if (record.data.isWide() && !gbk::encodeExact(record.data.wideText(), body)) {
        RaiseMarcRefusal(QStringLiteral("MarcToIso"), GbkLacksReason(FindCharGbkLacks(record)));
        ReportMarcError();
        return QByteArray();
    }
    QByteArray out;
    if (headIsAscii(record)) {
        out.reserve(25 + 12 * record.count + record.data.byteSize());
        appendHead(out, record);
    } else {
        QString head;
        appendHead(head, record);
        out = gbk::encode(head);
    }
    out += body;
    return out;
}

namespace {

// Whether a byte can stand in a record's directory: ASCII, and no record end.
bool headByte(char c)
{
    return static_cast<unsigned char>(c) < 0x80 && c != char(Iso::RecordEnd);
}

// Whether the leader of a head that headEnd found (after the "U" of the "U" form) holds no record end.
// A leader byte from 0x80 up (a letter of another code page where a code letter belongs, as a RUSMARC
// file in CP1251 may hold) still begins a record: the parser refuses it naming the position, where a
// split that passed it over would hand the record out as bytes that are no record.
bool leaderClear(QByteArrayView bytes)
{
    const qsizetype from = bytes.startsWith('U') ? 1 : 0;
    const char* leader = bytes.data() + from;
    return std::find(leader, leader + kLeaderSize, char(Iso::RecordEnd)) == leader + kLeaderSize;
}

// Where the directory of a head that headEnd found begins.
qsizetype directoryStart(QByteArrayView bytes)
{
    return (bytes.startsWith('U') ? 1 : 0) + kLeaderSize;
}

// How many bytes of bytes, from their start, would be a record's head (the "U" of the "U" form, the
// leader and the directory with its 0x1E) as the parser reads a head: the base address read as it
// reads it, a directory of whole entries, ended by 0x1E, whose lengths and starts could be a field's.
// 0 when they begin no head. The leader must also hold no record end (leaderClear) and the directory
// only head bytes (headByte), which the callers check: a split looks at every place of a long stretch,
// and scans each byte once for them (HeadScan).
qsizetype headEnd(QByteArrayView bytes)
{
    const bool uForm = bytes.startsWith('U');
    const qsizetype from = uForm ? 1 : 0;
    const qsizetype size = bytes.size() - from;
    if (size <= kLeaderSize)
        return 0;
    const char* p = bytes.data() + from;
    int base = readNumber<5>(p + kBaseAddressStart);
    if (base > (uForm ? kMaxBaseUForm : kMaxBase))
        return 0;
    if (uForm)
        base = halveToEven(base);
    if (base <= kLeaderSize || (base - kLeaderSize - 1) % kDirEntrySize != 0 || base > size
        || p[base - 1] != char(Iso::FieldEnd))
        return 0;
    // Every field is at least its 0x1E long, and starts somewhere in the data part.
    for (const char* e = p + kLeaderSize; e < p + base - 1; e += kDirEntrySize)
        if (readNumber<4>(e + 3) < 1 || readNumber<5>(e + 7) < 0)
            return 0;
    return from + base;
}

// Whether bytes begin with a record's head: every record the parser accepts does; what follows the
// head is the parser's to judge.
bool beginsWithHead(QByteArrayView bytes)
{
    const qsizetype end = headEnd(bytes);
    return end > 0 && leaderClear(bytes)
        && std::all_of(bytes.data() + directoryStart(bytes), bytes.data() + end, headByte);
}

// Whether stretches of bytes hold only head bytes, for stretches whose starts only move forward:
// what was found clear is remembered, so each byte is looked at once.
class HeadScan
{
public:
    explicit HeadScan(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }
    bool clear(qsizetype first, qsizetype end)
    {
        if (first > m_clearTo)
            m_clearTo = first;
#if defined(__SSE2__)
        // Sixteen bytes at a time: a record's head is hundreds of them.
        const __m128i recordEnd = _mm_set1_epi8(char(Iso::RecordEnd));
        for (; end - m_clearTo >= 16; m_clearTo += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_bytes.data() + m_clearTo));
            if (_mm_movemask_epi8(_mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, recordEnd))))
                break;
        }
#endif
        while (m_clearTo < end && headByte(m_bytes[m_clearTo]))
            ++m_clearTo;
        return m_clearTo >= end;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_clearTo = 0; // the bytes from the last start asked for up to here are head bytes
};

// Where a record that begins at from ends when it has lost its 0x1D and runs on into the next one:
// at its leader's length, when that length (less the lost 0x1D) ends on a field's 0x1E and the head of
// a record of the plain form begins right there. end otherwise (the record runs to its 0x1D, or to the
// end).
qsizetype declaredEnd(QByteArrayView bytes, qsizetype from, qsizetype end)
{
    const qsizetype length = IsoRecordLength(bytes.sliced(from, end - from));
    if (length < 0)
        return end;
    // The length counts the lost 0x1D; a writer that left it out of the count is met as well.
    for (const qsizetype cut : { from + length - 1, from + length }) {
        if (cut > from + kLeaderSize && cut < end && bytes[cut - 1] == char(Iso::FieldEnd)
            && IsoRecordLength(bytes.sliced(cut, end - cut)) >= 0 && beginsWithHead(bytes.sliced(cut, end - cut)))
            return cut;
    }
    return end;
}

} // namespace

qsizetype IsoRecordLength(QByteArrayView bytes)
{
    if (bytes.size() < 5)
        return -1;
    qsizetype length = 0;
    for (qsizetype i = 0; i < 5; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return -1;
        length = length * 10 + (bytes[i] - '0');
    }
    return length;
}

bool BeginsIsoRecord(QByteArrayView bytes)
{
    return beginsWithHead(bytes);
}

QList<QByteArrayView> SplitIsoRecords(QByteArrayView bytes, qsizetype* skipped)
{
    QList<QByteArrayView> records;
    HeadScan scan(bytes);
    qsizetype strays = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const QByteArrayView from = bytes.sliced(i);
        const qsizetype head = headEnd(from);
        if (head == 0 || !leaderClear(from) || !scan.clear(i + directoryStart(from), i + head)) {
            if (bytes[i] != '\r' && bytes[i] != '\n')
                ++strays;
            ++i;
            continue;
        }
        qsizetype end = bytes.indexOf(char(Iso::RecordEnd), i);
        end = declaredEnd(bytes, i, end < 0 ? bytes.size() : end + 1);
        records << bytes.sliced(i, end - i);
        i = end;
    }
    if (skipped)
        *skipped = strays;
    return records;
}
