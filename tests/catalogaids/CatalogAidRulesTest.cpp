// The rules of the cataloguing aids without a window: the quick-search walk, the word search and the
// serial numbers.
#include "catalogaids/CatalogAidRules.h"

#include <gtest/gtest.h>

TEST(CatalogAidRules, TheWalkFindsTheFirstCellThatBeginsWithTheTextExactly)
{
    const QStringList cells { "7-01", "7-02", "7-020", "Ab ", "ab", "中华书局" };
    const auto cell = [&](int row) { return cells.value(row - 1); };
    const struct
    {
        int first;
        const char* text;
        int expected;
    } cases[] = {
        { 1, "7-02", 2 },
        { 3, "7-02", 3 },
        { 4, "7-02", 0 }, // no wrap to the top
        { 1, "ab", 5 }, // case counts
        { 1, "Ab ", 4 }, // a trailing blank counts
        { 1, "中华", 6 },
        { 1, "7-010", 0 }, // longer than the cell
        { 7, "7", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindRowStartingWith(cell, c.first, int(cells.size()), QString::fromUtf8(c.text)), c.expected);
    }
}

// Serial numbers are worked out on their digits, never through a floating-point number: beyond 2^53
// one would come back rounded, and one of twenty digits as a negative number.
TEST(CatalogAidRules, SerialNumbersCountOnTheirDigits)
{
    const struct
    {
        const char* largest;
        const char* next;
    } cases[] = {
        { "", "1" },
        { "0", "1" },
        { "41", "42" },
        { "99", "100" },
        { "007", "8" },
        { "9007199254740992", "9007199254740993" },
        { "9007199254740993", "9007199254740994" },
        { "12345678901234567890", "12345678901234567891" },
        { "99999999999999999999", "100000000000000000000" },
        { "9999999999999999999999999999999999999999", "10000000000000000000000000000000000000000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.largest);
        EXPECT_EQ(NextWordSerial(QString::fromLatin1(c.largest)), QString::fromLatin1(c.next));
        EXPECT_EQ(WordSerialAfter(QString::fromLatin1(c.largest)), QString::fromLatin1(c.next));
    }
    EXPECT_EQ(WordSerialAfter(QStringLiteral(" 12ab")), QStringLiteral("13"));
    EXPECT_EQ(WordSerialAfter(QString()), QStringLiteral("1"));
}
