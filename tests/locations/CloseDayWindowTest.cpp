// The closing-days tab and its dialog: periods added for one or several locations, changed and
// deleted, and the temporary extension of the loans falling due in a new period.
#include "OpenCloseWindowFixture.h"

#include "platform/widgets/LibText.h"
#include "support/GridActions.h"
#include "support/OtherWorkstation.h"

#include <QTest>

namespace {

const QString kExtendQuestion = QStringLiteral(
    "是否要对选定的馆藏地进行临时延期？如果选择否，则以后也可以在流通业务管理统计模块进行相同的操作。");
const QString kOthersQuestion = QStringLiteral("是否删除其他馆藏地相同的闭馆日？");

} // namespace

class CloseDayWindowTest : public OpenCloseWindowTest
{
protected:
    explicit CloseDayWindowTest(TestBackend backend = TestBackend::Sqlite)
        : OpenCloseWindowTest(backend)
    {
    }
    void SetUp() override
    {
        OpenCloseWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const char* const loans[][3] = {
            { "P1", "02", "2026-10-03" }, { "P2", "01", "2026-10-07" }, { "P3", "03", "2026-10-02" },
            { "P4", "01", "2026-10-09" }, // after the period
        };
        for (const auto& loan : loans)
            execute(QStringLiteral("INSERT INTO lend_lst (prop_no, cert_id, lend_location, due_day) VALUES "
                                   "('%1', 'R1', '%2', '%3')")
                        .arg(loan[0], loan[1], loan[2]));
    }

    // Opens the window on the closing-day tab.
    void openPeriods()
    {
        openTimes();
        clickTab(1);
    }
    QStringList dueDays() { return column("SELECT prop_no||' '||due_day FROM lend_lst ORDER BY prop_no"); }
    // Adds a period through the toolbar's New and the dialog.
    void addPeriod(const QStringList& texts)
    {
        PlayNextDialog<frmCloseDayEdit>([texts](frmCloseDayEdit& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("闭馆日-新增"));
            enterPeriod(dialog, texts);
        });
        click("New");
    }
};

