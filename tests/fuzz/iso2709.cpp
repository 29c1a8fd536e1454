// ISO 2709 bytes as the files of other libraries bring them: split into records as the importers split
// a line, each record read in plain or in wide storage (held to the format's own reading, FormOfBytes
// in MarcFuzzing.h), written back and read again, and its fields read through the field cursor as every
// tool reads them. The split is held to what the parser accepts: a record the parser reads whole is
// handed out whole, never passed over.
#include "MarcFuzzing.h"

#include "marc/FieldCursor.h"

#include <QRegularExpression>
#include <QSet>

namespace {

constexpr qsizetype kMostTags = 4; // tags whose fields are read through the cursor, per record
constexpr qsizetype kMostCodes = 2; // subfield codes read per tag

// The records lie in order inside the bytes, none overlapping, none empty; every byte outside them is
// counted as skipped unless it is a line break.
void checkSplit(QByteArrayView bytes, const QList<QByteArrayView>& records, qsizetype skipped)
{
    qsizetype covered = 0;
    qsizetype strays = 0;
    const auto countStrays = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (bytes[i] != '\r' && bytes[i] != '\n')
                ++strays;
    };
    for (const QByteArrayView record : records) {
        const qsizetype start = record.data() - bytes.data();
        FUZZ_CHECK(start >= covered && start + record.size() <= bytes.size() && !record.isEmpty(),
            QStringLiteral("record at %1, %2 bytes, after %3").arg(start).arg(record.size()).arg(covered));
        countStrays(covered, start);
        covered = start + record.size();
    }
    countStrays(covered, bytes.size());
    FUZZ_CHECK(strays == skipped, QStringLiteral("skipped %1, stray bytes %2").arg(skipped).arg(strays));
}

// The number of a group of leader digits; -1 when they are not all digits.
qint64 digitsAt(QByteArrayView bytes, qsizetype at, qsizetype width)
{
    if (at + width > bytes.size())
        return -1;
    qint64 value = 0;
    for (qsizetype i = at; i < at + width; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return -1;
        value = value * 10 + (bytes[i] - '0');
    }
    return value;
}

// The bytes hold one record the parser accepts whole, with no 0x1D but at its end: the split hands
// out exactly those bytes (or, when its leader's length ends it early, pieces that cover them all),
// and passes over nothing. Whatever the split's quick look at a record's start is, it accepts this
// one.
void checkSplitKeeps(QByteArrayView bytes, const QList<QByteArrayView>& records, qsizetype skipped)
{
    const qsizetype recordEnd = bytes.indexOf(char(Iso::RecordEnd));
    if (recordEnd >= 0 && recordEnd != bytes.size() - 1)
        return;
    FUZZ_CHECK(BeginsIsoRecord(bytes),
        QStringLiteral("a record the parser reads does not begin one: ")
            + fuzz::Hex(bytes.first(qMin<qsizetype>(bytes.size(), 40))));
    FUZZ_CHECK(skipped == 0, QStringLiteral("%1 bytes of a record passed over").arg(skipped));
    qsizetype at = 0;
    for (const QByteArrayView record : records) {
        FUZZ_CHECK(record.data() - bytes.data() == at, QStringLiteral("a gap at %1").arg(at));
        at += record.size();
    }
    FUZZ_CHECK(at == bytes.size(), QStringLiteral("the split ends at %1 of %2").arg(at).arg(bytes.size()));
    if (!fuzz::MayHoldTwoRecords(bytes))
        FUZZ_CHECK(records.size() == 1, QStringLiteral("one record split into %1").arg(records.size()));
}

// Whether the bytes are a record written as the format has it: the leader's five digits give its
// length and the next ones its base address, every directory number is digits, it ends with 0x1D, its
// leader does not say UTF-8 and GBK has every character it was read as (a GB18030 four-byte character
// is no GBK, and is never written). What the engine writes of it is the same bytes.
bool wellFormed(QByteArrayView bytes, const MarcRecord& record, const fuzz::FormReading& read)
{
    if (bytes.startsWith('U') || bytes.size() > 99999 || !bytes.endsWith(char(Iso::RecordEnd)) || bytes.size() < 26
        || bytes[9] == 'a' || fuzz::own::FirstGbkLacks(read.data) >= 0)
        return false;
    const qsizetype base = kLeaderSize + qsizetype(kDirEntrySize) * UsedEntries(record) + 1;
    if (digitsAt(bytes, 0, 5) != bytes.size() || digitsAt(bytes, 12, 5) != base)
        return false;
    for (qsizetype at = kLeaderSize; at + kDirEntrySize < base; at += kDirEntrySize)
        if (digitsAt(bytes, at + 3, 9) < 0)
            return false;
    return true;
}

// Whether a tag names a control field, whose text is taken whole: 001 to 009 and whatever sorts before
// 009 as text ("00 ", "!!!"), as the tools have always compared tags; "00A" and "010" are data fields.
bool controlTag(const QString& tag)
{
    return QStringView(tag).compare(u"009", Qt::CaseSensitive) <= 0;
}

