// ISO 2709 text: parsing, writing and the refusal of records that cannot be read safely.
#include "MarcTestSupport.h"

#include "MarcSamples.h"
#include "core/LibDb.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "marc/MarcErrors.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QStringDecoder>

#include <iostream>

namespace {

class IsoTest : public BothModes
{
};

// Records of the hand-written files, as GBK bytes.
QList<QByteArray> fixtureRecords()
{
    QList<QByteArray> out;
    for (const char* name : { "cnmarc.iso", "usmarc.iso", "authority.iso" }) {
        const QByteArray file = TestDataFile(QString::fromLatin1(name));
        for (QByteArrayView r : SplitIsoRecords(file))
            out << r.toByteArray();
    }
    return out;
}

void expectRoundTrip(const QByteArray& bytes, const std::string& label)
{
    MarcRecord r;
    QString why;
    ASSERT_EQ(IsoBytesToMarc(bytes, r, &why), 0) << label << ": " << why.toStdString();
    EXPECT_EQ(MarcToIsoBytes(r), WrittenBack(bytes)) << label;

    const QString text = gbk::decode(bytes);
    MarcRecord t;
    ASSERT_EQ(IsoToMarc(text, t, &why), 0) << label << ": " << why.toStdString();
    EXPECT_EQ(MarcToIso(t), WrittenBack(text)) << label;
}

} // namespace

TEST_P(IsoTest, HandWrittenRecordsRoundTrip)
{
    const QList<QByteArray> records = fixtureRecords();
    ASSERT_EQ(records.size(), 6);
    for (int i = 0; i < records.size(); ++i)
        expectRoundTrip(records[i], "fixture record " + std::to_string(i));

    MarcRecord r = Parsed(gbk::decode(records[0]));
    EXPECT_EQ(r.count, 16);
    EXPECT_EQ(r.uflag, 0);
    EXPECT_EQ(r.data.isWide(), GetParam());
    EXPECT_EQ(r.leader.view(), u"00652nam0 2200217   450 ");
    EXPECT_EQ(MarcFieldText(r, 6),
        QStringLiteral("1 ") + Sub(u'a', QStringLiteral("中国图书馆学会年鉴"))
            + Sub(u'A', QStringLiteral("zhong guo tu shu guan xue hui nian jian")) + Sub(u'e', QStringLiteral("2008"))
            + Sub(u'f', QStringLiteral("中国图书馆学会编")));
    EXPECT_EQ(MarcFieldText(r, 14),
        QStringLiteral(" 0") + Sub(u'a', QStringLiteral("李 华 ")) + Sub(u'4', QStringLiteral("副主编")));
}

TEST_P(IsoTest, GeneratedRecordsRoundTrip)
{
    for (int n = 0; n < 400; ++n)
        expectRoundTrip(marcsamples::GenerateRecord(7, n), "generated record " + std::to_string(n));
}

// Leader position 10 "a" and a data part that is UTF-8.
bool isUtf8Record(QByteArrayView bytes)
{
    if (bytes.size() < 24 || bytes[9] != 'a')
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes.sliced(qMin<qsizetype>(bytes.sliced(12, 5).toInt(), bytes.size())));
    return !utf8.hasError();
}

// The fields of a UTF-8 record as its own directory places them, each decoded as UTF-8.
QStringList utf8Fields(QByteArrayView bytes)
{
    const int base = bytes.sliced(12, 5).toInt();
    QStringList out;
    for (int at = 24; at + 12 < base; at += 12) {
        const int length = bytes.sliced(at + 3, 4).toInt();
        const int start = bytes.sliced(at + 7, 5).toInt();
        out << QString::fromLatin1(bytes.sliced(at, 3)) + u'|'
                + QString::fromUtf8(bytes.sliced(base + start, length - 1));
    }
    return out;
}

// Records written by libraries: GBK and MARC-8 ones are read and written back byte for byte, UTF-8
// ones read as UTF-8 (and refused in plain storage when they hold a character GBK lacks), except one
// that no reader can trust (a record far beyond 99999 bytes whose directory overflowed its base
// address: no head, so every byte of it is passed over). The record that five stray digits precede
// is read once they are passed over.
TEST_P(IsoTest, RealRecordsRoundTripOrAreRefused)
{
    const QStringList files = SharedMarcFiles(QStringLiteral("real")) + SharedMarcFiles(QStringLiteral("gbk"));
    if (files.isEmpty())
        GTEST_SKIP() << kNoSharedData;
    const QStringList broken { QStringLiteral("real/marc4j-datos-20161010-slice.mrc") };
    int parsed = 0;
    int decoded = 0;
    int refused = 0;
    for (const QString& file : files) {
        const QByteArray content = SharedMarcFile(file);
        qsizetype skipped = -1;
        const QList<QByteArrayView> records = SplitIsoRecords(content, &skipped);
        if (broken.contains(file)) {
            EXPECT_TRUE(records.isEmpty()) << file.toStdString();
            EXPECT_EQ(skipped, content.size() - content.count('\n') - content.count('\r'));
            continue;
        }
        EXPECT_EQ(skipped, file == u"real/yaz-marc4.mrc" ? 5 : 0) << file.toStdString();
        for (QByteArrayView bytes : records) {
            MarcRecord r;
            QString why;
            const bool gbkFile = file.startsWith(QLatin1String("gbk/"));
            const bool utf8 = isUtf8Record(bytes);
            // MARC-8 records are read byte for byte (plain mode); GBK and UTF-8 ones in both modes.
            if (!gbkFile && !utf8 && GetParam())
                continue;
            const short status = IsoBytesToMarc(bytes, r, &why);
            if (!utf8) {
                ASSERT_EQ(status, 0) << file.toStdString() << ": " << why.toStdString();
                // Byte for byte, but a GBK record marked as UTF-8 (as a converter left it) is no more.
                EXPECT_EQ(MarcToIsoBytes(r), WrittenBack(bytes.toByteArray())) << file.toStdString();
                ++parsed;
                continue;
            }
            const QStringList fields = utf8Fields(bytes);
            if (!GetParam() && gbk::firstMissing(fields.join(QString())) >= 0) {
                EXPECT_EQ(status, -1) << file.toStdString();
                EXPECT_TRUE(why.contains(QStringLiteral("GBK没有的字符"))) << why.toStdString();
                ++refused;
                continue;
            }
            ASSERT_EQ(status, 0) << file.toStdString() << ": " << why.toStdString();
            EXPECT_EQ(FieldList(r), fields) << file.toStdString();
            EXPECT_EQ(r.leader.at(9), QChar(u' ')) << "held as this system's own records";
            EXPECT_EQ(FieldList(Parsed(MarcToIso(r))), fields) << file.toStdString();
            ++decoded;
        }
    }
    EXPECT_GT(parsed, GetParam() ? 30 : 60);
    EXPECT_GT(decoded, GetParam() ? 700 : 600);
    EXPECT_EQ(refused > 0, !GetParam());
}

// A field ending in a GBK lead byte without its trail byte: both storage modes hold the same text,
// and the record comes back byte for byte, also when the field's text is written back by an edit.
TEST(Iso, ALoneLeadByteIsKeptInBothModes)
{
    const QByteArray body("1 \x1F"
                          "a\xD6\xD0\xD6\x1E");
    QByteArray bytes("00000nam0 2200000   450 "
                     "001000300000"
                     "200000800003\x1E"
                     "A1\x1E");
    bytes += body + "\x1D";
    bytes.replace(0, 5, QByteArray::number(bytes.size()).rightJustified(5, '0'));
    bytes.replace(12, 5, "00049");
    QList<QStringList> fieldsByMode;
    for (const bool wide : { false, true }) {
        StorageMode mode(wide);
        MarcRecord r;
        QString why;
        ASSERT_EQ(IsoBytesToMarc(bytes, r, &why), 0) << why.toStdString();
        EXPECT_EQ(MarcToIsoBytes(r), bytes) << wide;
        EXPECT_EQ(gbk::encode(MarcToIso(r)), bytes) << wide;
        const QString field = MarcFieldText(r, 1);
        EXPECT_EQ(field.left(5), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("中")));
        EXPECT_EQ(field.size(), 6) << "the lone byte is a character of its own";
        fieldsByMode << FieldList(r);
        ASSERT_EQ(ReplaceMarcField(r, 1, MarcField { FixedText<3>(u"200"), field.left(2), field.mid(2) }), 0);
        EXPECT_EQ(MarcToIsoBytes(r), bytes) << wide;
    }
    EXPECT_EQ(fieldsByMode[0], fieldsByMode[1]);
}

