// The result shape that every window reads.
#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class SelectTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
        ASSERT_EQ(database->setUpAsOwner(QStringLiteral("CREATE TABLE sel_t (code VARCHAR(10), qty INTEGER, "
                                                        "price NUMERIC(12,2), day DATE, fixed CHAR(6))")),
            QString());
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO sel_t VALUES ('  A  ', 2, 1.25, NULL, 'ab')")), 0);
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO sel_t VALUES ('   ', NULL, NULL, NULL, NULL)")), 0);
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO sel_t VALUES (NULL, 3, 0, NULL, 'cd')")), 0);
    }
};

} // namespace

TEST_P(SelectTest, ValuesConvertByTheColumnType)
{
    ResultShape rs;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT code, qty, price, day, fixed FROM sel_t ORDER BY qty"), rs), 0);
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.fieldCount(), 5);
    EXPECT_EQ(rs.fieldName(0).toLower(), QStringLiteral("code"));
    EXPECT_EQ(rs.fieldType(0), 10);
    EXPECT_EQ(rs.fieldType(3), 8);

    // Rows in order of qty: NULL (sorts first on SQLite, last on PostgreSQL), 2, 3.
    const int nullRow = rs.value(1, 0).toDouble() == 0 ? 0 : 2;
    const int twoRow = nullRow == 0 ? 1 : 0;
    EXPECT_EQ(rs.text(0, twoRow), QStringLiteral("  A")); // trailing blanks go, leading stay
    EXPECT_EQ(rs.value(1, twoRow).typeId(), QMetaType::LongLong); // a whole number, exactly
    EXPECT_EQ(rs.number(1, twoRow), 2.0);
    EXPECT_EQ(rs.number(2, twoRow), 1.25);
    EXPECT_EQ(rs.text(4, twoRow), QStringLiteral("ab")); // CHAR padding disappears
    EXPECT_EQ(rs.text(0, nullRow), QString()); // blanks only read as empty
    EXPECT_EQ(rs.value(1, nullRow), QVariant(0)); // a numeric NULL is 0
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(rs.value(3, i).isValid()); // a date column stays empty
}

TEST_P(SelectTest, ShapeHasASpareColumnAndRow)
{
    ResultShape rs;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT qty FROM sel_t"), rs), 0);
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.fieldCount(), 1);
    EXPECT_FALSE(rs.cell(1, 0).isValid());
    EXPECT_FALSE(rs.cell(0, 5).isValid());
    EXPECT_EQ(rs.cell(1, 2).toString(), QString()); // an empty cell reads as "" and 0
    EXPECT_EQ(rs.cell(1, 2).toDouble(), 0.0);

    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT code, qty FROM sel_t WHERE 1 = 0"), rs), 0);
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_EQ(rs.fieldCount(), 2);
    EXPECT_EQ(rs.fieldName(1).toLower(), QStringLiteral("qty"));
    EXPECT_FALSE(rs.cell(0, 2).isValid());
}

TEST_P(SelectTest, AFailedSelectKeepsThePreviousResult)
{
    ResultShape rs;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT qty FROM sel_t"), rs), 0);
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT qty FROM nowhere"), rs), -1);
    EXPECT_EQ(rs.recordCount(), 3);
}

TEST_P(SelectTest, ATextFilterSeesEveryNonNullTextCell)
{
    ResultShape rs;
    QStringList seen;
    ASSERT_EQ(LIB_DB_SelectRows(QStringLiteral("SELECT fixed FROM sel_t ORDER BY fixed"), rs,
                  [&](QString& cell) {
                      seen << cell;
                      cell = cell.toUpper();
                  }),
        0);
    seen.sort();
    EXPECT_EQ(seen, (QStringList { QStringLiteral("ab"), QStringLiteral("cd") }));
    QStringList stored;
    for (int i = 0; i < rs.recordCount(); ++i)
        stored << rs.text(0, i);
    EXPECT_TRUE(stored.contains(QStringLiteral("AB")));
}

