// The order of the locations of each business ("业务馆藏地调整"), driven through its lists, its
// buttons and the toolbar.
#include "LocationWindowFixture.h"

#include "core/CodeTables.h"
#include "locations/frmLocationSort.h"
#include "platform/db/Connection.h"
#include "support/MainWindowHands.h"
#include "support/OtherWorkstation.h"
#include "support/PickerHands.h"
#include "support/ScriptedMessages.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

// The fixture's five locations cached in code order: 00 采访部, 01 总馆书库, 02 阅览室, 03 期刊室,
// 04 流通库. Circulation ("3") lists 02, a code no location has, and 01.
class LocationSortTest : public LocationWindowTest
{
protected:
    explicit LocationSortTest(TestBackend backend = TestBackend::Sqlite)
        : LocationWindowTest(backend)
    {
    }

    void SetUp() override
    {
        LocationWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('02', '3', '000')");
        execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('99', '3', '001')");
        execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('01', '3', '002')");
        execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('03', '5', '000')");
        ASSERT_EQ(ReloadCodeTable(CodeTable::Locations), 0);
    }

    frmLocationSort& openSort()
    {
        sort = openModule<frmLocationSort>(QStringLiteral("LocationSort"));
        EXPECT_NE(sort, nullptr);
        return *sort;
    }
    TwoListPicker& picker(int business)
    {
        sort->sstLocationSort->setCurrentIndex(business);
        return *sort->picker[business];
    }
    // business, location, sequence of every stored row, in that order.
    QStringList storedRows()
    {
        return column("SELECT oper_type || ':' || location || ':' || sequence FROM location_sort "
                      "ORDER BY oper_type, sequence");
    }
    QStringList saveCancel() { return { enabled("Save") ? "Save" : "", enabled("Cancel") ? "Cancel" : "" }; }

    frmLocationSort* sort = nullptr;
};

class LocationSortBackendTest : public LocationSortTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    LocationSortBackendTest()
        : LocationSortTest(GetParam())
    {
    }
};

// The text of an entry as the lists show it.
QString entry(const char* code, const char* name)
{
    return QString::fromUtf8(code).leftJustified(6) + QString::fromUtf8(name);
}

} // namespace

TEST(LocationSortRules, SequencesKeepTheirTextOrder)
{
    EXPECT_EQ(LocationSortSequence(0, 1), "000");
    EXPECT_EQ(LocationSortSequence(12, 13), "012");
    EXPECT_EQ(LocationSortSequence(998, 999), "998");
    // a list of 1000 entries writes every position with four digits
    EXPECT_EQ(LocationSortSequence(0, 1000), "0000");
    EXPECT_EQ(LocationSortSequence(999, 1000), "0999");
    EXPECT_EQ(LocationSortSequence(1000, 1001), "1000");
}

