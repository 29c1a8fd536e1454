/*
 * Checks the lookups that turn a stored code into its name or row index, a scheme name back into
 * its id, and a class number into a circulation type. They read global record sets, which a test
 * fills through LoadCodeTables or sets directly before it asks. What a failed lookup gives
 * differs: names fall back to the code, indexes to -1, ids to an empty string and circulation
 * types to "00".
 */
#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "support/ResultShapes.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Clears the memory of reported ranges along with the rows; otherwise a bad range already reported
// would stay silent under the new rows.
void setClassRanges(const QVector<QVariantList>& rows)
{
    gCircTypeSorts = MakeResultShape({ "cls_id", "circ_type_code", "class" }, rows);
    ForgetReportedClassRanges();
}

// Parameter "20" becomes the only row, so other system parameters are absent until the cache is
// filled again.
void setSeparator(const QString& value)
{
    gSysParas = MakeResultShape({ "sys_para_code", "sys_para_value" }, { { QStringLiteral("20"), value } });
}

} // namespace

TEST(CodeLookups, NamesAndIndexesComeFromTheLoadedCaches)
{
    TestDatabase database;
    ASSERT_TRUE(database.connectProgram());
    // D2 and type 20 carry the flag '0', out of use. The load leaves them out, so their lookups
    // below return the code itself.
    const char* rows[] = {
        "INSERT INTO location_lst (location, location_name, location_property) VALUES ('L1', '总馆书库', '00')",
        "INSERT INTO department VALUES ('D1', '数学系', '1'), ('D2', '旧系', '0')",
        "INSERT INTO circ_type_code VALUES ('20', '停用类型', NULL, '0')",
        "INSERT INTO reader_type (redr_type_code, redr_type_name, code_use_flag) VALUES ('01', '教师', '1')",
    };
    for (const char* sql : rows)
        ASSERT_EQ(LIB_DB_Execute(QString::fromUtf8(sql)), 0) << gErrDesc.toStdString();
    // The caches are copies: rows inserted after this call would not be found.
    ASSERT_EQ(LoadCodeTables(), 0);

    EXPECT_EQ(GetLocationName(QStringLiteral("L1")), QStringLiteral("总馆书库"));
    EXPECT_EQ(GetLocationName(QStringLiteral("l1")), QStringLiteral("l1")); // exact comparison
    EXPECT_EQ(GetDepartmentName(QStringLiteral("D1")), QStringLiteral("数学系"));
    EXPECT_EQ(GetDepartmentName(QStringLiteral("D2")), QStringLiteral("D2")); // not in use
    EXPECT_EQ(GetCircTypeName(QStringLiteral("00")), QStringLiteral("普通"));
    EXPECT_EQ(GetCircTypeName(QStringLiteral("20")), QStringLiteral("20"));
    EXPECT_EQ(GetReaderTypeName(QStringLiteral("01")), QStringLiteral("教师"));
    EXPECT_EQ(GetDocTypeName(QStringLiteral("99")), QStringLiteral("其他"));
    EXPECT_EQ(GetClassSchemeName(QStringLiteral("02")), QStringLiteral("中国科学院图书馆图书分类法"));
    EXPECT_EQ(GetClassSchemeId(QStringLiteral("中国图书馆分类法")), QStringLiteral("01"));
    EXPECT_EQ(GetClassSchemeId(QStringLiteral("中国图书馆分类法 ")), QString());
    EXPECT_EQ(FindClassSchemeIndex(QStringLiteral("02")), 1);
    EXPECT_EQ(FindDocTypeIndex(QStringLiteral("99")), gDocTypes.recordCount() - 1);
    EXPECT_EQ(FindDocTypeIndex(QStringLiteral("77")), -1);
    // Type 20 is not cached, which leaves "00" at index 0 and "99" at 1.
    EXPECT_EQ(FindCodeIndex(gCircTypes, QStringLiteral("99")), 1);
}

