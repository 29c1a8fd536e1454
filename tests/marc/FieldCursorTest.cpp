// The shared field cursor and the readers built on it.
#include "MarcTestSupport.h"

#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"

#include <QSet>

#include <functional>

namespace {

class FieldCursorTest : public BothModes
{
protected:
    // A CNMARC record: two 200 fields, a 461 linking field with an embedded 200, two 701 fields.
    MarcRecord cnmarc()
    {
        MarcRecord r = Parsed(BuildIso({
            { QStringLiteral("001"), QStringLiteral("0000000001") },
            { QStringLiteral("200"),
                QStringLiteral("1 ") + Sub(u'a', QStringLiteral("图书馆学")) + Sub(u'a', QStringLiteral("概论")) },
            { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("第二题名")) },
            { QStringLiteral("461"),
                QStringLiteral(" 0") + Sub(u'1', QStringLiteral("2001 ") + Sub(u'a', QStringLiteral("丛书名")))
                    + Sub(u'v', QStringLiteral("3")) },
            { QStringLiteral("461"),
                QStringLiteral(" 0") + Sub(u'1', QStringLiteral("20010") + Sub(u'a', QStringLiteral("另一丛书"))) },
            { QStringLiteral("701"),
                QStringLiteral(" 0") + Sub(u'a', QStringLiteral("王小明")) + Sub(u'4', QStringLiteral("著")) },
            { QStringLiteral("701"), QStringLiteral(" 0") + Sub(u'a', QStringLiteral("李华")) },
        }));
        r.marc_type = QStringLiteral("C");
        return r;
    }
    QStringList allValues(const MarcRecord& r, const QString& ref, int limit = 10)
    {
        QStringList out;
        ResetMarcCursor();
        for (int i = 0; i < limit; ++i) {
            const QString v = NextSubfieldValue(r, ref);
            if (v.isEmpty())
                break;
            out << v;
        }
        return out;
    }
};

// The field search as a plain walk over the entries in use: the first entry from the cursor on
// (from 0 for a cursor below it) with the tag, -1 when none; and where the cursor is left.
std::pair<int, int> scannedField(const MarcRecord& r, QStringView tag, int cursor)
{
    const int from = qMax(cursor, 0);
    for (int i = from; i < UsedEntries(r); ++i)
        if (r.dir[size_t(i)].tag == tag)
            return { i, i };
    return { -1, qMax(from, UsedEntries(r)) };
}

// The values of a data-field reference as the readers give them, worked out from the field texts:
// each field with the tag in turn, each subfield with the code up to the field's first empty one.
QStringList splitValues(const MarcRecord& r, QStringView tag, QChar code)
{
    QStringList out;
    for (int i = 0; i < UsedEntries(r); ++i) {
        if (!(r.dir[size_t(i)].tag == tag))
            continue;
        const QString text = MarcFieldText(r, i);
        const QStringList parts = QStringView(text).mid(2).toString().split(QChar(Iso::SubfieldMark));
        for (qsizetype k = 1; k < parts.size(); ++k) {
            if (!parts[k].startsWith(code))
                continue;
            if (parts[k].size() == 1)
                break;
            out << parts[k].mid(1);
        }
    }
    return out;
}

// Every field search the readers can make in a record (every tag it holds and some it lacks, from
// every cursor position), compared with a plain walk over its entries: the record is asked again and
// again, as the readers ask it, so its searches go through the cursor's index of tags.
void expectSearchesAsScanned(const MarcRecord& r, const std::string& where)
{
    QSet<QString> tags { QStringLiteral("999"), QStringLiteral("00"), QStringLiteral("0010"), QStringLiteral("2a0") };
    for (int i = 0; i < int(r.dir.size()); ++i)
        tags << r.dir[size_t(i)].tag.text();
    for (const QString& tag : tags) {
        for (int cursor = -1; cursor <= int(r.dir.size()) + 1; ++cursor) {
            const auto [want, wantCursor] = scannedField(r, tag, cursor);
            gFieldCursor = short(cursor);
            EXPECT_EQ(PeekMarcField(r, tag), want < 0 ? QString() : MarcFieldText(r, want))
                << where << " " << tag.toStdString() << " from " << cursor;
            EXPECT_EQ(gFieldCursor, tag.size() == 3 ? wantCursor : qMax(qMax(cursor, 0), UsedEntries(r)))
                << where << " " << tag.toStdString() << " from " << cursor;
        }
    }
}

} // namespace