TEST_F(CloseDayWindowTest, TheListFollowsTheCirculationOrderAndShowsTheCurrentLocationsPeriods)
{
    execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('ZZ', '3', '003')");
    storePeriod("01", "2026-10-01", "2026-10-07");
    storePeriod("01", "2026-05-01", "2026-05-03");
    ScriptedMessages messages;
    openPeriods();
    ASSERT_EQ(win->lstLocation->count(), 4);
    EXPECT_EQ(win->lstLocation->item(1)->text(), QStringLiteral("总馆书库"));
    EXPECT_EQ(win->lstLocation->item(3)->text(), QString()); // a listed code without a location
    EXPECT_EQ(periods().maxRows(), 0);
    EXPECT_EQ(buttonsOn(), QStringList { "New" });
    ClickListEntry(win->lstLocation, 1);
    EXPECT_EQ(GridColumnTexts(periods(), 1), (QStringList { "2026-05-01", "2026-10-01" }));
    EXPECT_EQ(periods().text(1, 3), "2");
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Modify", "Delete" }));
    // several entries: an empty grid, Modify off and Delete on
    ClickListEntry(win->lstLocation, 2, Qt::ControlModifier);
    EXPECT_EQ(periods().maxRows(), 0);
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete" }));
    ClickListEntry(win->lstLocation, 3);
    EXPECT_EQ(periods().maxRows(), 0);
    // 全选 selects every entry and locks the list; cleared, the first entry is shown
    QTest::mouseClick(win->chkAllLoca2, Qt::LeftButton);
    EXPECT_EQ(win->selectedLocationEntries(), (QList<int> { 0, 1, 2, 3 }));
    EXPECT_FALSE(win->lstLocation->isEnabled());
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete" }));
    QTest::mouseClick(win->chkAllLoca2, Qt::LeftButton);
    EXPECT_TRUE(win->lstLocation->isEnabled());
    EXPECT_EQ(win->selectedLocationEntries(), QList<int> { 0 });
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(CloseDayWindowTest, AListThatCannotBeReadIsSaidAndLeftEmpty)
{
    // Both tabs' lists read the circulation order: each says it could not.
    ASSERT_EQ(
        database.setUpAsOwner(QStringLiteral("ALTER TABLE location_sort RENAME TO location_sort_gone")), QString());
    ScriptedMessages messages;
    openTimes();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(messages.count(), 2);
    clickTab(1);
    EXPECT_EQ(win->lstLocation->count(), 0);
    EXPECT_EQ(periods().maxRows(), 0);
}

TEST_F(CloseDayWindowTest, TheDialogRefusesAFaultyPeriodAndStaysOpen)
{
    ScriptedMessages messages;
    openPeriods();
    const struct
    {
        QStringList texts;
        const char* fault;
    } cases[] = {
        { { "", "2026-10-07", "3", "" }, "E闭馆起始日不能为空" },
        { { "2026-10-01", "", "3", "" }, "E闭馆截至日不能为空" },
        { { "2026-10-01", "2026-10-07", "", "" }, "E延期天数不能为空" },
        { { "2026-10-07", "2026-10-07", "3", "" }, "ECM201" },
        { { "2026-10-08", "2026-10-07", "3", "" }, "ECM201" },
        { { "2026-10-01", "2026-10-07", "3", "国庆😀" }, "E“说明”含有GBK中没有的字符“😀”（U+1F600），不能保存。" },
        { { "2026-10-01", "2026-10-07", "3", "Noël" }, "E“说明”含有GBK中没有的字符“ë”（U+00EB），不能保存。" },
    };
    for (const auto& c : cases) {
        messages.clearShown();
        PlayNextDialog<frmCloseDayEdit>([&](frmCloseDayEdit& dialog) {
            enterPeriod(dialog, c.texts);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(messages.arguments(), QStringList { QString::fromUtf8(c.fault) });
            QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
        });
        click("New");
    }
    // a day that is no date, put there as a stored text may be
    messages.clearShown();
    PlayNextDialog<frmCloseDayEdit>([&](frmCloseDayEdit& dialog) {
        enterPeriod(dialog, { "", "2026-10-07", "3", "" });
        messages.clearShown();
        dialog.txtCloseDayEdit[0]->setText("2026-02-30");
        QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
        EXPECT_EQ(messages.arguments(), QStringList { "E闭馆起始日不是有效日期" });
        dialog.reject();
    });
    click("New");
    EXPECT_TRUE(periodsStored().isEmpty());
}

TEST_F(CloseDayWindowTest, ANewPeriodForOneLocationIsShownAndSelectedAndItsLoansExtended)
{
    storePeriod("02", "2026-05-01", "2026-05-03");
    ScriptedMessages messages;
    openPeriods();
    messages.answer(PromptAnswer::Yes);
    addPeriod({ "2026-10-01", "2026-10-07", "3", "国庆'节" });
    EXPECT_EQ(periodsStored(), (QStringList { "02 2026-05-01 2026-05-03 2", "02 2026-10-01 2026-10-07 3 国庆'节" }));
    EXPECT_EQ(GridColumnTexts(periods(), 1), (QStringList { "2026-05-01", "2026-10-01" }));
    EXPECT_EQ(periods().selectedRows(), QList<int> { 2 });
    EXPECT_EQ(win->m_strBeginDay, "2026-10-01");
    ASSERT_EQ(messages.arguments(), (QStringList { kExtendQuestion, "ICM002" }));
    EXPECT_EQ(messages.shown()[0].title, QStringLiteral("临时延期"));
    EXPECT_EQ(messages.shown()[0].defaultAnswer, PromptAnswer::No);
    EXPECT_EQ(dueDays(), (QStringList { "P1 2026-10-10", "P2 2026-10-07", "P3 2026-10-02", "P4 2026-10-09" }));
}

TEST_F(CloseDayWindowTest, ANewPeriodForAllLocationsIsStoredForEachAndExtendsNothingOnNo)
{
    ScriptedMessages messages;
    openPeriods();
    QTest::mouseClick(win->chkAllLoca2, Qt::LeftButton);
    messages.answer(PromptAnswer::No);
    addPeriod({ "2026-10-01", "2026-10-07", "0", "" });
    EXPECT_EQ(periodsStored(),
        (QStringList { "01 2026-10-01 2026-10-07 0", "02 2026-10-01 2026-10-07 0", "03 2026-10-01 2026-10-07 0" }));
    EXPECT_EQ(periods().maxRows(), 0);
    EXPECT_EQ(win->m_strBeginDay, "");
    EXPECT_EQ(messages.arguments(), QStringList { kExtendQuestion });
    EXPECT_EQ(dueDays(), (QStringList { "P1 2026-10-03", "P2 2026-10-07", "P3 2026-10-02", "P4 2026-10-09" }));

    // the same begin day again is refused, naming the first location that has it: nothing is
    // overwritten and no loan moved
    messages.clearShown();
    PlayNextDialog<frmCloseDayEdit>([&](frmCloseDayEdit& dialog) {
        enterPeriod(dialog, { "2026-10-01", "2026-10-09", "5", "again" });
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    click("New");
    EXPECT_EQ(messages.texts(),
        QStringList {
            QStringLiteral("馆藏地“%1”已有起始日为2026-10-01的闭馆日！").arg(win->lstLocation->item(0)->text()) });
    EXPECT_EQ(column("SELECT COUNT(*) FROM close_day WHERE close_end_day = '2026-10-07' AND ext_days = 0"),
        QStringList { "3" });

    // another period with Yes: stored for each location, and every location's loans moved
    messages.clearShown();
    messages.answer(PromptAnswer::Yes);
    addPeriod({ "2026-10-02", "2026-10-07", "2", "again" });
    EXPECT_EQ(column("SELECT COUNT(*) FROM close_day"), QStringList { "6" });
    EXPECT_EQ(messages.arguments(), (QStringList { kExtendQuestion, "ICM002" }));
    EXPECT_EQ(dueDays(), (QStringList { "P1 2026-10-09", "P2 2026-10-09", "P3 2026-10-09", "P4 2026-10-09" }));
}

TEST_F(CloseDayWindowTest, ANewPeriodWithoutALocationIsRefused)
{
    ScriptedMessages messages;
    openPeriods();
    win->lstLocation->clearSelection();
    PlayNextDialog<frmCloseDayEdit>([&](frmCloseDayEdit& dialog) {
        enterPeriod(dialog, { "2026-10-01", "2026-10-07", "3", "" });
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    click("New");
    EXPECT_EQ(messages.arguments(), QStringList { "E馆藏地不能为空！" });
    EXPECT_TRUE(periodsStored().isEmpty());
}

TEST_F(CloseDayWindowTest, TheExtensionNeedsTheRightAndIsUndoneWholeWhenACallFails)
{
    logIn(QStringLiteral("0001"), { QStringLiteral("6001") });
    ScriptedMessages messages;
    openPeriods();
    addPeriod({ "2026-10-01", "2026-10-07", "3", "" });
    EXPECT_EQ(messages.arguments(), QStringList { "ECM504" });
    EXPECT_EQ(periodsStored().size(), 1);
    EXPECT_EQ(dueDays().value(0), "P1 2026-10-03");

    // the third location's loans cannot be changed: the first two keep their due days as well
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral(
                  "CREATE TRIGGER lend_lst_locked BEFORE UPDATE ON lend_lst WHEN OLD.lend_location = '03' "
                  "BEGIN SELECT RAISE(ABORT, 'loan locked'); END")),
        QString());
    logIn(QStringLiteral("0001"), { QStringLiteral("6001"), QStringLiteral("4017") });
    QTest::mouseClick(win->chkAllLoca2, Qt::LeftButton);
    messages.clearShown();
    messages.answer(PromptAnswer::Yes);
    addPeriod({ "2026-09-30", "2026-10-07", "3", "" });
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.arguments()[0], kExtendQuestion);
    EXPECT_NE(messages.arguments()[1], "ICM002"); // the failure reported, no success
    // and the end says that no location of the three was extended
    EXPECT_TRUE(messages.texts()[2].startsWith(QStringLiteral("临时延期已停止"))) << messages.texts()[2].toStdString();
    EXPECT_TRUE(messages.texts()[2].contains(QStringLiteral("共3个馆藏地：已延期0个，出错0个，3个没有延期。")))
        << messages.texts()[2].toStdString();
    EXPECT_EQ(dueDays(), (QStringList { "P1 2026-10-03", "P2 2026-10-07", "P3 2026-10-02", "P4 2026-10-09" }));
    EXPECT_EQ(column("SELECT COUNT(*) FROM close_day WHERE close_bgn_day='2026-09-30'"), QStringList { "3" });
}

TEST_F(CloseDayWindowTest, AModifyMovesThePeriodToItsNewBeginDayWithoutOfferingTheExtension)
{
    storePeriod("02", "2026-10-01", "2026-10-07", 3);
    storePeriod("01", "2026-10-01", "2026-10-07", 3);
    ScriptedMessages messages;
    openPeriods();
    // the header row opens nothing
    DoubleClickGridCell(periods(), 0, 1);
    PlayNextDialog<frmCloseDayEdit>([](frmCloseDayEdit& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("闭馆日-修改"));
        EXPECT_EQ(dialog.txtCloseDayEdit[0]->text(), "2026-10-01");
        EXPECT_EQ(dialog.txtCloseDayEdit[2]->text(), "3");
        enterPeriod(dialog, { "2026-10-02", "2026-10-08", "4", "moved" });
    });
    DoubleClickGridCell(periods(), 1, 2);
    EXPECT_EQ(periodsStored(), (QStringList { "01 2026-10-01 2026-10-07 3", "02 2026-10-02 2026-10-08 4 moved" }));
    EXPECT_EQ(GridColumnTexts(periods(), 1), QStringList { "2026-10-02" });
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(dueDays().value(0), "P1 2026-10-03");

    PlayNextDialog<frmCloseDayEdit>([](frmCloseDayEdit& dialog) {
        enterPeriod(dialog, { "2026-10-03", "2026-10-08", "4", "" });
    });
    click("Modify");
    EXPECT_EQ(GridColumnTexts(periods(), 1), QStringList { "2026-10-03" });
}

TEST_F(CloseDayWindowTest, DeleteTakesThePeriodHereOrEverywhereOrEveryPeriodOfSeveralLocations)
{
    storePeriod("02", "2026-10-01", "2026-10-07");
    storePeriod("02", "2026-05-01", "2026-05-03");
    storePeriod("01", "2026-10-01", "2026-10-09");
    storePeriod("01", "2026-05-01", "2026-05-03");
    storePeriod("03", "2026-05-01", "2026-05-03");
    storePeriod("04", "2026-05-01", "2026-05-03");
    ScriptedMessages messages;
    openPeriods();
    // the first question answered Cancel: nothing
    messages.answer(PromptAnswer::Cancel);
    ClickGridCell(periods(), 2, 1);
    click("Delete");
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
    EXPECT_EQ(periodsStored().size(), 6);

    // No: the period of this location only
    messages.clearShown();
    messages.answer({ PromptAnswer::Ok, PromptAnswer::No });
    click("Delete");
    EXPECT_EQ(messages.argumentCodes(), (QStringList { "QCM003", kOthersQuestion }));
    EXPECT_EQ(messages.shown()[1].defaultAnswer, PromptAnswer::No);
    EXPECT_EQ(GridColumnTexts(periods(), 1), QStringList { "2026-05-01" });
    EXPECT_EQ(column("SELECT COUNT(*) FROM close_day WHERE close_bgn_day='2026-10-01'"), QStringList { "1" });

    // Yes: the begin day at every location
    messages.clearShown();
    messages.answer({ PromptAnswer::Ok, PromptAnswer::Yes });
    ClickGridCell(periods(), 1, 1);
    click("Delete");
    EXPECT_EQ(periods().maxRows(), 0);
    EXPECT_EQ(buttonsOn(), QStringList { "New" });
    EXPECT_EQ(periodsStored(), QStringList { "01 2026-10-01 2026-10-09 2" });

    // several locations: every period of each, whatever the answer
    storePeriod("03", "2026-05-01", "2026-05-03");
    storePeriod("04", "2026-05-01", "2026-05-03");
    ClickListEntry(win->lstLocation, 1);
    ClickListEntry(win->lstLocation, 2, Qt::ShiftModifier);
    messages.answer({ PromptAnswer::Ok, PromptAnswer::No });
    click("Delete");
    EXPECT_EQ(periodsStored(), QStringList { "04 2026-05-01 2026-05-03 2" });
}

class CloseDayOnServerTest : public CloseDayWindowTest
{
protected:
    CloseDayOnServerTest()
        : CloseDayWindowTest(TestBackend::Postgres)
    {
    }
};

// The server ends the session while the second location's loans are extended: the extension is undone
// whole, no success is reported, the periods saved before stay, and after the reconnect the extension
// goes through.
TEST_F(CloseDayOnServerTest, AnExtensionLostWithTheConnectionIsUndoneWholeAndWorksAfterTheReconnect)
{
    logIn(QStringLiteral("0001"), { QStringLiteral("6001"), QStringLiteral("4017") });
    ScriptedMessages messages;
    openPeriods();
    QTest::mouseClick(win->chkAllLoca2, Qt::LeftButton);
    ASSERT_TRUE(database.loseProgramConnectionAtWrite(QStringLiteral("lend_lst"), 1));
    messages.answer({ PromptAnswer::Yes, PromptAnswer::Ok });
    addPeriod({ "2026-09-30", "2026-10-07", "3", "" });
    EXPECT_EQ(messages.arguments(),
        (QStringList { kExtendQuestion, "S网络非正常中断，重新连接数据库？", "I数据库连接成功！",
            QStringLiteral("E临时延期已停止（与数据库的连接中断）。共3个馆藏地：已延期0个，出错0个，3个没有延期。"
                           "闭馆日已经保存；可以以后在流通业务管理统计模块进行临时延期。") }));
    EXPECT_EQ(dueDays(), (QStringList { "P1 2026-10-03", "P2 2026-10-07", "P3 2026-10-02", "P4 2026-10-09" }));
    EXPECT_EQ(column("SELECT COUNT(*) FROM close_day WHERE close_bgn_day='2026-09-30'"), QStringList { "3" });

    // a period of another begin day (the stored one's is refused now) extends the same loans
    messages.clearShown();
    messages.answer(PromptAnswer::Yes);
    addPeriod({ "2026-10-01", "2026-10-07", "3", "" });
    EXPECT_EQ(messages.arguments(), (QStringList { kExtendQuestion, "ICM002" }));
    EXPECT_EQ(dueDays(), (QStringList { "P1 2026-10-10", "P2 2026-10-10", "P3 2026-10-10", "P4 2026-10-09" }));
}

namespace {

class CloseDayWorkstationsTest : public CloseDayWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    CloseDayWorkstationsTest()
        : CloseDayWindowTest(GetParam())
    {
    }
    int rowOf(const QString& beginDay) { return int(GridColumnTexts(periods(), 1).indexOf(beginDay)) + 1; }
};

} // namespace

