// The opening-times tab: the week of a circulation location loaded, edited, checked and stored,
// for one location or for all, and the questions about unsaved times.
#include "OpenCloseWindowFixture.h"

#include <functional>
#include <string_view>

#include "platform/widgets/BoxWord.h"
#include "support/GridActions.h"
#include "support/MainWindowHands.h"
#include "support/OtherWorkstation.h"

namespace {

const QString kZeroDay = QStringLiteral("00:00 00:00 00:00 00:00 00:00 00:00");
const QString kAllZeroRefused = QStringLiteral("如果不闭馆的话开放时间不能全部为零。");

} // namespace

TEST_F(OpenCloseWindowTest, TheWindowOpensOnTheFirstCirculationLocationWithItsStoredWeek)
{
    storeDay("02", "MON", "00:00 00:00 00:00 00:00 00:00 00:00");
    storeDay("02", "TUE", "08:00 11:30 13:30 17:30 00:00 00:00");
    storeDay("02", "XYZ", "01:00 02:00 03:00 04:00 05:00 06:00"); // no weekday: skipped
    ScriptedMessages messages;
    openTimes();
    EXPECT_EQ(win->windowTitle(), QStringLiteral("开放时间及闭馆日"));
    EXPECT_EQ(win->sstOpenClose->currentIndex(), 0);
    EXPECT_EQ(win->sstOpenClose->tabText(1), QStringLiteral(" 闭馆日 "));
    ASSERT_EQ(win->cboLoca1->count(), 3);
    EXPECT_EQ(win->cboLoca1->itemText(0), QStringLiteral("阅览室"));
    EXPECT_EQ(win->cboLoca1->itemText(2), QStringLiteral("期刊室"));
    EXPECT_EQ(win->cboLoca1->currentIndex(), 0);
    EXPECT_EQ(dayInGrid(1), kZeroDay + " closed");
    EXPECT_EQ(dayInGrid(2), "08:00 11:30 13:30 17:30 00:00 00:00");
    for (int row = 3; row <= 7; ++row)
        EXPECT_EQ(dayInGrid(row), kZeroDay) << row;
    EXPECT_EQ(times().text(7, 0), QStringLiteral("星期日"));
    EXPECT_EQ(times().columnType(5), GridCellType::Time);
    EXPECT_TRUE(buttonsOn().isEmpty());
    EXPECT_EQ(win->picHelp0->text(), QStringLiteral("用于定义流通，阅览馆藏地的开放时间。"));
    EXPECT_EQ(win->picHelp1->text().count('\n'), 1);
    EXPECT_TRUE(messages.arguments().isEmpty());

    // Another location without rows: 42 times "00:00", and Monday's tick of the location before gone.
    chooseLocation(1);
    EXPECT_EQ(win->cboLoca1->currentIndex(), 1);
    for (int row = 1; row <= 7; ++row)
        EXPECT_EQ(dayInGrid(row), kZeroDay) << row;
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(OpenCloseWindowTest, ASavedWeekStoresATickedDayAsZerosAndKeepsTheOtherLocations)
{
    storeDay("01", "MON", "09:00 10:00 00:00 00:00 00:00 00:00");
    storeDay("02", "MON", "07:00 08:00 00:00 00:00 00:00 00:00");
    ScriptedMessages messages;
    openTimes();
    chooseLocation(1); // 总馆书库
    for (int row = 2; row <= 7; ++row)
        tickClosed(row);
    typeTime(1, 2, "08:00");
    typeTime(1, 3, "11:30");
    typeTime(2, 2, "09:00"); // a ticked day keeps what its cells show out of the store
    typeTime(2, 3, "10:00");
    EXPECT_EQ(buttonsOn(), (QStringList { "Save", "Cancel" }));
    click("Save");
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(' ').toStdString();
    EXPECT_EQ(storedDay("01", "MON"), "08:00 11:30 00:00 00:00 00:00 00:00");
    EXPECT_EQ(storedDay("01", "TUE"), kZeroDay);
    EXPECT_EQ(column("SELECT COUNT(*) FROM open_time WHERE location='01'"), QStringList { "7" });
    EXPECT_EQ(storedDay("02", "MON"), "07:00 08:00 00:00 00:00 00:00 00:00");
    // reloaded: the ticked day shows its stored zeros
    EXPECT_EQ(dayInGrid(2), kZeroDay + " closed");
    EXPECT_TRUE(buttonsOn().isEmpty());
}

TEST_F(OpenCloseWindowTest, AnUntickedZeroDayOrAnOpeningAfterItsClosingIsRefused)
{
    storeDay("02", "TUE", "08:00 12:00 14:00 18:00 00:00 00:00");
    ScriptedMessages messages;
    openTimes();
    // Tuesday emptied to zeros and not ticked; the days left as shown are not written, so not checked
    for (int col : { 2, 3, 5, 6 })
        typeTime(2, col, "00:00");
    click("Save");
    ASSERT_EQ(messages.arguments(), QStringList { kAllZeroRefused });
    EXPECT_EQ(messages.last().icon, PromptIcon::Warning);
    EXPECT_EQ(messages.last().title, QStringLiteral("开放时间及闭馆日"));
    for (int row = 2; row <= 7; ++row)
        tickClosed(row);
    // a ticked day is still checked for its order
    typeTime(4, 5, "13:00");
    typeTime(4, 6, "12:30");
    messages.clearShown();
    click("Save");
    EXPECT_EQ(messages.arguments(), QStringList { "ECM202" });
    EXPECT_EQ(times().activeRow(), 4);
    EXPECT_EQ(times().activeCol(), 6);
    EXPECT_EQ(column("SELECT COUNT(*) FROM open_time"), QStringList { "1" });
    EXPECT_EQ(storedDay("02", "TUE"), "08:00 12:00 14:00 18:00 00:00 00:00");
    EXPECT_EQ(buttonsOn(), (QStringList { "Save", "Cancel" }));
}

// A time is always "HH:MM": an emptied cell of a day that is not ticked closed is refused, naming
// the day and the cell, before the other checks (an emptied day is no all-zero day). Days ticked
// closed are stored as zeros, whatever their cells hold.
TEST_F(OpenCloseWindowTest, AnEmptiedTimeIsRefusedNamingTheDayAndTheCell)
{
    ScriptedMessages messages;
    openTimes();
    for (int col : { 2, 3, 5, 6, 8, 9 })
        emptyTime(1, col);
    ASSERT_EQ(dayInGrid(1), QStringLiteral("     "));
    for (int row = 2; row <= 7; ++row)
        tickClosed(row);
    click("Save");
    EXPECT_EQ(messages.texts(), QStringList { "星期一上午开放时间不能为空，请按HH:MM输入时间！" });
    EXPECT_EQ(times().activeRow(), 1);
    EXPECT_EQ(times().activeCol(), 2);
    EXPECT_EQ(column("SELECT COUNT(*) FROM open_time"), QStringList { "0" });
    EXPECT_EQ(buttonsOn(), (QStringList { "Save", "Cancel" }));

    // Filled again but for the evening's closing: that cell is named.
    for (int col : { 2, 3, 5, 6, 8 })
        typeTime(1, col, "08:00");
    messages.clearShown();
    click("Save");
    EXPECT_EQ(messages.texts(), QStringList { "星期一晚上关闭时间不能为空，请按HH:MM输入时间！" });
    typeTime(1, 9, "20:00");
    messages.clearShown();
    click("Save");
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(storedDay("02", "MON"), QStringLiteral("08:00 08:00 08:00 08:00 08:00 20:00"));
}

TEST_F(OpenCloseWindowTest, ApplyToAllRewritesEveryCirculationLocationOnly)
{
    storeDay("04", "MON", "09:00 10:00 00:00 00:00 00:00 00:00"); // not a circulation location
    storeDay("03", "SAT", "09:00 10:00 00:00 00:00 00:00 00:00");
    ScriptedMessages messages;
    openTimes();
    for (int row = 1; row <= 7; ++row) {
        typeTime(row, 2, "08:00");
        typeTime(row, 3, "12:00");
    }
    tickClosed(7);
    QTest::mouseClick(win->chkAllLoca1, Qt::LeftButton);
    click("Save");
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(column("SELECT location||COUNT(*) FROM open_time GROUP BY location ORDER BY location"),
        (QStringList { "017", "027", "037", "041" }));
    EXPECT_EQ(storedDay("03", "SAT"), "08:00 12:00 00:00 00:00 00:00 00:00");
    EXPECT_EQ(storedDay("01", "SUN"), kZeroDay);
    EXPECT_EQ(storedDay("04", "MON"), "09:00 10:00 00:00 00:00 00:00 00:00");
    EXPECT_TRUE(win->chkAllLoca1->isChecked());
}

TEST_F(OpenCloseWindowTest, UnsavedTimesAreAskedAboutOnALocationChangeCancelAndTabSwitch)
{
    storeDay("02", "MON", "08:00 09:00 00:00 00:00 00:00 00:00");
    ScriptedMessages messages;
    openTimes();
    typeTime(1, 3, "10:00");
    // the same location chosen again asks nothing
    win->cboLoca1->setCurrentIndex(0);
    EXPECT_TRUE(messages.arguments().isEmpty());

    messages.answer(PromptAnswer::Cancel);
    chooseLocation(1);
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    EXPECT_EQ(win->cboLoca1->currentIndex(), 0);
    EXPECT_EQ(times().text(1, 3), "10:00");

    messages.clearShown();
    messages.answer(PromptAnswer::Cancel);
    click("Cancel");
    EXPECT_EQ(messages.arguments(), QStringList { "WCM001" });
    EXPECT_EQ(times().text(1, 3), "10:00");
    EXPECT_EQ(buttonsOn(), (QStringList { "Save", "Cancel" }));

    // stay on the tab: the edits stay, "Cancel" on and "Save" off
    messages.clearShown();
    messages.answer(PromptAnswer::Cancel);
    clickTab(1);
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    EXPECT_EQ(win->sstOpenClose->currentIndex(), 0);
    EXPECT_EQ(buttonsOn(), QStringList { "Cancel" });
    EXPECT_EQ(times().text(1, 3), "10:00");

    // go on: the times are read again and the closing-day buttons come on
    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    clickTab(1);
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    EXPECT_EQ(win->sstOpenClose->currentIndex(), 1);
    EXPECT_EQ(times().text(1, 3), "09:00");
    EXPECT_EQ(buttonsOn(), QStringList { "New" });

    clickTab(0);
    typeTime(1, 3, "10:30");
    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    click("Cancel");
    EXPECT_EQ(messages.arguments(), QStringList { "WCM001" });
    EXPECT_EQ(times().text(1, 3), "09:00");
    EXPECT_TRUE(buttonsOn().isEmpty());
}

TEST_F(OpenCloseWindowTest, TheSideBarAndTheMenuOpenTheWindowOnATab)
{
    storePeriod("02", "2026-10-01", "2026-10-07");
    ScriptedMessages messages;
    ClickSideBarNode(mainWindow().tvRecycleParam, QStringLiteral("V2"));
    win = qobject_cast<frmOpenClose*>(mainWindow().ActiveChildForm());
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->sstOpenClose->currentIndex(), 1);
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Modify", "Delete" }));
    EXPECT_EQ(GridColumnTexts(periods(), 1), QStringList { "2026-10-01" });
    ASSERT_TRUE(ChooseMenuCommand(*mainWindow().cmdBar, QStringLiteral("V21"), MenuHand::Mouse));
    win = qobject_cast<frmOpenClose*>(mainWindow().ActiveChildForm());
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->sstOpenClose->currentIndex(), 0);
    EXPECT_TRUE(buttonsOn().isEmpty());
    EXPECT_TRUE(messages.arguments().isEmpty());
}