// Every search of real records' fields finds what a walk over their directories finds, the fields
// in use only (a record's count below its entries bounds them), and every subfield reference gives
// the values its fields hold.
TEST_P(FieldCursorTest, RealRecordsReadAsTheirDirectoriesSay)
{
    const QStringList files = SharedMarcFiles(QStringLiteral("real")) + SharedMarcFiles(QStringLiteral("gbk"));
    if (files.isEmpty())
        GTEST_SKIP() << kNoSharedData;
    int records = 0;
    for (const QString& file : files) {
        const QByteArray content = SharedMarcFile(file);
        for (QByteArrayView bytes : SplitIsoRecords(content)) {
            MarcRecord r;
            if (IsoBytesToMarc(bytes, r) < 0)
                continue; // refused in this mode (a character GBK lacks); IsoTest covers which
            const std::string where = file.toStdString() + " record " + std::to_string(records);
            ++records;
            expectSearchesAsScanned(r, where);
            QSet<QString> refs;
            for (int i = 0; i < UsedEntries(r); ++i) {
                const QString tag = r.dir[size_t(i)].tag.text();
                if (IsControlTag(tag))
                    continue;
                const QString text = MarcFieldText(r, i);
                for (qsizetype k = 2; k + 1 < text.size(); ++k)
                    if (text[k] == QChar(Iso::SubfieldMark) && text[k + 1] != QChar(Iso::SubfieldMark))
                        refs << tag + text[k + 1];
            }
            for (const QString& ref : refs)
                EXPECT_EQ(allValues(r, ref, 1000), splitValues(r, QStringView(ref).left(3), ref[3]))
                    << where << " " << ref.toStdString();
            if (r.count > 1) {
                MarcRecord fewer = r;
                fewer.count = short(r.count / 2);
                expectSearchesAsScanned(fewer, where + " (fewer in use)");
            }
        }
    }
    EXPECT_GT(records, 100);
}

// The cursor's index of tags follows every change of a directory, whoever makes it: an entry's tag
// changed in place, entries added, removed, replaced or reordered, the count of entries in use, a
// directory assigned or moved away, and a copy changed while its original is read.
TEST_P(FieldCursorTest, SearchesFollowEveryChangeOfTheDirectory)
{
    const QString t200 = QStringLiteral("200");
    const QString t701 = QStringLiteral("701");
    const QString t801 = QStringLiteral("801");
    const MarcField f801 { FixedText<3>(u"801"), QStringLiteral(" 0"), Sub(u'a', QStringLiteral("CN")) };
    struct Change
    {
        const char* name;
        std::function<void(MarcRecord&)> apply;
    };
    const std::vector<Change> changes {
        { "tag changed in place", [](MarcRecord& r) { r.dir[2].tag = FixedText<3>(u"701"); } },
        { "tag set through an iterator", [](MarcRecord& r) { r.dir.begin()->tag = FixedText<3>(u"200"); } },
        { "tag set through the data", [](MarcRecord& r) { r.dir.data()[6].tag = FixedText<3>(u"801"); } },
        { "count lowered", [](MarcRecord& r) { r.count = 3; } },
        { "count raised back", [](MarcRecord& r) { r.count = short(r.dir.size()); } },
        { "field added", [&](MarcRecord& r) { ASSERT_EQ(AddMarcField(r, f801), 0); } },
        { "field replaced", [&](MarcRecord& r) { ASSERT_EQ(ReplaceMarcField(r, 1, f801), 0); } },
        { "fields deleted", [](MarcRecord& r) { ASSERT_EQ(DeleteMarcField(r, u"200"), 0); } },
        { "fields sorted", [](MarcRecord& r) { ASSERT_EQ(SortMarcFields(r), 0); } },
        { "entry appended", [](MarcRecord& r) { r.dir.push_back(r.dir[0]); } },
        { "directory assigned",
            [](MarcRecord& r) {
                r.dir = std::vector<MarcDirEntry> { r.dir[3], r.dir[1] };
            } },
        { "directory moved away",
            [](MarcRecord& r) {
                MarcDirectory taken = std::move(r.dir);
                r.count = short(r.dir.size());
                ASSERT_TRUE(r.dir.empty());
            } },
    };
    MarcRecord r = cnmarc();
    for (const Change& change : changes) {
        // Read before the change, so that the record's directory is indexed.
        for (int k = 0; k < 3; ++k)
            allValues(r, QStringLiteral("200a"));
        expectSearchesAsScanned(r, std::string("before: ") + change.name);
        const MarcRecord original = r;
        MarcRecord copy = r;
        change.apply(copy);
        expectSearchesAsScanned(copy, change.name);
        expectSearchesAsScanned(original, std::string("original: ") + change.name);
        for (const QString& tag : { t200, t701, t801 })
            EXPECT_EQ(allValues(copy, tag + u'a'), splitValues(copy, tag, u'a')) << change.name;
        change.apply(r);
        expectSearchesAsScanned(r, std::string("after: ") + change.name);
    }
}

