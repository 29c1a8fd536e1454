/*
 * Checks, on both database back ends, which columns and rows the code table caches hold after a
 * load and what is left in them when one fails. LoadCodeTables fills the global record sets one
 * after another and stops at a failure it does not tolerate; ReloadCodeTable renews a single
 * cache, and LoadStatTypeDetail fills three for one statistics type. Tests therefore change the
 * tables first, load next and then read the globals. Dropping a table goes through setUpAsOwner,
 * not the program's own connection.
 */
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Lower case makes the comparison independent of how a back end spells column names.
QStringList columnNames(const ResultShape& rs)
{
    QStringList names;
    for (int c = 0; c < rs.fieldCount(); ++c)
        names << rs.fieldName(c).toLower();
    return names;
}

// Keeps the row order, so comparing the list also checks the sorting. text() takes the column
// first, then the row.
QStringList column(const ResultShape& rs, int col)
{
    QStringList values;
    for (int i = 0; i < rs.recordCount(); ++i)
        values << rs.text(col, i);
    return values;
}

// A failed ASSERT leaves only this helper: the test is marked as failed, but its next lines still
// run.
void execute(const QString& sql)
{
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << " " << gErrDesc.toStdString();
}

class CodeTablesTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
        // The caches are globals and would carry rows over from the test before. The loop ends
        // with LimitTypes, so an enumerator placed after it would not be emptied.
        for (size_t i = 0; i <= size_t(CodeTable::LimitTypes); ++i)
            CodeTableCache(CodeTable(i)) = ResultShape();
    }
};

} // namespace

TEST_P(CodeTablesTest, EveryCacheHoldsItsColumnsInOrder)
{
    ASSERT_EQ(LoadCodeTables(), 0) << gErrDesc.toStdString();
    // The order of the names counts as much as the names, because callers such as column() address
    // a cache by column number.
    struct Case
    {
        CodeTable table;
        const char* columns;
    } cases[] = {
        { CodeTable::RuleComps, "no rule_no loca_code_c circ_type_code_c redr_type_code_c r_dep_id" },
        { CodeTable::StatTypes, "stat_type_name stat_type_code" },
        { CodeTable::Locations, "location location_name location_property short_loca_name" },
        { CodeTable::CircTypes, "circ_type_code circ_type_name remark" },
        { CodeTable::CircTypeSorts, "cls_id circ_type_code class" },
        { CodeTable::ClassSchemes, "cls_id cls_name marc_field" },
        { CodeTable::ClassGroups, "grp_code grp_name" },
        { CodeTable::StatTemplates, "template_no template_name cls_id" },
        { CodeTable::DocTypes, "doc_type_code doc_type_name doc_type_prop" },
        { CodeTable::Carriers, "carrier_code carrier_name" },
        { CodeTable::GetModes, "get_mode_code get_mode_name" },
        { CodeTable::Languages, "lang_code lang_name" },
        { CodeTable::Countries, "country_code country_name" },
        { CodeTable::ReaderTypes,
            "redr_type_code redr_type_name chk_validity_period max_lend_qty max_debt_amt "
            "max_preg_qty max_preg_days redr_attr_1" },
        { CodeTable::LendGrades, "lend_grd remark" },
        { CodeTable::ViolateCodes, "volt_code volt_name" },
        { CodeTable::Workers, "wkr_no wkr_name" },
        { CodeTable::CloseDays, "close_bgn_day close_end_day ext_days location" },
        { CodeTable::OpenTimes, "morn_open_time aftn_open_time even_open_time week location" },
        { CodeTable::Departments, "dep_id dep_name" },
        { CodeTable::LocaGroups, "group_id group_name" },
        { CodeTable::GroupRuleComps, "r_group_id redr_type_code_r max_lend_qty circ_type_code_r" },
        { CodeTable::LimitTypes, "limit_type_code limit_type_name" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(columnNames(CodeTableCache(c.table)).join(u' '), QString::fromUtf8(c.columns))
            << CodeTableSql(c.table).toStdString();
    }
    // Too wide to list: the count and the last column, index 35 of 36, stand for the whole.
    EXPECT_EQ(gCircRules.fieldCount(), 36);
    EXPECT_EQ(gCircRules.fieldName(35).toLower(), QStringLiteral("resp_wkr"));
    // The reserved rows a fresh database starts with.
    EXPECT_EQ(column(gCircTypes, 0), (QStringList { "00", "99" }));
    EXPECT_TRUE(column(gDocTypes, 0).contains(QStringLiteral("99")));
    EXPECT_EQ(column(gViolateCodes, 0), (QStringList { "98", "99" }));
    EXPECT_EQ(column(gLimitTypes, 0), (QStringList { "98", "99" }));
    EXPECT_EQ(column(gClassSchemes, 0), (QStringList { "01", "02" }));
}

TEST_P(CodeTablesTest, OnlyCodesInUseAreCachedAndAReloadSeesNewRows)
{
    execute(QStringLiteral("INSERT INTO circ_type_code VALUES ('10', '小说', NULL, '1')"));
    execute(QStringLiteral("INSERT INTO circ_type_code VALUES ('11', '停用', NULL, '0')"));
    // D2 goes in before D1, so the order D1, D2 expected below comes from the query and not from
    // the inserts.
    execute(QStringLiteral("INSERT INTO department VALUES ('D2', '物理系', '1'), ('D1', '数学系', '1')"));
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("INSERT INTO stat_type_code VALUES ('N01', '新书分类')")), QString());
    ASSERT_EQ(LoadCodeTables(), 0);
    EXPECT_EQ(column(gCircTypes, 0), (QStringList { "00", "10", "99" }));
    EXPECT_EQ(column(gDepartments, 0), (QStringList { "D1", "D2" }));
    // The cache has the name in column 0 and the code in column 1, the reverse of the inserted
    // row.
    EXPECT_EQ(column(gStatTypes, 0), QStringList { QStringLiteral("新书分类") });
    EXPECT_EQ(column(gStatTypes, 1), QStringList { QStringLiteral("N01") });

    // The table changes here, but the cache still lacks type 11 until the reload.
    execute(QStringLiteral("UPDATE circ_type_code SET code_use_flag = '1' WHERE circ_type_code = '11'"));
    ASSERT_EQ(ReloadCodeTable(CodeTable::CircTypes), 0);
    EXPECT_EQ(column(gCircTypes, 0), (QStringList { "00", "10", "11", "99" }));

    // A failed reload keeps what the cache held.
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DROP TABLE circ_type_code")), QString());
    EXPECT_EQ(ReloadCodeTable(CodeTable::CircTypes), -1);
    // The four rows are 00, 10, 11 and 99 from the reload that succeeded.
    EXPECT_EQ(gCircTypes.recordCount(), 4);
}

