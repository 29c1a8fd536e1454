// The holding-location editor with another workstation on the same database, on both backends: a
// location deleted meanwhile is never recreated, a delete takes what hangs on the code, a change of
// code moves it, and the lists keep the codes they were shown with.
#include "LocationWindowFixture.h"

#include "locations/frmLocationInput.h"
#include "platform/widgets/TwoListPicker.h"
#include "support/DialogPlayer.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QPushButton>

namespace {

class LocationWorkstationsTest : public LocationWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    LocationWorkstationsTest()
        : LocationWindowTest(GetParam())
    {
    }

    // Every row that hangs on a location's code, "table:row", for the codes given.
    QStringList hanging(const QStringList& codes)
    {
        QStringList quoted;
        QStringList workstations;
        for (const QString& code : codes) {
            quoted << QuoteSqlText(code);
            workstations << QuoteSqlText(QStringLiteral("PC-") + code.trimmed());
        }
        const QString in = quoted.join(u',');
        return column(
            QStringLiteral("SELECT 'user_location:' || wkr_no || '/' || location FROM user_location "
                           "WHERE location IN (%1) "
                           "UNION ALL SELECT 'loca_comp_lst:' || comp_name || '/' || location "
                           "FROM loca_comp_lst WHERE location IN (%1) "
                           "UNION ALL SELECT 'user_comp_lst:' || wkr_no || '/' || comp_name FROM user_comp_lst "
                           "WHERE comp_name IN (%2) "
                           "UNION ALL SELECT 'location_sort:' || oper_type || '/' || location "
                           "FROM location_sort WHERE location IN (%1) "
                           "UNION ALL SELECT 'open_time:' || week || '/' || location FROM open_time "
                           "WHERE location IN (%1) "
                           "UNION ALL SELECT 'close_day:' || close_bgn_day || '/' || location FROM close_day "
                           "WHERE location IN (%1) "
                           "UNION ALL SELECT 'item:' || prop_no || '/' || location FROM item "
                           "WHERE location IN (%1) "
                           "UNION ALL SELECT 'lend_lst:' || prop_no || '/' || lend_location FROM lend_lst "
                           "WHERE lend_location IN (%1) ORDER BY 1")
                .arg(in, workstations.join(u',')));
    }
    // Grants, a workstation and its grant, business orders, times, a closing period, and unless told
    // otherwise an item and a loan at the location.
    void hangOn(const QString& code, const QString& workstation, bool holdings = true)
    {
        const QString q = QuoteSqlText(code);
        execute(QStringLiteral("INSERT INTO user_location (wkr_no, location) VALUES ('C1', %1)").arg(q));
        execute(
            QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name) VALUES (%1, '%2')").arg(q, workstation));
        execute(QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('C1', '%1')").arg(workstation));
        execute(
            QStringLiteral("INSERT INTO location_sort (location, oper_type, sequence) VALUES (%1, '3', '000')").arg(q));
        execute(QStringLiteral("INSERT INTO open_time (location, week) VALUES (%1, 'MON')").arg(q));
        execute(QStringLiteral("INSERT INTO close_day (location, close_bgn_day) VALUES (%1, '2026-01-01')").arg(q));
        if (!holdings)
            return;
        execute(QStringLiteral("INSERT INTO item (prop_no, location) VALUES ('P%1', %2)").arg(code.trimmed(), q));
        execute(
            QStringLiteral("INSERT INTO lend_lst (prop_no, lend_location) VALUES ('P%1', %2)").arg(code.trimmed(), q));
    }
};

} // namespace

// Modify and the repair check, under the lock of the write, that the location shown is still stored:
// one another workstation deleted meanwhile is not brought back half-made.
TEST_P(LocationWorkstationsTest, ALocationDeletedMeanwhileIsNeverRecreated)
{
    ScriptedMessages messages;
    OtherWorkstation other(database);
    open();
    clickNode("L02");
    click("Modify");
    retype(1, "改名");
    ASSERT_TRUE(other.run({ "DELETE FROM location_lst WHERE location='02'" })) << other.lastError().toStdString();
    click("Save");
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("馆藏地“02”已被其他工作站删除") });
    EXPECT_TRUE(stored("02").isEmpty());
    EXPECT_EQ(node("L02"), nullptr) << "the tree is read again";
    EXPECT_EQ(selectedKey(), "R");
    EXPECT_TRUE(window->fraTree->isEnabled());
    EXPECT_FALSE(enabled("Save"));
    EXPECT_FALSE(enabled("Cancel"));
}

