// Index terms: the stopword filter, short keys and the terms a record yields.
#include "MarcTestSupport.h"

#include "core/LibDb.h"
#include "marc/IndexParams.h"
#include "marc/IndexTerms.h"
#include "marc/Stopwords.h"

namespace {

// Checks how a record's fields become index terms, first the two text helpers and then the whole
// derivation. StopwordsTest sets the stopword and mode globals and calls ApplyStopwords and
// BuildWordKey directly. IndexTermsTest sets the group parameters, builds a record and compares
// what DeriveIndexTerms returns, in order. All of this works through shared globals, so each
// fixture clears them in TearDown to keep one test's settings out of the next.
class StopwordsTest : public ::testing::Test
{
protected:
    void TearDown() override { ClearIndexParams(); }
};

// Each test calls SetIndexParams with its groups, builds a record from field and record, and
// compares the lines of terms. SetUp supplies stopwords and short-key settings that a test may
// override before deriving.
class IndexTermsTest : public BothModes
{
protected:
    void SetUp() override
    {
        // The first mode is for CNMARC and the second for USMARC, so the same title gives
        // different keys in the two types.
        gShortIdxModes = { QStringLiteral("2A11"), QStringLiteral("1111") };
        gShortIdxGroups = QStringLiteral("01,02,");
        gStopwords = { QStringLiteral("THE,OF"), QString(), QStringLiteral("-."), QString() };
    }
    void TearDown() override { ClearIndexParams(); }

    // The fields go through the ISO form and the parser, so a test sees a record as a real import
    // would fill it. The type is set afterwards, and its letter's case counts: "C" and "c" select
    // different parameter columns.
    static MarcRecord record(const QString& type, const QList<TestField>& fields)
    {
        MarcRecord r = Parsed(BuildIso(fields));
        r.marc_type = type;
        return r;
    }
    // Each entry becomes one "group|field|term" line in the order derived, so comparing the lists
    // also checks order and duplicates.
    static QStringList terms(const MarcRecord& r, StopwordScope scope = StopwordScope::EveryType)
    {
        QStringList out;
        for (const MarcIndexEntry& e : DeriveIndexTerms(r, scope))
            out << e.grp + u'|' + e.field + u'|' + e.term;
        return out;
    }
    static TestField field(const QString& tag, const QList<std::pair<QChar, QString>>& subfields)
    {
        // The two blanks stand for the indicators that come before the first subfield.
        QString body = QStringLiteral("  ");
        for (const auto& [code, value] : subfields)
            body += Sub(code, value);
        return { tag, body };
    }
};

} // namespace

TEST_F(StopwordsTest, CharactersWordsAndStringsAreRemoved)
{
    struct Case
    {
        // The slots are whole words, strings found anywhere in the text, and two sets of single
        // characters. Words and strings are separated by commas; every character of the last two
        // slots counts by itself.
        std::array<QString, 4> stopwords;
        QString text;
        QString result;
    } cases[] = {
        { { QString(), QString(), QStringLiteral("-"), QString() }, QStringLiteral("A-B"), QStringLiteral("AB") },
        { { QString(), QString(), QString(), QStringLiteral("《》") }, QStringLiteral(" 《书名》 "),
            QStringLiteral("书名") },
        { { QStringLiteral("THE,OF"), QString(), QString(), QString() }, QStringLiteral("the history  of art"),
            QStringLiteral("history art") }, // kept words keep their case
        { { QStringLiteral("the"), QString(), QString(), QString() }, QStringLiteral("the art"),
            QStringLiteral("the art") }, // only upper-case entries can match
        { { QString(), QStringLiteral("AB,CD,EF"), QString(), QString() }, QStringLiteral("XABYCDZEF"),
            QStringLiteral("XYZ") },
        { { QString(), QStringLiteral(" AB ,,"), QString(), QString() }, QStringLiteral("AABB"),
            QStringLiteral("AB") }, // what a removal brings together to its left is not searched again
        { { QString(), QStringLiteral("AB"), QString(), QString() }, QStringLiteral("X AB"),
            QStringLiteral("X ") }, // not trimmed after the strings
        { { QString(), QString(), QString(), QString() }, QStringLiteral("   "), QString() },
        { { QStringLiteral("THE"), QString(), QStringLiteral("."), QString() }, QStringLiteral("The ."), QString() },
    };
    for (const Case& c : cases) {
        gStopwords = c.stopwords;
        EXPECT_EQ(ApplyStopwords(c.text), c.result) << c.text.toStdString();
    }
}

