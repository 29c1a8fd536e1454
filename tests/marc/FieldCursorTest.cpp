// The shared field cursor and the readers built on it.
#include "MarcTestSupport.h"

#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"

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

} // namespace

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

OSTREL_BOTH_MODES(FieldCursorTest);
