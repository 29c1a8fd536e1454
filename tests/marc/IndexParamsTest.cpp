// Loading the index parameters: the starting rows of a new library and the shapes' edge cases.
#include "MarcTestSupport.h"

#include "core/LibDb.h"
#include "marc/IndexParams.h"
#include "support/TestDatabase.h"
#include "support/TestProgramFolder.h"

namespace {

// Checks LoadMarcIndexParams by running it against a test database and reading the globals it
// fills. SetUp connects the program. A test may then change the starting rows through exec, or
// through setUpAsOwner for changes to the stopword and title_field tables, and calls the loader.
// The globals are a snapshot, so a change to the tables shows only after the next load. Failed
// loads are told apart by the return value, the error record and the day's log.
class IndexParamsTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns to this point, so it must be
        // checked before database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    }

    // A failed ASSERT leaves only this helper, not the calling test, so a test runs on after a
    // refused statement with the failure recorded.
    static void exec(const QString& sql)
    {
        ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << gErrDesc.toStdString();
    }

    // rows groups "01".."nn" of one use type and MARC type.
    static void addGroups(int useType, int marcType, int rows)
    {
        // The number is padded to two digits, 1 giving "01" and 12 giving "12", so that the codes
        // sort as text in the order of their numbers.
        for (int i = 1; i <= rows; ++i)
            exec(QStringLiteral("INSERT INTO marc_idx_para VALUES (%1, %2, '%3', 'g', 0, '200a')")
                     .arg(useType)
                     .arg(marcType)
                     .arg(i, 2, 10, QLatin1Char('0')));
    }

    static QString log() { return TodaysLogLines().join(u'\n'); }
};

} // namespace

TEST_P(IndexParamsTest, TheStartingRowsOfANewLibraryLoad)
{
    ASSERT_EQ(LoadMarcIndexParams(), 0) << gErrDesc.toStdString();
    // The row count is that of the type with the most groups. Both tables hold one row more, 11 +
    // 1 = 12, so the highest index is 11. The first index is the group's place in code order, the
    // second the MARC type.
    EXPECT_EQ(gIdxParamRows, 11);
    ASSERT_EQ(gIdxParams.size(), 12);
    ASSERT_EQ(gListParams.size(), 12);
    EXPECT_EQ(gIdxParams[0][0].grp, QStringLiteral("01"));
    EXPECT_EQ(gIdxParams[0][0].name, QStringLiteral("题名"));
    EXPECT_EQ(gIdxParams[0][0].stopword_flag, 1);
    EXPECT_EQ(gIdxParams[10][1].fields, QStringLiteral("260c,264c"));
    EXPECT_TRUE(gIdxParams[5][2].grp.isEmpty()); // authority types have five groups
    for (int t = 0; t < kMarcTypeCount; ++t)
        EXPECT_TRUE(gIdxParams[11][t].grp.isEmpty()) << t; // the last row is always empty

    // The rows the summary columns read.
    EXPECT_EQ(gListParams[2][0].name, QStringLiteral("责任者"));
    EXPECT_EQ(gListParams[4][1].fields, QStringLiteral("020a"));
    EXPECT_EQ(gListParams[7][0].fields, QStringLiteral("905a"));
    EXPECT_EQ(gListParams[8][1].name, QStringLiteral("出版者"));
    EXPECT_EQ(gListParams[10][0].fields, QStringLiteral("210d"));
    EXPECT_EQ(gListParams[1][2].name, QStringLiteral("规范标目"));
    EXPECT_EQ(gListParams[4][3].name, QStringLiteral("分类号"));

    // Each code in this list carries its own closing comma, even the last.
    EXPECT_EQ(gShortIdxGroups, QStringLiteral("01,"));
    EXPECT_EQ(gShortIdxModes[0], QStringLiteral("2A11"));
    EXPECT_EQ(gShortIdxModes[1], QStringLiteral("1111"));
    EXPECT_EQ(gTitleFieldsCn,
        (QStringList {
            QStringLiteral("200a"), QStringLiteral("200e"), QStringLiteral("200h"), QStringLiteral("200i") }));
    EXPECT_EQ(gTitleFieldsUs.size(), 4);
    EXPECT_TRUE(gStopwords[0].startsWith(QLatin1String("A,AN,THE,")));
    EXPECT_TRUE(gStopwords[1].isEmpty());
    EXPECT_TRUE(gStopwords[2].contains(u'-'));
    EXPECT_TRUE(gStopwords[3].contains(u'《'));

    EXPECT_TRUE(IsStopwordGroup(QStringLiteral("01")));
    EXPECT_FALSE(IsStopwordGroup(QStringLiteral("03")));
    // The whole code must match: "011" begins with the stopword group "01" but is not one.
    EXPECT_FALSE(IsStopwordGroup(QStringLiteral("011")));
    EXPECT_FALSE(IsStopwordGroup(QStringLiteral("99")));
}