TEST(CodeLookups, EmptyCachesGiveTheCodeBack)
{
    // A default record set has neither columns nor rows, so the lookups must cope with both being
    // absent.
    gLocations = ResultShape();
    gClassSchemes = ResultShape();
    gCircTypeSorts = ResultShape();
    EXPECT_EQ(GetLocationName(QStringLiteral("L9")), QStringLiteral("L9"));
    EXPECT_EQ(FindClassSchemeIndex(QStringLiteral("01")), -1);
    EXPECT_EQ(GetClassSchemeId(QStringLiteral("x")), QString());
    EXPECT_EQ(GetCircTypeByClass(QStringLiteral("01"), QStringLiteral("TP311")), QStringLiteral("00"));
}

TEST(CodeLookups, CircTypeByClassNumber)
{
    // Ranges are rows of scheme, type and a comma-separated list. TP311 begins with both T and TP,
    // and the longer TP wins with 20; with TP in two rows the first keeps it. 150.2 lies in
    // 100-199 and gives 30, while 1234 is outside and falls back to the prefix 1.
    struct Case
    {
        QVector<QVariantList> ranges;
        const char* classNo;
        const char* expected;
    } cases[] = {
        { { { "01", "10", "A,B" } }, "B12", "10" }, { { { "01", "10", "A,B" } }, "C1", "00" },
        { { { "01", "10", "T" }, { "01", "20", "TP" } }, "TP311", "20" },
        { { { "01", "10", "TP" }, { "01", "20", "TP" } }, "TP311", "10" },
        { { { "01", "10", "1" }, { "01", "30", "100-199" } }, "150.2", "30" },
        { { { "01", "10", "1" }, { "01", "30", "100-199" } }, "1234", "10" },
        { { { "01", "10", "A,,B" } }, "B7", "00" }, // the list ends at its first empty item
        { { { "01", "10", "A,,B" } }, "A7", "10" }, { { { "01", "10", ",B" } }, "B7", "00" },
        { { { "01", "10", "A,,0-9" } }, "5", "00" }, // a range after the end is never read
        { { { "01", "10", "A,B," } }, "B7", "10" },
        { { { "01", "10", "X,0-5" } }, "", "10" }, // an empty class number is 0
        { { { "02", "10", "TP" } }, "TP311", "00" }, // another scheme
        { { { "01", "10", "TP" } }, "TP311/A12", "10" },
        { { { "01", "10", "TP311/A" } }, "TP311/A12", "00" }, // cut at the separator first
    };
    setSeparator(QStringLiteral("/"));
    for (const Case& c : cases) {
        setClassRanges(c.ranges);
        EXPECT_EQ(GetCircTypeByClass(QStringLiteral("01"), QString::fromUtf8(c.classNo)), QString::fromUtf8(c.expected))
            << c.classNo;
    }
    setSeparator(QString()); // a blank separator
    setClassRanges({ { "01", "20", "TP311.1" } });
    EXPECT_EQ(GetCircTypeByClass(QStringLiteral("01"), QStringLiteral("TP311.1 A12")), QStringLiteral("20"));
}

TEST(CodeLookups, ABadRangeIsReportedOnceAndAnswers00)
{
    TestProgramFolder folder;
    ScriptedMessages messages;
    setSeparator(QStringLiteral("/"));
    // The first row alone would give 10 for TP311. A-Z has no numbers to compare with, and meeting
    // it discards that match too.
    setClassRanges({ { "01", "10", "TP" }, { "01", "20", "A-Z" } });
    EXPECT_EQ(GetCircTypeByClass(QStringLiteral("01"), QStringLiteral("TP311")), QStringLiteral("00"));
    EXPECT_EQ(GetCircTypeByClass(QStringLiteral("01"), QStringLiteral("TP312")), QStringLiteral("00"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().kind, u'E');
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("A-Z")));
    EXPECT_EQ(TodaysLogLines().size(), 1);
    // Another scheme never reaches the row.
    EXPECT_EQ(GetCircTypeByClass(QStringLiteral("02"), QStringLiteral("TP311")), QStringLiteral("00"));
    setClassRanges({ { "01", "20", "A-Z" } });
    GetCircTypeByClass(QStringLiteral("01"), QStringLiteral("TP311"));
    EXPECT_EQ(messages.count(), 2); // reported again after the cache was loaded anew
}