// ISO 2709 bytes of UTF-8 fields, laid out here: directory and lengths count UTF-8 bytes.
QByteArray utf8Iso(const QList<TestField>& fields, QByteArray leader = "00000nam a2200000   4500")
{
    QByteArray dir;
    QByteArray data;
    for (const TestField& f : fields) {
        const QByteArray body = (f.body + QChar(Iso::FieldEnd)).toUtf8();
        dir += f.tag.toLatin1() + QByteArray::number(body.size()).rightJustified(4, '0')
            + QByteArray::number(data.size()).rightJustified(5, '0');
        data += body;
    }
    data += char(Iso::RecordEnd);
    const qsizetype base = 24 + dir.size() + 1;
    leader.replace(0, 5, QByteArray::number(base + data.size()).rightJustified(5, '0'));
    leader.replace(12, 5, QByteArray::number(base).rightJustified(5, '0'));
    return leader + dir + char(Iso::FieldEnd) + data;
}

// The "U" form of the fields, laid out here: its base address, lengths and starts count UTF-16 bytes.
QString uFormIso(const QList<TestField>& fields, QString leader = QStringLiteral("00000cam  2200000 a 4500"))
{
    QString dir;
    QString data;
    for (const TestField& f : fields) {
        const QString body = f.body + QChar(Iso::FieldEnd);
        dir += f.tag
            + QStringLiteral("%1%2")
                  .arg(body.size() * 2, 4, 10, QLatin1Char('0'))
                  .arg(data.size() * 2, 5, 10, QLatin1Char('0'));
        data += body;
    }
    const qsizetype base = 24 + dir.size() + 1;
    leader.replace(0, 5, QStringLiteral("%1").arg((base + data.size() + 1) * 2, 5, 10, QLatin1Char('0')));
    leader.replace(12, 5, QStringLiteral("%1").arg(base * 2, 5, 10, QLatin1Char('0')));
    return u'U' + leader + dir + QChar(Iso::FieldEnd) + data + QChar(Iso::RecordEnd);
}

// The fields of a record as a test lays them out again.
QList<TestField> testFields(const MarcRecord& r)
{
    QList<TestField> fields;
    for (const QString& f : FieldList(r))
        fields << TestField { f.section(u'|', 0, 0), f.section(u'|', 1) };
    return fields;
}

// What the engine writes reads back unchanged: the record read from one of the entry forms is written
// as GBK with leader position 10 blank, and that is read back to the same fields and written again to
// the same bytes; its text and its stored text read back alike. False when the record was refused.
bool expectWrittenReadsBack(const MarcRecord& read, const std::string& label)
{
    const QByteArray written = MarcToIsoBytes(read);
    if (written.isEmpty())
        return false; // refused (a character GBK lacks, in wide storage): nothing written
    EXPECT_NE(written.at(9), 'a') << label << ": GBK data is never marked as UTF-8";
    MarcRecord again;
    QString why;
    EXPECT_EQ(IsoBytesToMarc(written, again, &why), 0) << label << ": " << why.toStdString();
    EXPECT_EQ(FieldList(again), FieldList(read)) << label;
    EXPECT_EQ(MarcToIsoBytes(again), written) << label;
    const QString text = MarcToIso(read);
    EXPECT_EQ(gbk::encode(text), written) << label;
    for (const bool stored : { false, true }) {
        MarcRecord fromText;
        EXPECT_EQ(stored ? StoredTextToMarc(text, fromText, &why) : IsoToMarc(text, fromText, &why), 0) << label;
        EXPECT_EQ(FieldList(fromText), FieldList(read)) << label;
        EXPECT_EQ(MarcToIso(fromText), text) << label;
    }
    return true;
}

// MARC 21 files from most libraries are UTF-8 (leader position 10 "a"): their Chinese reads as
// Chinese, and the record is held as every record is, written back as this system's GBK records.
TEST_P(IsoTest, Utf8RecordsAreReadAsUtf8)
{
    const QList<TestField> fields { { QStringLiteral("001"), QStringLiteral("U1") },
        { QStringLiteral("100"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("沈　国良")) },
        { QStringLiteral("245"), QStringLiteral("10") + Sub(u'a', QStringLiteral("傲慢与偏见 /")) } };
    MarcRecord r;
    QString why;
    ASSERT_EQ(IsoBytesToMarc(utf8Iso(fields), r, &why), 0) << why.toStdString();
    EXPECT_EQ(FieldList(r),
        (QStringList { QStringLiteral("001|U1"), QStringLiteral("100|1 ") + Sub(u'a', QStringLiteral("沈　国良")),
            QStringLiteral("245|10") + Sub(u'a', QStringLiteral("傲慢与偏见 /")) }));
    EXPECT_EQ(r.data.isWide(), GetParam());
    EXPECT_EQ(MarcToIsoBytes(r), gbk::encode(BuildIso(fields, QStringLiteral("00000nam  2200000   4500"))));
}

// Records of the shared files, as a library wrote them.
TEST_P(IsoTest, RealUtf8RecordsAreReadAsUtf8)
{
    SKIP_WITHOUT_SHARED_MARC("real");
    const QByteArray file = SharedMarcFile(QStringLiteral("real/marc4j-pride-and-prejudice-fixed.mrc"));
    QStringList all;
    for (QByteArrayView bytes : SplitIsoRecords(file)) {
        MarcRecord real;
        if (IsoBytesToMarc(bytes, real) == 0)
            all << FieldList(real);
    }
    EXPECT_TRUE(all.contains(QStringLiteral("245|00") + Sub(u'a', QStringLiteral("傲慢与偏见 /"))
        + Sub(u'c', QStringLiteral("(英)简.奥斯丁(Jane Austen)著."))));
    EXPECT_TRUE(all.contains(QStringLiteral("880|10") + Sub(u'6', QStringLiteral("245-01/$1"))
        + Sub(u'a', QStringLiteral("傲慢与偏见 /")) + Sub(u'c', QStringLiteral("奧斯丁著 ; 张玲, 张扬译."))));
}

// A record entered as text keeps its leader, "a" at position 10 included, but the bytes written are
// GBK: where they happen to be valid UTF-8 ("牛学图" among them) the leader says GBK, or a reader would
// decode them as UTF-8 and read other characters. (GBK bytes that are no UTF-8 keep the leader: the
// real records' round trip shows those.)
TEST_P(IsoTest, BytesWrittenFromAUtf8LeaderAreMarkedGbk)
{
    const QList<TestField> fields { { QStringLiteral("001"), QStringLiteral("U2") },
        { QStringLiteral("245"), QStringLiteral("10") + Sub(u'a', QStringLiteral("牛学图")) } };
    MarcRecord entered;
    QString why;
    ASSERT_EQ(IsoToMarc(BuildIso(fields, QStringLiteral("00000nam a2200000   4500")), entered, &why), 0)
        << why.toStdString();
    const QByteArray bytes = MarcToIsoBytes(entered);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes[9], ' ');
    MarcRecord again;
    ASSERT_EQ(IsoBytesToMarc(bytes, again, &why), 0) << why.toStdString();
    EXPECT_EQ(FieldList(again), FieldList(entered));
    EXPECT_EQ(MarcToIso(entered).at(9), u' ') << "a record is held as GBK, whatever form it came in";
}