// A delete takes the location's grants, workstations, orders, times and closing days in its
// transaction (a location that holds items or loans is not deleted at all). A location saved later
// under the code starts bare.
TEST_P(LocationWorkstationsTest, ADeleteTakesWhatHangsOnTheCode)
{
    execute("INSERT INTO lib_worker (wkr_no, wkr_name, code1) VALUES ('C1', '流通员', '4')");
    hangOn("02", "PC-02", false);
    hangOn("03", "PC-03");
    ScriptedMessages messages;
    open();
    clickNode("L02");
    messages.answer(PromptAnswer::Ok);
    click("Delete");
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“02 阅览室”") }));
    EXPECT_TRUE(stored("02").isEmpty());
    EXPECT_EQ(hanging({ "02", "03" }),
        (QStringList { "close_day:2026-01-01/03", "item:P03/03", "lend_lst:P03/03", "loca_comp_lst:PC-03/03",
            "location_sort:3/03", "open_time:MON/03", "user_comp_lst:C1/PC-03", "user_location:C1/03" }));

    clickNode("T0001");
    click("New");
    type(0, "02");
    type(1, "新阅览室");
    click("Save");
    EXPECT_EQ(stored("02").value(0), QStringLiteral("新阅览室"));
    EXPECT_EQ(column("SELECT wkr_no FROM user_location WHERE location='02'"), QStringList {});
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“02 阅览室”") }));
}

// An operator save granting the location, still open when the delete starts (it holds the lock of the
// location writes, as the operator editor's save does), is waited for: its grant goes with the
// location instead of staying behind for a later location of the same code.
TEST_P(LocationWorkstationsTest, ADeleteWaitsForAGrantBeingSaved)
{
    execute("INSERT INTO lib_worker (wkr_no, wkr_name, code1) VALUES ('C1', '流通员', '4')");
    ScriptedMessages messages;
    OtherWorkstation other(database);
    QStringList grantSave;
    if (GetParam() == TestBackend::Postgres)
        grantSave << "LOCK TABLE location_lst IN SHARE ROW EXCLUSIVE MODE";
    grantSave << "INSERT INTO user_location (wkr_no, location) VALUES ('C1', '02')";
    open();
    clickNode("L02");
    ASSERT_TRUE(other.hold(grantSave)) << other.lastError().toStdString();
    messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click("Delete"); }));
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“02 阅览室”") }));
    EXPECT_TRUE(stored("02").isEmpty());
    EXPECT_EQ(column("SELECT wkr_no FROM user_location WHERE location='02'"), QStringList {});
}

// A change addresses the location by its code as stored and keeps it: a code another client stored
// with blanks around it stays so, with everything that hangs on it, and the lists that name it still
// name it.
TEST_P(LocationWorkstationsTest, AChangeKeepsACodeStoredWithBlanks)
{
    execute("INSERT INTO lib_worker (wkr_no, wkr_name, code1) VALUES ('C1', '流通员', '4')");
    addLocation(" 7", "旧库", "'0001'", " 7");
    hangOn(" 7", "PC-7");
    execute("UPDATE location_lst SET lend_location='01, 7' WHERE location='01'");
    const QStringList hangingBefore = hanging({ " 7", "7" });
    ScriptedMessages messages;
    open();
    clickNode("L 7");
    click("Modify");
    retype(2, "旧");
    click("Save");
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.texts().join(u' ').toStdString();
    EXPECT_TRUE(stored("7").isEmpty());
    EXPECT_EQ(stored(" 7").value(0), QStringLiteral("旧库"));
    EXPECT_EQ(stored(" 7").value(1), QStringLiteral("旧"));
    EXPECT_EQ(stored(" 7").mid(3, 2), (QStringList { " 7", " 7" })) << "its own lists name it as before";
    EXPECT_EQ(stored("01").value(3), QStringLiteral("01, 7")) << "and so do the others";
    EXPECT_EQ(hanging({ " 7", "7" }), hangingBefore);
    EXPECT_EQ(selectedKey(), "L 7");
}

