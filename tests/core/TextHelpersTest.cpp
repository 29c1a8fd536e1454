/*
 * Checks the helpers that tidy text, cut it into pieces and read numbers and dates out of it. They
 * need no database, folder or window, so most tests are tables of input and expected output.
 * ReplaceText, PopToken and PopWord also change a variable of the caller, and for these the
 * variable is checked after the call along with the result.
 */
#include "core/TextHelpers.h"

#include <gtest/gtest.h>

// A run of blanks shrinks to one between Western words and vanishes next to a Chinese character,
// on either side of it.
TEST(TextHelpers, NormalizeSpaces)
{
    struct Case
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("  中文  图书  "), QStringLiteral("中文图书")},
        {QStringLiteral("Library  2009"), QStringLiteral("Library 2009")},
        {QStringLiteral("2009 图书"), QStringLiteral("2009图书")},
        {QStringLiteral("    "), QString()},
        {QString(), QString()},
        {QStringLiteral("a   b  c"), QStringLiteral("a b c")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeSpaces(c.in), c.out) << c.in.toStdString();
}

// The start position counts from 1, and 0 also means the beginning: from 2, "xax" keeps its first
// x and becomes "xay". Inserted text is not searched again, so "aaa" with "a" to "aa" ends at six
// letters. The position comes back as 0, but stays untouched when the text or the search text is
// empty.
TEST(TextHelpers, ReplaceText)
{
    struct Case
    {
        QString text, find, repl;
        int start;
        QString out;
        int endStart;
    } cases[] = {
        {QStringLiteral("a='' and b=''"), QStringLiteral("''"), QStringLiteral("' '"), 0, QStringLiteral("a=' ' and b=' '"), 0},
        {QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa"), 1, QStringLiteral("aaaaaa"), 0},
        {QStringLiteral("xax"), QStringLiteral("x"), QStringLiteral("y"), 2, QStringLiteral("xay"), 0},
        {QStringLiteral("xax"), QStringLiteral("x"), QStringLiteral("y"), 9, QStringLiteral("xax"), 0},
        {QString(), QStringLiteral("x"), QStringLiteral("y"), 5, QString(), 5},
        {QStringLiteral("abc"), QString(), QStringLiteral("y"), 5, QStringLiteral("abc"), 5},
    };
    for (const auto& c : cases) {
        int start = c.start;
        EXPECT_EQ(ReplaceText(c.text, c.find, c.repl, start), c.out) << c.text.toStdString();
        EXPECT_EQ(start, c.endStart) << c.text.toStdString();
    }
    // More than 65535 matches, which a 16-bit position or counter could not get through.
    QString big(70000, u'a');
    int start = 0;
    EXPECT_EQ(ReplaceText(big, QStringLiteral("a"), QStringLiteral("b"), start), QString(70000, u'b'));
}

// The token and its separator are both removed from the text; when no separator is left, the whole
// rest is the token and the text ends up empty.
TEST(TextHelpers, PopTokenAndPopWord)
{
    QString t = QStringLiteral("A,B");
    EXPECT_EQ(PopToken(t, QStringLiteral(",")), QStringLiteral("A"));
    EXPECT_EQ(t, QStringLiteral("B"));
    EXPECT_EQ(PopToken(t, QStringLiteral(",")), QStringLiteral("B"));
    EXPECT_EQ(t, QString());
    EXPECT_EQ(PopToken(t, QStringLiteral(",")), QString());
    t = QStringLiteral("a::b::c");
    EXPECT_EQ(PopToken(t, QStringLiteral("::")), QStringLiteral("a"));
    EXPECT_EQ(t, QStringLiteral("b::c"));

    // Outer blanks are dropped first, then the word goes with one blank after it, which leaves the
    // second of the two inner blanks in front of "second".
    QString w = QStringLiteral("  first  second ");
    EXPECT_EQ(PopWord(w), QStringLiteral("first"));
    EXPECT_EQ(w, QStringLiteral(" second"));
    EXPECT_EQ(PopWord(w), QStringLiteral("second"));
    EXPECT_EQ(w, QString());
}

// The refused codes include the direct neighbours of the accepted ones: 45 and 47 around 46, 47
// and 58 around the digits.
TEST(TextHelpers, KeysAndCharacters)
{
    for (int k : {8, 13, 46, 48, 57})
        EXPECT_TRUE(IsNumericKey(k)) << k;
    for (int k : {0, 32, 45, 47, 58, 65})
        EXPECT_FALSE(IsNumericKey(k)) << k;
    EXPECT_TRUE(IsDoubleByteChar(QStringLiteral("中")));
    EXPECT_FALSE(IsDoubleByteChar(QStringLiteral("a")));
    EXPECT_FALSE(IsDoubleByteChar(QString()));
}

// ExtractNumber finds the first number anywhere and rounds it to two decimals. 0.125 is exact in
// binary, so 0.13 shows that a half rounds up. LeadingNumber accepts only blanks before the
// number, keeps its sign and otherwise gives 0.
TEST(TextHelpers, Numbers)
{
    EXPECT_DOUBLE_EQ(ExtractNumber(QStringLiteral("共12.346元")), 12.35);
    EXPECT_DOUBLE_EQ(ExtractNumber(QStringLiteral("无")), 0);
    EXPECT_DOUBLE_EQ(ExtractNumber(QStringLiteral("12a34")), 12);
    EXPECT_DOUBLE_EQ(ExtractNumber(QStringLiteral("v1.2.3")), 1.2);
    EXPECT_DOUBLE_EQ(ExtractNumber(QStringLiteral("0.125")), 0.13);
    EXPECT_DOUBLE_EQ(LeadingNumber(QStringLiteral(" -2.5kg")), -2.5);
    EXPECT_DOUBLE_EQ(LeadingNumber(QStringLiteral("abc")), 0);
}

TEST(TextHelpers, NormalizeDateText)
{
    // Here "mm" is the month, unlike in Qt's own date formats, where it means minutes.
    const QString f = QStringLiteral("yyyy-mm-dd");
    // Two-digit years turn at 50: 50 is 2050, 51 is 1951. A 民国 year adds 1911, so 98 gives 2009.
    // Parts out of range and a five-digit year come back as typed, while text without a number
    // gives an empty result.
    struct Case
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("2009-9-16"), QStringLiteral("2009-09-16")},
        {QStringLiteral("2009/9/16"), QStringLiteral("2009-09-16")},
        {QStringLiteral("2009.9.16"), QStringLiteral("2009-09-16")},
        {QStringLiteral("98"), QStringLiteral("1998-01-01")},
        {QStringLiteral("50"), QStringLiteral("2050-01-01")},
        {QStringLiteral("51"), QStringLiteral("1951-01-01")},
        {QStringLiteral("民国98年"), QStringLiteral("2009-01-01")},
        {QStringLiteral("2009"), QStringLiteral("2009-01-01")},
        {QStringLiteral("2009年9月"), QStringLiteral("2009-01-01")},
        {QStringLiteral("abc"), QString()},
        {QStringLiteral("2009-13-45"), QStringLiteral("2009-13-45")},
        {QStringLiteral("9999-12-31"), QStringLiteral("9999-12-31")},
        {QStringLiteral("10000-1-5"), QStringLiteral("10000-1-5")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeDateText(c.in, f), c.out) << c.in.toStdString();
}
