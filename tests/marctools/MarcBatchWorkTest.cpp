// The texts and field rules of the MARC batch tools, and the stored records their selects pick.
#include "MarcToolsFixture.h"

#include "marctools/MarcBatchWork.h"
#include "marctools/MarcJobRun.h"

#include <gtest/gtest.h>

namespace {

// Checks the text rules of the batch tools against tables of cases, then runs their selects on
// records stored in a test database. The padding rule and the selects depend on each other: range
// bounds compare as text, so an unpadded 123 would sort after 0000000200 and pick the wrong
// records. The select test keeps the numbers that storing returns and compares them, in order,
// with what each selection yields. SF is the character 0x1F that opens a subfield in the stored
// data.
const QString SF(1, QChar(0x1F));

// The cut is three characters of tag, two of indicators, and the rest as data. Only dollars in the
// data part become marks: "201 $aX" gives the indicators " $", where the dollar stays a dollar,
// and the data "aX" without any mark.
TEST(MarcBatchWork, AnAddEntryIsCutByPositionAndEveryDollarIsASubfieldMark)
{
    struct Case
    {
        const char* what;
        QString entry;
        QString tag, ind, data;
    } cases[] = {
        { "tag, indicators, content", QStringLiteral("2001 $aNew title"), QStringLiteral("200"), QStringLiteral("1 "),
            SF + QStringLiteral("aNew title") },
        // A tag typed with two characters is cut one place early.
        { "two-character tag", QStringLiteral("201 $aX"), QStringLiteral("201"), QStringLiteral(" $"),
            QStringLiteral("aX") },
        // A control field leaves the indicator box empty: its first two characters stand there.
        { "control field", QStringLiteral("00520240101"), QStringLiteral("005"), QStringLiteral("20"),
            QStringLiteral("240101") },
        { "every dollar", QStringLiteral("3001 $aPrice$5 $$"), QStringLiteral("300"), QStringLiteral("1 "),
            SF + QStringLiteral("aPrice") + SF + QStringLiteral("5 ") + SF + SF },
        { "tag only", QStringLiteral("20"), QStringLiteral("20 "), QString(), QString() },
    };
    for (const Case& c : cases) {
        const MarcField f = SplitAddEntry(c.entry);
        // A short entry still yields a three-character tag, so "20" is expected as "20 ", while
        // its indicators and data stay empty.
        EXPECT_EQ(f.tag.text(), c.tag) << c.what;
        EXPECT_EQ(f.ind, c.ind) << c.what;
        EXPECT_EQ(f.data, c.data) << c.what;
    }
}

TEST(MarcBatchWork, AConvertedFieldKeepsItsIndicatorsAndCarriesTheMappedSubfields)
{
    // The code a occurs twice with b between them, which tells grouping by source code apart from
    // keeping the field's order. The x is in none of the source lists, so it survives only when
    // the whole field is taken.
    const QString field = QStringLiteral("01") + Sub(u'a', QStringLiteral("1")) + Sub(u'b', QStringLiteral("2"))
        + Sub(u'a', QStringLiteral("3")) + Sub(u'x', QStringLiteral("9"));
    struct Case
    {
        const char* what;
        bool whole;
        QString src, dest, data;
    } cases[] = {
        { "whole field", true, QStringLiteral("ab"), QStringLiteral("cd"), field.mid(2) },
        { "grouped by source code", false, QStringLiteral("ab"), QStringLiteral("cd"),
            Sub(u'c', QStringLiteral("1")) + Sub(u'c', QStringLiteral("3")) + Sub(u'd', QStringLiteral("2")) },
        { "shorter destination list", false, QStringLiteral("ab"), QStringLiteral("c"),
            Sub(u'c', QStringLiteral("1")) + Sub(u'c', QStringLiteral("3")) + SF + QStringLiteral("2") },
        { "empty code list", false, QString(), QString(), QString() },
        { "code not in the field", false, QStringLiteral("z"), QStringLiteral("y"), QString() },
    };
    // Source and destination codes pair by position. With "ab" to "cd" both a values come first as
    // c, then b as d, giving c1, c3, d2. With "ab" to "c" the b has no partner, so its value 2
    // follows a bare mark with no code.
    for (const Case& c : cases) {
        const MarcField f = ConvertMarcField(
            field, FieldConversion { QStringLiteral("690"), QStringLiteral("686"), c.whole, c.src, c.dest });
        EXPECT_EQ(f.tag.text(), QStringLiteral("686")) << c.what;
        // The indicators are expected even when no subfield matches, so an empty data part does
        // not mean an empty field.
        EXPECT_EQ(f.ind, QStringLiteral("01")) << c.what;
        EXPECT_EQ(f.data, c.data) << c.what;
    }
}

TEST(MarcBatchWork, EqualTagsAreASelfConversion)
{
    EXPECT_TRUE(IsSelfConversion({ QStringLiteral("690"), QStringLiteral("690") }));
    // Tags compare at their padded width of three, so "69" and "69 " are the same tag.
    EXPECT_TRUE(IsSelfConversion({ QStringLiteral("69"), QStringLiteral("69 ") }));
    EXPECT_FALSE(IsSelfConversion({ QStringLiteral("690"), QStringLiteral("686") }));
}

// Only text made wholly of digits is padded. Empty text, "12a" and "-5" come back unchanged.
TEST(MarcBatchWork, RecordNumberBoundsArePaddedToTenDigits)
{
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("123"), QStringLiteral("0000000123") },
        { QStringLiteral("0000000100"), QStringLiteral("0000000100") },
        { QStringLiteral("9999999999"), QStringLiteral("9999999999") },
        { QString(), QString() },
        { QStringLiteral("12a"), QStringLiteral("12a") },
        { QStringLiteral("-5"), QStringLiteral("-5") },
    };
    for (const auto& [text, padded] : cases)
        EXPECT_EQ(PadRecordNumber(text), padded) << text.toStdString();
}