// A select's answer is held by column; what each cell reads as does not depend on it, not even after
// a window changes cells or copies the result.
TEST_P(SelectTest, CellsReadTheSameHoweverTheColumnIsHeld)
{
    ASSERT_EQ(
        database->setUpAsOwner(QStringLiteral("CREATE TABLE sel_r (n INTEGER, code VARCHAR(10), label VARCHAR(20))")),
        QString());
    for (int n = 1; n <= 4; ++n) {
        const QString label = n == 4 ? QStringLiteral("NULL") : QStringLiteral("'图书 '");
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO sel_r VALUES (%1, '%2', %3)")
                                     .arg(n)
                                     .arg(n == 2 ? QString() : QStringLiteral("c%1").arg(n))
                                     .arg(label)),
            0);
    }
    ResultShape rs;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT n, code, label FROM sel_r ORDER BY n"), rs), 0);
    ASSERT_EQ(rs.recordCount(), 4);
    // The same label down the column, then NULL; an empty code is the empty text.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rs.value(2, i), QVariant(QStringLiteral("图书")));
    EXPECT_EQ(rs.value(2, 3).typeId(), QMetaType::QString);
    EXPECT_EQ(rs.text(2, 3), QString());
    EXPECT_EQ(rs.text(1, 1), QString());
    EXPECT_EQ(rs.text(0, 2), QStringLiteral("3")); // a number read as text
    EXPECT_EQ(rs.number(1, 0), 0.0); // a text read as a number
    EXPECT_EQ(rs.findRow(1, QStringLiteral("c3")), 2);
    EXPECT_EQ(rs.findRow(1, QStringLiteral("c5")), -1);

    ResultShape copy = rs;
    // setCell counts the name and type rows: answer row i is cell row i + 2.
    copy.setCell(2, 3 + 2, QStringLiteral("新")); // a repeated text changed in one row only
    copy.setCell(1, 2 + 2, 7); // a cell of another kind
    copy.setCell(0, 3 + 2, 2.5);
    EXPECT_EQ(copy.text(2, 1), QStringLiteral("图书"));
    EXPECT_EQ(copy.text(2, 3), QStringLiteral("新"));
    EXPECT_EQ(copy.value(1, 2), QVariant(7));
    EXPECT_EQ(copy.text(1, 3), QStringLiteral("c4"));
    EXPECT_EQ(copy.value(1, 1).typeId(), QMetaType::QString);
    EXPECT_EQ(copy.number(0, 3), 2.5);
    EXPECT_EQ(copy.number(0, 0), 1.0);
    // The original keeps its cells.
    EXPECT_EQ(rs.text(2, 3), QString());
    EXPECT_EQ(rs.text(1, 2), QStringLiteral("c3"));
    EXPECT_EQ(rs.number(0, 3), 4.0);
    // The spare row and column take values as any cell does.
    copy.setCell(3, 6, QStringLiteral("spare"));
    EXPECT_EQ(copy.cell(3, 6).toString(), QStringLiteral("spare"));
    EXPECT_FALSE(copy.cell(3, 2).isValid());
}

// An expression has no declared type on SQLite: it takes the type of its first value, and the NULLs
// before that value read as that type's NULL (0 for a number), as they do on the shared server.
TEST_P(SelectTest, AnExpressionColumnReadsByTheTypeOfItsValues)
{
    ResultShape rs;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT CASE WHEN qty IS NULL THEN NULL ELSE qty * 2 END AS twice, "
                                           "CASE WHEN qty IS NULL THEN NULL ELSE code END AS code2, "
                                           "CASE WHEN 1 = 0 THEN code END AS never "
                                           "FROM sel_t ORDER BY COALESCE(qty, 0)"),
                  rs),
        0);
    ASSERT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.value(0, 0), QVariant(0));
    EXPECT_EQ(rs.value(0, 1), QVariant(4.0));
    EXPECT_EQ(rs.value(0, 2), QVariant(6.0));
    EXPECT_EQ(rs.value(1, 0).typeId(), QMetaType::QString);
    EXPECT_EQ(rs.text(1, 1), QStringLiteral("  A"));
    EXPECT_EQ(rs.text(1, 2), QString());
    EXPECT_EQ(rs.fieldType(2), 10);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rs.value(2, i).typeId(), QMetaType::QString);
}

// A number read as text is its plain digits, exact, on both backends: a count of a million rows reads
// "1000000", never "1e+06" (whose toLongLong() is 0); a register past 100000 reads its digits; a
// BIGINT keeps every digit, which a double would round away.
TEST_P(SelectTest, NumbersReadAsTextAreTheirPlainDigits)
{
    ASSERT_EQ(
        database->setUpAsOwner(QStringLiteral("CREATE TABLE sel_big (n BIGINT, amount NUMERIC(12,2))")), QString());
    const char* const whole[] = { "99999", "100000", "999999", "1000000", "1100000000", "5000000001", "9999999999",
        "10000000000", "9007199254740993", "9223372036854775807", "-9223372036854775807" };
    for (const char* n : whole)
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO sel_big (n) VALUES (%1)").arg(QLatin1String(n))), 0) << n;
    const char* const amounts[] = { "100000.00", "1000000.00", "1100000000.00", "9999999999.99", "0.10", "-12.50" };
    for (const char* a : amounts)
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO sel_big (amount) VALUES (%1)").arg(QLatin1String(a))), 0)
            << a;

    ResultShape rs;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT n FROM sel_big WHERE n IS NOT NULL"), rs), 0);
    QStringList read;
    for (int i = 0; i < rs.recordCount(); ++i)
        read << rs.text(0, i);
    for (const char* n : whole) {
        EXPECT_TRUE(read.contains(QLatin1String(n))) << n << " read as " << read.join(u' ').toStdString();
        const int row = rs.findRow(0, QLatin1String(n));
        EXPECT_EQ(rs.value(0, row).toLongLong(), QByteArray(n).toLongLong()) << n;
    }

    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT amount FROM sel_big WHERE amount IS NOT NULL"), rs), 0);
    read.clear();
    for (int i = 0; i < rs.recordCount(); ++i)
        read << rs.text(0, i);
    for (const QString expected : { "100000", "1000000", "1100000000", "9999999999.99", "0.1", "-12.5" })
        EXPECT_TRUE(read.contains(expected)) << expected.toStdString() << " read as " << read.join(u' ').toStdString();

    // A count and a sum the way a window reads them to show them.
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("CREATE TABLE sel_many (k INTEGER)")), QString());
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO sel_many (k) VALUES (1)")), 0);
    for (int i = 0; i < 6; ++i) // 1 -> 10 -> ... -> 1000000 rows
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO sel_many (k) SELECT k FROM sel_many, "
                                                "(SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL "
                                                "SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 "
                                                "UNION ALL SELECT 8 UNION ALL SELECT 9) t")),
            0);
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT count(*), sum(k), sum(k) * 1.5 FROM sel_many"), rs), 0);
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("1000000"));
    EXPECT_EQ(rs.text(0, 0).toLongLong(), 1000000);
    EXPECT_EQ(rs.text(1, 0), QStringLiteral("1000000"));
    EXPECT_EQ(rs.text(2, 0), QStringLiteral("1500000"));
}

