// The field editors keep directory, data part and leader consistent in both storage modes.
#include "MarcTestSupport.h"

#include "core/LibDb.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "platform/text/Gbk.h"

namespace {

class FieldEditingTest : public BothModes
{
protected:
    static TestField field(const char* tag, const QString& body) { return { QString::fromLatin1(tag), body }; }
    static QString a(const QString& value) { return QStringLiteral("1 ") + Sub(u'a', value); }

    // After any edit the record must read back unchanged from its own ISO text.
    static void expectConsistent(const MarcRecord& r)
    {
        const QString iso = MarcToIso(r);
        ASSERT_FALSE(iso.isEmpty());
        EXPECT_EQ(LeaderNumber(r, kLeaderRecordLength), gbk::byteLength(iso));
        EXPECT_EQ(LeaderNumber(r, kLeaderBaseAddress), 25 + 12 * r.count);
        EXPECT_EQ(FieldList(Parsed(iso)), FieldList(r));
    }
};

} // namespace

TEST_P(FieldEditingTest, AddAppendsBeforeTheTerminator)
{
    MarcRecord r
        = Parsed(BuildIso({ field("001", QStringLiteral("0123456789")), field("200", a(QStringLiteral("题名"))) }));
    ASSERT_EQ(LeaderNumber(r, kLeaderRecordLength), 24 + 24 + 1 + 11 + 9 + 1);
    const MarcDirEntry last = r.dir[1];
    AddMarcField(r, MarcField { QStringView(u"300"), QStringLiteral("1 "), Sub(u'a', QStringLiteral("abcde")) });
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.dir[2].start, last.start + last.length);
    EXPECT_EQ(r.dir[2].length, 10);
    EXPECT_EQ(LeaderNumber(r, kLeaderRecordLength), 70 + 10 + 12);
    EXPECT_EQ(LeaderNumber(r, kLeaderBaseAddress), 61);
    EXPECT_TRUE(r.data.endsWith(Iso::RecordEnd));
    EXPECT_EQ(MarcFieldText(r, 2), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("abcde")));

    AddMarcField(
        r, MarcField { QStringView(u"005"), QString(), QStringLiteral("2009") }); // a control field: value and 0x1E
    EXPECT_EQ(r.dir[3].length, 5);
    AddMarcField(r, MarcField { QStringView(u"606"), QStringLiteral("0 "), Sub(u'a', QStringLiteral("中文")) });
    EXPECT_EQ(r.dir[4].length, 2 + 2 + 4 + 1); // double-byte characters count 2 in both modes
    expectConsistent(r);
}

TEST_P(FieldEditingTest, DeleteRemovesEveryFieldWithTheTag)
{
    MarcRecord r = Parsed(BuildIso({ field("001", QStringLiteral("1")), field("700", a(QStringLiteral("甲"))),
        field("200", a(QStringLiteral("题"))), field("700", a(QStringLiteral("乙丙"))) }));
    const int before = LeaderNumber(r, kLeaderRecordLength);
    const int removed = r.dir[1].length + r.dir[3].length;
    DeleteMarcField(r, u"700");
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(LeaderNumber(r, kLeaderRecordLength), before - removed - 24);
    EXPECT_EQ(LeaderNumber(r, kLeaderBaseAddress), 49);
    EXPECT_EQ(r.dir[1].start, r.dir[0].length);
    expectConsistent(r);

    const QString iso = MarcToIso(r);
    DeleteMarcField(r, u"999");
    EXPECT_EQ(MarcToIso(r), iso);
}