// Adds nothing to the fixture; it gives the parameterized select test a suite name of its own.
class MarcBatchSelections : public MarcToolsTest
{
};

// Each tool's select picks the stored records of its family: all, or a range whose bounds compare as
// text, both included (a quote in a bound is a character of it), in ascending order; the conversion
// also by MARC type, and by document type and language when they are given.
TEST_P(MarcBatchSelections, EachToolPicksTheStoredRecordsItNames)
{
    QStringList bib;
    bib << store(fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C")));
    bib << store(fixtureRecord("cnmarc.iso", 1, 0, QStringLiteral("C")));
    bib << store(fixtureRecord("usmarc.iso", 0, 0, QStringLiteral("U")));
    MarcRecord english = fixtureRecord("usmarc.iso", 1, 0, QStringLiteral("U"));
    // The selections below leave the language empty and still expect this record, so an empty
    // language must not narrow the result.
    english.lang = QStringLiteral("eng");
    bib << store(english);
    const QString authority = store(fixtureRecord("authority.iso", 0, 2, QStringLiteral("c")));
    const QString copy = store(fixtureRecord("cnmarc.iso", 0, 1, QStringLiteral("C")));
    // A failure noted inside a helper does not end this test, so it stops here before bad numbers
    // serve as bounds.
    ASSERT_FALSE(HasFailure());
    // The bounds are the second and third of four records, so a range that works drops one record
    // at each end and keeps both bounds.
    const QString from = bib[1], to = bib[2];
    const auto picked = [](const KeySelection& selection) {
        QStringList numbers;
        EXPECT_EQ(ForEachKey(selection,
                      [&](const ResultShape& page, int i) {
                          // Numbers are collected in the order the rows arrive, so the comparisons
                          // check the ascending order too.
                          numbers << page.text(0, i).trimmed();
                          return true;
                      }),
            0);
        return numbers;
    };
    // This is the same lambda under another name and does no sorting; the conversion's rows must
    // also arrive in order.
    const auto sorted = picked;

    // With the range switched off the bounds are passed but must have no effect, so all four
    // records come back.
    EXPECT_EQ(picked(RebuildSelection(RebuildOptionKind(0), false, from, to)), bib);
    EXPECT_EQ(picked(RebuildSelection(RebuildOptionKind(0), true, from, to)), bib.mid(1, 2));
    // The option's position is not the family's kind: option 1 reaches the record stored with kind
    // 2, and option 2 the one stored with kind 1.
    EXPECT_EQ(picked(RebuildSelection(RebuildOptionKind(1), false, from, to)), QStringList { authority });
    // Digits sort before x, so the range runs from the record's own number past every number, and
    // the quote must not end the SQL text.
    EXPECT_EQ(picked(RebuildSelection(RebuildOptionKind(2), true, copy, QStringLiteral("x'y"))), QStringList { copy });
    EXPECT_EQ(picked(RebuildSelection(RebuildOptionKind(2), true, QStringLiteral("x'y"), QStringLiteral("x'y"))),
        QStringList());
    EXPECT_EQ(picked(BatchSelection(false, from, to)), bib);
    EXPECT_EQ(picked(BatchSelection(true, from, to)), bib.mid(1, 2));
    // A quote in a bound is a character of it, and sorts before the digits.
    EXPECT_EQ(picked(BatchSelection(true, QStringLiteral("' OR '1'='1"), to)), bib.mid(0, 3));
    EXPECT_EQ(sorted(ConversionSelection(bib[0], bib[3], QStringLiteral("C"), QString(), QString())), bib.mid(0, 2));
    // The range holds one C record and one U record; the type filter leaves only the first.
    EXPECT_EQ(sorted(ConversionSelection(from, to, QStringLiteral("C"), QString(), QString())), bib.mid(1, 1));
    EXPECT_EQ(sorted(ConversionSelection(bib[0], bib[3], QStringLiteral("U"), QString(), QString())), bib.mid(2, 2));
    // Same range and type as the line above, so the empty result comes from the document type
    // alone.
    EXPECT_EQ(sorted(ConversionSelection(bib[0], bib[3], QStringLiteral("U"), QStringLiteral("02"), QString())),
        QStringList());
}

OSTREL_STORE_PARAMS(MarcBatchSelections);

TEST(MarcBatchWork, TheFailureSummaryNamesAtMostTenRecords)
{
    EXPECT_EQ(MarcJobRun::FailureSummary({ RecNo(3), RecNo(7) }), QStringLiteral("2条记录（0000000003、0000000007）"));
    QStringList many;
    for (int i = 1; i <= 12; ++i)
        many << RecNo(i);
    // Twelve failures show the count and the list parting ways: the text opens with 12 but stops
    // naming at the tenth number and closes with 等.
    const QString summary = MarcJobRun::FailureSummary(many);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("12条记录（0000000001、"))) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral("0000000010等）"))) << summary.toStdString();
}

} // namespace