// A modify moved onto the begin day of another period of the location is refused: that period is
// not overwritten. A period another workstation deleted meanwhile is not stored again.
TEST_P(CloseDayWorkstationsTest, AModifyNeitherOverwritesAnotherPeriodNorBringsOneBack)
{
    storePeriod("02", "2026-01-01", "2026-01-10");
    storePeriod("02", "2026-02-01", "2026-02-10");
    ScriptedMessages messages;
    openPeriods();
    PlayNextDialog<frmCloseDayEdit>([&](frmCloseDayEdit& dialog) {
        enterPeriod(dialog, { "2026-02-01", "2026-02-05", "1", "" });
        EXPECT_EQ(messages.texts(), QStringList { "该馆藏地已有起始日为2026-02-01的闭馆日，不能修改为这一天！" });
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    DoubleClickGridCell(periods(), rowOf("2026-01-01"), 1);
    EXPECT_EQ(periodsStored(), (QStringList { "02 2026-01-01 2026-01-10 2", "02 2026-02-01 2026-02-10 2" }));

    messages.clearShown();
    OtherWorkstation other(database);
    PlayNextDialog<frmCloseDayEdit>([&](frmCloseDayEdit& dialog) {
        // the delete still open as the operator confirms: the save waits for it and then finds the row gone
        ASSERT_TRUE(other.hold({ "DELETE FROM close_day WHERE close_bgn_day='2026-01-01'" }));
        EXPECT_TRUE(other.commitWhileProgramWaits([&] {
            enterPeriod(dialog, { "2026-01-02", "2026-01-12", "3", "" });
        }));
        EXPECT_FALSE(dialog.isVisible());
    });
    DoubleClickGridCell(periods(), rowOf("2026-01-01"), 1);
    EXPECT_EQ(messages.texts(), QStringList { "起始日为2026-01-01的闭馆日已被其他工作站删除" });
    EXPECT_EQ(periodsStored(), QStringList { "02 2026-02-01 2026-02-10 2" });
    EXPECT_EQ(GridColumnTexts(periods(), 1), QStringList { "2026-02-01" }) << "the grid is read again";
}

// A new period never overwrites one of the same begin day, not even one another workstation stores
// while this one saves: the check waits for its commit, then refuses.
TEST_P(CloseDayWorkstationsTest, ANewPeriodNeverOverwritesOneOfTheSameBeginDay)
{
    storePeriod("02", "2026-02-01", "2026-02-10");
    ScriptedMessages messages;
    openPeriods();
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "INSERT INTO close_day VALUES ('02','2026-03-01','2026-03-09',4,'other')" }))
        << other.lastError().toStdString();
    PlayNextDialog<frmCloseDayEdit>([&](frmCloseDayEdit& dialog) {
        EXPECT_TRUE(other.commitWhileProgramWaits([&] {
            enterPeriod(dialog, { "2026-03-01", "2026-03-05", "1", "" });
        }));
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    click("New");
    EXPECT_EQ(messages.texts(), QStringList { "该馆藏地已有起始日为2026-03-01的闭馆日！" });
    EXPECT_EQ(periodsStored(), (QStringList { "02 2026-02-01 2026-02-10 2", "02 2026-03-01 2026-03-09 4 other" }));
}

// A period until 9999-12-31 closes a branch for good: its loans cannot be extended past the last day a
// day is stored for. The extension is refused with a message naming the day, and every loan stays as it
// was, on both backends; the period itself is stored.
TEST_P(CloseDayWorkstationsTest, AnExtensionPastTheLastDayIsRefusedAndTheLoansStayAsTheyWere)
{
    execute("INSERT INTO lend_lst (prop_no, cert_id, lend_location, due_day) VALUES ('P9', 'R1', '02', '9999-12-28')");
    const QStringList before = dueDays();
    ScriptedMessages messages;
    openPeriods();
    messages.answer(PromptAnswer::Yes);
    addPeriod({ "9999-12-20", "9999-12-31", "5", "" });
    EXPECT_EQ(periodsStored(), QStringList { "02 9999-12-20 9999-12-31 5" });
    EXPECT_EQ(messages.arguments(),
        (QStringList { kExtendQuestion,
            "E“应还日期”的值10000-01-05超出了它能保存的范围（0001-01-01～9999-12-31）：闭馆截至日9999-12-31加上延期5天"
            "已超过最后的日期，借书没有延期。" }));
    EXPECT_EQ(dueDays(), before);
    EXPECT_TRUE(dueDays().contains(QStringLiteral("P9 9999-12-28")));
}

OSTREL_BOTH_BACKENDS(CloseDayWorkstationsTest);

// A period opened with Enter is corrected in place: each part of both days selected and typed over,
// or rubbed out with Backspace and typed again, and OK stores what was typed.
TEST_P(CloseDayWorkstationsTest, EachPartOfBothDaysIsTypedOverInPlace)
{
    storePeriod("02", "2026-10-01", "2026-10-07", 3);
    ScriptedMessages messages;
    openPeriods();
    bool played = false;
    PlayNextDialog<frmCloseDayEdit>([&](frmCloseDayEdit& dialog) {
        played = true;
        LibText* begin = dialog.txtCloseDayEdit[0];
        LibText* end = dialog.txtCloseDayEdit[1];
        SelectInBox(begin, 5, 2);
        QTest::keyClicks(begin, QStringLiteral("01"));
        EXPECT_EQ(begin->text(), QStringLiteral("2026-01-01"));
        SelectInBox(end, 5, 2);
        QTest::keyClicks(end, QStringLiteral("01"));
        EXPECT_EQ(end->text(), QStringLiteral("2026-01-07"));
        SelectInBox(begin, 0, 4);
        QTest::keyClicks(begin, QStringLiteral("2027"));
        SelectInBox(end, 0, 4);
        QTest::keyClicks(end, QStringLiteral("2027"));
        SelectInBox(end, 10, 0);
        QTest::keyClick(end, Qt::Key_Backspace);
        QTest::keyClick(end, Qt::Key_Backspace);
        QTest::keyClicks(end, QStringLiteral("09"));
        SelectInBox(begin, 8, 2);
        QTest::keyClicks(begin, QStringLiteral("02"));
        EXPECT_EQ(begin->text() + QLatin1Char(' ') + end->text(), QStringLiteral("2027-01-02 2027-01-09"));
        dialog.cmdOk->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    periods().setFocus();
    periods().setActiveCell(1, 1);
    QTest::keyClick(periods().view(), Qt::Key_Return);
    EXPECT_TRUE(played);
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u' ').toStdString();
    EXPECT_EQ(periodsStored(), QStringList { "02 2027-01-02 2027-01-09 3" });
}

// The period a Modify moved stays highlighted where the list, read again, sorts it; after periods 2-4
// are deleted together (the last of them current), the period that came up into their place is
// highlighted, never the one three rows further down.
TEST_P(CloseDayWorkstationsTest, TheHighlightFollowsAMovedPeriodAndTakesThePlaceOfSeveralDeleted)
{
    for (const char* month : { "01", "02", "03", "04", "05", "06" })
        storePeriod("02", qPrintable(QStringLiteral("2026-%1-01").arg(QLatin1String(month))),
            qPrintable(QStringLiteral("2026-%1-02").arg(QLatin1String(month))));
    ScriptedMessages messages;
    openPeriods();
    const auto highlighted = [this] {
        const int row = periods().highlightedRow();
        return row > 0 ? periods().text(row, 1) : QString();
    };
    ClickGridCell(periods(), rowOf(QStringLiteral("2026-01-01")), 1);
    PlayNextDialog<frmCloseDayEdit>([](frmCloseDayEdit& dialog) {
        enterPeriod(dialog, { "2026-07-01", "2026-07-02", "2", "" });
    });
    click("Modify");
    ASSERT_EQ(GridColumnTexts(periods(), 1).last(), QStringLiteral("2026-07-01"));
    EXPECT_EQ(highlighted(), QStringLiteral("2026-07-01"));

    // 2026-03-01 to 2026-05-01: rows 2 to 4, the last of them current.
    ClickGridCell(periods(), 2, 1);
    QTest::mouseClick(periods().view()->viewport(), Qt::LeftButton, Qt::ShiftModifier, GridCellCenter(periods(), 4, 1));
    ASSERT_EQ(periods().selectedRows(), (QList<int> { 2, 3, 4 }));
    messages.answer({ PromptAnswer::Ok, PromptAnswer::No });
    click("Delete");
    EXPECT_EQ(GridColumnTexts(periods(), 1), (QStringList { "2026-02-01", "2026-06-01", "2026-07-01" }));
    EXPECT_EQ(highlighted(), QStringLiteral("2026-06-01"));
    EXPECT_EQ(periods().selectedRows(), QList<int> { 2 });
}