TEST_P(FieldCursorTest, SubfieldValuesRunThroughEveryFieldWithTheTag)
{
    const MarcRecord r = cnmarc();
    ResetMarcCursor();
    EXPECT_EQ(NextSubfieldValue(r, u"200a"), QStringLiteral("图书馆学"));
    EXPECT_EQ(NextSubfieldValue(r, u"200a"), QStringLiteral("概论"));
    EXPECT_EQ(NextSubfieldValue(r, u"200a"), QStringLiteral("第二题名"));
    EXPECT_EQ(NextSubfieldValue(r, u"200a"), QString());
    EXPECT_EQ(gFieldCursor, 0); // an exhausted data-field reference starts the cursor over
    EXPECT_EQ(gSubfieldPos, 1);
    EXPECT_EQ(allValues(r, QStringLiteral("701a")), (QStringList { QStringLiteral("王小明"), QStringLiteral("李华") }));
    EXPECT_EQ(allValues(r, QStringLiteral("999a")), QStringList());
}

TEST_P(FieldCursorTest, ControlFieldReferencesReturnWholeFieldsUntilAReset)
{
    const MarcRecord r = Parsed(BuildIso(
        { { QStringLiteral("001"), QStringLiteral("first") }, { QStringLiteral("001"), QStringLiteral("second") },
            { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("x")) } }));
    for (const QString& ref : { QStringLiteral("001"), QStringLiteral("001a") }) {
        ResetMarcCursor();
        EXPECT_EQ(NextSubfieldValue(r, ref), QStringLiteral("first"));
        EXPECT_EQ(NextSubfieldValue(r, ref), QStringLiteral("second"));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(NextSubfieldValue(r, ref), QString());
    }
}

TEST_P(FieldCursorTest, AFieldWithOnlyIndicatorsEndsTheSearch)
{
    const MarcRecord r
        = Parsed(BuildIso({ { QStringLiteral("650"), QStringLiteral(" 0") + Sub(u'a', QStringLiteral("A")) },
            { QStringLiteral("650"), QStringLiteral(" 0") },
            { QStringLiteral("650"), QStringLiteral(" 0") + Sub(u'a', QStringLiteral("C")) } }));
    EXPECT_EQ(allValues(r, QStringLiteral("650a")), QStringList { QStringLiteral("A") });
}

