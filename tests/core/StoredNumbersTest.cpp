// Numbers between a column and a box: the column's limits from its declared type, a stored value in
// plain digits whatever its size, and typed digits checked against the column without a double.
#include "core/StoredNumbers.h"
#include "core/LibDb.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QLineEdit>

namespace {

// Adds nothing to its base; it gives the TEST_P cases a suite name of their own, since gtest does
// not let one suite mix plain TEST with a fixture. The cases under StoredNumbers need no
// connection.
class StoredNumbersTest : public ConnectedBackendTest
{
};

// The limits are held as text because a double cannot hold 9223372036854775807 exactly.
struct TypeCase
{
    const char* declared;
    const char* smallest;
    const char* largest;
    int decimals;
    // Room for the digits, a sign and, where there are decimals, a point: INTEGER needs 10 + 1 =
    // 11, NUMERIC(12,2) needs 12 + 1 + 1 = 14.
    int boxLength;
};

} // namespace

TEST(StoredNumbers, ADeclaredTypeGivesTheColumnsWholeRange)
{
    // Letter case and blanks inside the parentheses make no difference. The precision counts all
    // digits, so NUMERIC(12,2) leaves 12 - 2 = 10 before the point.
    const TypeCase cases[] = {
        { "INTEGER", "-2147483648", "2147483647", 0, 11 },
        { "integer", "-2147483648", "2147483647", 0, 11 },
        { "SMALLINT", "-32768", "32767", 0, 6 },
        { "BIGINT", "-9223372036854775808", "9223372036854775807", 0, 20 },
        { "NUMERIC(12,2)", "-9999999999.99", "9999999999.99", 2, 14 },
        { "numeric( 12 , 2 )", "-9999999999.99", "9999999999.99", 2, 14 },
        { "NUMBER(10)", "-9999999999", "9999999999", 0, 11 },
        { "DECIMAL(3,3)", "-0.999", "0.999", 3, 5 },
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.declared);
        const std::optional<NumberColumn> column = NumberColumnOfType(QString::fromLatin1(c.declared));
        // Must stop the test here: the lines below dereference the optional.
        ASSERT_TRUE(column.has_value());
        EXPECT_EQ(column->smallest, QLatin1String(c.smallest));
        EXPECT_EQ(column->largest, QLatin1String(c.largest));
        EXPECT_EQ(column->decimals, c.decimals);
        EXPECT_EQ(column->boxLength(), c.boxLength);
    }
    // These are number columns without a known range: an empty limit and -1 decimals mean "not
    // limited", so a caller has to look for them before comparing.
    for (const char* unlimited : { "NUMERIC", "DOUBLE PRECISION", "REAL" }) {
        const std::optional<NumberColumn> column = NumberColumnOfType(QString::fromLatin1(unlimited));
        ASSERT_TRUE(column.has_value()) << unlimited;
        EXPECT_TRUE(column->largest.isEmpty()) << unlimited;
        EXPECT_EQ(column->decimals, -1) << unlimited;
    }
    // A type that is no number, or one whose parenthesis is never closed, gives no column at all
    // rather than an unlimited one.
    for (const char* text : { "VARCHAR(10)", "TEXT", "", "INTEGER(" })
        EXPECT_FALSE(NumberColumnOfType(QString::fromLatin1(text)).has_value()) << text;
}

