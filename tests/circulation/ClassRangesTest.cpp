// The class-range rules without the window: what a save of one scheme runs, and the class texts a
// scheme's rows give the grid.
#include "circulation/ClassRanges.h"
#include "support/ResultShapes.h"

#include <gtest/gtest.h>

TEST(ClassRanges, ASaveReplacesOnlyTheListedTypesOfTheScheme)
{
    const QStringList statements = ClassRangeSaveStatements(QStringLiteral("01"),
        { { QStringLiteral("01"), QStringLiteral("A,B") }, { QStringLiteral("02"), QStringLiteral("TP") },
            { QStringLiteral("03"), QStringLiteral("   ") }, { QStringLiteral("04"), QString() } });
    EXPECT_EQ(statements,
        (QStringList { "DELETE FROM circ_type_sort WHERE cls_id='01' AND circ_type_code IN ('01','02','03','04')",
            "INSERT INTO circ_type_sort (cls_id,circ_type_code,class) VALUES('01','01','A,B')",
            "INSERT INTO circ_type_sort (cls_id,circ_type_code,class) VALUES('01','02','TP')" }));
}

TEST(ClassRanges, TextsAreStoredTrimmedUpperCasedAndQuoted)
{
    const QStringList statements = ClassRangeSaveStatements(
        QStringLiteral("0'"), { { QStringLiteral(" 5a "), QStringLiteral(" tp, a1 ") }, { "06", "o'x" } });
    EXPECT_EQ(statements,
        (QStringList { "DELETE FROM circ_type_sort WHERE cls_id='0''' AND circ_type_code IN ('5A','06')",
            "INSERT INTO circ_type_sort (cls_id,circ_type_code,class) VALUES('0''','5A','TP, A1')",
            "INSERT INTO circ_type_sort (cls_id,circ_type_code,class) VALUES('0''','06','O''X')" }));
    EXPECT_TRUE(ClassRangeSaveStatements(QStringLiteral("01"), {}).isEmpty()); // no types: nothing touched
    EXPECT_EQ(ClassRangeSelectSql(QStringLiteral("0'")),
        QStringLiteral("SELECT circ_type_code, class FROM circ_type_sort WHERE cls_id='0''' ORDER BY circ_type_code "));
}

TEST(ClassRanges, EachTypeGetsTheTextOfItsOwnRow)
{
    const ResultShape rows = MakeResultShape(
        { "circ_type_code", "class" }, { { "01", "A,B" }, { "03", "01-02" }, { "07", "Z" } }); // 07 is not in the grid
    EXPECT_EQ(ClassRangeTexts({ "00", "01", "03" }, rows), (QStringList { "", "A,B", "01-02" }));
    EXPECT_EQ(ClassRangeTexts({}, rows), QStringList());
}