// Each mode character sets how much of the word at its place is kept: a digit that many
// characters, A the whole of the words used here. Words past the end of the mode give one
// character each. "2A11" thus takes GU, JIA, T and S, then G, X and H. With "10", alpha gives a,
// beta nothing and gamma, past the end, g. An empty mode gives no key at all, and doubled blanks
// do not count as words.
TEST_F(StopwordsTest, ShortKeysCutWordsByTheMode)
{
    struct Case
    {
        QString mode;
        QString text;
        QString key;
    } cases[] = {
        { QStringLiteral("2A11"), QStringLiteral("GUO JIA TU SHU GUAN XUE HUI"), QStringLiteral("GUJIATSGXH") },
        { QStringLiteral("AAAA"), QStringLiteral("one two  three four five six"), QStringLiteral("onetwothreefourfs") },
        { QStringLiteral("10"), QStringLiteral("alpha beta gamma"), QStringLiteral("ag") }, // 0 keeps nothing
        { QStringLiteral("2A11"), QString(), QString() },
        { QString(), QStringLiteral("alpha beta"), QString() },
    };
    for (const Case& c : cases) {
        gShortIdxModes = { c.mode, QString() };
        EXPECT_EQ(BuildWordKey(c.text, 0), c.key) << c.mode.toStdString() << " " << c.text.toStdString();
    }
    // The second argument picks the mode. The first is left empty, so a key can only come from the
    // second: A keeps data and 1 keeps b.
    gShortIdxModes = { QString(), QStringLiteral("A1") };
    EXPECT_EQ(BuildWordKey(QStringLiteral("data base"), 1), QStringLiteral("datab"));
}

// Group 01 loses its blanks and adds the key GU + JIA + T + S + G from mode "2A11". Group 02 is in
// gShortIdxGroups too, yet is expected to keep its blanks and get no key, just like the unlisted
// 03. Where blanks are kept, the doubled one is reduced to one.
TEST_P(IndexTermsTest, CnmarcShortKeyGroupsDropBlanksAndAddTheirKey)
{
    SetIndexParams({ { 0, QStringLiteral("01"), QStringLiteral("200A") },
        { 0, QStringLiteral("02"), QStringLiteral("200A") }, { 0, QStringLiteral("03"), QStringLiteral("200A") } });
    const MarcRecord r = record(
        QStringLiteral("C"), { field(QStringLiteral("200"), { { u'A', QStringLiteral("guo jia  tu shu guan") } }) });
    EXPECT_EQ(terms(r),
        (QStringList { QStringLiteral("01|200A|GUOJIATUSHUGUAN"), QStringLiteral("01|200A|GUJIATSG"),
            QStringLiteral("02|200A|GUO JIA TU SHU GUAN"), QStringLiteral("03|200A|GUO JIA TU SHU GUAN") }));
}

// The USMARC title keeps its blanks although 01 is a short-key group. Only 245a gets a key, one
// letter a word by mode "1111", and 245b gets none. The year group takes the digits out of
// "c1998." and gives 0 when there are none, as in "n.d".
TEST_P(IndexTermsTest, UsmarcTitleKeysYearsAndStopwords)
{
    SetIndexParams({ { 0, QStringLiteral("01"), QStringLiteral("200a"), 1 }, // the CNMARC row makes 01 a stopword group
        { 1, QStringLiteral("01"), QStringLiteral("245a,245b") },
        { 1, QStringLiteral("11"), QStringLiteral("260c") } });
    const MarcRecord r = record(QStringLiteral("U"),
        { field(QStringLiteral("245"),
              { { u'a', QStringLiteral("The history of art.") }, { u'b', QStringLiteral("a survey") } }),
            field(QStringLiteral("260"), { { u'c', QStringLiteral("c1998.") } }),
            field(QStringLiteral("260"), { { u'c', QStringLiteral("n.d") } }) });
    EXPECT_EQ(terms(r),
        (QStringList { QStringLiteral("01|245a|HISTORY ART"),
            QStringLiteral("01|245a|THOA"), // the key keeps the stopwords
            QStringLiteral("01|245b|A SURVEY"), QStringLiteral("11|260c|1998"), QStringLiteral("11|260c|0") }));
}

