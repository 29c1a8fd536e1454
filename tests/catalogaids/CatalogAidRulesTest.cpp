// The rules of the cataloguing aids without a window: the quick-search walk, the procedure calls,
// the word search and the serial numbers.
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

TEST(CatalogAidRules, ProcedureCallsQuoteEveryValueAsTyped)
{
    QStringList values(14);
    values[0] = QStringLiteral(" 7-01 ");
    values[1] = QStringLiteral("O'Reilly");
    EXPECT_EQ(
        InsertPressCall(values), QStringLiteral(" insert_press ' 7-01 ','O''Reilly'") + QString(",''").repeated(12));
    EXPECT_EQ(UpdatePressCall(values, QStringLiteral("7-01"), QStringLiteral("人民")),
        QStringLiteral(" update01_press ' 7-01 ','O''Reilly'") + QString(",''").repeated(12)
            + QStringLiteral(",'7-01','人民'"));
}

TEST(CatalogAidRules, WordSearchAndSerialNumbers)
{
    EXPECT_EQ(WordSearchSql(QStringLiteral("zh'a ")),
        QStringLiteral("SELECT id,zw,py FROM word_lst WHERE zw like 'zh''a %' ESCAPE '\\' ORDER BY LENGTH(zw) "));
    EXPECT_EQ(NextWordSerial(QVariant()), QStringLiteral("1"));
    EXPECT_EQ(NextWordSerial(QVariant(0.0)), QStringLiteral("1"));
    EXPECT_EQ(NextWordSerial(QVariant(41.0)), QStringLiteral("42"));
    EXPECT_EQ(NextWordSerial(QVariant(QString())), QStringLiteral("1"));
    EXPECT_EQ(WordSerialAfter(QStringLiteral("99")), QStringLiteral("100"));
    EXPECT_EQ(WordSerialAfter(QString()), QStringLiteral("1"));
}
