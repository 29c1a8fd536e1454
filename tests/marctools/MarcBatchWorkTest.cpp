// The texts and field rules of the MARC batch tools, without a database.
#include "MarcToolsFixture.h"

#include "marctools/MarcBatchWork.h"
#include "marctools/MarcJobRun.h"

#include <gtest/gtest.h>

namespace {

const QString SF(1, QChar(0x1F));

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
        EXPECT_EQ(f.tag.text(), c.tag) << c.what;
        EXPECT_EQ(f.ind, c.ind) << c.what;
        EXPECT_EQ(f.data, c.data) << c.what;
    }
}

TEST(MarcBatchWork, AConvertedFieldKeepsItsIndicatorsAndCarriesTheMappedSubfields)
{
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
    for (const Case& c : cases) {
        const MarcField f = ConvertMarcField(
            field, FieldConversion { QStringLiteral("690"), QStringLiteral("686"), c.whole, c.src, c.dest });
        EXPECT_EQ(f.tag.text(), QStringLiteral("686")) << c.what;
        EXPECT_EQ(f.ind, QStringLiteral("01")) << c.what;
        EXPECT_EQ(f.data, c.data) << c.what;
    }
}

TEST(MarcBatchWork, EqualTagsAreASelfConversion)
{
    EXPECT_TRUE(IsSelfConversion({ QStringLiteral("690"), QStringLiteral("690") }));
    EXPECT_TRUE(IsSelfConversion({ QStringLiteral("69"), QStringLiteral("69 ") }));
    EXPECT_FALSE(IsSelfConversion({ QStringLiteral("690"), QStringLiteral("686") }));
}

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

TEST(MarcBatchWork, SelectionsReadAsTheToolsSendThem)
{
    const QString a = QStringLiteral("0000000001"), b = QStringLiteral("0000000009");
    EXPECT_EQ(RebuildSelectSql(RebuildOptionKind(0), false, a, b),
        QStringLiteral("SELECT marc_rec_no FROM marc  ORDER BY marc_rec_no"));
    EXPECT_EQ(RebuildSelectSql(RebuildOptionKind(1), false, a, b),
        QStringLiteral("SELECT au_marc_rec_no FROM au_marc ORDER BY au_marc_rec_no"));
    EXPECT_EQ(RebuildSelectSql(RebuildOptionKind(2), true, a, QStringLiteral("x'y")),
        QStringLiteral("SELECT asord_marc_rec_no FROM asord_marc WHERE asord_marc_rec_no>='0000000001' AND "
                       "asord_marc_rec_no<='x''y' ORDER BY asord_marc_rec_no"));
    EXPECT_EQ(RebuildSelectSql(0, true, a, b),
        QStringLiteral("SELECT marc_rec_no FROM marc WHERE  marc_rec_no>='0000000001' AND marc_rec_no<='0000000009' "
                       "ORDER BY marc_rec_no"));
    EXPECT_EQ(BatchSelectSql(false, a, b), QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"));
    EXPECT_EQ(BatchSelectSql(true, a, b),
        QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no>='0000000001' AND marc_rec_no<='0000000009' "
                       "ORDER BY marc_rec_no"));
    EXPECT_EQ(ConversionSelectSql(a, b, QStringLiteral("C"), QString(), QString()),
        QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no >= '0000000001'AND marc_rec_no <= "
                       "'0000000009'AND marc_type= 'C'"));
    EXPECT_EQ(ConversionSelectSql(a, b, QStringLiteral("U"), QStringLiteral("01"), QStringLiteral("chi")),
        QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no >= '0000000001'AND marc_rec_no <= "
                       "'0000000009'AND marc_type= 'U'AND doc_type_code = '01'AND lang_code = 'chi'"));
}

TEST(MarcBatchWork, TheFailureSummaryNamesAtMostTenRecords)
{
    EXPECT_EQ(MarcJobRun::FailureSummary({ RecNo(3), RecNo(7) }), QStringLiteral("2条记录（0000000003、0000000007）"));
    QStringList many;
    for (int i = 1; i <= 12; ++i)
        many << RecNo(i);
    const QString summary = MarcJobRun::FailureSummary(many);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("12条记录（0000000001、"))) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral("0000000010等）"))) << summary.toStdString();
}

} // namespace