TEST_P(FieldCursorTest, ATagWithoutCodeGivesTheFirstSubfieldOfEachField)
{
    const MarcRecord r = Parsed(
        BuildIso({ { QStringLiteral("700"),
                       QStringLiteral("1 ") + Sub(u'a', QStringLiteral("AB")) + Sub(u'e', QStringLiteral("ed")) },
            { QStringLiteral("700"),
                QStringLiteral("1 ") + Sub(u'a', QStringLiteral("CD")) + Sub(u'e', QStringLiteral("tr")) } }));
    EXPECT_EQ(allValues(r, QStringLiteral("700")), (QStringList { QStringLiteral("aAB"), QStringLiteral("aCD") }));
}

TEST(FieldCursor, NextSubfieldWalksTheOccurrencesOfACode)
{
    const QString field
        = Sub(u'a', QStringLiteral("AB")) + Sub(u'b', QStringLiteral("CD")) + Sub(u'a', QStringLiteral("EF"));
    ResetMarcCursor();
    EXPECT_EQ(NextSubfield(field, u"a"), QStringLiteral("AB"));
    EXPECT_EQ(gSubfieldPos, 5); // on the next subfield mark
    EXPECT_EQ(NextSubfield(field, u"a"), QStringLiteral("EF"));
    EXPECT_EQ(NextSubfield(field, u"a"), QString());
    gSubfieldPos = 1;
    EXPECT_EQ(NextSubfield(field, u"c"), QString());
    EXPECT_EQ(gSubfieldPos, 1);
}

// Values of every length around the eight characters the mark search looks at at once, with the
// marks at every place in a run: each value whole, and the position left on the mark after it.
TEST(FieldCursor, NextSubfieldFindsMarksWhateverTheValueLengths)
{
    for (int length = 1; length <= 20; ++length) {
        SCOPED_TRACE(length);
        const QString first = QString(length, u'x');
        const QString second = QStringLiteral("中") + QString(length + 3, u'y');
        const QString field = Sub(u'a', first) + Sub(u'b', QStringLiteral("z")) + Sub(u'a', second);
        ResetMarcCursor();
        EXPECT_EQ(NextSubfield(field, u"a"), first);
        EXPECT_EQ(gSubfieldPos, length + 3);
        EXPECT_EQ(field[gSubfieldPos - 1], QChar(Iso::SubfieldMark));
        EXPECT_EQ(NextSubfield(field, u"a"), second);
        EXPECT_EQ(NextSubfield(field, u"a"), QString());
        gSubfieldPos = 1;
        EXPECT_EQ(NextSubfield(field, u"b"), QStringLiteral("z"));
        EXPECT_EQ(NextSubfield(field, u"c"), QString());
    }
}

TEST(FieldCursor, FieldToText)
{
    EXPECT_EQ(
        FieldToText(QStringLiteral("1 ") + Sub(u'a', QStringLiteral("History")) + Sub(u'b', QStringLiteral("of art "))),
        QStringLiteral("History of art"));
    EXPECT_EQ(FieldToText(QStringLiteral("0000000123")), QStringLiteral("00000123")); // as other clients expect
    EXPECT_EQ(FieldToText(QString()), QString());
    EXPECT_EQ(FieldToText(QStringLiteral("  ") + QChar(0x1F)), QString());
}

TEST_P(FieldCursorTest, FirstValueOfAReferenceList)
{
    MarcRecord r = cnmarc();
    EXPECT_EQ(GetFirstMarcValue(r, QStringLiteral("210a,701a")), QStringLiteral("王小明"));
    EXPECT_EQ(GetFirstMarcValue(r, QStringLiteral("210a, 701a")), QString()); // a blank makes a ref of another tag
    EXPECT_EQ(GetFirstMarcValue(r, QStringLiteral("701")), QStringLiteral("王小明 著"));
    EXPECT_EQ(GetFirstMarcValue(r, QStringLiteral("  ")), QString());
    const QString list = QStringLiteral("999a,200a");
    EXPECT_EQ(GetFirstMarcValue(r, list), QStringLiteral("图书馆学"));
    EXPECT_EQ(list, QStringLiteral("999a,200a"));
}