namespace {

class OpenTimeBackendTest : public OpenCloseWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    OpenTimeBackendTest()
        : OpenCloseWindowTest(GetParam())
    {
    }
};

} // namespace

// With no location in the circulation order there is nothing to give times to: the week takes no edit,
// so Save never comes on for a click that would write nothing and say nothing.
TEST_P(OpenTimeBackendTest, AWindowWithoutCirculationLocationsTakesNoEditAndOffersNoSave)
{
    execute("DELETE FROM location_sort");
    ScriptedMessages messages;
    openTimes();
    EXPECT_EQ(win->cboLoca1->count(), 0);
    EXPECT_EQ(win->lstLocation->count(), 0);
    for (int row = 1; row <= 7; ++row)
        tickClosed(row);
    QTest::mouseClick(win->chkAllLoca1, Qt::LeftButton, {}, QPoint(6, win->chkAllLoca1->height() / 2));
    EXPECT_FALSE(times().isChecked(1, 10)) << "the week took the edit";
    EXPECT_FALSE(enabled("Save"));
    EXPECT_FALSE(enabled("Cancel"));
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(column("SELECT COUNT(*) FROM open_time"), QStringList { "0" });
}

// An hour is typed over in place: "08" selected in "08:30" and "09" typed, Ctrl+S stores 09:30. A
// time rubbed out with Backspace and left half typed stays in its cell, is named under the grid when
// the cell is left, and the save refuses it with a message: it never stores the time the cell held.
TEST_P(OpenTimeBackendTest, AnHourTypedOverIsStoredAndAHalfTypedOneIsRefused)
{
    storeDay("02", "MON", "08:30 11:30 14:00 17:00 19:00 21:00");
    ScriptedMessages messages;
    openTimes();
    mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow()));
    const auto editCell = [this](int col, int from, int length) -> QLineEdit* {
        times().view()->setFocus();
        times().setActiveCell(1, col);
        QTest::keyClick(times().view(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editor)
            SelectInBox(editor, from, length);
        return editor;
    };
    QLineEdit* hour = editCell(2, 0, 2);
    ASSERT_NE(hour, nullptr);
    QTest::keyClicks(hour, QStringLiteral("09"));
    EXPECT_EQ(hour->text(), QStringLiteral("09:30"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(storedDay("02", "MON"), QStringLiteral("09:30 11:30 14:00 17:00 19:00 21:00"));

    QLineEdit* closing = editCell(3, 5, 0);
    ASSERT_NE(closing, nullptr);
    QTest::keyClick(closing, Qt::Key_Backspace);
    EXPECT_EQ(closing->text(), QStringLiteral("11:3"));
    PressKeyInGrid(Qt::Key_Return);
    EXPECT_EQ(times().text(1, 3), QStringLiteral("11:3")) << "the cell keeps what the operator left";
    EXPECT_TRUE(BoxWord(times().view()).contains(QStringLiteral("“11:3”不是完整的时间")))
        << BoxWord(times().view()).toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList { "星期一上午关闭时间“11:3”不是HH:MM格式的时间！" });
    EXPECT_EQ(storedDay("02", "MON"), QStringLiteral("09:30 11:30 14:00 17:00 19:00 21:00"));
    EXPECT_EQ(times().text(1, 3), QStringLiteral("11:3"));
    EXPECT_EQ(buttonsOn(), (QStringList { "Save", "Cancel" }));

    // Saved while the half-typed hour is still being typed: refused alike.
    QLineEdit* again = editCell(3, 0, 1);
    ASSERT_NE(again, nullptr);
    QTest::keyClick(again, Qt::Key_Delete);
    EXPECT_EQ(again->text(), QStringLiteral("1:3"));
    messages.clearShown();
    QTest::keyClick(again, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList { "星期一上午关闭时间“1:3”不是HH:MM格式的时间！" });
    EXPECT_EQ(storedDay("02", "MON"), QStringLiteral("09:30 11:30 14:00 17:00 19:00 21:00"));
}

// Tab, Shift+Tab, Enter and a click on another cell leave a time rubbed out to "08:3" as it stands, named
// under the grid, and the time typed next goes where the key or the click took the focus: it never runs
// into the time left ("08:3" and "1400" never make 08:31). The save refuses the half-typed times.
TEST_P(OpenTimeBackendTest, AHalfTypedTimeIsLeftByTabShiftTabEnterAndAClickAndTheNextTimeGoesOn)
{
    const char* week = "08:30 11:30 14:00 17:00 19:00 21:00";
    for (const char* day : { "MON", "TUE", "WED", "THU" })
        storeDay("02", day, week);
    ScriptedMessages messages;
    openTimes();
    mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow()));
    // The cell's last digit rubbed out with End and Backspace.
    const auto rubOut = [this](int row, int col) -> QWidget* {
        times().view()->setFocus();
        times().setActiveCell(row, col);
        QTest::keyClick(times().view(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_Backspace);
        return editor;
    };
    struct Leave
    {
        const char* name;
        int row;
        int col; // the cell rubbed out
        std::function<void(QWidget* editor)> leave;
        int nextCol; // where the time typed next lands
        const char* next;
        const char* dayAfter;
    };
    const Leave leaves[] = {
        { "Tab", 1, 2, [](QWidget* e) { QTest::keyClick(e, Qt::Key_Tab); }, 3, "1400",
            "08:3 14:00 14:00 17:00 19:00 21:00" },
        { "Shift+Tab", 2, 3, [](QWidget* e) { QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier); }, 2, "0800",
            "08:00 11:3 14:00 17:00 19:00 21:00" },
        { "Enter", 3, 2, [](QWidget* e) { QTest::keyClick(e, Qt::Key_Return); }, 2, "0900",
            "09:00 11:30 14:00 17:00 19:00 21:00" },
        { "a click", 4, 2, [this](QWidget*) { ClickGridCell(times(), 4, 5); }, 5, "1500",
            "08:3 11:30 15:00 17:00 19:00 21:00" },
    };
    for (const Leave& l : leaves) {
        SCOPED_TRACE(l.name);
        QWidget* editor = rubOut(l.row, l.col);
        ASSERT_NE(editor, nullptr);
        l.leave(editor);
        EXPECT_EQ(times().text(l.row, l.col), QString::fromLatin1(l.col == 2 ? "08:3" : "11:3"));
        EXPECT_EQ(times().activeCol(), l.nextCol);
        if (std::string_view(l.name) != "Enter") {
            EXPECT_TRUE(BoxWord(times().view()).contains(QStringLiteral("不是完整的时间")))
                << BoxWord(times().view()).toStdString();
        }
        for (const QChar ch : QString::fromLatin1(l.next)) // each key where the focus is, as a keyboard sends it
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        PressKeyInGrid(Qt::Key_Return);
        EXPECT_EQ(dayInGrid(l.row), QString::fromLatin1(l.dayAfter));
    }
    // An hour of one digit is that hour: "7:30" left with Tab is 07:30 at once, never refused at the save.
    times().view()->setFocus();
    times().setActiveCell(5, 2);
    for (const QChar ch : QStringLiteral("7:30"))
        QTest::keyClicks(QApplication::focusWidget(), QString(ch));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(times().text(5, 2), QStringLiteral("07:30"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList { "星期一上午开放时间“08:3”不是HH:MM格式的时间！" });
    for (const char* day : { "MON", "TUE", "WED", "THU" })
        EXPECT_EQ(storedDay("02", day), QString::fromLatin1(week)) << day;
}