// The values the cursor gives for a subfield code over a field text (indicators first), one after
// another from the field's start: each subfield of the code in turn, up to the first empty one.
QStringList subfieldValues(QStringView fieldText, QChar code)
{
    QStringList values;
    const QList<QStringView> pieces = fieldText.mid(2).split(QChar(Iso::SubfieldMark));
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        if (pieces[i].isEmpty() || pieces[i].front() != code)
            continue;
        if (pieces[i].size() == 1)
            break;
        values << pieces[i].mid(1).toString();
    }
    return values;
}

// A record's fields read as the tools read them: each field's text is its bytes as written less the
// 0x1E, NextMarcField gives a tag's fields in order, NextSubfieldValue a reference's values over them
// (a control field whole; stopping at a data field that holds no more than its indicators) and
// NextSubfield the values of one field.
void checkFieldReading(const MarcRecord& record, const char* form)
{
    const int count = UsedEntries(record);
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << MarcFieldText(record, i);
    const QByteArray written = MarcToIsoBytes(record);
    if (!written.isEmpty()) {
        const qsizetype base = kLeaderSize + qsizetype(kDirEntrySize) * count + 1;
        for (int i = 0; i < count; ++i) {
            const MarcDirEntry& e = record.dir[size_t(i)];
            const QString expected = fuzz::own::DecodeGbk(written.sliced(base + e.start, e.length - 1));
            FUZZ_CHECK(texts[i] == expected,
                QStringLiteral("%1: field %2 (%3) reads \"%4\", its bytes say \"%5\"")
                    .arg(form)
                    .arg(i)
                    .arg(e.tag.text(), texts[i], expected));
        }
    }

    QStringList tags;
    for (int i = 0; i < count && tags.size() < kMostTags; ++i)
        if (!tags.contains(record.dir[size_t(i)].tag.text()))
            tags << record.dir[size_t(i)].tag.text();
    for (const QString& tag : std::as_const(tags)) {
        QList<int> fields;
        for (int i = 0; i < count; ++i)
            if (record.dir[size_t(i)].tag.text() == tag)
                fields << i;
        ResetMarcCursor();
        for (const int i : std::as_const(fields))
            FUZZ_CHECK(NextMarcField(record, tag) == texts[i], QStringLiteral("%1: NextMarcField %2").arg(form, tag));
        FUZZ_CHECK(NextMarcField(record, tag).isEmpty(), QStringLiteral("%1: a field too many for %2").arg(form, tag));

        QList<QChar> codes;
        for (const int i : std::as_const(fields))
            for (const QStringView piece : QStringView(texts[i]).mid(2).split(QChar(Iso::SubfieldMark)).mid(1))
                if (!piece.isEmpty() && !codes.contains(piece.front()) && codes.size() < kMostCodes)
                    codes << piece.front();
        if (codes.isEmpty())
            codes << QChar(u'a');
        for (const QChar code : std::as_const(codes)) {
            QStringList expected;
            for (const int i : std::as_const(fields)) {
                if (controlTag(tag)) {
                    if (texts[i].isEmpty())
                        break;
                    expected << texts[i];
                    continue;
                }
                if (texts[i].size() <= 2)
                    break;
                expected += subfieldValues(texts[i], code);
            }
            QStringList got;
            ResetMarcCursor();
            for (QString v = NextSubfieldValue(record, tag + code); !v.isEmpty() && got.size() <= expected.size();
                 v = NextSubfieldValue(record, tag + code))
                got << v;
            FUZZ_CHECK(got == expected,
                QStringLiteral("%1: %2%3 gives %4 values, the fields hold %5")
                    .arg(form, tag, code)
                    .arg(got.size())
                    .arg(expected.size()));
            if (controlTag(tag))
                continue;
            const QStringView subfields = QStringView(texts[fields.first()]).mid(2);
            const QStringList own = subfieldValues(texts[fields.first()], code);
            QStringList one;
            gSubfieldPos = 1;
            for (QString v = NextSubfield(subfields, QStringView(&code, 1)); !v.isEmpty() && one.size() <= own.size();
                 v = NextSubfield(subfields, QStringView(&code, 1)))
                one << v;
            FUZZ_CHECK(one == own, QStringLiteral("%1: NextSubfield %2 in %3").arg(form, code, tag));
        }
    }
    ResetMarcCursor();
}

