// The result shape that every window reads.
#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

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
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("CREATE TABLE sel_t (code VARCHAR(10), qty INTEGER, price NUMERIC(12,2), "
                                                "day DATE, fixed CHAR(6))")),
                  0);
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
    EXPECT_EQ(rs.value(1, twoRow).typeId(), QMetaType::Double);
    EXPECT_EQ(rs.number(1, twoRow), 2.0);
    EXPECT_EQ(rs.number(2, twoRow), 1.25);
    EXPECT_EQ(rs.text(4, twoRow), QStringLiteral("ab")); // CHAR padding disappears
    EXPECT_EQ(rs.text(0, nullRow), QString());            // blanks only read as empty
    EXPECT_EQ(rs.value(1, nullRow), QVariant(0));        // a numeric NULL is 0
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
    EXPECT_EQ(seen, (QStringList {QStringLiteral("ab"), QStringLiteral("cd")}));
    QStringList stored;
    for (int i = 0; i < rs.recordCount(); ++i)
        stored << rs.text(0, i);
    EXPECT_TRUE(stored.contains(QStringLiteral("AB")));
}

OSTREL_BOTH_BACKENDS(SelectTest);