// Fields whose bytes lie in another order than the directory's (as another system may write them) or
// twice: what is left after a delete is each remaining field's own bytes, laid out in directory order.
TEST_P(FieldEditingTest, DeleteKeepsEachFieldsBytesWhateverOrderTheyLayIn)
{
    MarcRecord r = Parsed(BuildIso({ field("001", QStringLiteral("1")), field("200", a(QStringLiteral("题名"))),
        field("700", a(QStringLiteral("甲"))), field("300", a(QStringLiteral("附注"))),
        field("701", a(QStringLiteral("乙"))) }));
    std::vector<MarcDirEntry> entries(r.dir.begin(), r.dir.end());
    std::swap(entries[1], entries[3]); // 001 300 700 200 701 over data laid out as 001 200 700 300 701
    entries.push_back(entries[1]); // the 300's bytes once more, as a 330
    entries.back().tag = QStringView(u"330");
    r.dir = entries;
    r.count = short(entries.size());
    const auto texts = [](const MarcRecord& record) {
        QStringList t;
        for (const MarcDirEntry& e : record.dir)
            t << e.tag.text() + u'=' + record.data.textAt(e.start, e.length);
        return t;
    };
    QStringList expected = texts(r);
    expected.removeAt(2);
    DeleteMarcField(r, u"700");
    EXPECT_EQ(texts(r), expected);
    expectConsistent(r);
}

TEST_P(FieldEditingTest, ReplaceShiftsTheFieldsBehind)
{
    MarcRecord r = Parsed(BuildIso({ field("001", QStringLiteral("1")), field("200", a(QStringLiteral("abc"))),
        field("700", a(QStringLiteral("x"))) }));
    const int length = LeaderNumber(r, kLeaderRecordLength);
    const qint32 start = r.dir[2].start;
    ReplaceMarcField(r, 1,
        MarcField { QStringView(u"200"), QStringLiteral("1 "), Sub(u'a', QStringLiteral("abc中")) }); // 2 bytes more
    ReplaceMarcField(
        r, 1, MarcField { QStringView(u"200"), QStringLiteral("1 "), Sub(u'a', QStringLiteral("abc中d")) }); // 1 more
    EXPECT_EQ(r.dir[2].start, start + 3);
    EXPECT_EQ(LeaderNumber(r, kLeaderRecordLength), length + 3);
    EXPECT_EQ(LeaderNumber(r, kLeaderBaseAddress), 61);
    expectConsistent(r);
    EXPECT_EQ(ReplaceMarcField(r, 3, MarcField { QStringView(u"900"), QString(), QStringLiteral("x") }), -1);
    EXPECT_EQ(r.count, 3);
}

TEST_P(FieldEditingTest, SortKeepsTheOrderOfEqualTags)
{
    MarcRecord r = Parsed(BuildIso({ field("700", a(QStringLiteral("first"))), field("200", a(QStringLiteral("题名"))),
        field("001", QStringLiteral("1")), field("700", a(QStringLiteral("second"))) }));
    SortMarcFields(r);
    EXPECT_EQ(FieldList(r),
        (QStringList { QStringLiteral("001|1"), QStringLiteral("200|") + a(QStringLiteral("题名")),
            QStringLiteral("700|") + a(QStringLiteral("first")),
            QStringLiteral("700|") + a(QStringLiteral("second")) }));
    qint32 next = 0;
    for (const MarcDirEntry& e : r.dir) {
        EXPECT_EQ(e.start, next);
        next += e.length;
    }
    expectConsistent(r);
}

TEST_P(FieldEditingTest, Field001MovesToTheFront)
{
    MarcRecord r = Parsed(BuildIso({ field("200", a(QStringLiteral("题名"))), field("001", QStringLiteral("new")) }));
    MoveField001First(r);
    EXPECT_EQ(
        FieldList(r), (QStringList { QStringLiteral("001|new"), QStringLiteral("200|") + a(QStringLiteral("题名")) }));
    expectConsistent(r);

    // Already first: nothing is rebuilt, not even bytes that no field covers.
    MarcRecord first = Parsed(BuildIso({ field("001", QStringLiteral("1")), field("200", a(QStringLiteral("x"))) }));
    first.dir[1].length -= 1;
    first.dir[1].start += 1; // the field's first byte is now covered by no entry
    const QString data = first.data.toText();
    MoveField001First(first);
    EXPECT_EQ(first.data.toText(), data);
}