TEST_P(FieldCursorTest, EmbeddedFieldsOfCnmarcLinkingFields)
{
    MarcRecord r = cnmarc();
    EXPECT_EQ(GetFirstMarcValue(r, QStringLiteral("4611200a")), QStringLiteral("丛书名"));
    ResetMarcCursor();
    EXPECT_EQ(GetEmbeddedSubfield(r, u"4611200a"), QStringLiteral("丛书名"));
    EXPECT_EQ(GetEmbeddedSubfield(r, u"4611200a"), QStringLiteral("另一丛书")); // indicators 1 and 0
    EXPECT_EQ(GetEmbeddedSubfield(r, u"4611200a"), QString());
    EXPECT_EQ(gSubfieldPos, 1);

    r.marc_type = QStringLiteral("U"); // not CNMARC: an ordinary ref, subfield 1 of 461
    EXPECT_EQ(GetFirstMarcValue(r, QStringLiteral("4611200a")), QStringLiteral("2001 "));
}

TEST_P(FieldCursorTest, TheCursorIsSharedByAllRecords)
{
    const MarcRecord r = cnmarc();
    const MarcRecord small
        = Parsed(BuildIso({ { QStringLiteral("701"), QStringLiteral(" 0") + Sub(u'a', QStringLiteral("X")) } }));
    ResetMarcCursor();
    EXPECT_FALSE(NextMarcField(r, u"701").isEmpty());
    EXPECT_FALSE(NextMarcField(r, u"701").isEmpty());
    EXPECT_EQ(gFieldCursor, 7);
    EXPECT_EQ(NextMarcField(r, u"701"), QString());
    EXPECT_EQ(gFieldCursor, 7);
    EXPECT_EQ(NextMarcField(small, u"701"), QString()); // still at 7
    ResetMarcCursor();
    EXPECT_EQ(NextMarcField(small, u"701"), QStringLiteral(" 0") + Sub(u'a', QStringLiteral("X")));
    ResetMarcCursor();
    EXPECT_FALSE(PeekMarcField(r, u"461").isEmpty());
    EXPECT_EQ(gFieldCursor, 3);
}

// Every tag from every cursor place, in directories of every length around the four entries a
// search compares at once: the field found and where the cursor stays, as walking the directory entry
// by entry gives them.
TEST_P(FieldCursorTest, ASearchFindsTheNextFieldWhateverTheDirectoryLength)
{
    const QStringList tags { "001", "200", "701", "200", "461", "701", "702", "200", "905", "701", "999" };
    for (qsizetype length = 1; length <= tags.size(); ++length) {
        QList<TestField> fields;
        for (qsizetype i = 0; i < length; ++i)
            fields.append({ tags[i],
                tags[i] == u"001" ? QStringLiteral("N%1").arg(i)
                                  : QStringLiteral("1 ") + Sub(u'a', QString::number(i)) });
        const MarcRecord r = Parsed(BuildIso(fields));
        for (const QString& tag : QStringList { "200", "701", "001", "999", "300", "20", "2000" }) {
            for (short from = 0; from <= length + 1; ++from) {
                SCOPED_TRACE(QStringLiteral("%1 fields, %2 from %3").arg(length).arg(tag).arg(from).toStdString());
                int expected = -1;
                for (int i = from; i < length && expected < 0; ++i) {
                    if (tags[i] == tag)
                        expected = i;
                }
                gFieldCursor = from;
                EXPECT_EQ(PeekMarcField(r, tag), expected < 0 ? QString() : MarcFieldText(r, expected));
                EXPECT_EQ(gFieldCursor, expected < 0 ? qMax<int>(from, int(length)) : expected);
            }
        }
    }
}