// A day's hours typed as they read, each time followed by Tab, pass the locked 上午/下午/晚上 columns and the
// closed box: Ctrl+S stores every time where it was typed, and Tab after the last time of a day goes on to
// the next day's first time.
TEST_P(OpenTimeBackendTest, ADaysHoursTypedAcrossWithTabAreStoredAsTyped)
{
    ScriptedMessages messages;
    openTimes();
    mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow()));
    times().view()->setFocus();
    times().setActiveCell(4, 2);
    const QStringList thursday { "0800", "1200", "1300", "1700", "1800", "2100" };
    for (const QString& time : thursday) {
        for (const QChar ch : time) // each key where the focus is, as a keyboard sends it
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(times().activeRow(), 5);
    EXPECT_EQ(times().activeCol(), 2) << "Friday's opening is next";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList()) << messages.texts().join(u'\n').toStdString();
    EXPECT_EQ(storedDay("02", "THU"), QStringLiteral("08:00 12:00 13:00 17:00 18:00 21:00"));
    for (int col : { 1, 4, 7 })
        EXPECT_EQ(times().text(4, col), QString()) << col;
}

OSTREL_BOTH_BACKENDS(OpenTimeBackendTest);

namespace {

class OpenTimeOnServerTest : public OpenCloseWindowTest
{
protected:
    OpenTimeOnServerTest()
        : OpenCloseWindowTest(TestBackend::Postgres)
    {
    }
};

} // namespace