// What GBK lacks: plain storage refuses the record, naming the field and the character; wide storage
// keeps it. A directory entry that ends inside a UTF-8 character is refused as any broken record is.
TEST_P(IsoTest, Utf8CharactersGbkLacksAreRefusedInPlainStorage)
{
    for (const QString& value : { QStringLiteral("Schröder"), QStringLiteral("España"), QStringLiteral("Straße"),
             QStringLiteral("한국어"), QStringLiteral("\U0001F4DA") }) {
        const QList<TestField> fields { { QStringLiteral("001"), QStringLiteral("U2") },
            { QStringLiteral("245"), QStringLiteral("10") + Sub(u'a', value) } };
        MarcRecord r;
        QString why;
        const short status = IsoBytesToMarc(utf8Iso(fields), r, &why);
        const QString character = gbk::describeChar(value, gbk::firstMissing(value));
        if (GetParam()) {
            ASSERT_EQ(status, 0) << why.toStdString();
            EXPECT_EQ(MarcFieldText(r, 1), QStringLiteral("10") + Sub(u'a', value));
            // A GBK file cannot hold it either: refused, not written with "?".
            EXPECT_TRUE(MarcToIsoBytes(r).isEmpty());
        } else {
            EXPECT_EQ(status, -1) << value.toStdString();
            EXPECT_TRUE(why.contains(QStringLiteral("字段245"))) << why.toStdString();
            EXPECT_TRUE(why.contains(character)) << why.toStdString();
            EXPECT_EQ(r.count, 0) << "the record is left alone";
        }
        // The same text read from the stored form.
        MarcRecord t;
        EXPECT_EQ(IsoToMarc(BuildIso(fields), t, &why), GetParam() ? 0 : -1) << value.toStdString();
    }
    QByteArray split = utf8Iso({ { QStringLiteral("245"), QStringLiteral("10") + Sub(u'a', QStringLiteral("中")) } });
    split.replace(27, 4, "0006"); // the field's end falls inside 中 (3 bytes)
    MarcRecord r;
    QString why;
    EXPECT_EQ(IsoBytesToMarc(split, r, &why), -1);
    EXPECT_TRUE(why.contains(QStringLiteral("字段245"))) << why.toStdString();
}

// A UTF-8 record (leader position 10 "a") whose data part is neither UTF-8 nor GBK is UTF-8 with a
// damaged sequence: refused in both storages, naming the record (by its number as it stands, whatever
// it holds), the field, the bytes and where they begin in the record, the record passed in left alone.
TEST_P(IsoTest, AUtf8RecordWithADamagedSequenceIsRefusedNeverReadAsGbk)
{
    const QByteArray title = QStringLiteral("图书馆概论").toUtf8();
    const QByteArray leader("00000nam a2200000   4500");
    struct Case
    {
        const char* what;
        QByteArray tag;
        QByteArray damaged; // the field's bytes
        QString bytes; // as the refusal names them
        int offset; // of the bytes in the field
        QByteArray number = "0000000042"; // the record's 001
    } cases[] = {
        { "a stray byte FF in a name (as a published fixture holds it)", "200",
            "1 \x1F"
            "aFitzg\xFFrald",
            "FF", 9 },
        { "a lone surrogate in another field", "300",
            "  \x1F"
            "a\xED\xA0\x80x",
            "ED A0 80", 4 },
        { "a cut four-byte sequence before a Chinese title", "200",
            "1 \x1F"
            "a\xF0\xA0\x80"
                + title,
            "F0 A0 80", 4 },
        { "a sequence cut at the end of a field", "300",
            "  \x1F"
            "ax\xE5",
            "E5", 5 },
        { "a record whose number holds what a message's places look like", "300",
            "  \x1F"
            "ax\xE5",
            "E5", 5, "00%1%01%4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<std::pair<QByteArray, QByteArray>> fields { { "001", c.number },
            { "200",
                "1 \x1F"
                "aTushuguan gailun" } };
        if (c.tag == "200")
            fields[1].second = c.damaged;
        else
            fields << std::pair { c.tag, c.damaged };
        const QByteArray bytes = BuildIsoBytes(fields, leader);
        ASSERT_FALSE(ReadsAs(QStringDecoder::Utf8, bytes)) << "the case is no UTF-8";
        ASSERT_FALSE(ReadsAs("GB18030", bytes)) << "nor GBK";
        MarcRecord r = Parsed(BuildIso({ { QStringLiteral("001"), QStringLiteral("KEEP") } }));
        const QStringList before = FieldList(r);
        QString why;
        EXPECT_EQ(IsoBytesToMarc(bytes, r, &why), -1);
        EXPECT_TRUE(why.contains(QStringLiteral("记录") + QString::fromLatin1(c.number) + QStringLiteral("的")))
            << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("字段") + c.tag)) << why.toStdString();
        EXPECT_TRUE(why.contains(c.bytes)) << why.toStdString();
        const qsizetype fieldAt = bytes.indexOf(c.damaged);
        ASSERT_GT(fieldAt, 0);
        EXPECT_TRUE(why.contains(QStringLiteral("记录第%1字节起").arg(fieldAt + c.offset + 1))) << why.toStdString();
        EXPECT_EQ(FieldList(r), before) << "the record is left alone";
    }
}

