// The book-number maxima generator's rule: classes, book numbers and the stored maxima.
#include "catalogaids/BookNumberRules.h"

#include <gtest/gtest.h>

// Checks the functions behind the maxima generator on plain strings, without a window or a
// database. BookNumberMaxima turns a list of call numbers into one largest number per class;
// BookNumberOf works on a single call number, LargerNumber compares two runs of digits and
// LikeMatches applies a pattern. Except for the short number test, the checks are tables of cases
// run in a loop.
TEST(BookNumberRules, EachClassGetsItsLargestBookNumber)
{
    // In "prefix", 12 lacks the A and is passed over, A07 counts as 7 and beats A3, and the result
    // is written as A7. In "no match" the class still gets an entry, with 0 between prefix and
    // postfix: P0X. In "non-digits skipped" the number is the first run of digits, so "ab12c3"
    // gives 12 and not 123.
    const struct
    {
        const char* name;
        QStringList callNumbers;
        QChar separator;
        const char* prefix;
        const char* postfix;
        // Class to largest number, the prefix and postfix included. The class itself is matched as
        // a pattern too: I2_7 also takes in I247/9 and so ends at 9, although its own call number
        // has only 5.
        QMap<QString, QString> expected;
    } cases[] = {
        { "plain", { "I247/12", "I247/9-2", "TP3/5" }, u'/', "", "", { { "I247", "12" }, { "TP3", "5" } } },
        { "prefix", { "I247/A07", "I247/12", "I247/A3" }, u'/', "A", "", { { "I247", "A7" } } },
        { "no match", { "I247/12" }, u'/', "P", "X", { { "I247", "P0X" } } },
        { "postfix", { "I247/12X", "I247/30", "I247/7X" }, u'/', "", "X", { { "I247", "12X" } } },
        { "separator first or none", { "/12", "I247", "I247/3" }, u'/', "", "", { { "I247", "3" } } },
        { "first separator", { "I2/47/9" }, u'/', "", "", { { "I2", "47" } } },
        { "blank separator", { "I247 15", "I247 8" }, u' ', "", "", { { "I247", "15" } } },
        { "non-digits skipped", { "I247/ab12c3", "I247/x" }, u'/', "", "", { { "I247", "12" } } },
        { "only ASCII digits", { "I247/１２", "I247/2" }, u'/', "", "", { { "I247", "2" } } },
        { "long runs", { "I247/123456789012345678901234567890", "I247/99999999999999999999999999999", "I247/007" },
            u'/', "", "", { { "I247", "123456789012345678901234567890" } } },
        { "case kept", { "i247/4", "I247/5" }, u'/', "", "", { { "I247", "5" }, { "i247", "4" } } },
        // "%" and "_" in a class, the prefix or the postfix are wildcards; the backslash is itself
        { "wildcard class", { "I2_7/5", "I247/9", "I2X7/3" }, u'/', "", "",
            { { "I247", "9" }, { "I2X7", "3" }, { "I2_7", "9" } } },
        { "wildcard prefix", { "I247/A7", "I247/B9", "I247/12" }, u'/', "_", "", { { "I247", "_9" } } },
        { "percent prefix", { "I247/AB7", "I247/9" }, u'/', "%", "", { { "I247", "%7" } } },
        { "wildcard postfix", { "I247/5X", "I247/7Y", "I247/9" }, u'/', "", "_", { { "I247", "9_" } } },
        { "backslash", { "I247/\\5", "I247/6" }, u'/', "\\", "", { { "I247", "\\5" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            BookNumberMaxima(c.callNumbers, c.separator, QString::fromUtf8(c.prefix), QString::fromUtf8(c.postfix)),
            c.expected);
    }
}

TEST(BookNumberRules, NumbersOfAnyLengthCompareAsNumbers)
{
    // Compared as text, "9" would beat "10"; the comparison has to go by the value of the digits.
    // The pair 35 and 53 covers numbers of equal length.
    EXPECT_EQ(LargerNumber(QStringLiteral("9"), QStringLiteral("10")), QStringLiteral("10"));
    EXPECT_EQ(LargerNumber(QStringLiteral("12"), QStringLiteral("9")), QStringLiteral("12"));
    EXPECT_EQ(LargerNumber(QStringLiteral("35"), QStringLiteral("53")), QStringLiteral("53"));
    // Leading zeros are dropped, but one digit stays, so "000" becomes "0" and not an empty text.
    EXPECT_EQ(BookNumberOf(QStringLiteral("I247/000"), QStringLiteral("I247"), u'/', QString(), QString()),
        QStringLiteral("0"));
}

TEST(BookNumberRules, LikeMatchesAsAPatternDoes)
{
    // The pattern must cover the whole text, so "I2%/1" fails on "I247/12". The backslash escapes
    // nothing: "a\%b" asks for a backslash in the text. "%abd" on "abcabd" needs a second try
    // after "ab" is followed by c, and in "a%%b%" each "%" may stand for nothing.
    const struct
    {
        const char* text;
        const char* pattern;
        bool matches;
    } cases[] = {
        { "I247/12", "I247/%", true },
        { "I247/12", "I24_/%", true },
        { "I247/12", "I2%/1_", true },
        { "I247/12", "I2%/1", false },
        { "I247", "i247%", false },
        { "", "%", true },
        { "", "_", false },
        { "a%b", "a\\%b", false },
        { "a\\b", "a\\b", true },
        { "abcabd", "%abd", true },
        { "ab", "a%%b%", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LikeMatches(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.matches)
            << c.text << " like " << c.pattern;
}