// A damaged UTF-8 record is refused naming the place of its first byte that begins no UTF-8
// character as the format's reading finds it: its offset in the record (from 1), the byte and the
// continuation bytes after it as they stand there, and the field whose directory entry covers it
// (the first one that does), else the data part.
void checkDamageNamed(QByteArrayView bytes, const fuzz::FormReading& expected, const QString& why)
{
    // A field's tag is its three bytes as they stand, blanks and all ("10 ").
    static const QRegularExpression named(QStringLiteral("的(.+?)中的字节([0-9A-F ]+)（记录第(\\d+)字节起）"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = named.match(why);
    FUZZ_CHECK(m.hasMatch(), QStringLiteral("a damaged UTF-8 record refused without naming its byte: ") + why);
    const qint64 at = expected.damagedAt;
    FUZZ_CHECK(m.captured(3).toLongLong() == at + 1,
        QStringLiteral("the refusal names byte %1, the first that begins no UTF-8 character is %2: %3")
            .arg(m.captured(3))
            .arg(at + 1)
            .arg(why));
    const QByteArray shown = QByteArray::fromHex(m.captured(2).toLatin1());
    // The data part the format reads ends with a 0x1D the bytes may lack.
    QByteArray record = bytes.toByteArray();
    if (!record.endsWith(char(Iso::RecordEnd)))
        record += char(Iso::RecordEnd);
    bool continuation = true;
    for (qsizetype k = 1; k < shown.size(); ++k)
        continuation = continuation && (quint8(shown[k]) & 0xC0) == 0x80;
    FUZZ_CHECK(!shown.isEmpty() && shown.size() <= 4 && continuation && record.sliced(at).startsWith(shown),
        QStringLiteral("the refusal shows the bytes %1, the record holds %2 there")
            .arg(m.captured(2), fuzz::Hex(record.sliced(at, qMin<qsizetype>(4, record.size() - at)))));
    const qint64 base = fuzz::form::HeadNumber(QString::fromLatin1(bytes.sliced(12, 5)));
    QString place = QStringLiteral("数据区");
    for (qsizetype e = kLeaderSize; e + kDirEntrySize < base; e += kDirEntrySize) {
        const qint64 length = fuzz::form::HeadNumber(QString::fromLatin1(bytes.sliced(e + 3, 4)));
        const qint64 start = fuzz::form::HeadNumber(QString::fromLatin1(bytes.sliced(e + 7, 5)));
        if (at - base >= start && at - base < start + length) {
            place = QStringLiteral("字段") + QString::fromLatin1(bytes.sliced(e, 3));
            break;
        }
    }
    FUZZ_CHECK(m.captured(1).endsWith(place),
        QStringLiteral("the refusal names the place %1, the byte lies in %2").arg(m.captured(1), place));
}

// Reads bytes as one record; true when the parser accepts them. Whether it does, and the record it
// gives, are the format's (FormOfBytes, MarcFuzzing.h).
bool readRecord(QByteArrayView bytes)
{
    const char* form = gUnicodeMarc ? "wide" : "plain";
    const fuzz::FormReading expected = fuzz::AsHeld(fuzz::FormOfBytes(bytes, gUnicodeMarc), gUnicodeMarc);
    MarcRecord record;
    QString why;
    const short status = IsoBytesToMarc(bytes, record, &why);
    FUZZ_CHECK((status == 0) == expected.taken(),
        QStringLiteral("%1: the parser %2 (%3), the format says %4\n  %5")
            .arg(QString::fromLatin1(form), status == 0 ? QStringLiteral("takes it") : QStringLiteral("refuses it"),
                why, expected.describe(), fuzz::Hex(bytes.first(qMin<qsizetype>(bytes.size(), 64)))));
    if (status != 0) {
        FUZZ_CHECK(!why.isEmpty(), QStringLiteral("a record refused without a reason"));
        FUZZ_CHECK(fuzz::FormOfRecord(record) == fuzz::FormOfRecord(MarcRecord()),
            QStringLiteral("%1: a refused record left the record passed in changed").arg(form));
        if (expected.damagedAt >= 0)
            checkDamageNamed(bytes, expected, why);
        return false;
    }
    const fuzz::FormReading got = fuzz::FormOfRecord(record);
    FUZZ_CHECK(got == expected,
        QStringLiteral("%1: the parser reads %2\n  the format says %3").arg(form, got.describe(), expected.describe()));
    FUZZ_CHECK(size_t(record.count) == record.dir.size(), QStringLiteral("count %1").arg(record.count));
    fuzz::CheckRoundTrip(record, form);
    if (wellFormed(bytes, record, expected)) {
        const QByteArray written = MarcToIsoBytes(record);
        FUZZ_CHECK(written == bytes,
            QStringLiteral("%1: a well-formed record is written otherwise:\n  read    %2\n  written %3")
                .arg(form, fuzz::Hex(bytes), fuzz::Hex(written)));
    }
    checkFieldReading(record, form);
    return true;
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::QuietMarcErrors(), true);
    Q_UNUSED(quiet);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype skipped = -1;
    const QList<QByteArrayView> records = SplitIsoRecords(bytes, &skipped);
    checkSplit(bytes, records, skipped);
    // One storage mode per input, by its length: an odd one wide. Both would take each input twice as
    // long, and a byte more or less is one mutation away.
    gUnicodeMarc = size % 2 == 1;
    const bool parsedWhole = readRecord(bytes);
    for (const QByteArrayView record : records)
        if (record.size() != bytes.size())
            readRecord(record);
    gUnicodeMarc = false;
    if (parsedWhole)
        checkSplitKeeps(bytes, records, skipped);
    return 0;
}