// Numbering gives a record one 001 field, first: the same record as deleting its 001 fields, adding
// the new one and moving it to the front, whatever 001 fields it had and wherever.
TEST_P(FieldEditingTest, Field001IsReplacedAndPutFirstInOneStep)
{
    const QString number = QStringLiteral("0000000042");
    const TestField title = field("200", a(QStringLiteral("题名")));
    const TestField author = field("700", a(QStringLiteral("作者")));
    const TestField old = field("001", QStringLiteral("old"));
    const QList<QList<TestField>> cases { {}, { title, author }, { old, title, author }, { title, old, author },
        { title, author, old }, { old, title, old }, { old } };
    for (const QList<TestField>& fields : cases) {
        const MarcRecord parsed = Parsed(BuildIso(fields));
        MarcRecord stepwise = parsed;
        DeleteMarcField(stepwise, u"001");
        AddMarcField(stepwise, MarcField { QStringView(u"001"), QString(), number });
        MoveField001First(stepwise);
        MarcRecord r = parsed;
        ASSERT_EQ(ReplaceField001(r, number), 0);
        EXPECT_EQ(MarcToIso(r), MarcToIso(stepwise)) << FieldList(parsed).join(u' ').toStdString();
        EXPECT_EQ(FieldList(r).value(0), QStringLiteral("001|") + number);
        expectConsistent(r);
    }
}

// A record read from a file whose fields are not in directory order, or are not followed directly by
// the terminator, is laid out anew by the first edit; every field keeps its contents.
TEST_P(FieldEditingTest, RecordsOutOfLayoutAreLaidOutBeforeAnEdit)
{
    const QString body1 = a(QStringLiteral("在后"));
    const QString body2 = QStringLiteral("ctl");
    // 200 lies after 001 in the data part, though listed first; a stray byte follows the fields.
    const QString data
        = body2 + QChar(Iso::FieldEnd) + body1 + QChar(Iso::FieldEnd) + QStringLiteral("#") + QChar(Iso::RecordEnd);
    const int l2 = 4;
    const int l1 = int(gbk::byteLength(body1)) + 1;
    const QString text = QStringLiteral("00000nam0 2200049   450 ")
        + QStringLiteral("200%1%2").arg(l1, 4, 10, QLatin1Char('0')).arg(l2, 5, 10, QLatin1Char('0'))
        + QStringLiteral("001%1%2").arg(l2, 4, 10, QLatin1Char('0')).arg(0, 5, 10, QLatin1Char('0'))
        + QChar(Iso::FieldEnd) + data;
    MarcRecord r = Parsed(text);
    ASSERT_EQ(FieldList(r), (QStringList { QStringLiteral("200|") + body1, QStringLiteral("001|ctl") }));

    AddMarcField(r, MarcField { QStringView(u"700"), QStringLiteral("1 "), Sub(u'a', QStringLiteral("加")) });
    EXPECT_EQ(FieldList(r),
        (QStringList { QStringLiteral("200|") + body1, QStringLiteral("001|ctl"),
            QStringLiteral("700|1 ") + Sub(u'a', QStringLiteral("加")) }));
    EXPECT_EQ(r.dir[0].start, 0);
    expectConsistent(r);
}

TEST_P(FieldEditingTest, ARecordWithoutFieldsCanBeBuilt)
{
    MarcRecord r;
    r.leader = QStringLiteral("00000nam0 2200000   450 ");
    AddMarcField(r, MarcField { QStringView(u"001"), QString(), QStringLiteral("0000000001") });
    AddMarcField(r, MarcField { QStringView(u"200"), QStringLiteral("1 "), Sub(u'a', QStringLiteral("新记录")) });
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.dir[0].start, 0);
    expectConsistent(r);
}