// Once "THE" filters to nothing, the later 225a value is not reached, so only the first is
// indexed. The next reference, 410a, is still tried, but its one value is a stopword as well.
TEST_P(IndexTermsTest, AValueTheFilterEmptiesEndsItsReference)
{
    SetIndexParams({ { 0, QStringLiteral("10"), QStringLiteral("225a,410a"), 1 } });
    const MarcRecord r = record(QStringLiteral("C"),
        { field(QStringLiteral("225"),
              { { u'a', QStringLiteral("丛书甲") }, { u'a', QStringLiteral("THE") },
                  { u'a', QStringLiteral("丛书乙") } }),
            field(QStringLiteral("410"), { { u'a', QStringLiteral("of") } }) });
    EXPECT_EQ(terms(r), QStringList { QStringLiteral("10|225a|丛书甲") });
}

// Saving filters the stopword groups of every MARC type, re-indexing only the bibliographic ones.
TEST_P(IndexTermsTest, TheStopwordScope)
{
    // Only the row of type 0 carries the flag, while the record is of type 2 and has none of its
    // own. The difference between the two results therefore comes from the scope alone.
    SetIndexParams({ { 0, QStringLiteral("02"), QStringLiteral("200a"), 1 },
        { 2, QStringLiteral("02"), QStringLiteral("200a") } });
    const MarcRecord r = record(
        QStringLiteral("c"), { field(QStringLiteral("200"), { { u'a', QStringLiteral("Pride-and.prejudice") } }) });
    EXPECT_EQ(terms(r, StopwordScope::EveryType), QStringList { QStringLiteral("02|200a|PRIDEANDPREJUDICE") });
    EXPECT_EQ(
        terms(r, StopwordScope::BibliographicTypes), QStringList { QStringLiteral("02|200a|PRIDE-AND.PREJUDICE") });
}

TEST_P(IndexTermsTest, PairsLinksAndControlFields)
{
    // A plus sign joins the first values of both subfields, trimmed, into one term; the second
    // 200a adds none. 4611200a reads subfield a of a field 200 embedded in 461 subfield 1,
    // whatever the two characters after the embedded tag. The entry's field name is the first four
    // characters of the reference. The empty reference is skipped, and 001 is taken whole as it
    // has no subfields.
    SetIndexParams({ { 0, QStringLiteral("01"), QStringLiteral("200a+200e,4611200a,,001") } });
    // Group 01 would otherwise be a short-key group, and its terms would come with keys.
    gShortIdxGroups.clear();
    const MarcRecord r = record(QStringLiteral("C"),
        { { QStringLiteral("001"), QStringLiteral("0000000007") },
            field(QStringLiteral("200"),
                { { u'a', QStringLiteral(" 正题名 ") }, { u'e', QStringLiteral("副题名") },
                    { u'a', QStringLiteral("第二") } }),
            { QStringLiteral("461"),
                QStringLiteral(" 0") + Sub(u'1', QStringLiteral("2001 ") + Sub(u'a', QStringLiteral("丛编一"))) },
            { QStringLiteral("461"),
                QStringLiteral(" 0") + Sub(u'1', QStringLiteral("20010") + Sub(u'a', QStringLiteral("丛编二"))) } });
    EXPECT_EQ(terms(r),
        (QStringList { QStringLiteral("01|200a|正题名副题名"), QStringLiteral("01|4611|丛编一"),
            QStringLiteral("01|4611|丛编二"), QStringLiteral("01|001|0000000007") }));
}