TEST_P(LocationSortBackendTest, ListsLoadEditAndSaveAllSixBusinesses)
{
    ScriptedMessages messages;
    // the side bar's node of the circulation tab opens the window on it
    ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("V4"));
    sort = qobject_cast<frmLocationSort*>(mainWindow().ActiveChildForm());
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->sstLocationSort->currentIndex(), 3);
    EXPECT_EQ(sort->sstLocationSort->tabText(0), QStringLiteral(" 采访 "));
    EXPECT_EQ(sort->sstLocationSort->tabText(5), QStringLiteral("OPAC"));

    TwoListPicker& circulation = picker(3);
    EXPECT_EQ(EntryNames(circulation.lstUse),
        (QStringList { entry("02", "阅览室"), entry("99", "99"), entry("01", "总馆书库") }));
    EXPECT_EQ(EntryNames(circulation.lstNoUse),
        (QStringList { entry("03", "期刊室"), entry("04", "流通库"), entry("00", "采访部") }));
    EXPECT_TRUE(picker(0).usedCodes().isEmpty()) << "a business without rows";
    EXPECT_EQ(picker(0).unusedCodes(), (QStringList { "01", "02", "03", "04", "00" })) << "in the cache's order";
    EXPECT_EQ(saveCancel(), (QStringList { "", "" }));

    // add two in the order they stand on the right, remove one to the end of the right list
    picker(3);
    MoveToUsed(circulation, { entry("04", "流通库"), entry("00", "采访部") });
    EXPECT_EQ(circulation.usedCodes(), (QStringList { "02", "99", "01", "04", "00" }));
    EXPECT_EQ(saveCancel(), (QStringList { "Save", "Cancel" }));
    circulation.lstUse->clearSelection();
    ClickPickerEntry(circulation.lstUse, entry("02", "阅览室"));
    QTest::mouseClick(circulation.cmdNoUse, Qt::LeftButton);
    EXPECT_EQ(circulation.usedCodes(), (QStringList { "99", "01", "04", "00" }));
    EXPECT_EQ(circulation.unusedCodes(), (QStringList { "03", "02" }));

    // Up at the top and Down at the bottom are off; two selected turn both off
    ClickPickerEntry(circulation.lstUse, entry("99", "99"), {});
    EXPECT_FALSE(circulation.cmdUp->isEnabled());
    EXPECT_TRUE(circulation.cmdDown->isEnabled());
    QTest::mouseClick(circulation.cmdDown, Qt::LeftButton);
    EXPECT_EQ(circulation.usedCodes(), (QStringList { "01", "99", "04", "00" }));
    ClickPickerEntry(circulation.lstUse, entry("00", "采访部"), {});
    EXPECT_TRUE(circulation.cmdUp->isEnabled());
    EXPECT_FALSE(circulation.cmdDown->isEnabled());
    ClickPickerEntry(circulation.lstUse, entry("04", "流通库"), Qt::ControlModifier);
    EXPECT_FALSE(circulation.cmdUp->isEnabled());
    EXPECT_FALSE(circulation.cmdDown->isEnabled());

    // acquisition takes one, OPAC loses its only one
    MoveToUsed(picker(0), { entry("02", "阅览室") });
    TwoListPicker& opac = picker(5);
    ClickPickerEntry(opac.lstUse, entry("03", "期刊室"), {});
    QTest::mouseClick(opac.cmdNoUse, Qt::LeftButton);

    click("Save");
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(storedRows(), (QStringList { "0:02:000", "3:01:000", "3:99:001", "3:04:002", "3:00:003" }));
    EXPECT_EQ(saveCancel(), (QStringList { "", "" }));
    sort->close();
    openSort();
    EXPECT_EQ(picker(3).usedCodes(), (QStringList { "01", "99", "04", "00" }));
    EXPECT_TRUE(picker(5).usedCodes().isEmpty());
    EXPECT_EQ(picker(5).unusedCodes().size(), 5);
}

// The save rewrites all six lists, so it is refused when another workstation changed one since the
// load, decided under the lock of the rewrite: a rewrite another workstation has not committed yet is
// waited for, and neither undone nor doubled. The lists are read again, and a save then goes through.
TEST_P(LocationSortBackendTest, AListAnotherWorkstationRewroteMeanwhileIsNeitherUndoneNorDoubled)
{
    ScriptedMessages messages;
    openSort();
    MoveToUsed(picker(3), { entry("03", "期刊室") });
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "DELETE FROM location_sort WHERE oper_type='3'",
        "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('03', '3', '000')" }))
        << other.lastError().toStdString();
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click("Save"); }));
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("业务馆藏地顺序已被其他工作站修改") });
    EXPECT_EQ(storedRows(), (QStringList { "3:03:000", "5:03:000" }));
    EXPECT_EQ(picker(3).usedCodes(), QStringList { "03" }) << "the lists are read again";

    // A list the save does not write may have been rewritten meanwhile: it stays as the other
    // workstation left it.
    messages.clearShown();
    MoveToUsed(picker(0), { entry("01", "总馆书库") });
    ASSERT_TRUE(other.run({ "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('04', '3', '001')" }));
    click("Save");
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(storedRows(), (QStringList { "0:01:000", "3:03:000", "3:04:001", "5:03:000" }));
    // a second save of this window's own lists is no change made elsewhere
    MoveToUsed(picker(1), { entry("02", "阅览室") });
    click("Save");
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(storedRows(), (QStringList { "0:01:000", "1:02:000", "3:03:000", "3:04:001", "5:03:000" }));
}

OSTREL_BOTH_BACKENDS(LocationSortBackendTest);

// A code with a blank is carried beside its entry, not read back from the text.
TEST_F(LocationSortTest, ACodeWithABlankIsSavedAsItStands)
{
    ScriptedMessages messages;
    execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('A B', '1', '000')");
    openSort();
    EXPECT_EQ(picker(1).usedCodes(), QStringList { "A B" });
    MoveToUsed(picker(1), { entry("00", "采访部") });
    click("Save");
    EXPECT_EQ(column("SELECT location FROM location_sort WHERE oper_type='1' ORDER BY sequence"),
        (QStringList { "A B", "00" }));
}