TEST_P(FieldEditingTest, RealRecordsStayIntactThroughEdits)
{
    const QStringList files = SharedMarcFiles(QStringLiteral("gbk"));
    if (files.isEmpty())
        GTEST_SKIP() << kNoSharedData;
    for (const QString& file : files) {
        const QByteArray content = SharedMarcFile(file);
        for (QByteArrayView bytes : SplitIsoRecords(content)) {
            MarcRecord r;
            ASSERT_EQ(IsoBytesToMarc(bytes, r), 0) << file.toStdString();
            const QStringList before = FieldList(r);
            AddMarcField(
                r, MarcField { QStringView(u"X99"), QStringLiteral("  "), Sub(u'a', QStringLiteral("索书号")) });
            DeleteMarcField(r, u"X99");
            EXPECT_EQ(FieldList(r), before) << file.toStdString();
            SortMarcFields(r);
            MoveField001First(r);
            expectConsistent(r);
        }
    }
}

// Plain storage holds GBK bytes: a field with a character GBK lacks is refused, the refusal naming the
// field and the character, and the record stays as it was; wide storage keeps the character.
TEST_P(FieldEditingTest, CharactersGbkLacksAreRefusedInPlainStorage)
{
    QStringList reports;
    SetMarcErrorReporter([&reports] {
        reports << gErrDesc;
        ClearErrorRecord();
    });
    const struct
    {
        QString value;
        QString named;
    } cases[] = {
        { QStringLiteral("读书\U0001F4DA"), QStringLiteral("“\U0001F4DA”（U+1F4DA）") },
        { QStringLiteral("한국어"), QStringLiteral("“한”（U+D55C）") },
        { QStringLiteral("Schröder"), QStringLiteral("“ö”（U+00F6）") },
        { QStringLiteral("España"), QStringLiteral("“ñ”（U+00F1）") },
        { QStringLiteral("Straße"), QStringLiteral("“ß”（U+00DF）") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        reports.clear();
        MarcRecord r = Parsed(BuildIso({ field("001", QStringLiteral("1")), field("200", a(QStringLiteral("题名"))) }));
        const QString before = MarcToIso(r);
        const short added
            = AddMarcField(r, MarcField { QStringView(u"701"), QStringLiteral(" 0"), Sub(u'a', c.value) });
        const short replaced
            = ReplaceMarcField(r, 1, MarcField { QStringView(u"200"), QStringLiteral("1 "), Sub(u'a', c.value) });
        // Of several fields added at once, the one GBK lacks a character of refuses them all.
        const short addedTogether = AddMarcFields(r,
            { MarcField { QStringView(u"702"), QStringLiteral(" 0"), Sub(u'a', QStringLiteral("乙")) },
                MarcField { QStringView(u"801"), QStringLiteral(" 0"), Sub(u'a', c.value) } });
        if (GetParam()) {
            EXPECT_EQ(added, 0);
            EXPECT_EQ(replaced, 0);
            EXPECT_EQ(addedTogether, 0);
            EXPECT_EQ(MarcFieldText(r, 1), QStringLiteral("1 ") + Sub(u'a', c.value));
            EXPECT_EQ(MarcFieldText(r, 2), QStringLiteral(" 0") + Sub(u'a', c.value));
            EXPECT_EQ(MarcFieldText(r, 4), QStringLiteral(" 0") + Sub(u'a', c.value));
            expectConsistent(r);
            EXPECT_TRUE(reports.isEmpty());
            continue;
        }
        EXPECT_EQ(added, -1);
        EXPECT_EQ(replaced, -1);
        EXPECT_EQ(addedTogether, -1);
        EXPECT_EQ(MarcToIso(r), before) << "nothing replaced by a question mark";
        ASSERT_EQ(reports.size(), 3);
        EXPECT_TRUE(reports[2].startsWith(QStringLiteral("字段801含有GBK没有的字符") + c.named))
            << reports[2].toStdString();
        EXPECT_TRUE(reports[0].startsWith(QStringLiteral("字段701含有GBK没有的字符") + c.named))
            << reports[0].toStdString();
        EXPECT_TRUE(reports[1].startsWith(QStringLiteral("字段200含有GBK没有的字符") + c.named))
            << reports[1].toStdString();
        EXPECT_TRUE(reports[1].contains(QStringLiteral("宽字符存储方式")));
    }
    SetMarcErrorReporter(nullptr);
}

OSTREL_BOTH_MODES(FieldEditingTest);