// Terms are cut to gIdxContLen GBK bytes; a double-byte character that would straddle the limit is
// left out, and so are the blanks that would end the cut term.
TEST_P(IndexTermsTest, TermsAreCutInGbkBytes)
{
    SetIndexParams({ { 0, QStringLiteral("03"), QStringLiteral("200f") } });
    const QString han = QString(40, QChar(u'书'));
    const MarcRecord r = record(QStringLiteral("C"),
        { field(QStringLiteral("200"),
            { { u'f', u'A' + han }, { u'f', QString(29, u'x') + QStringLiteral(" yz") },
                { u'f', QString(29, u'x') + QStringLiteral("书") } }) });
    // The A and 14 characters make 1 + 28 = 29 bytes, and a fifteenth would need 31. In the second
    // value the thirtieth byte is the blank, which is dropped. In the third the last character
    // would end at byte 31.
    gIdxContLen = 30;
    EXPECT_EQ(terms(r),
        (QStringList { QStringLiteral("03|200f|A") + han.left(14), QStringLiteral("03|200f|") + QString(29, u'X'),
            QStringLiteral("03|200f|") + QString(29, u'X') }));
    // The long value now stops at 1 + 58 = 59 bytes, since one more character would make 61. The
    // other two, of 32 and 31 bytes, fit whole.
    gIdxContLen = 60;
    EXPECT_EQ(terms(r),
        (QStringList { QStringLiteral("03|200f|A") + han.left(29),
            QStringLiteral("03|200f|") + QString(29, u'X') + QStringLiteral(" YZ"),
            QStringLiteral("03|200f|") + QString(29, u'X') + QStringLiteral("书") }));
}

// The parameters are read once for many records: a change to them, even made in place, counts for
// the next record.
TEST_P(IndexTermsTest, TermsFollowTheParametersInForce)
{
    SetIndexParams({ { 0, QStringLiteral("03"), QStringLiteral("200a") } });
    const MarcRecord r = record(QStringLiteral("C"),
        { field(QStringLiteral("200"), { { u'a', QStringLiteral("the art") }, { u'e', QStringLiteral("of great war") } }) });
    EXPECT_EQ(terms(r), QStringList { QStringLiteral("03|200a|THE ART") });
    // The globals are edited directly, without another load or SetIndexParams. Anything kept ready
    // from the parameters between records must notice such a change, or the old terms would come
    // back here.
    gIdxParams[0][0].fields = QStringLiteral("200e");
    EXPECT_EQ(terms(r), QStringList { QStringLiteral("03|200e|OF GREAT WAR") });
    gIdxParams[0][0].stopword_flag = 1;
    EXPECT_EQ(terms(r), QStringList { QStringLiteral("03|200e|GREAT WAR") });
    // Changing the text of a list is enough: WAR is now filtered too, although neither the group
    // nor its flag has changed.
    gStopwords[0].append(QStringLiteral(",WAR"));
    EXPECT_EQ(terms(r), QStringList { QStringLiteral("03|200e|GREAT") });
    gIdxParams[0][0].stopword_flag = 0;
    // With the filter off again, group 03 becomes a short-key group: the term loses its blanks,
    // and mode "2A11" adds the key OF + GREAT + W.
    gShortIdxGroups.append(QStringLiteral("03,"));
    EXPECT_EQ(terms(r), (QStringList { QStringLiteral("03|200e|OFGREATWAR"), QStringLiteral("03|200e|OFGREATW") }));
}

TEST_P(IndexTermsTest, ATypeWithoutGroupsYieldsNothing)
{
    // The only group belongs to type 0, while "u" has its own column, which is empty. Groups are
    // not borrowed from another type.
    SetIndexParams({ { 0, QStringLiteral("01"), QStringLiteral("200a") } });
    const MarcRecord r
        = record(QStringLiteral("u"), { field(QStringLiteral("200"), { { u'a', QStringLiteral("x") } }) });
    EXPECT_TRUE(terms(r).isEmpty());
}

OSTREL_BOTH_MODES(IndexTermsTest);