TEST_F(LocationSortTest, AFailedInsertRollsBackAllSixAndKeepsTheEdits)
{
    ScriptedMessages messages;
    openSort();
    MoveToUsed(picker(0), { entry("01", "总馆书库") });
    MoveToUsed(picker(4), { entry("04", "流通库") });
    const QStringList before = storedRows();
    ASSERT_EQ(database.setUpAsOwner(
                  QStringLiteral("CREATE TRIGGER refuse_serials BEFORE INSERT ON location_sort WHEN NEW.oper_type='4' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")),
        QString());
    click("Save");
    EXPECT_EQ(messages.count(), 1) << "the failure is reported";
    EXPECT_EQ(storedRows(), before);
    EXPECT_EQ(saveCancel(), (QStringList { "Save", "Cancel" }));
    EXPECT_EQ(picker(0).usedCodes(), QStringList { "01" });
    EXPECT_EQ(picker(4).usedCodes(), QStringList { "04" });

    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DROP TRIGGER refuse_serials")), QString());
    messages.clearShown();
    click("Save");
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(column("SELECT location FROM location_sort WHERE oper_type IN ('0','4') ORDER BY oper_type"),
        (QStringList { "01", "04" }));
}

TEST_F(LocationSortTest, CancelReloadsAndAFailedLoadRefusesTheSave)
{
    ScriptedMessages messages;
    openSort();
    MoveToUsed(picker(0), { entry("01", "总馆书库") });
    // Cancel answered Cancel keeps the edits
    messages.answer(PromptAnswer::Cancel);
    click("Cancel");
    EXPECT_EQ(messages.arguments(), QStringList { "WCM001" });
    EXPECT_EQ(picker(0).usedCodes(), QStringList { "01" });
    EXPECT_EQ(saveCancel(), (QStringList { "Save", "Cancel" }));

    // a reload that fails is reported and leaves the edits unsaved, and Save refuses
    ASSERT_EQ(
        database.setUpAsOwner(QStringLiteral("ALTER TABLE location_sort RENAME TO location_sort_away")), QString());
    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    click("Cancel");
    EXPECT_EQ(messages.count(), 2) << "WCM001, then the failure";
    ASSERT_EQ(
        database.setUpAsOwner(QStringLiteral("ALTER TABLE location_sort_away RENAME TO location_sort")), QString());
    EXPECT_EQ(saveCancel(), (QStringList { "Save", "Cancel" }));
    MoveToUsed(picker(3), { entry("03", "期刊室") });
    messages.clearShown();
    click("Save");
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().title, QStringLiteral("业务馆藏地调整"));
    EXPECT_EQ(storedRows().size(), 4) << "nothing was rewritten";

    // Cancel answered OK reads all six again, and Save works again
    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    click("Cancel");
    EXPECT_EQ(messages.arguments(), QStringList { "WCM001" });
    EXPECT_TRUE(picker(0).usedCodes().isEmpty());
    EXPECT_EQ(picker(3).usedCodes(), (QStringList { "02", "99", "01" }));
    EXPECT_EQ(saveCancel(), (QStringList { "", "" }));
    MoveToUsed(picker(2), { entry("03", "期刊室") });
    messages.clearShown();
    click("Save");
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(storedRows().size(), 5);
}

class LocationSortOnServerTest : public LocationSortTest
{
protected:
    LocationSortOnServerTest()
        : LocationSortTest(TestBackend::Postgres)
    {
    }
};

// The server ends the session half-way through the businesses the save rewrites: none of them is
// rewritten, the edits stay for another Save, which works after the reconnect.
TEST_F(LocationSortOnServerTest, ASaveLostHalfWayRewritesNoBusinessAndWorksAfterTheReconnect)
{
    ScriptedMessages messages;
    openSort();
    MoveToUsed(picker(0), { entry("01", "总馆书库") });
    MoveToUsed(picker(4), { entry("04", "流通库") });
    const QStringList before = storedRows();
    ASSERT_TRUE(database.loseProgramConnectionAtWrite(QStringLiteral("location_sort"), 2));
    messages.answer(PromptAnswer::Ok);
    click("Save");
    EXPECT_EQ(messages.arguments(), (QStringList { "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
    EXPECT_EQ(storedRows(), before);
    EXPECT_EQ(saveCancel(), (QStringList { "Save", "Cancel" }));

    messages.clearShown();
    click("Save");
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(column("SELECT location FROM location_sort WHERE oper_type IN ('0','4') ORDER BY oper_type"),
        (QStringList { "01", "04" }));
}
