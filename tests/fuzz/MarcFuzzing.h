#pragma once

// What the MARC targets share: the engine quiet about the records it refuses, records compared as
// the engine holds them, and the round trip every record read must survive.

#include "FuzzSupport.h"
#include "OwnGbk.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/MarcTextChecks.h"

#include <QStringDecoder>

#include <cmath>
#include <vector>

namespace fuzz {

// The engine reports a record it cannot write; the targets look at the result instead of the log.
inline void QuietMarcErrors()
{
    SetMarcErrorReporter([] {
        ClearRuntimeError();
        ClearErrorRecord();
    });
}

// Whether the leader's length (five digits of the plain form) could end bytes where the head of
// another record begins: a record that lost its 0x1D and the next one, which the split hands out as
// two.
inline bool MayHoldTwoRecords(QByteArrayView bytes)
{
    if (bytes.size() < 5 || bytes.startsWith('U'))
        return false;
    qint64 length = 0;
    for (const char c : bytes.first(5)) {
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + (c - '0');
    }
    return length + kLeaderSize <= bytes.size();
}

// What ISO 2709 makes of a record, as the format states it, written out here apart from the parser so
// that the targets can hold the parser's answers to it: whether a record is taken, and the record.
//  - The head: a leader of 24 characters whose positions 13-17 give the base address, which must end a
//    directory of whole 12-character entries (tag, four digits of length, five of start) followed by
//    0x1E, lie inside the record, and leave only ASCII before it. A "U" form record is a "U" and then a
//    record whose base address counts UTF-16 bytes: halved (to the even neighbour), it gives the head's
//    length.
//  - The data part: the rest, with a 0x1D added when it does not end with one.
//  - The directory counts bytes of the data part: GBK bytes (the plain form and the stored text),
//    UTF-16 bytes (the "U" form) or UTF-8 bytes (bytes whose leader says UTF-8 at position 10, when the
//    data part is UTF-8). A data part under such a leader that is no UTF-8 is GBK when it reads as
//    GB18030 throughout (one-, two- and four-byte characters with no byte left over: a file converted
//    to GBK that kept its source's leader), whatever its letters; otherwise it is a damaged UTF-8
//    record, refused, naming the first byte that begins no UTF-8 character by its place in the record.
//    A field begins and ends between characters as it counts them.
//  - GBK bytes of the plain form are read as GB18030 reads them: four bytes of its four-byte range (a
//    byte 0x81-0xFE, a digit, a byte 0x81-0xFE, a digit) to which it gives a character are that
//    character, which GBK lacks; the directory then counts the bytes as they stand in the file.
//  - GBK itself is read here as ICU's converters read each character (OwnGbk.h), never through the
//    program's byte layer.
//  - A field, in GBK bytes: at least one byte long, inside the data part, beginning and ending between
//    characters, its last character 0x1E. In plain storage the data part is GBK bytes, every byte
//    position lies between two of them, and a character GBK lacks is refused anywhere in it.
//  - The record's leader never says UTF-8 (position 10 blank); one whose directory counted other bytes
//    gets its record length and base address counted in GBK bytes.
struct FormEntry
{
    QString tag;
    qint64 start = 0;
    qint64 length = 0;
    bool operator==(const FormEntry&) const = default;
};

struct FormReading
{
    QString refusal; // the first rule the record breaks; empty when it is a record
    QString leader;
    QList<FormEntry> entries;
    QString data; // the data part as text, ended by 0x1D
    qint64 damagedAt = -1; // a damaged UTF-8 record: the 0-based offset in the record of its first bad byte
    bool operator==(const FormReading&) const = default;
    bool taken() const { return refusal.isEmpty(); }