// The server ends the session while a week applied to every location is stored, after the old weeks
// were deleted and the first days written: every location keeps its stored week, the edits stay in the
// grid with Save on, and after the reconnect the same Save stores them.
TEST_F(OpenTimeOnServerTest, AWeekLostWithTheConnectionKeepsTheStoredWeeksAndIsSavedAfterTheReconnect)
{
    storeDay("01", "MON", "09:00 10:00 00:00 00:00 00:00 00:00");
    storeDay("03", "SAT", "07:00 08:00 00:00 00:00 00:00 00:00");
    ScriptedMessages messages;
    openTimes();
    for (int row = 1; row <= 7; ++row) {
        typeTime(row, 2, "08:00");
        typeTime(row, 3, "12:00");
    }
    QTest::mouseClick(win->chkAllLoca1, Qt::LeftButton);
    ASSERT_TRUE(database.loseProgramConnectionAtWrite(QStringLiteral("open_time"), 5));
    messages.answer(PromptAnswer::Ok);
    click("Save");
    EXPECT_EQ(messages.arguments(), (QStringList { "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
    EXPECT_EQ(
        column("SELECT location||' '||week FROM open_time ORDER BY location"), (QStringList { "01 MON", "03 SAT" }));
    EXPECT_EQ(storedDay("01", "MON"), "09:00 10:00 00:00 00:00 00:00 00:00");
    EXPECT_EQ(dayInGrid(3), "08:00 12:00 00:00 00:00 00:00 00:00");
    EXPECT_EQ(buttonsOn(), (QStringList { "Save", "Cancel" }));
    EXPECT_TRUE(win->isVisible());

    messages.clearShown();
    click("Save");
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(' ').toStdString();
    EXPECT_EQ(column("SELECT location||COUNT(*) FROM open_time GROUP BY location ORDER BY location"),
        (QStringList { "017", "027", "037" }));
    EXPECT_EQ(storedDay("03", "SAT"), "08:00 12:00 00:00 00:00 00:00 00:00");
    EXPECT_TRUE(buttonsOn().isEmpty());
}

namespace {

class OpenTimeWorkstationsTest : public OpenCloseWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    OpenTimeWorkstationsTest()
        : OpenCloseWindowTest(GetParam())
    {
    }
};

} // namespace

// The times hang on their location: a week saved for a location another workstation deletes meanwhile
// is refused, decided under the lock of the write, and nothing is left behind for its code.
TEST_P(OpenTimeWorkstationsTest, NoTimesAreStoredForALocationDeletedMeanwhile)
{
    ScriptedMessages messages;
    openTimes();
    chooseLocation(1); // 总馆书库
    for (int row = 2; row <= 7; ++row)
        tickClosed(row);
    typeTime(1, 2, "08:00");
    typeTime(1, 3, "11:30");
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "DELETE FROM location_lst WHERE location='01'" })) << other.lastError().toStdString();
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click("Save"); }));
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("馆藏地“01”已被其他工作站删除") });
    EXPECT_EQ(column("SELECT COUNT(*) FROM open_time WHERE location='01'"), QStringList { "0" });
    QStringList offered;
    for (int i = 0; i < win->cboLoca1->count(); ++i)
        offered << win->cboLoca1->itemText(i);
    EXPECT_FALSE(offered.contains(QStringLiteral("总馆书库"))) << "the locations are read again";
    EXPECT_TRUE(buttonsOn().isEmpty());
}