// The readers keep the texts they were given, and see a record as it is now: after an edit, after
// another record was read, and after reading a record of more fields and then one of fewer.
TEST_P(FieldCursorTest, TextsReadStayAndFollowTheRecordAsItChanges)
{
    MarcRecord r = cnmarc();
    const QStringList titles = allValues(r, QStringLiteral("200a"));
    const QString first = MarcFieldText(r, 1);
    ReplaceMarcField(
        r, 1, MarcField { FixedText<3>(u"200"), QStringLiteral("1 "), Sub(u'a', QStringLiteral("新题名")) });
    EXPECT_EQ(allValues(r, QStringLiteral("200a")), (QStringList { "新题名", "第二题名" }));
    EXPECT_EQ(titles, (QStringList { "图书馆学", "概论", "第二题名" }));
    EXPECT_EQ(first, QStringLiteral("1 ") + Sub(u'a', QStringLiteral("图书馆学")) + Sub(u'a', QStringLiteral("概论")));

    const MarcRecord other = Parsed(BuildIso({ { QStringLiteral("001"), QStringLiteral("B") },
        { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("乙")) } }));
    const MarcRecord copy = r;
    EXPECT_EQ(allValues(other, QStringLiteral("200a")), QStringList { "乙" });
    EXPECT_EQ(allValues(copy, QStringLiteral("200a")), (QStringList { "新题名", "第二题名" }));
    EXPECT_EQ(allValues(other, QStringLiteral("200a")), QStringList { "乙" });
    EXPECT_EQ(allValues(r, QStringLiteral("701a")), (QStringList { "王小明", "李华" }));
    EXPECT_EQ(allValues(other, QStringLiteral("701a")), QStringList());
    EXPECT_EQ(MarcFieldText(other, 1), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("乙")));
    EXPECT_EQ(first, QStringLiteral("1 ") + Sub(u'a', QStringLiteral("图书馆学")) + Sub(u'a', QStringLiteral("概论")));
}

// The values a reader is given are strings of their own, as any string is: each ends with a 0 after
// its last character (as a string handed to a C function must), a change to one leaves the others, the
// record and the next reading as they were, and one kept while the reader goes on to other records (of
// fields at the same places) keeps its text.
TEST_P(FieldCursorTest, ValuesAreStringsOfTheirOwn)
{
    const MarcRecord r = cnmarc();
    ResetMarcCursor();
    QString first = NextSubfieldValue(r, u"200a");
    const QString second = NextSubfieldValue(r, u"200a");
    const QString third = NextSubfieldValue(r, u"200a");
    for (const QString* v : std::initializer_list<const QString*> { &first, &second, &third })
        EXPECT_EQ(v->utf16()[v->size()], 0) << v->toStdString();
    ResetMarcCursor();
    const QString lastOfField = NextSubfieldValue(r, u"7014");
    EXPECT_EQ(lastOfField, QStringLiteral("著"));
    EXPECT_EQ(lastOfField.utf16()[lastOfField.size()], 0);

    first.append(QStringLiteral("续"));
    first[0] = u'书';
    first.prepend(QStringLiteral("《"));
    EXPECT_EQ(first, QStringLiteral("《书书馆学续"));
    EXPECT_EQ(second, QStringLiteral("概论"));
    EXPECT_EQ(allValues(r, QStringLiteral("200a")), (QStringList { "图书馆学", "概论", "第二题名" }));
    EXPECT_EQ(MarcFieldText(r, 1),
        QStringLiteral("1 ") + Sub(u'a', QStringLiteral("图书馆学")) + Sub(u'a', QStringLiteral("概论")));

    // Records whose 200 fields stand where r's do and are as long, read while r's values are kept.
    QStringList kept = allValues(r, QStringLiteral("200a"));
    for (const QString& title : { QStringLiteral("甲乙丙丁"), QStringLiteral("戊己庚辛") }) {
        const MarcRecord other = Parsed(BuildIso({ { QStringLiteral("001"), QStringLiteral("0000000002") },
            { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', title) + Sub(u'a', QStringLiteral("二二")) } }));
        EXPECT_EQ(allValues(other, QStringLiteral("200a")), (QStringList { title, "二二" }));
        kept << allValues(other, QStringLiteral("200a"));
    }
    EXPECT_EQ(kept, (QStringList { "图书馆学", "概论", "第二题名", "甲乙丙丁", "二二", "戊己庚辛", "二二" }));
    EXPECT_EQ(second, QStringLiteral("概论"));
}

OSTREL_BOTH_MODES(FieldCursorTest);