    QString describe() const
    {
        if (!taken())
            return QStringLiteral("refused: ") + refusal;
        QStringList parts;
        for (const FormEntry& e : entries)
            parts << QStringLiteral("%1 %2+%3").arg(e.tag).arg(e.start).arg(e.length);
        return QStringLiteral("leader \"%1\", entries %2").arg(leader, parts.join(u' '));
    }
};

namespace form {

inline FormReading refused(const char* rule)
{
    FormReading r;
    r.refusal = QString::fromLatin1(rule);
    return r;
}

// How a directory counts a data part: GBK bytes (a surrogate pair is one character of the one byte its
// replacement takes), UTF-16 bytes or UTF-8 bytes.
enum class Counting
{
    Gbk,
    Utf16,
    Utf8
};

// The code units of the character that begins at unit i: two for a surrogate pair.
inline qsizetype UnitsAt(QStringView text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

inline qint64 SizeOf(QStringView text, qsizetype i, qsizetype units, Counting counting)
{
    const char16_t c = text[i].unicode();
    switch (counting) {
    case Counting::Utf16:
        return 2 * units;
    case Counting::Utf8:
        return units == 2 ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    case Counting::Gbk:
        break;
    }
    return units == 2 || c < 0x80 ? 1 : qMax(1, own::GbkBytesOf(c));
}

// Where each code unit begins in the counting (-1 inside a character), the end included.
inline std::vector<qint64> PositionsOf(QStringView text, Counting counting)
{
    std::vector<qint64> at(size_t(text.size()) + 1, -1);
    qint64 position = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = UnitsAt(text, i);
        at[size_t(i)] = position;
        position += SizeOf(text, i, units, counting);
        i += units;
    }
    at.back() = position;
    return at;
}

// The number a group of head characters (the base address, an entry's length or start) spells, as the
// format's readers have always taken one: blanks are passed over wherever they stand ("0 13" is 13), a
// sign may come before the digits, and the number ends at the first other character; 0 when no digit
// comes.
inline qint64 HeadNumber(QStringView group)
{
    QString kept;
    for (const QChar c : group)
        if (c != u' ')
            kept += c;
    qsizetype i = 0;
    const bool negative = kept.startsWith(u'-');
    if (negative || kept.startsWith(u'+'))
        ++i;
    qint64 value = 0;
    for (; i < kept.size() && kept[i] >= u'0' && kept[i] <= u'9'; ++i)
        value = value * 10 + (kept[i].unicode() - u'0');
    return negative ? -value : value;
}

// The head of a record: leader and directory, the base address as the head's length.
inline FormReading Head(QStringView record, bool uForm, qint64* base)
{
    if (record.size() < kLeaderSize)
        return refused("shorter than a leader");
    *base = HeadNumber(record.sliced(12, 5));
    if (*base > (uForm ? 32767 : 32766))
        return refused("base address over the limit");
    if (uForm)
        *base = qint64(std::nearbyint(double(*base) / 2.0));
    if (*base < kLeaderSize + 1 || (*base - kLeaderSize - 1) % kDirEntrySize != 0)
        return refused("base address ends no directory");
    if (*base > record.size())
        return refused("base address past the record");
    for (qsizetype i = 0; i < *base; ++i)
        if (record[i].unicode() >= 0x80)
            return refused("a head character beyond ASCII");
    if (record[*base - 1] != QChar(Iso::FieldEnd))
        return refused("directory without its 0x1E");
    FormReading r;
    r.leader = record.first(kLeaderSize).toString();
    for (qsizetype at = kLeaderSize; at + 1 < *base; at += kDirEntrySize)
        r.entries.append({ record.sliced(at, 3).toString(), HeadNumber(record.sliced(at + 7, 5)),
            HeadNumber(record.sliced(at + 3, 4)) });
    return r;
}

// The entries of r, which count the data part as countedAt has it (where each code unit begins, -1
// inside a character, the end included), turned into GBK bytes of the text.
inline FormReading Recounted(FormReading r, const std::vector<qint64>& countedAt)
{
    const std::vector<qint64> gbkAt = PositionsOf(r.data, Counting::Gbk);
    const qint64 total = countedAt.back();
    std::vector<qint64> unitAt(size_t(total) + 1, -1); // of each position between two characters, as counted
    for (size_t i = 0; i < countedAt.size(); ++i)
        if (countedAt[i] >= 0)
            unitAt[size_t(countedAt[i])] = qint64(i);
    for (FormEntry& e : r.entries) {
        const qint64 end = e.start + e.length;
        if (e.length < 1 || e.start < 0 || end > total)
            return refused("a field outside the data part, as counted");
        if (unitAt[size_t(e.start)] < 0 || unitAt[size_t(end)] < 0)
            return refused("a field inside a character, as counted");
        e.start = gbkAt[size_t(unitAt[size_t(e.start)])];
        e.length = gbkAt[size_t(unitAt[size_t(end)])] - e.start;
    }
    return r;
}

// The fields of r, whose entries count GBK bytes of its data part (ended by 0x1D), checked and the
// leader made as the engine holds it; recounted when the directory counted other bytes.
inline FormReading Checked(FormReading r, bool wide, bool recounted)
{
    const std::vector<qint64> gbkAt = wide ? PositionsOf(r.data, Counting::Gbk) : std::vector<qint64>();
    if (!wide && own::FirstGbkLacks(r.data) >= 0)
        return refused("a character GBK lacks in plain storage");

    // Each byte position that lies between two characters, and the character that ends there.
    const QByteArray plain = wide ? QByteArray() : own::EncodeGbk(r.data);
    const qint64 size = wide ? gbkAt.back() : plain.size();
    std::vector<bool> boundary(size_t(size) + 1, !wide);
    std::vector<char16_t> endingAt(size_t(size) + 1, 0);
    if (wide) {
        boundary[0] = true;
        for (qsizetype i = 0; i < r.data.size();) {
            const qsizetype units = UnitsAt(r.data, i);
            const qint64 end = gbkAt[size_t(i + units)];
            boundary[size_t(end)] = true;
            endingAt[size_t(end)] = r.data[i + units - 1].unicode();
            i += units;
        }
    } else {
        for (qint64 i = 0; i < size; ++i)
            endingAt[size_t(i) + 1] = quint8(plain[i]);
    }
    for (const FormEntry& e : std::as_const(r.entries)) {
        if (e.length < 1)
            return refused("a field of no bytes");
        if (e.start < 0 || e.start + e.length > size)
            return refused("a field outside the data part");
        if (!boundary[size_t(e.start)] || !boundary[size_t(e.start + e.length)])
            return refused("a field inside a character");
        if (endingAt[size_t(e.start + e.length)] != Iso::FieldEnd)
            return refused("a field without its 0x1E");
    }
    if (r.leader[9] == u'a')
        r.leader[9] = u' ';
    if (recounted) {
        const qint64 length = qMin<qint64>(kLeaderSize + kDirEntrySize * r.entries.size() + 1 + size, 99999);
        r.leader.replace(0, 5, QStringLiteral("%1").arg(length, 5, 10, QLatin1Char('0')));
        r.leader.replace(12, 5,
            QStringLiteral("%1").arg(kLeaderSize + 1 + kDirEntrySize * r.entries.size(), 5, 10, QLatin1Char('0')));
    }
    return r;
}

// The entries of r, counting data in the counting given, turned into GBK bytes; then the fields
// checked and the leader made as the engine holds it.
inline FormReading Fields(FormReading r, Counting counting, bool wide)
{
    if (!r.data.endsWith(QChar(Iso::RecordEnd)))
        r.data += QChar(Iso::RecordEnd);
    if (counting != Counting::Gbk) {
        r = Recounted(r, PositionsOf(r.data, counting));
        if (!r.taken())
            return r;
    }
    return Checked(r, wide, counting != Counting::Gbk);
}

// The bytes of the well-formed UTF-8 character (as RFC 3629 writes it) that begins at i; 0 when none
// does.
inline qsizetype Utf8CharAt(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return i + k < bytes.size() ? quint8(bytes[i + k]) : 0; };
    const auto tail = [&](qsizetype k, int low = 0x80, int high = 0xBF) { return at(k) >= low && at(k) <= high; };
    const int b = at(0);
    if (b <= 0x7F)
        return i < bytes.size() ? 1 : 0;
    if (b >= 0xC2 && b <= 0xDF)
        return tail(1) ? 2 : 0;
    if ((b == 0xE0 && tail(1, 0xA0)) || (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && tail(1))
        || (b == 0xED && tail(1, 0x80, 0x9F)))
        return tail(2) ? 3 : 0;
    if ((b == 0xF0 && tail(1, 0x90)) || (b >= 0xF1 && b <= 0xF3 && tail(1)) || (b == 0xF4 && tail(1, 0x80, 0x8F)))
        return tail(2) && tail(3) ? 4 : 0;
    return 0;
}

// Whether bytes are UTF-8 as RFC 3629 writes it.
inline bool IsUtf8(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = Utf8CharAt(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// The first byte that begins no UTF-8 character, read character by character from the first byte
// on; -1 when the bytes are UTF-8.
inline qsizetype FirstNonUtf8(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = Utf8CharAt(bytes, i);
        if (length == 0)
            return i;
        i += length;
    }
    return -1;
}

// A GBK data part read from its first byte on as GB18030 reads it: a four-byte character is that
// character, every other character as GBK reads it (two bytes for a pair GBK reads, else one). The
// text, and where each of its code units begins in the bytes (-1 inside a character), the end
// included. Empty when no four-byte character is there: the data part is GBK text.
inline QString Gb18030Text(QByteArrayView bytes, std::vector<qint64>& at)
{
    QString text;
    at.clear();
    bool found = false;
    bool mayHold = false; // bytes of the shape somewhere, before each is read in its place
    for (qsizetype i = 0; i + 4 <= bytes.size() && !mayHold; ++i)
        mayHold = quint8(bytes[i]) >= 0x81 && bytes[i + 1] >= '0' && bytes[i + 1] <= '9' && quint8(bytes[i + 2]) >= 0x81
            && bytes[i + 3] >= '0' && bytes[i + 3] <= '9';
    if (!mayHold)
        return text;
    for (qsizetype i = 0; i < bytes.size();) {
        if (const char32_t code = own::Gb18030FourAt(bytes, i)) {
            const QString c = QString::fromUcs4(&code, 1);
            at.push_back(i);
            for (qsizetype k = 1; k < c.size(); ++k)
                at.push_back(-1);
            text += c;
            i += 4;
            found = true;
            continue;
        }
        const own::GbkChar c = own::GbkCharAt(bytes, i);
        at.push_back(i);
        text += QChar(c.c);
        i += c.bytes;
    }
    at.push_back(bytes.size());
    return found ? text : QString();
}

} // namespace form

// A text as IsoToMarc (uForm when it begins with "U") or StoredTextToMarc (never uForm) reads it.
inline FormReading FormOfText(const QString& text, bool uForm, bool wide)
{
    const QStringView record = uForm ? QStringView(text).mid(1) : QStringView(text);
    qint64 base = 0;
    FormReading r = form::Head(record, uForm, &base);
    if (!r.taken())
        return r;
    r.data = record.mid(base).toString();
    return form::Fields(r, uForm ? form::Counting::Utf16 : form::Counting::Gbk, wide);
}

// Bytes as IsoBytesToMarc reads them. A leader that says UTF-8 over a data part that is no UTF-8 is
// wrong when the data part reads as GBK throughout, as a file converted to GBK keeps its source's
// leader: it is GBK. Otherwise the record is damaged UTF-8 and refused. A GBK data part is read as
// GB18030 reads it when it holds a four-byte character.
inline FormReading FormOfBytes(QByteArrayView bytes, bool wide)
{
    if (bytes.startsWith('U'))
        return FormOfText(own::DecodeGbk(bytes), true, wide);
    const QString latin = QString::fromLatin1(bytes);
    qint64 base = 0;
    FormReading r = form::Head(latin, false, &base);
    if (!r.taken())
        return r;
    QByteArray data = bytes.sliced(base).toByteArray();
    if (!data.endsWith(char(Iso::RecordEnd)))
        data += char(Iso::RecordEnd);
    if (bytes[9] == 'a') {
        if (form::IsUtf8(data)) {
            r.data = QString::fromUtf8(data);
            return form::Fields(r, form::Counting::Utf8, wide);
        }
        if (!own::ReadsAsGbk(data)) {
            FormReading damaged = form::refused("UTF-8 by its leader, its data part neither UTF-8 nor GBK");
            damaged.damagedAt = base + form::FirstNonUtf8(data);
            return damaged;
        }
    }
    std::vector<qint64> at;
    r.data = form::Gb18030Text(data, at);
    if (r.data.isEmpty())
        return FormOfText(own::DecodeGbk(bytes), false, wide);
    r = form::Recounted(r, at);
    return r.taken() ? form::Checked(r, wide, true) : r;
}

// Whether the format's reading takes bytes as one record, in either storage mode.
inline bool FormTakesRecord(QByteArrayView bytes)
{
    return FormOfBytes(bytes, true).taken() || FormOfBytes(bytes, false).taken();
}

// The record as the engine holds it, in the terms of the format's reading: its data part as GBK
// text in plain storage (the bytes it keeps), as the text itself in wide storage.
inline FormReading FormOfRecord(const MarcRecord& record)
{
    FormReading r;
    r.leader = record.leader.text();
    for (int i = 0; i < UsedEntries(record); ++i)
        r.entries.append(
            { record.dir[size_t(i)].tag.text(), record.dir[size_t(i)].start, record.dir[size_t(i)].length });
    r.data = record.data.toText();
    return r;
}

// The format's reading as the engine would hold it in the storage mode given.
inline FormReading AsHeld(FormReading r, bool wide)
{
    if (r.taken() && !wide)
        r.data = own::GbkAsHeld(r.data);
    return r;
}

// Leader, directory and data part; where the record came from (uflag) is no part of what it holds.
inline QString RecordDifference(const MarcRecord& a, const MarcRecord& b)
{
    if (!(a.leader == b.leader))
        return QStringLiteral("leader %1 | %2").arg(a.leader.text(), b.leader.text());
    if (UsedEntries(a) != UsedEntries(b))
        return QStringLiteral("directory entries %1 | %2").arg(UsedEntries(a)).arg(UsedEntries(b));
    for (int i = 0; i < UsedEntries(a); ++i) {
        const MarcDirEntry& x = a.dir[size_t(i)];
        const MarcDirEntry& y = b.dir[size_t(i)];
        if (!(x.tag == y.tag) || x.start != y.start || x.length != y.length)
            return QStringLiteral("entry %1: %2 %3 %4 | %5 %6 %7")
                .arg(i)
                .arg(x.tag.text())
                .arg(x.start)
                .arg(x.length)
                .arg(y.tag.text())
                .arg(y.start)
                .arg(y.length);
    }
    if (a.data.toText() != b.data.toText())
        return QStringLiteral("data text differs");
    if (a.data.toGbk() != b.data.toGbk())
        return QStringLiteral("data bytes differ");
    return {};
}

// Whether the data part of written bytes holds a GB18030 four-byte character: bytes that stood in the
// record as four stand-ins and digits (a byte that begins no GBK character is kept as itself), which
// every reader of the bytes, this one too, takes for the character they make.
inline bool WrittenHoldsFourByteChar(QByteArrayView bytes)
{
    const qint64 base = form::HeadNumber(QString::fromLatin1(bytes.sliced(12, 5)));
    std::vector<qint64> at;
    return base > 0 && base < bytes.size() && !form::Gb18030Text(bytes.sliced(base), at).isEmpty();
}

// A record the engine read is written as ISO 2709 bytes and as text, and each is read again: both
// give back the record as read (the bytes with a leader that lets them be read as GBK). A record is refused by the
// writer only when it cannot be written (longer than ISO 2709's digits allow, or, in wide storage, holding a character
// GBK lacks). The one record whose bytes cannot read back as it holds stand-ins of GB18030's four-byte
// shape: the bytes are written as they were kept, and read back as the format reads such bytes, the
// character they make (refused in plain storage, which cannot hold it).
inline void CheckRoundTrip(const MarcRecord& record, const char* form)
{
    const bool writable = RecordByteLength(record) <= 99999 && own::FirstGbkLacks(record.data.toText()) < 0;
    const QByteArray bytes = MarcToIsoBytes(record);
    FUZZ_CHECK(bytes.isEmpty() == !writable, QStringLiteral("%1: written %2 bytes").arg(form).arg(bytes.size()));
    if (bytes.isEmpty())
        return;
    MarcRecord again;
    QString why;
    const short status = IsoBytesToMarc(bytes, again, &why);
    // The bytes are GBK: where they would pass for UTF-8, their leader no longer says UTF-8. A leader
    // beginning with "U" is written with the record length, or it would read as the "U" form.
    MarcRecord asWritten = record;
    if (asWritten.leader.view()[9] == u'a' && bytes.size() > 9 && bytes[9] == ' ')
        asWritten.leader.setAt(9, QChar(u' '));
    if (asWritten.leader.at(0) == u'U')
        SetLeaderNumber(asWritten, kLeaderRecordLength, int(RecordByteLength(record)));
    if (WrittenHoldsFourByteChar(bytes)) {
        const FormReading expected = AsHeld(FormOfBytes(bytes, gUnicodeMarc), gUnicodeMarc);
        FUZZ_CHECK((status == 0) == expected.taken(),
            QStringLiteral("%1: the bytes written with a four-byte character are %2 (%3), the format says %4\n  %5")
                .arg(form, status == 0 ? QStringLiteral("taken") : QStringLiteral("refused"), why,
                    expected.describe(), Hex(bytes)));
        if (status == 0)
            FUZZ_CHECK(FormOfRecord(again) == expected,
                QStringLiteral("%1: the bytes written with a four-byte character read as %2, the format says %3")
                    .arg(form, FormOfRecord(again).describe(), expected.describe()));
    } else {
        FUZZ_CHECK(status == 0,
            QStringLiteral("%1: the bytes written are refused: %2\n  %3").arg(form, why, Hex(bytes)));
        const QString difference = RecordDifference(asWritten, again);
        FUZZ_CHECK(difference.isEmpty(),
            QStringLiteral("%1: the bytes written read back as another record: %2\n  %3")
                .arg(form, difference, Hex(bytes)));
    }

    const QString text = MarcToIso(record);
    FUZZ_CHECK(!text.isEmpty(), QStringLiteral("%1: no text written").arg(form));
    MarcRecord stored;
    FUZZ_CHECK(StoredTextToMarc(text, stored, &why) == 0,
        QStringLiteral("%1: the text written is refused as stored text: %2").arg(form, why));
    const QString storedDifference = RecordDifference(asWritten, stored);
    FUZZ_CHECK(storedDifference.isEmpty(),
        QStringLiteral("%1: the text written reads back as another record: %2").arg(form, storedDifference));
}

} // namespace fuzz