// GBK text behind a UTF-8 leader, as converters leave it (yaz-marcdump keeps position 10 "a"), is read as
// the GBK it is, whatever its letters: Greek and Cyrillic letters and short Chinese runs, in which a
// letter's second byte and the next letter's first byte make a well-formed UTF-8 character, and a GB18030
// four-byte character among Greek letters (kept by wide storage, refused by plain storage as a character
// GBK lacks, never as damaged UTF-8). Bytes that happen to be well-formed GBK throughout are GBK, as
// every GBK reader reads them, also where they began as damaged UTF-8. The reading is compared with
// Qt's GB18030 converter, not with the engine's own decoding.
TEST_P(IsoTest, GbkBehindAUtf8LeaderIsReadAsGbkWhateverItsLetters)
{
    const QByteArray leader("00000nam a2200000   4500");
    const QByteArray fourBytes("\x95\x32\x82\x36"); // U+20000
    struct Case
    {
        const char* what;
        QByteArray value; // of 245 $a
        bool lacksGbk;
    } cases[] = {
        { "Greek letters", gbk::encode(QStringLiteral("ομηρου ιλιας, επος")), false },
        { "Greek capitals and small letters", gbk::encode(QStringLiteral("ΑΒΓΔ αβγδεζηθ")), false },
        { "a Russian title", gbk::encode(QStringLiteral("Гордость и предубеждение")), false },
        { "a short Chinese run", gbk::encode(QStringLiteral("加德滿都")), false },
        { "a UTF-8 title with a lone surrogate after it, which is GBK throughout",
            QStringLiteral("图书馆概论").toUtf8() + "\xED\xA0\x80", false },
        { "a stray byte before a UTF-8 title, which is GBK throughout", "\xB9" + QStringLiteral("图书馆概论").toUtf8(),
            false },
        { "a GB18030 four-byte character among Greek letters",
            gbk::encode(QStringLiteral("αβγ")) + fourBytes + gbk::encode(QStringLiteral("δεζ")), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = BuildIsoBytes({ { "001", "0000000043" },
                                                   { "245",
                                                       "10\x1F"
                                                       "a" + c.value } },
            leader);
        ASSERT_FALSE(ReadsAs(QStringDecoder::Utf8, bytes)) << "the case is no UTF-8";
        QString expected;
        ASSERT_TRUE(ReadsAs("GB18030", c.value, &expected));
        MarcRecord r;
        QString why;
        const short status = IsoBytesToMarc(bytes, r, &why);
        EXPECT_FALSE(why.contains(QStringLiteral("不是UTF-8"))) << why.toStdString();
        if (c.lacksGbk && !GetParam()) {
            EXPECT_EQ(status, -1);
            EXPECT_TRUE(why.contains(QStringLiteral("GBK没有的字符"))) << why.toStdString();
            continue;
        }
        ASSERT_EQ(status, 0) << why.toStdString();
        EXPECT_EQ(MarcFieldText(r, 1), QStringLiteral("10") + Sub(u'a', expected));
        EXPECT_NE(r.leader.at(9), u'a') << "held as GBK, marked so";
    }
}

// Every record of the shared real files and their conversions whose leader says UTF-8 (position 10 "a")
// and whose data part is no UTF-8, read as both imports read a file: one that an outside reader (Qt's
// GB18030 converter) reads as clean GBK is never refused as damaged UTF-8, and wide storage reads each of
// its fields as that converter does; one that is neither UTF-8 nor GBK is refused in both storages. The
// conversions hold some of each kind, Greek and Cyrillic letters and GB18030's four-byte characters
// among them; the files as published hold the damaged UTF-8.
TEST_P(IsoTest, RealRecordsBehindAUtf8LeaderAreReadAsGbkWhenOutsideReadersReadThemSo)
{
    if (EverySharedMarcFile(QStringLiteral("real2/gbk")).isEmpty())
        GTEST_SKIP() << kNoSharedData;
    int cleanGbk = 0;
    int damaged = 0;
    for (const QString& folder : kEverySharedMarcFolder) {
        for (const QString& file : EverySharedMarcFile(folder)) {
            IsoFileReader reader(SharedDataFolder() + QStringLiteral("/marc/") + file);
            ASSERT_TRUE(reader.open(nullptr)) << file.toStdString();
            IsoFilePiece piece;
            for (int n = 0; reader.next(piece); ++n) {
                const QByteArray& bytes = piece.bytes;
                if (!piece.isRecord || bytes.size() < kLeaderSize || bytes[9] != 'a' || bytes.startsWith('U'))
                    continue;
                bool digits = false;
                const int base = bytes.mid(12, 5).toInt(&digits);
                if (!digits || base >= bytes.size())
                    continue;
                const QByteArrayView data = QByteArrayView(bytes).sliced(base);
                if (ReadsAs(QStringDecoder::Utf8, data))
                    continue;
                const std::string label = file.toStdString() + " record " + std::to_string(n);
                MarcRecord r;
                QString why;
                const short status = IsoBytesToMarc(bytes, r, &why);
                if (!ReadsAs("GB18030", data)) {
                    ++damaged;
                    EXPECT_EQ(status, -1) << label;
                    continue;
                }
                ++cleanGbk;
                EXPECT_FALSE(why.contains(QStringLiteral("不是UTF-8"))) << label << ": " << why.toStdString();
                if (!GetParam())
                    continue; // plain storage refuses a character GBK lacks, naming it
                ASSERT_EQ(status, 0) << label << ": " << why.toStdString();
                // Each field as the file's directory places it, read by the outside converter.
                QStringList expected;
                for (qsizetype e = kLeaderSize; e + kDirEntrySize < base; e += kDirEntrySize) {
                    const int length = bytes.mid(e + 3, 4).toInt();
                    const int start = bytes.mid(e + 7, 5).toInt();
                    QString text;
                    ReadsAs("GB18030", data.sliced(start, length - 1), &text);
                    expected << QString::fromLatin1(bytes.mid(e, 3)) + u'|' + text;
                }
                EXPECT_EQ(FieldList(r), expected) << label;
            }
        }
    }
    std::cout << "[shared records behind a UTF-8 leader] clean GBK read " << cleanGbk << ", damaged UTF-8 refused "
              << damaged << std::endl;
    EXPECT_GT(cleanGbk, 131) << "the conversions hold GBK behind a UTF-8 leader";
    EXPECT_GE(damaged, 4) << "the files as published hold damaged UTF-8";
}

// A RUSMARC file in CP1251 may hold a Cyrillic letter where a code letter of the leader belongs ("а",
// E0, for "a"). The split hands such a record out as a record, between the records around it, and the
// parser refuses it naming the position; a directory byte from 0x80 up is refused naming its entry.
TEST_P(IsoTest, ALeaderLetterOfAnotherCodePageIsARecordRefusedNamingItsPosition)
{
    const QByteArray good = BuildIsoBytes({ { "001", "0000000051" } }, "00000nam0 2200000   450 ");
    QByteArray cyrillic = BuildIsoBytes({ { "001", "0000000052" } }, "00000nam0 2200000   450 ");
    cyrillic[6] = '\xE0';
    const QByteArray file = good + cyrillic + good;
    qsizetype skipped = -1;
    const QList<QByteArrayView> records = SplitIsoRecords(file, &skipped);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(skipped, 0) << "no byte is passed over as no record";
    EXPECT_EQ(records[1], QByteArrayView(cyrillic));
    MarcRecord kept = Parsed(BuildIso({ { QStringLiteral("001"), QStringLiteral("KEEP") } }));
    QString why;
    EXPECT_EQ(IsoBytesToMarc(records[1], kept, &why), -1);
    EXPECT_TRUE(why.contains(QStringLiteral("头标区第7位"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("E0"))) << why.toStdString();
    EXPECT_EQ(FieldList(kept), QStringList { "001|KEEP" }) << "the record is left alone";
    MarcRecord r;
    EXPECT_EQ(IsoBytesToMarc(records[2], r, &why), 0) << "the record after it is read";

    QByteArray directory = cyrillic;
    directory[6] = 'a';
    directory[24] = '\xC0'; // the tag of the first entry
    EXPECT_EQ(IsoBytesToMarc(directory, r, &why), -1);
    EXPECT_TRUE(why.contains(QStringLiteral("目次区第1项"))) << why.toStdString();
}

// GB18030 writes the characters GBK lacks in four bytes (95 32 82 36 is U+20000). Plain storage cannot
// hold such a character and refuses the record, naming the field and the character; wide storage keeps
// it as the character it is. Neither holds it as stand-ins for its bytes. A field that begins or ends
// inside one is refused; four bytes GB18030 gives no character, and GBK's own characters at the edges
// of its range, stay as they were.
TEST_P(IsoTest, AGb18030FourByteCharacterIsKeptInWideStorageAndRefusedInPlain)
{
    const QByteArray leader("00000nam0 2200000   450 ");
    const QByteArray fourBytes("\x95\x32\x82\x36");
    const QString character = QString::fromUcs4(U"\U00020000");
    struct Case
    {
        const char* what;
        QByteArray body;
        QString wideText; // the field in wide storage
    } cases[] = {
        { "alone",
            "1 \x1F"
            "a" + fourBytes,
            QStringLiteral("1 ") + Sub(u'a', character) },
        { "between Chinese",
            "1 \x1F"
            "a" + gbk::encode(QStringLiteral("中"))
                + fourBytes + gbk::encode(QStringLiteral("文")),
            QStringLiteral("1 ") + Sub(u'a', QStringLiteral("中") + character + QStringLiteral("文")) },
        { "a BMP character GBK lacks, then digits",
            "1 \x1F"
            "a\x81\x30\x8B\x32"
            "12",
            QStringLiteral("1 ") + Sub(u'a', QStringLiteral("ö12")) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarcRecord r;
        QString why;
        const short status
            = IsoBytesToMarc(BuildIsoBytes({ { "001", "0000000044" }, { "200", c.body } }, leader), r, &why);
        if (GetParam()) {
            ASSERT_EQ(status, 0) << why.toStdString();
            EXPECT_EQ(MarcFieldText(r, 1), c.wideText);
            EXPECT_EQ(FieldList(Parsed(MarcToIso(r))), FieldList(r)) << "the stored text reads back";
        } else {
            EXPECT_EQ(status, -1);
            EXPECT_TRUE(why.contains(QStringLiteral("字段200"))) << why.toStdString();
            EXPECT_TRUE(why.contains(QStringLiteral("GBK没有的字符"))) << why.toStdString();
        }
    }

    // A field that begins inside the four bytes (its directory entry written over the 001's).
    QByteArray inside = BuildIsoBytes({ { "001", "0000000046" },
                                          { "200",
                                              "1 \x1F"
                                              "a" + fourBytes
                                                  + "x" } },
        leader);
    inside.replace(24, 12, "300000400017");
    MarcRecord r;
    QString why;
    EXPECT_EQ(IsoBytesToMarc(inside, r, &why), -1);
    EXPECT_TRUE(why.contains(QStringLiteral("字段300"))) << why.toStdString();

    // No character of GB18030, and the first and last characters of GBK: kept byte for byte.
    for (const QByteArray& body : { QByteArray("1 \x1F"
                                               "a\x85\x30\x81\x30"),
             QByteArray("1 \x1F"
                        "a\x80\x81\x40\xFE\x4F"),
             QByteArray("1 \x1F"
                        "a\xD6\xD0"
                        "1\x95\x32") }) {
        const QByteArray bytes = BuildIsoBytes({ { "001", "0000000045" }, { "200", body } }, leader);
        MarcRecord kept;
        ASSERT_EQ(IsoBytesToMarc(bytes, kept, &why), 0) << why.toStdString();
        EXPECT_EQ(MarcToIsoBytes(kept), bytes);
    }
}

// A stored text keeps a byte that begins no GBK character as itself, so a stored record may hold the
// four bytes of a GB18030 character (stored by a program that read them as GBK). The ISO 2709 bytes
// written of it are those bytes as they were kept, and reading them takes them for the character
// they are: wide storage keeps it, plain storage refuses the record naming the field and the
// character. No bytes could read back as the stand-ins: every reader of GB18030 reads the character.
TEST_P(IsoTest, AStoredRecordHoldingTheBytesOfAFourByteCharacterIsWrittenAsKeptAndReadAsTheCharacter)
{
    const QByteArray bytes = BuildIsoBytes({ { "001", "0000000047" },
                                               { "200",
                                                   "1 \x1F"
                                                   "a\x95\x32\x82\x36" } },
        QByteArray("00000nam0 2200000   450 "));
    MarcRecord stored;
    QString why;
    ASSERT_EQ(StoredTextToMarc(gbk::decode(bytes), stored, &why), 0) << why.toStdString();
    const QByteArray written = MarcToIsoBytes(stored);
    EXPECT_EQ(written, bytes);
    MarcRecord read;
    const short status = IsoBytesToMarc(written, read, &why);
    if (GetParam()) {
        ASSERT_EQ(status, 0) << why.toStdString();
        EXPECT_EQ(MarcFieldText(read, 1), QStringLiteral("1 ") + Sub(u'a', QString::fromUcs4(U"\U00020000")));
    } else {
        EXPECT_EQ(status, -1);
        EXPECT_TRUE(why.contains(QStringLiteral("字段200"))) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("U+20000"))) << why.toStdString();
    }
}

TEST_P(IsoTest, BrokenRecordsAreRefusedAndLeaveTheRecordAlone)
{
    const QString good = BuildIso({ { QStringLiteral("001"), QStringLiteral("A1") },
        { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名")) } });
    ASSERT_EQ(good.mid(12, 5), QStringLiteral("00049"));
    auto with = [&](int pos, const QString& replacement) {
        return QString(good).replace(pos, replacement.size(), replacement);
    };
    const QString fe(QChar(Iso::FieldEnd));
    struct Case
    {
        const char* what;
        QString text;
    } cases[] = {
        { "empty text", QString() },
        { "shorter than a leader", good.left(23) },
        { "base address spells no number", with(12, QStringLiteral("xx   ")) },
        { "base address 18", with(12, QStringLiteral("00018")) },
        { "base address inside a directory entry", with(12, QStringLiteral("00043")) },
        { "base address beyond the text", with(12, QStringLiteral("00997")) },
        { "base address above the limit", with(12, QStringLiteral("40009")) },
        { "directory without its 0x1E", with(48, QStringLiteral("x")) },
        { "no 0x1E where the base address points", with(12, QStringLiteral("00037")) },
        { "field length zero", with(27, QStringLiteral("0000")) },
        { "field beyond the data", with(39, QStringLiteral("0099")) },
        { "start beyond the data", with(43, QStringLiteral("09999")) },
        { "field not ended by 0x1E", with(39, QStringLiteral("0008")) },
        { "directory with a Chinese character", with(24, QStringLiteral("题")) },
        { "U form with an odd length", QStringLiteral("U") + with(27, QStringLiteral("0003")) },
        { "U form that is too short", QStringLiteral("U00074") },
    };
    for (const Case& c : cases) {
        MarcRecord r = Parsed(BuildIso({ { QStringLiteral("001"), QStringLiteral("KEEP") } }));
        const QStringList before = FieldList(r);
        QString why;
        EXPECT_EQ(IsoToMarc(c.text, r, &why), -1) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
        EXPECT_EQ(FieldList(r), before) << c.what;
        EXPECT_EQ(IsoBytesToMarc(gbk::encode(c.text), r), -1) << c.what;
    }
}

// Every truncation and every change of a byte of the head either parses into a record that can be
// read, written back and read again to the same fields, or is refused; nothing reads outside its
// buffer (the test build checks that).
TEST_P(IsoTest, DamagedRecordsNeverCrash)
{
    const QList<QByteArray> records = fixtureRecords().mid(0, 3);
    const char replacements[] = { '0', '9', ' ', 'x', char(0x1E), char(0x1D), char(0xD6), 'U' };
    for (int k = 0; k < records.size(); ++k) {
        const QByteArray& good = records[k];
        QList<std::pair<QByteArray, std::string>> damaged;
        for (qsizetype n = 0; n < good.size(); ++n)
            damaged.append({ good.left(n), "record " + std::to_string(k) + " cut to " + std::to_string(n) });
        const qsizetype base = good.mid(12, 5).toInt();
        for (qsizetype i = 0; i < base + 4; ++i) {
            for (char c : replacements)
                damaged.append({ QByteArray(good).replace(i, 1, QByteArray(1, c)),
                    "record " + std::to_string(k) + " byte " + std::to_string(i) + " = "
                        + std::to_string(int(uchar(c))) });
        }
        for (const auto& [bytes, label] : damaged) {
            MarcRecord r;
            if (IsoBytesToMarc(bytes, r) == 0) {
                ResetMarcCursor();
                for (int i = 0; i < r.count; ++i)
                    MarcFieldText(r, i);
                EXPECT_TRUE(expectWrittenReadsBack(r, label)) << label << ": accepted, yet not written";
            }
            if (IsoToMarc(gbk::decode(bytes), r) == 0) {
                EXPECT_TRUE(expectWrittenReadsBack(r, label + " as text")) << label << ": accepted, yet not written";
            }
        }
    }
}

// Wide mode maps byte positions onto characters, so a field that starts inside a double-byte
// character cannot be read; plain mode holds bytes and reads it as they are.
TEST_P(IsoTest, AFieldInsideADoubleByteCharacterIsRefusedInWideMode)
{
    QString text = BuildIso({ { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名")) } });
    text.replace(27, 9, QStringLiteral("000400005")); // bytes 5-8: the second byte of 题, 名 and 0x1E
    MarcRecord r;
    EXPECT_EQ(IsoToMarc(text, r), GetParam() ? -1 : 0);
}

TEST_P(IsoTest, TheRecordTerminatorIsAddedOnce)
{
    const QString iso = BuildIso({ { QStringLiteral("001"), QStringLiteral("X") } });
    MarcRecord with = Parsed(iso);
    MarcRecord without = Parsed(iso.chopped(1));
    EXPECT_EQ(with.data.toText(), QStringLiteral("X\x1E\x1D"));
    EXPECT_EQ(without.data.toText(), with.data.toText());
}

TEST_P(IsoTest, BaseAddress25HasNoDirectory)
{
    MarcRecord r = Parsed(QStringLiteral("00030nam0 2200025   450 ") + QChar(Iso::FieldEnd) + QStringLiteral("abc"));
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.data.toText(), QStringLiteral("abc\x1D"));
    EXPECT_EQ(MarcToIso(r),
        QStringLiteral("00030nam0 2200025   450 \x1E"
                       "abc\x1D"));
}

TEST_P(IsoTest, WritesTheDirectoryAsHeld)
{
    MarcRecord r;
    r.leader = QStringLiteral("01000nam0 2200037   450 ");
    r.count = 1;
    r.dir = { MarcDirEntry { QStringView(u"245"), 345, 12 } };
    r.data = MarcData::fromText(QString(400, u'x') + QChar(Iso::RecordEnd));
    EXPECT_EQ(MarcToIso(r).mid(24, 13), QStringLiteral("245001200345\x1E"));
}

// A leading "U" of a stored text is no form mark, so a stored leader may begin with it (a damaged
// length). Written as held, the bytes and the text would read as the "U" form, their base address
// halved; they are written with the record length in positions 1-5 and read back as the record.
TEST_P(IsoTest, AStoredLeaderBeginningWithUIsNotWrittenAsTheUForm)
{
    const QList<TestField> fields { { QStringLiteral("001"), QStringLiteral("S7") },
        { QStringLiteral("245"), QStringLiteral("10") + Sub(u'a', QStringLiteral("题名")) } };
    QString text = BuildIso(fields);
    text[0] = u'U';
    MarcRecord stored;
    QString why;
    ASSERT_EQ(StoredTextToMarc(text, stored, &why), 0) << why.toStdString();
    ASSERT_EQ(stored.leader.at(0), QChar(u'U'));
    const QByteArray bytes = MarcToIsoBytes(stored);
    const QString written = MarcToIso(stored);
    EXPECT_EQ(written.left(5), QStringLiteral("%1").arg(bytes.size(), 5, 10, QLatin1Char('0')));
    EXPECT_EQ(written.mid(5), text.mid(5));
    MarcRecord fromBytes;
    ASSERT_EQ(IsoBytesToMarc(bytes, fromBytes, &why), 0) << why.toStdString();
    MarcRecord fromText;
    ASSERT_EQ(IsoToMarc(written, fromText, &why), 0) << why.toStdString();
    for (const MarcRecord* again : { &fromBytes, &fromText }) {
        EXPECT_EQ(again->uflag, 0);
        EXPECT_EQ(again->leader.view().mid(5), stored.leader.view().mid(5));
        EXPECT_EQ(FieldList(*again), FieldList(stored));
    }
}

TEST_P(IsoTest, RecordsThatDoNotFitTheDigitsAreNotWritten)
{
    QStringList reported;
    SetMarcErrorReporter([&] {
        reported << gErrSource;
        ClearErrorRecord();
    });
    QList<TestField> many;
    for (int i = 0; i < 12; ++i)
        many << TestField { QStringLiteral("500"), QStringLiteral("  ") + Sub(u'a', QString(9000, u'x')) };
    MarcRecord longRecord = Parsed(BuildIso({ { QStringLiteral("001"), QStringLiteral("1") } }));
    for (const TestField& f : many)
        AddMarcField(longRecord, MarcField { f.tag, f.body.left(2), f.body.mid(2) });
    MarcRecord longField = Parsed(BuildIso({ { QStringLiteral("001"), QStringLiteral("1") } }));
    AddMarcField(longField, MarcField { QStringView(u"500"), QStringLiteral("  "), Sub(u'a', QString(9998, u'x')) });

    EXPECT_TRUE(MarcToIso(longRecord).isEmpty());
    EXPECT_TRUE(MarcToIsoBytes(longField).isEmpty());
    EXPECT_EQ(reported, QStringList(2, QStringLiteral("MarcToIso")));
    SetMarcErrorReporter(nullptr);
}

// A "U" record counts UTF-16 bytes; parsing turns its directory into GBK bytes, so it is edited and
// written like any other record.
TEST_P(IsoTest, UFormRecordsWithChineseSurviveEditing)
{
    const QList<TestField> fields { { QStringLiteral("001"), QStringLiteral("ocm1") },
        { QStringLiteral("245"),
            QStringLiteral("10") + Sub(u'a', QStringLiteral("中文题名 /")) + Sub(u'c', QStringLiteral("王小明编.")) },
        { QStringLiteral("650"), QStringLiteral(" 0") + Sub(u'a', QStringLiteral("图书馆")) } };
    const QString uForm = uFormIso(fields);
    const int base = 24 + 12 * int(fields.size()) + 1;

    MarcRecord r = Parsed(uForm);
    EXPECT_EQ(r.uflag, -1);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.dir[1].length, gbk::byteLength(fields[1].body) + 1);
    EXPECT_EQ(r.dir[2].start, r.dir[1].start + r.dir[1].length);
    EXPECT_EQ(LeaderNumber(r, kLeaderBaseAddress), base);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(MarcFieldText(r, i), fields[i].body);

    ReplaceMarcField(
        r, 1, MarcField { QStringView(u"245"), QStringLiteral("10"), Sub(u'a', QStringLiteral("新题名")) });
    AddMarcField(r, MarcField { QStringView(u"700"), QStringLiteral("1 "), Sub(u'a', QStringLiteral("李华")) });
    const MarcRecord again = Parsed(MarcToIso(r));
    EXPECT_EQ(again.uflag, 0);
    EXPECT_EQ(FieldList(again),
        (QStringList { QStringLiteral("001|ocm1"), QStringLiteral("245|10") + Sub(u'a', QStringLiteral("新题名")),
            QStringLiteral("650| 0") + Sub(u'a', QStringLiteral("图书馆")),
            QStringLiteral("700|1 ") + Sub(u'a', QStringLiteral("李华")) }));
    EXPECT_EQ(LeaderNumber(again, kLeaderRecordLength), gbk::byteLength(MarcToIso(r)));
}

TEST_P(IsoTest, TheUFormBaseAddressIsHalved)
{
    const QString body = QStringLiteral("ab") + QChar(Iso::FieldEnd);
    const QString text = QStringLiteral("U00080nam  2200074   450 001000600000") + QChar(Iso::FieldEnd) + body;
    MarcRecord r = Parsed(text);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(LeaderNumber(r, kLeaderBaseAddress), 37);
    EXPECT_EQ(r.dir[0].length, 3);
    EXPECT_EQ(MarcFieldText(r, 0), QStringLiteral("ab"));
}

TEST(Iso, SplitsRecordsAndSkipsLineBreaks)
{
    // Heads without a directory: what the records hold past their heads does not matter to the split.
    const auto record = [](const char* length, const char* base, const char* rest) {
        return QByteArray(length) + "nam  22" + base + "   450 \x1E" + rest;
    };
    const QByteArray a = record("00001", "00025", "A\x1D");
    const QByteArray b = record("00002", "00025", "B\x1D");
    const QByteArray c = record("00003", "00025", "C\x1D");
    const QByteArray d = record("U00004", "00050", "D"); // the "U" form's base address counts UTF-16 bytes
    const QByteArray file = a + "\r\n" + b + c + "\n\n" + d;
    qsizetype skipped = -1;
    const QList<QByteArrayView> records = SplitIsoRecords(file, &skipped);
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0], QByteArrayView(a));
    EXPECT_EQ(records[1], QByteArrayView(b));
    EXPECT_EQ(records[2], QByteArrayView(c));
    EXPECT_EQ(records[3], QByteArrayView(d));
    EXPECT_EQ(skipped, 0) << "line breaks between records are no stray bytes";
}

// Bytes that cannot begin a record (a record begins with a leader: five digits of length and, at
// positions 11 to 17, more digits) are passed over up to the next record and counted; they never
// become the head of the record after them, digits included.
TEST(Iso, StrayBytesBetweenRecordsAreSkippedAndCounted)
{
    const QByteArray one = gbk::encode(BuildIso({ { QStringLiteral("001"), QStringLiteral("A1") },
        { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名")) } }));
    const QByteArray two = gbk::encode(BuildIso({ { QStringLiteral("001"), QStringLiteral("B2") } }));
    const struct
    {
        const char* what;
        QByteArray between;
        qsizetype stray;
    } cases[] = {
        { "a DOS end-of-file byte", QByteArray("\x1A"), 1 },
        { "NULs", QByteArray(3, '\0'), 3 },
        { "blanks and a line break", QByteArray("  \r\n "), 3 },
        { "a stray record end and text", QByteArray("\x1Dxx\x1E"), 4 },
        { "fewer than five digits", QByteArray("1234 "), 5 },
        { "two digits", QByteArray("12"), 2 },
        { "five digits", QByteArray("00914"), 5 },
        { "digits and a record end", QByteArray("0001234567\x1D"), 11 },
        { "a leader's digits with a record end between them", QByteArray("00030") + '\x1D' + "am  2200025", 17 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = c.between + one + c.between + two + c.between;
        qsizetype skipped = -1;
        const QList<QByteArrayView> records = SplitIsoRecords(file, &skipped);
        ASSERT_EQ(records.size(), 2);
        EXPECT_EQ(records[0], QByteArrayView(one));
        EXPECT_EQ(records[1], QByteArrayView(two));
        EXPECT_EQ(skipped, 3 * c.stray);
        for (QByteArrayView bytes : records) {
            MarcRecord r;
            QString why;
            EXPECT_EQ(IsoBytesToMarc(bytes, r, &why), 0) << why.toStdString();
        }
    }
}

// Records whose leaders other systems fill otherwise than the standard (blanks or letters where the
// standard has digits, a base address written with blanks): the parser reads each of them, so the
// split hands each out whole, alone in a line and among others.
QList<std::pair<const char*, QByteArray>> recordsWithOddLeaders()
{
    const QByteArray plain = gbk::encode(BuildIso({ { QStringLiteral("001"), QStringLiteral("odd") },
        { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名")) } }));
    const auto with = [&plain](qsizetype at, const QByteArray& text) {
        QByteArray bytes = plain;
        bytes.replace(at, text.size(), text);
        return bytes;
    };
    const QByteArray base = plain.mid(12, 5);
    const QByteArray baseBlanks = QByteArray::number(base.toInt()).rightJustified(5, ' ');
    return {
        { "blank indicator count and code length, blanks after the base address", with(8, "    " + base + "       ") },
        { "a base address with leading blanks", with(12, baseBlanks) },
        { "a base address with a trailing blank", with(12, QByteArray::number(base.toInt()).leftJustified(5, ' ')) },
        { "a record length of blanks", with(0, "     ") },
        { "a record length of letters", with(0, "abcde") },
        { "letters for the indicator count", with(10, "xy") },
    };
}

TEST_P(IsoTest, RecordsWithOddLeadersThatTheParserReadsAreSplitWhole)
{
    const QByteArray other = gbk::encode(BuildIso({ { QStringLiteral("001"), QStringLiteral("B2") } }));
    for (const auto& [what, bytes] : recordsWithOddLeaders()) {
        SCOPED_TRACE(what);
        MarcRecord r;
        QString why;
        ASSERT_EQ(IsoBytesToMarc(bytes, r, &why), 0) << why.toStdString();
        EXPECT_TRUE(BeginsIsoRecord(bytes));
        qsizetype skipped = -1;
        EXPECT_EQ(SplitIsoRecords(bytes, &skipped), QList<QByteArrayView> { bytes });
        EXPECT_EQ(skipped, 0);
        const QByteArray file = other + bytes + "\x1A" + bytes + "\r\n" + other;
        const QList<QByteArrayView> records = SplitIsoRecords(file, &skipped);
        ASSERT_EQ(records.size(), 4);
        EXPECT_EQ(records[1], QByteArrayView(bytes));
        EXPECT_EQ(records[2], QByteArrayView(bytes));
        EXPECT_EQ(records[3], QByteArrayView(other));
        EXPECT_EQ(skipped, 1);
    }
}

// Every record the parser reads whole, of the hand-written files and the shared real ones (when there
// are), is what the split makes of it: the split's look at a record's start refuses none of them.
TEST_P(IsoTest, EveryRecordTheParserReadsOfTheRealAndHandWrittenFilesIsSplitWhole)
{
    QList<QByteArray> segments;
    QStringList files = SharedMarcFiles(QStringLiteral("real")) + SharedMarcFiles(QStringLiteral("gbk"));
    QList<QByteArray> contents;
    for (const QString& file : files)
        contents << SharedMarcFile(file);
    for (const char* name : { "cnmarc.iso", "usmarc.iso", "authority.iso" })
        contents << TestDataFile(QString::fromLatin1(name));
    for (const QByteArray& content : std::as_const(contents))
        for (const QByteArray& piece : content.split('\x1D'))
            segments << (piece.trimmed() + '\x1D');
    for (const auto& odd : recordsWithOddLeaders())
        segments << odd.second;
    int read = 0;
    for (const QByteArray& bytes : std::as_const(segments)) {
        MarcRecord r;
        if (IsoBytesToMarc(bytes, r) != 0)
            continue;
        ++read;
        qsizetype skipped = -1;
        const QList<QByteArrayView> records = SplitIsoRecords(bytes, &skipped);
        EXPECT_EQ(records, QList<QByteArrayView> { bytes }) << bytes.left(24).toStdString();
        EXPECT_EQ(skipped, 0);
    }
    EXPECT_GE(read, 6 + int(recordsWithOddLeaders().size()));
}

// Real files joined with the bytes other systems leave between records read whole.
TEST(Iso, RealFilesWithStrayBytesReadWhole)
{
    const QStringList files = SharedMarcFiles(QStringLiteral("gbk")) + SharedMarcFiles(QStringLiteral("real"));
    if (files.isEmpty())
        GTEST_SKIP() << kNoSharedData;
    QList<QByteArray> records;
    for (const QString& file : files) {
        const QByteArray content = SharedMarcFile(file);
        for (QByteArrayView r : SplitIsoRecords(content))
            records << r.toByteArray();
    }
    const QByteArray separators[]
        = { QByteArray("\x1A"), QByteArray(2, '\0'), QByteArray("  "), QByteArray("\r\n\x1A") };
    QByteArray joined;
    qsizetype strays = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QByteArray& between = separators[i % 4];
        joined += between + records[i];
        strays += between.size() - between.count('\r') - between.count('\n');
    }
    joined += "\x1A";
    qsizetype skipped = -1;
    const QList<QByteArrayView> split = SplitIsoRecords(joined, &skipped);
    ASSERT_EQ(split.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        ASSERT_EQ(split[i], QByteArrayView(records[i])) << i;
    EXPECT_EQ(skipped, strays + 1);
    EXPECT_GT(records.size(), 800);
}

// The numbers of a head (the base address, each entry's length and start) read as ReadMarcNumber reads
// a group of characters, whatever the group holds: digits, blanks before, inside or after them, a
// sign, a letter or the characters next to the digits (":" and "/") where a digit is expected. The
// parser and the split agree on each.
TEST_P(IsoTest, HeadNumbersReadAsTheirCharactersSpellThem)
{
    const QStringList bases { "00037", " 0037", "0037 ", "00 37", "+0037", "0037a", ":0037", "/0037", "0:037",
        "00038" };
    const QStringList lengths { "0003", " 003", "3   ", "  3 ", "00 3", "+003", "003a", "00:3", ":003", "/003", "0-03",
        "-003", "0002", "0000", "    " };
    const QStringList starts { "00000", "     ", "0000 ", "-0000", "+0000", "0000a", "a0000", ":0000", "0000:", "000/0",
        "00001", "0 0 0" };
    const QByteArray field = QByteArray("ab") + char(Iso::FieldEnd);
    for (const QString& base : bases) {
        for (const QString& length : lengths) {
            for (const QString& start : starts) {
                const QByteArray bytes = ("00000nam0 22" + base + "   450 200" + length + start).toLatin1()
                    + char(Iso::FieldEnd) + field + char(Iso::RecordEnd);
                const int l = ReadMarcNumber(length);
                const int at = ReadMarcNumber(start);
                // The field must end on the data part's only 0x1E, its third byte.
                const bool readable = ReadMarcNumber(base) == 37 && l >= 1 && at >= 0 && at + l == 3;
                const std::string what = QString(base + u'|' + length + u'|' + start).toStdString();
                MarcRecord r;
                ASSERT_EQ(IsoBytesToMarc(bytes, r), readable ? 0 : -1) << what;
                if (readable) {
                    EXPECT_EQ(
                        FieldList(r), QStringList { QStringLiteral("200|") + QStringLiteral("ab").mid(at, l - 1) })
                        << what;
                }
                const bool head = ReadMarcNumber(base) == 37 && l >= 1 && at >= 0;
                EXPECT_EQ(BeginsIsoRecord(bytes), head) << what;
                // A split looks for a head at every place: only the record at the start is this case's.
                const QList<QByteArrayView> split = SplitIsoRecords(bytes);
                EXPECT_EQ(!split.isEmpty() && split.first().data() == bytes.data(), head) << what;
                if (head) {
                    EXPECT_EQ(split, QList<QByteArrayView> { bytes }) << what;
                }
            }
        }
    }
}

TEST(Iso, MarcTypeIndexComparesExactly)
{
    const std::pair<QString, short> cases[]
        = { { QStringLiteral("C"), 0 }, { QStringLiteral("U"), 1 }, { QStringLiteral("c"), 2 },
              { QStringLiteral("u"), 3 }, { QStringLiteral(" "), 0 }, { QStringLiteral("x"), 0 }, { QString(), 0 } };
    for (const auto& [letter, index] : cases) {
        MarcRecord r;
        if (!letter.isNull())
            r.marc_type = letter;
        EXPECT_EQ(GetMarcTypeIndex(r), index) << letter.toStdString();
    }
}

// Whatever form a record comes in (GBK bytes, UTF-8 bytes, the plain or the "U" text, marked as UTF-8
// or not), what the engine writes of it reads back unchanged: GBK, leader position 10 blank. GBK data
// that happens to be valid UTF-8 (茅 is C3 A9, the UTF-8 of é) stays what it was.
TEST_P(IsoTest, WhatTheEngineWritesReadsBackUnchangedWhateverTheEntryForm)
{
    const QStringList values { QStringLiteral("plain ASCII"), QStringLiteral("茅"), QStringLiteral("茅盾 著"),
        QStringLiteral("é and ü"), QStringLiteral("中文题名 / 王小明编.") };
    for (const QString& value : values) {
        const QList<TestField> fields { { QStringLiteral("001"), QStringLiteral("G1") },
            { QStringLiteral("245"), QStringLiteral("10") + Sub(u'a', value) },
            { QStringLiteral("650"), QStringLiteral(" 0") + Sub(u'a', value.left(2)) } };
        for (const QString& leader :
            { QStringLiteral("00000cam a2200000 a 4500"), QStringLiteral("00000cam  2200000 a 4500") }) {
            const bool marked = leader.at(9) == u'a';
            const struct
            {
                const char* form;
                bool isText;
                QByteArray bytes;
                QString text;
                bool keepsValue; // GBK bytes marked as UTF-8 that are valid UTF-8 are read as UTF-8
            } forms[] = {
                { "GBK bytes", false, gbk::encode(BuildIso(fields, leader)), {}, !marked },
                { "UTF-8 bytes", false, utf8Iso(fields, leader.toLatin1()), {}, marked },
                { "plain text", true, {}, BuildIso(fields, leader), true },
                { "U text", true, {}, uFormIso(fields, leader), true },
            };
            for (const auto& f : forms) {
                const std::string label
                    = value.toStdString() + ", " + f.form + ", leader/09 \"" + leader.mid(9, 1).toStdString() + "\"";
                MarcRecord r;
                QString why;
                ASSERT_EQ(f.isText ? IsoToMarc(f.text, r, &why) : IsoBytesToMarc(f.bytes, r, &why), 0)
                    << label << ": " << why.toStdString();
                EXPECT_EQ(r.leader.at(9), QChar(u' ')) << label;
                EXPECT_TRUE(expectWrittenReadsBack(r, label)) << label;
                if (f.keepsValue) {
                    EXPECT_EQ(MarcFieldText(r, 1), QStringLiteral("10") + Sub(u'a', value)) << label;
                }
            }
        }
    }
}

// Every shared real record, entered in each form, writes what it reads back.
TEST_P(IsoTest, EverySharedRecordWrittenInAnyFormReadsBackUnchanged)
{
    const QStringList files = SharedMarcFiles(QStringLiteral("gbk")) + SharedMarcFiles(QStringLiteral("real"));
    if (files.isEmpty())
        GTEST_SKIP() << kNoSharedData;
    int checked = 0;
    for (const QString& file : files) {
        const QByteArray content = SharedMarcFile(file);
        int n = 0;
        for (QByteArrayView bytes : SplitIsoRecords(content)) {
            const std::string label = file.toStdString() + " #" + std::to_string(++n);
            MarcRecord r;
            if (IsoBytesToMarc(bytes, r) != 0)
                continue; // refused as unreadable: nothing to write
            EXPECT_NE(r.leader.at(9), QChar(u'a')) << label;
            if (!expectWrittenReadsBack(r, label + " (as filed)"))
                continue;
            // The same fields entered as text, in the "U" form and as UTF-8, under the record's leader
            // (a field the text cannot hold, a byte GBK has no character for, is refused there).
            const QList<TestField> fields = testFields(r);
            const QString leader = QString::fromLatin1(bytes.first(24));
            QString utf8Leader = leader;
            utf8Leader[9] = u'a';
            MarcRecord fromText;
            if (IsoToMarc(BuildIso(fields, leader), fromText) == 0)
                expectWrittenReadsBack(fromText, label + " (text)");
            MarcRecord fromU;
            if (IsoToMarc(uFormIso(fields, leader), fromU) == 0)
                expectWrittenReadsBack(fromU, label + " (U text)");
            MarcRecord fromUtf8;
            if (IsoBytesToMarc(utf8Iso(fields, utf8Leader.toLatin1()), fromUtf8) == 0) {
                EXPECT_EQ(FieldList(fromUtf8), FieldList(r)) << label;
                expectWrittenReadsBack(fromUtf8, label + " (UTF-8)");
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 700);
}

OSTREL_BOTH_MODES(IsoTest);

// A refusal names a field by its tag as the directory gives it, whatever the tag holds: a tag that looks
// like a message's place ("%1 ") neither takes the numbers meant for the message nor leaves its own
// places unfilled, in a GBK record and in a UTF-8 one.
TEST_P(IsoTest, AFieldRefusedIsNamedByItsTagWhateverTheTagHolds)
{
    for (const QByteArray& leader :
        { QByteArray("00000nam  2200000   4500"), QByteArray("00000nam a2200000   4500") }) {
        SCOPED_TRACE(leader.toStdString());
        QByteArray bytes = BuildIsoBytes({ { "001", "0000000061" },
                                             { "%1 ",
                                                 "  \x1F"
                                                 "aTushuguan" } },
            leader);
        bytes.replace(24 + 12 + 3, 4, "9999"); // the second entry's length, past the data part
        MarcRecord r = Parsed(BuildIso({ { QStringLiteral("001"), QStringLiteral("KEEP") } }));
        QString why;
        EXPECT_EQ(IsoBytesToMarc(bytes, r, &why), -1);
        EXPECT_TRUE(why.contains(QStringLiteral("字段%1 （起始11，长度9999）"))) << why.toStdString();
        EXPECT_EQ(FieldList(r), QStringList { "001|KEEP" }) << "the record is left alone";
    }
}
