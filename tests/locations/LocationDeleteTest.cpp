// The deletes of the holding-location editor, on both backends: a location that still holds items,
// copies, loans or a rule combination stays, and says what holds on; one that goes takes its code out
// of every list that names it; a virtual branch takes its loan limits with it.
#include "LocationWindowFixture.h"

#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

namespace {

class LocationDeleteTest : public LocationWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    LocationDeleteTest()
        : LocationWindowTest(GetParam())
    {
    }

    // Deletes the location of the node, answering QCM003 with OK.
    void deleteLocation(const QString& key, ScriptedMessages& messages)
    {
        clickNode(key);
        messages.answer(PromptAnswer::Ok);
        click("Delete");
    }
    const QStringList kHolders { "location_lst", "item", "indi_acct", "lend_lst", "rule_comp", "user_location" };
};

} // namespace

// Items, copies (held or distributed there) and loans would be left on a code no location has: the
// delete is refused, counting them, and nothing is written. An item another workstation stores there
// while the delete runs counts too.
TEST_P(LocationDeleteTest, ALocationHoldingItemsCopiesOrLoansStays)
{
    execute("INSERT INTO item (prop_no, location) VALUES ('P1', '02')");
    execute("INSERT INTO item (prop_no, location) VALUES ('P2', '02')");
    execute("INSERT INTO item (prop_no, location) VALUES ('P3', '03')");
    execute("INSERT INTO indi_acct (prop_no, location, dis_location) VALUES ('P1', '01', '02')");
    execute("INSERT INTO lend_lst (prop_no, lend_location) VALUES ('P2', '02')");
    execute("INSERT INTO user_location (wkr_no, location) VALUES ('C1', '02')");
    ScriptedMessages messages;
    open();
    const QStringList before = StoredTables(database, kHolders);
    deleteLocation("L02", messages);
    EXPECT_EQ(
        messages.texts().value(1), QStringLiteral("馆藏地“阅览室”还有2条流通馆藏、1条财产帐记录、1笔借阅，不能删除。"));
    EXPECT_EQ(StoredTables(database, kHolders), before);
    EXPECT_NE(node("L02"), nullptr);

    // 流通库 holds nothing until another workstation stores an item there meanwhile.
    messages.clearShown();
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "INSERT INTO item (prop_no, location) VALUES ('P9', '04')" }))
        << other.lastError().toStdString();
    clickNode("L04");
    messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click("Delete"); }));
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("馆藏地“流通库”还有1条流通馆藏，不能删除。"));
    EXPECT_EQ(stored("04").value(0), QStringLiteral("流通库"));
}

// A rule combination whose location list names the location alone would be left naming none.
TEST_P(LocationDeleteTest, TheOnlyLocationOfARuleCombinationStays)
{
    execute("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
            "VALUES (1, 'R1', '02', '*', '*')");
    ScriptedMessages messages;
    open();
    deleteLocation("L02", messages);
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("馆藏地“阅览室”还有1条只用于它的借阅规则组合，不能删除。"));
    EXPECT_EQ(stored("02").value(0), QStringLiteral("阅览室"));
}

// The code goes out of the other locations' lending, return and fine lists, out of the rule
// combinations' location lists, and out of the campus that picked up its loans there, in the
// transaction of the delete; lists that name it not, or name all ("*"), stay as stored.
TEST_P(LocationDeleteTest, ADeleteTakesItsCodeOutOfEveryList)
{
    execute("UPDATE location_lst SET lend_location='01,02', ret_location='02,01', fine_location='02' "
            "WHERE location='01'");
    execute("UPDATE location_lst SET ret_location='03,022' WHERE location='03'");
    execute("INSERT INTO campus (campus_code, campus_name, take_location) VALUES ('01', '东校区', '02')");
    execute("INSERT INTO campus (campus_code, campus_name, take_location) VALUES ('02', '西校区', '03')");
    execute("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
            "VALUES (1, 'R1', '03,02', '*', '*')");
    execute("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
            "VALUES (2, 'R2', '*', '02', '02')");
    ScriptedMessages messages;
    open();
    deleteLocation("L02", messages);
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“02 阅览室”") }));
    EXPECT_TRUE(stored("02").isEmpty());
    EXPECT_EQ(StoredRows(database, "location_lst", "location IN ('01','03')"),
        (QStringList {
            "'01' | '总馆书库' | ' ' | <NULL> | <NULL> | <NULL> | <NULL> | <NULL> | '总馆' | '01' | '01' | ' ' | '00' "
            "| '0' | '0001' | <NULL>",
            "'03' | '期刊室' | ' ' | <NULL> | <NULL> | <NULL> | <NULL> | <NULL> | '总馆' | '03' | '03,022' | ' ' | "
            "'00' | '0' | '0002' | <NULL>" }));
    EXPECT_EQ(column("SELECT campus_code || '=' || COALESCE(take_location, '(null)') FROM campus ORDER BY 1"),
        (QStringList { "00=(null)", "01=(null)", "02=03" }));
    EXPECT_EQ(column("SELECT loca_code_c || '/' || circ_type_code_c FROM rule_comp ORDER BY no"),
        (QStringList { "03/*", "*/02" }));
}

// A virtual branch takes its loan limits with it, a limit another workstation saves while the delete
// runs included (a rule save locks the branch's row, so it is waited for): a branch made later under
// the freed id starts without limits.
TEST_P(LocationDeleteTest, ABranchTakesItsLoanLimitsWithIt)
{
    execute("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0003', '空分馆', '1')");
    execute("INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) "
            "VALUES ('0003', '01', '01', 5)");
    execute("INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) "
            "VALUES ('0001', '01', '01', 7)");
    ScriptedMessages messages;
    open();
    clickNode("T0003");
    OtherWorkstation other(database);
    QStringList ruleSave;
    if (GetParam() == TestBackend::Postgres)
        ruleSave << "SELECT 1 FROM loca_group WHERE group_id='0003' FOR UPDATE";
    ruleSave << "INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) "
                "VALUES ('0003', '02', '01', 9)";
    ASSERT_TRUE(other.hold(ruleSave)) << other.lastError().toStdString();
    messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click("Delete"); }));
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“空分馆”") }));
    EXPECT_EQ(node("T0003"), nullptr);
    EXPECT_EQ(
        column("SELECT r_group_id || ':' || max_lend_qty FROM group_rule_comp ORDER BY 1"), QStringList { "0001:7" });

    clickNode("R");
    click("New");
    EXPECT_EQ(selectedKey(), "T0003");
    EXPECT_EQ(column("SELECT COUNT(*) FROM group_rule_comp WHERE r_group_id='0003'"), QStringList { "0" });
}

OSTREL_BOTH_BACKENDS(LocationDeleteTest);