// A column held as integers keeps them exactly until a value of another kind comes; then each cell still
// reads as it did.
TEST(ResultShape, AColumnOfNumbersReadsEveryValueExactlyHoweverItIsHeld)
{
    ResultShape rs;
    rs.reset(0, 3);
    const qint64 big = (qint64(1) << 53) + 1;
    rs.appendNullNumber(0);
    rs.appendInteger(0, 100000);
    rs.appendInteger(0, big);
    rs.appendInteger(1, 1000000);
    rs.appendNumber(1, 2.5); // integers then a double: held as doubles
    rs.appendNullNumber(1);
    rs.appendInteger(2, big);
    rs.appendNumber(2, 0.25); // an integer a double cannot hold, then a double: plain values
    rs.appendInteger(2, std::numeric_limits<qint64>::min());
    rs.endAppend(3);
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("0")); // a numeric NULL reads as 0
    EXPECT_EQ(rs.value(0, 0), QVariant(0));
    EXPECT_EQ(rs.text(0, 1), QStringLiteral("100000"));
    EXPECT_EQ(rs.text(0, 2), QString::number(big));
    EXPECT_EQ(rs.text(1, 0), QStringLiteral("1000000"));
    EXPECT_EQ(rs.text(1, 1), QStringLiteral("2.5"));
    EXPECT_EQ(rs.value(1, 2), QVariant(0));
    EXPECT_EQ(rs.text(2, 0), QString::number(big));
    EXPECT_EQ(rs.text(2, 1), QStringLiteral("0.25"));
    EXPECT_EQ(rs.text(2, 2), QString::number(std::numeric_limits<qint64>::min()));
    EXPECT_EQ(rs.number(0, 1), 100000.0);
    EXPECT_EQ(rs.findRow(0, QStringLiteral("100000")), 1);
    // A cell set afterwards reads as set, the others as before.
    rs.setCell(0, 1 + 2, qlonglong(1100000000));
    rs.setCell(1, 0 + 2, 1e6);
    EXPECT_EQ(rs.text(0, 1), QStringLiteral("1100000000"));
    EXPECT_EQ(rs.text(0, 2), QString::number(big));
    EXPECT_EQ(rs.text(1, 0), QStringLiteral("1000000"));
}

// The reader decodes every text as QString::fromUtf8 does, bytes that are no UTF-8 included.
TEST(ResultShape, TextsAreDecodedAsFromUtf8DecodesThem)
{
    const QByteArray texts[] = { QByteArray(""), QByteArray("plain"),
        QByteArray("\xef\xbb\xbf"
                   "bom"),
        QByteArray("中文 text"), QByteArray("\xff\xfe bad"), QByteArray("cut \xe4\xb8"),
        QByteArray("\xc0\xaf overlong"), QByteArray("\xed\xa0\x80 surrogate"), QByteArray("\xf0\x9f\x98\x80 four"),
        QByteArray("tail \xe4") };
    ResultShape rs;
    rs.reset(0, 1);
    for (const QByteArray& t : texts)
        rs.appendUtf8(0, t.constData(), t.size());
    rs.endAppend(int(std::size(texts)));
    for (int i = 0; i < int(std::size(texts)); ++i) {
        const QString expected = QString::fromUtf8(texts[i]);
        EXPECT_EQ(rs.text(0, i), expected) << i;
        EXPECT_EQ(rs.text(0, i).isNull(), expected.isNull()) << i;
        EXPECT_EQ(rs.findRow(0, expected), i) << i;
    }
}

OSTREL_BOTH_BACKENDS(SelectTest);