TEST_P(IndexParamsTest, TablesGrowToTheLargestType)
{
    exec(QStringLiteral("DELETE FROM marc_idx_para"));
    // The types get different numbers of groups, 10 and 12, so the larger must set the size: 12
    // rows and the empty one make 13. The shorter type is empty from index 10 on.
    addGroups(0, 0, 10);
    addGroups(0, 1, 12);
    addGroups(1, 0, 10);
    addGroups(1, 1, 12);
    ASSERT_EQ(LoadMarcIndexParams(), 0);
    EXPECT_EQ(gIdxParamRows, 12);
    EXPECT_EQ(gIdxParams.size(), 13);
    EXPECT_EQ(gListParams.size(), 13);
    EXPECT_EQ(gIdxParams[9][0].grp, QStringLiteral("10"));
    EXPECT_TRUE(gIdxParams[10][0].grp.isEmpty());
    EXPECT_EQ(gIdxParams[11][1].grp, QStringLiteral("12"));
    EXPECT_TRUE(gIdxParams[0][2].grp.isEmpty()); // a type without rows has an empty column
    // Rows of use types 0 and 1 alone give no short-key groups or modes, so both must be emptied
    // by the load and not keep earlier values.
    EXPECT_TRUE(gShortIdxGroups.isEmpty());
    EXPECT_TRUE(gShortIdxModes[0].isEmpty());
    EXPECT_TRUE(gShortIdxModes[1].isEmpty());
}

TEST_P(IndexParamsTest, GroupCodesAndFlagsAsTheEngineHoldsThem)
{
    exec(QStringLiteral("DELETE FROM marc_idx_para"));
    // The one-character code is padded with a blank to "5 ". It was inserted first but lands at
    // index 1, because "02" sorts before it.
    exec(QStringLiteral("INSERT INTO marc_idx_para VALUES (0, 0, '5', 'one', NULL, '200a')"));
    exec(QStringLiteral("INSERT INTO marc_idx_para VALUES (0, 0, '02', 'cn', 0, '200a')"));
    exec(QStringLiteral("INSERT INTO marc_idx_para VALUES (0, 1, '02', 'us', 1, '245a')"));
    exec(QStringLiteral("DELETE FROM title_field WHERE marc_type_id = 1"));
    ASSERT_EQ(LoadMarcIndexParams(), 0);
    EXPECT_EQ(gIdxParams[1][0].grp, QStringLiteral("5 "));
    EXPECT_EQ(gIdxParams[1][0].stopword_flag, 0); // an empty flag reads as 0
    EXPECT_FALSE(IsStopwordGroup(QStringLiteral("02"))); // the CNMARC row decides for every type
    EXPECT_FALSE(IsStopwordGroup(QStringLiteral("5 ")));
    EXPECT_TRUE(gTitleFieldsUs.isEmpty());
    EXPECT_EQ(gTitleFieldsCn.size(), 4);
}

TEST_P(IndexParamsTest, ALongerCodeIsCutToTwoCharacters)
{
    if (GetParam() == TestBackend::Postgres)
        GTEST_SKIP() << "the column holds two characters";
    // The row is placed by its code, after the eleven starting groups of type 0, and so takes
    // index 11, which is otherwise the empty last row.
    exec(QStringLiteral("INSERT INTO marc_idx_para VALUES (0, 0, '123', 'long', 1, '200a')"));
    ASSERT_EQ(LoadMarcIndexParams(), 0);
    EXPECT_EQ(gIdxParams[11][0].grp, QStringLiteral("12")); // sorted after "11"
}

TEST_P(IndexParamsTest, TheStopwordTableNeedsThreeRows)
{
    // Type 4 fills gStopwords[3], the slots counting from 0. Three remaining rows are enough, and
    // the slot without a row is left empty.
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DELETE FROM stopword WHERE stopword_type = 4")), QString());
    ASSERT_EQ(LoadMarcIndexParams(), 0);
    EXPECT_TRUE(gStopwords[3].isEmpty());
    // This has to be checked before the second load, whose message goes into the same log.
    EXPECT_FALSE(log().contains(QStringLiteral("marc_idx_para")));

    // Now two rows are left, and the load fails with a logged message.
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DELETE FROM stopword WHERE stopword_type = 3")), QString());
    EXPECT_EQ(LoadMarcIndexParams(), -1);
    EXPECT_TRUE(log().contains(QStringLiteral("初始化MARC索引参数出错，请代码管理员检查marc_idx_para数据是否正确。")));
}

TEST_P(IndexParamsTest, AFailedSelectEndsTheLoad)
{
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DROP TABLE title_field")), QString());
    // Clearing the record first makes sure that the error kind checked below comes from this load
    // and not from an earlier statement.
    ClearErrorRecord();
    EXPECT_EQ(LoadMarcIndexParams(), -1);
    EXPECT_EQ(gErrKind, ErrKind::Select);
    EXPECT_EQ(gIdxParamRows, 11); // what was loaded so far stays
    EXPECT_FALSE(log().contains(QStringLiteral("marc_idx_para")));
}

OSTREL_BOTH_BACKENDS(IndexParamsTest);