TEST(StoredNumbers, AStoredNumberShowsInPlainDigitsAndNullAsNothing)
{
    const struct
    {
        QVariant stored;
        // Pads with zeros but never rounds: with 2, 12.5 shows as 12.50 while 0.125 keeps its
        // three decimals.
        int minDecimals;
        // A double as large as 1e15 is written out without an exponent, and -0.0 loses its sign. A
        // number that arrives as text keeps all its digits, more than a double could carry.
        const char* shown;
    } cases[] = {
        { QVariant(), 0, "" },
        { QVariant(qint64(2147483647)), 0, "2147483647" },
        { QVariant(qint64(-2147483648LL)), 0, "-2147483648" },
        { QVariant(qint64(1000000000)), 0, "1000000000" },
        { QVariant(1000000.0), 0, "1000000" },
        { QVariant(1e15), 0, "1000000000000000" },
        { QVariant(9999999999.99), 0, "9999999999.99" },
        { QVariant(123456.78), 2, "123456.78" },
        { QVariant(12.5), 2, "12.50" },
        { QVariant(7.0), 2, "7.00" },
        { QVariant(qint64(7)), 2, "7.00" },
        { QVariant(-0.0), 0, "0" },
        { QVariant(0.125), 2, "0.125" },
        { QVariant(QStringLiteral("12345678901234567890.12")), 0, "12345678901234567890.12" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(StoredNumberText(c.stored, c.minDecimals), QLatin1String(c.shown));
    }
    // Makes an SQL literal: NULL and numbers stand bare, a text is quoted with its own quotes
    // doubled, and its trailing blank stays.
    EXPECT_EQ(StoredValueSql(QVariant()), QStringLiteral("NULL"));
    EXPECT_EQ(StoredValueSql(QVariant(9999999999.99)), QStringLiteral("9999999999.99"));
    EXPECT_EQ(StoredValueSql(QVariant(QStringLiteral("it's "))), QStringLiteral("'it''s '"));
}

TEST(StoredNumbers, TypedDigitsAreCheckedAgainstTheColumnAndKeptExactly)
{
    // Dereferenced unchecked, as the first test already requires both types to be known. The cases
    // below refer to these two objects, so they must outlive the table.
    const NumberColumn integer = *NumberColumnOfType(QStringLiteral("INTEGER"));
    const NumberColumn money = *NumberColumnOfType(QStringLiteral("NUMERIC(12,2)"));
    const struct
    {
        const char* typed;
        const NumberColumn& column;
        TypedNumber::State state;
        // Digits come back in one plain form: "007" gives 7, ".5" gives 0.5 and "12.50" gives
        // 12.5. Zero decimals do not count against a column, so "1.0" fits an INTEGER while "1.5"
        // is refused.
        const char* result; // the digits, or the reason
    } cases[] = {
        { "", integer, TypedNumber::Empty, "" },
        { "   ", integer, TypedNumber::Empty, "" },
        { " 2147483647 ", integer, TypedNumber::Number, "2147483647" },
        { "2147483648", integer, TypedNumber::Refused, "超出范围（-2147483648～2147483647）" },
        { "-2147483648", integer, TypedNumber::Number, "-2147483648" },
        { "007", integer, TypedNumber::Number, "7" },
        { "-0", integer, TypedNumber::Number, "0" },
        { "1.5", integer, TypedNumber::Refused, "只能是整数" },
        { "1.0", integer, TypedNumber::Number, "1" },
        { "1e6", integer, TypedNumber::Refused, "不是数字" },
        { "12abc", integer, TypedNumber::Refused, "不是数字" },
        { "9999999999.99", money, TypedNumber::Number, "9999999999.99" },
        { "10000000000", money, TypedNumber::Refused, "超出范围（-9999999999.99～9999999999.99）" },
        { "123456.78", money, TypedNumber::Number, "123456.78" },
        { "123456.789", money, TypedNumber::Refused, "最多有2位小数" },
        { ".5", money, TypedNumber::Number, "0.5" },
        { "12.50", money, TypedNumber::Number, "12.5" },
        { ".", money, TypedNumber::Refused, "不是数字" },
        { "１２", integer, TypedNumber::Refused, "不是数字" },
        { "١٢", integer, TypedNumber::Refused, "不是数字" },
        { "１.５", money, TypedNumber::Refused, "不是数字" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Read as UTF-8 because some rows hold full-width and Arabic digits. Unicode counts those
        // as digits too, yet only ASCII ones are accepted here.
        const TypedNumber number = ReadTypedNumber(QString::fromUtf8(c.typed), c.column);
        EXPECT_EQ(number.state, c.state);
        // A refusal is compared by its reason, the other states by their digits, which are empty
        // for a blank box.
        EXPECT_EQ(c.state == TypedNumber::Refused ? number.reason : number.digits, QString::fromUtf8(c.result));
    }
    // The sign of the result gives the order, by value and not by spelling: -1 is above -12.5, and
    // 007.50 equals 7.5.
    EXPECT_LT(ComparePlainNumbers(QStringLiteral("-12.5"), QStringLiteral("7")), 0);
    EXPECT_GT(ComparePlainNumbers(QStringLiteral("-1"), QStringLiteral("-12.5")), 0);
    EXPECT_EQ(ComparePlainNumbers(QStringLiteral("007.50"), QStringLiteral("7.5")), 0);

    ScriptedMessages messages;
    QLineEdit box;
    box.setText(QStringLiteral("2147483648"));
    // Starts filled, so finding it empty at the end shows that it was written.
    QString digits = QStringLiteral("kept");
    EXPECT_FALSE(TypedNumberStorable(&box, QStringLiteral("最大借阅册数"), integer, &digits));
    // The reason from ReadTypedNumber is only the middle of the sentence; the quoted name and the
    // closing words are added around it.
    EXPECT_EQ(messages.arguments(),
        QStringList { QStringLiteral("E“最大借阅册数”超出范围（-2147483648～2147483647），不能保存。") });
    // An empty box is accepted and yields empty digits, not 0, so a caller can tell "nothing
    // typed" from a typed zero.
    box.setText(QString());
    EXPECT_TRUE(TypedNumberStorable(&box, QStringLiteral("最大借阅册数"), integer, &digits));
    EXPECT_TRUE(digits.isEmpty());
}

// Rounding and sums in decimal digits, as a NUMERIC column rounds and the shared server adds: half away
// from zero at the column's decimals, never the nearest double's side of the half.
TEST(StoredNumbers, AmountsAreRoundedAndAddedAsDecimals)
{
    // The double nearest to 1.005 lies just below it and would round to 1.00. A carry may lengthen
    // the number, as 999.999 becomes 1000.00, and a result of zero drops its minus sign.
    const struct
    {
        const char* number;
        int decimals;
        const char* rounded;
    } rounds[] = { { "1.005", 2, "1.01" }, { "2.675", 2, "2.68" }, { "1.015", 2, "1.02" }, { "-1.005", 2, "-1.01" },
        { "-0.004", 2, "0.00" }, { "9.995", 2, "10.00" }, { "999.999", 2, "1000.00" }, { "7", 2, "7.00" },
        { ".5", 0, "1" }, { "+0.30000000000000004", 2, "0.30" }, { "12", 0, "12" } };
    for (const auto& c : rounds)
        EXPECT_EQ(RoundPlainNumber(QString::fromLatin1(c.number), c.decimals), QString::fromLatin1(c.rounded))
            << c.number;
    // Each number is rounded before it is added: 1.005 twice is 1.01 + 1.01 = 2.02, where rounding
    // only the total would give 2.01. No numbers at all sum to 0.00.
    const struct
    {
        QStringList numbers;
        const char* sum;
    } sums[] = { { { "0.1", "0.2" }, "0.30" }, { { "0.1", "0.2", "0.3" }, "0.60" },
        { { "5000000000", "4999999999.75" }, "9999999999.75" }, { { "1.005", "1.005" }, "2.02" },
        { { "-2.5", "1" }, "-1.50" }, { {}, "0.00" },
        { { "99999999999999999999999999999", "1" }, "100000000000000000000000000000.00" } };
    for (const auto& c : sums)
        EXPECT_EQ(SumPlainNumbers(c.numbers, 2), QString::fromLatin1(c.sum)) << c.numbers.join(u'+').toStdString();
    // A whole part of 31 digits gives no result instead of a wrong one, so callers must test the
    // optional before using it.
    EXPECT_FALSE(SumPlainNumbers({ QStringLiteral("1") + QString(30, u'0') }, 2).has_value());
}

// The limits come from the database's own declaration of the columns, on either backend.
TEST_P(StoredNumbersTest, TheColumnsOfATableAreReadFromTheDatabase)
{
    QHash<QString, NumberColumn> columns;
    ASSERT_EQ(ReadNumberColumns(QStringLiteral("reader_type"), columns), 0) << gErrDesc.toStdString();
    EXPECT_EQ(columns.value(QStringLiteral("max_lend_qty")).largest, QStringLiteral("2147483647"));
    EXPECT_EQ(columns.value(QStringLiteral("max_debt_amt")).largest, QStringLiteral("9999999999.99"));
    EXPECT_EQ(columns.value(QStringLiteral("max_debt_amt")).decimals, 2);
    // Only number columns enter the hash; a text column is left out, so its absence does not mean
    // that the table lacks it.
    EXPECT_FALSE(columns.contains(QStringLiteral("redr_type_name")));
    // An unknown table is no error: the call returns 0 and clears what the previous call left in
    // the hash. A caller notices it only by the empty result.
    ASSERT_EQ(ReadNumberColumns(QStringLiteral("no_such_table"), columns), 0);
    EXPECT_TRUE(columns.isEmpty());
}

// What either backend stores at a column's limits reads back as the same digits.
TEST_P(StoredNumbersTest, NumbersAtTheirColumnsLimitsReadBackDigitForDigit)
{
    execute("INSERT INTO reader_type (redr_type_code, max_lend_qty, max_debt_amt, max_preg_qty) VALUES "
            "('01', 2147483647, 9999999999.99, NULL), ('02', -2147483648, 123456.78, 1000000)");
    ResultShape rows;
    // LIB_DB_Select would read the numeric NULL as 0; the stored form keeps it apart, so the third
    // text is "" and not "0".
    ASSERT_EQ(LIB_DB_SelectAsStored(QStringLiteral("SELECT max_lend_qty, max_debt_amt, max_preg_qty FROM reader_type "
                                                   "ORDER BY redr_type_code"),
                  rows),
        0);
    QStringList texts;
    // value() takes the column first. Going row by row, with the rows ordered by code, gives the
    // six texts a fixed order on either backend.
    for (int i = 0; i < rows.recordCount(); ++i)
        for (int c = 0; c < 3; ++c)
            texts << StoredNumberText(rows.value(c, i));
    EXPECT_EQ(texts, (QStringList { "2147483647", "9999999999.99", "", "-2147483648", "123456.78", "1000000" }));
}

// gtest runs TEST_P bodies only for an instantiated suite; the plain TEST cases above do not
// depend on this line.
OSTREL_BOTH_BACKENDS(StoredNumbersTest);