TEST_P(CodeTablesTest, WithoutClassGroupsTheirCacheStaysEmpty)
{
    execute(QStringLiteral("INSERT INTO cls_group VALUES ('01', '第一组')"));
    gClassGroup = false;
    EXPECT_EQ(LoadCodeTables(), 0);
    // A query without rows would still leave columns. No columns at all means the cache was not
    // filled, although cls_group has a row.
    EXPECT_EQ(gClassGroups.fieldCount(), 0);
    EXPECT_EQ(gLimitTypes.recordCount(), 2);
}

TEST_P(CodeTablesTest, AMissingStatisticsTemplateTableDoesNotStopTheLoad)
{
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DROP TABLE stat_template")), QString());
    EXPECT_EQ(LoadCodeTables(), 0);
    // Limit types load after the templates, so their two reserved rows show that the load went on
    // past the dropped table.
    EXPECT_EQ(gLimitTypes.recordCount(), 2);
}

TEST_P(CodeTablesTest, AFailedLoadStopsLogsTheServersTextAndKeepsTheRecord)
{
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DROP TABLE group_rule_comp")), QString());
    ClearErrorRecord();
    ScriptedMessages messages;
    EXPECT_EQ(LoadCodeTables(), -1);
    // The load shows no box itself; the error record stays filled for the caller to report.
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(gErrKind, ErrKind::Select);
    // Oracle's number for a table that does not exist, expected from both back ends.
    EXPECT_EQ(gOraCode, 942);
    EXPECT_EQ(gLocaGroups.fieldCount(), 2); // loaded before the failure
    EXPECT_EQ(gLimitTypes.fieldCount(), 0); // never reached
    const QStringList log = TodaysLogLines();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(LogEntryText(log[0]), gErrDesc);
    EXPECT_EQ(LogEntryText(log[1]), CodeTableSql(CodeTable::GroupRuleComps));
}

TEST_P(CodeTablesTest, StatisticsDetailLoadsForOneType)
{
    // N01 has two subcodes in use; 03 is out of use and the X01 row belongs to another type, so
    // neither may appear.
    execute(QStringLiteral("INSERT INTO stat_type_detl VALUES ('N01', '02', '文学', '1'), ('N01', '01', '哲学', '1'), "
                           "('N01', '03', '停用', '0'), ('X01', '01', '别的', '1')"));
    execute(QStringLiteral("INSERT INTO stat_cls_comp VALUES ('N01', '02', '01', 'I'), ('N01', '01', '01', 'B'), "
                           "('N01', '01', '02', '11-19'), ('X01', '01', '03', 'Z')"));
    ASSERT_EQ(LoadStatTypeDetail(QStringLiteral("N01")), 0);
    EXPECT_EQ(column(gStatSubCodes, 0), (QStringList { "01", "02" }));
    QStringList ids = column(gStatClsIds, 0);
    // Three N01 rows give two ids, each listed once. Sorting first keeps the check free of the
    // order they arrive in.
    ids.sort();
    EXPECT_EQ(ids, (QStringList { "01", "02" }));
    EXPECT_EQ(column(gStatClsComps, 0).first(), QStringLiteral("01"));
    EXPECT_EQ(gStatClsComps.recordCount(), 3);

    // An unknown type is no error, yet it must empty the three caches, or the rows of N01 would
    // pass for its own.
    ASSERT_EQ(LoadStatTypeDetail(QStringLiteral("N99")), 0);
    EXPECT_EQ(gStatSubCodes.recordCount(), 0);
    EXPECT_EQ(gStatClsIds.recordCount(), 0);
    EXPECT_EQ(gStatClsComps.recordCount(), 0);
}

TEST_P(CodeTablesTest, AFailedStatisticsDetailIsReported)
{
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DROP TABLE stat_cls_comp")), QString());
    ScriptedMessages messages;
    // Unlike LoadCodeTables, this call shows its failure itself.
    EXPECT_EQ(LoadStatTypeDetail(QStringLiteral("N01")), -1);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().argument.startsWith(QStringLiteral("ECM012")));
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("stat_cls_comp"))) << messages.last().text.toStdString();
}

// TEST_P only defines the tests; they run once the suite is instantiated with its back ends.
OSTREL_BOTH_BACKENDS(CodeTablesTest);