// Two locations of one name: a list keeps the codes it was shown with. The repair drops only the code
// that is gone, a save writes the codes shown, and the picker uses the location the list holds.
TEST_P(LocationWorkstationsTest, ListsKeepTheirCodesFromLoadToSave)
{
    addLocation("05", "阅览室", "'0002'", "05"); // the name of 02 as well
    execute("UPDATE location_lst SET lend_location='01,05,99', ret_location='05', fine_location='05,99' "
            "WHERE location='01'");
    ScriptedMessages messages;
    open();
    clickNode("L01");
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("该馆藏地的借书地，罚款地发生了变化，请点击确定更改！") });
    EXPECT_EQ(stored("01").mid(3, 3), (QStringList { "01,05", "05", "05" }));

    click("Modify");
    retype(1, "总馆书库甲");
    QStringList used;
    PlayNextDialog<frmLocationInput>([&](frmLocationInput& input) {
        used = input.picker->usedCodes();
        QTest::mouseClick(input.cmdOk, Qt::LeftButton);
    });
    QTest::mouseClick(box(10), Qt::LeftButton);
    EXPECT_EQ(used, QStringList { "05" });
    EXPECT_EQ(box(10)->text(), QStringLiteral("阅览室"));
    click("Save");
    EXPECT_EQ(stored("01").value(0), QStringLiteral("总馆书库甲"));
    EXPECT_EQ(stored("01").mid(3, 3), (QStringList { "01,05", "05", "05" }));
    EXPECT_EQ(messages.texts().size(), 1);
}

// A location another workstation places in a virtual branch while the branch is deleted keeps the
// branch: the check waits for that commit and then sees the location.
TEST_P(LocationWorkstationsTest, ABranchALocationEntersMeanwhileIsNotDeleted)
{
    execute("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0003', '空分馆', '1')");
    ScriptedMessages messages;
    open();
    clickNode("T0003");
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "UPDATE location_lst SET group_id='0003' WHERE location='04'" }))
        << other.lastError().toStdString();
    messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click("Delete"); }));
    EXPECT_EQ(messages.arguments(),
        (QStringList { QStringLiteral("QCM003“空分馆”"), QStringLiteral("该组已存在馆藏地，不能删除。") }));
    EXPECT_EQ(column("SELECT group_id FROM loca_group WHERE group_id='0003'"), QStringList { "0003" });
    EXPECT_NE(node("T0003"), nullptr);
}

// A new location goes under its virtual branch only while the branch is stored: one another
// workstation deletes meanwhile takes no location, decided under the lock of the save, and the tree
// is read again.
TEST_P(LocationWorkstationsTest, ABranchDeletedMeanwhileTakesNoNewLocation)
{
    execute("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0003', '南区分馆', '1')");
    ScriptedMessages messages;
    open();
    clickNode("T0003");
    click("New");
    type(0, "07");
    type(1, "新馆");
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "DELETE FROM loca_group WHERE group_id='0003'" })) << other.lastError().toStdString();
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click("Save"); }));
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("虚拟分馆“南区分馆”已被其他工作站删除") });
    EXPECT_TRUE(stored("07").isEmpty());
    EXPECT_TRUE(column("SELECT location FROM user_location WHERE location='07'").isEmpty());
    EXPECT_EQ(node("T0003"), nullptr) << "the tree is read again";
    EXPECT_EQ(node("L07"), nullptr);
    EXPECT_FALSE(enabled("Save"));
}

// A branch another workstation deletes while it is renamed is not reported renamed: the rename checks
// under the lock of its write that the branch is stored, and the tree is read again.
TEST_P(LocationWorkstationsTest, ABranchDeletedMeanwhileIsNotRenamed)
{
    execute("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0003', '南区分馆', '1')");
    ScriptedMessages messages;
    open();
    clickNode("T0003");
    click("Modify");
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "DELETE FROM loca_group WHERE group_id='0003'" })) << other.lastError().toStdString();
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { finishLabel(QStringLiteral("北区")); }));
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("虚拟分馆“南区分馆”已被其他工作站删除") });
    EXPECT_TRUE(column("SELECT group_id FROM loca_group WHERE group_id='0003'").isEmpty());
    QCoreApplication::processEvents(); // the label edit ends
    EXPECT_EQ(node("T0003"), nullptr) << "the tree is read again";
}

// Two workstations making a branch at once are offered one id: the second is told that the id was
// taken, the other's branch is kept, and the tree is read again, so the next New offers a free id.
TEST_P(LocationWorkstationsTest, ABranchIdTakenMeanwhileIsNotOverwritten)
{
    ScriptedMessages messages;
    open();
    clickNode("R");
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0003', '别处', '1')" }))
        << other.lastError().toStdString();
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click("New"); }));
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("虚拟分馆代码“0003”已被其他工作站使用") });
    EXPECT_EQ(column("SELECT group_name FROM loca_group WHERE group_id='0003'"), QStringList { "别处" });
    ASSERT_NE(node("T0003"), nullptr) << "the tree is read again";
    EXPECT_EQ(node("T0003")->text(0), QStringLiteral("别处"));
    clickNode("R");
    click("New");
    EXPECT_EQ(selectedKey(), "T0004");
    EXPECT_EQ(messages.count(), 1);
}

OSTREL_BOTH_BACKENDS(LocationWorkstationsTest);