// Another client stored Monday's morning as "8:00". The operator changes only the evening: the save
// checks the times it writes as the operator gave them, and the morning stays as stored. A time the
// operator empties is still refused.
TEST_P(OpenTimeWorkstationsTest, ATimeAnotherClientStoredIsNotCheckedWhenTheOperatorLeavesItAlone)
{
    storeDay("01", "MON", "8:00 12:00 14:00 18:00 00:00 00:00");
    ScriptedMessages messages;
    openTimes();
    chooseLocation(1); // 总馆书库
    EXPECT_EQ(dayInGrid(1), "8:00 12:00 14:00 18:00 00:00 00:00");
    typeTime(1, 8, "19:00");
    typeTime(1, 9, "21:00");
    click("Save");
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u',').toStdString();
    EXPECT_EQ(storedDay("01", "MON"), "8:00 12:00 14:00 18:00 19:00 21:00");
    EXPECT_EQ(column("SELECT COUNT(*) FROM open_time WHERE location='01'"), QStringList { "1" });

    emptyTime(1, 8);
    click("Save");
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("星期一晚上开放时间不能为空，请按HH:MM输入时间！") });
    EXPECT_EQ(storedDay("01", "MON"), "8:00 12:00 14:00 18:00 19:00 21:00");
}

OSTREL_BOTH_BACKENDS(OpenTimeWorkstationsTest);
