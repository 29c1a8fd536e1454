// The two-list picker worked through its own widgets: clicks, Shift- and Ctrl-clicks, double-clicks,
// the move buttons and the "all" box.
#include "platform/widgets/TwoListPicker.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh picker, shown on screen, with 01 in the used list and 02 to 06 in the
// unused one, so that row r of the unused list holds code r + 2 until something moves.
class TwoListPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        picker.setCaptions(QStringLiteral("已使用："), QStringLiteral("未使用："), QStringLiteral("所有"));
        picker.addUsed(QStringLiteral("01"), QStringLiteral("总馆"));
        // 02 and 04 share a name on purpose: a picker that looked entries up by name would mix
        // them up.
        const char* const unused[][2]
            = { { "02", "文库" }, { "03", "期刊" }, { "04", "文库" }, { "05", "样本" }, { "06", "古籍" } };
        for (const auto& entry : unused)
            picker.addUnused(QString::fromLatin1(entry[0]), QString::fromUtf8(entry[1]));
        picker.resize(500, 400);
        picker.show();
        // The rows have places to click only once the window is laid out and shown. A fatal
        // failure here keeps the body of the test from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    }

    // The centre of the row in the coordinates of the viewport, which is why the clicks below go
    // to viewport() and not to the list.
    static QPoint at(QListWidget* list, int row) { return list->visualItemRect(list->item(row)).center(); }
    static void click(QListWidget* list, int row, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, at(list, row));
    }
    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A single click comes first, as from a real mouse, so the row is selected and its button
    // enabled before the double-click arrives.
    static void doubleClick(QListWidget* list, int row)
    {
        click(list, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at(list, row));
    }
    static void selectAllByKey(QListWidget* list)
    {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    }
    // A check box answers only on its mark and its caption, and the middle of a wide one may be
    // empty; 8 pixels from the left edge falls on the mark.
    void clickAllBox() { QTest::mouseClick(picker.chkAll, Qt::LeftButton, {}, QPoint(8, picker.chkAll->height() / 2)); }

    TwoListPicker picker;
};

TEST_F(TwoListPickerTest, EntriesKeepTheirCodesBesideTheirNames)
{
    EXPECT_EQ(picker.usedCodes(), QStringList { QStringLiteral("01") });
    EXPECT_EQ(picker.unusedNames(),
        (QStringList { QStringLiteral("文库"), QStringLiteral("期刊"), QStringLiteral("文库"), QStringLiteral("样本"),
            QStringLiteral("古籍") }));
    // The second of two entries named alike moves with its own code.
    click(picker.lstNoUse, 2);
    // Row 2 is 04. Had the move gone by the name, 02 in row 0 could have left in its place.
    click(picker.cmdUse);
    EXPECT_EQ(picker.usedEntries(),
        (QList<PickerEntry> {
            { QStringLiteral("01"), QStringLiteral("总馆") }, { QStringLiteral("04"), QStringLiteral("文库") } }));
    EXPECT_EQ(picker.unusedCodes(),
        (QStringList { QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("05"), QStringLiteral("06") }));
    EXPECT_EQ(picker.lstUse->objectName(), QStringLiteral("lstUse"));
    // The suffix is added to the object names of the parts, so two pickers on one form can be told
    // apart: cmdNoUse is then found as cmdNoUse_1.
    picker.setNameSuffix(QStringLiteral("_1"));
    EXPECT_EQ(picker.findChild<QPushButton*>(QStringLiteral("cmdNoUse_1")), picker.cmdNoUse);
    picker.clearEntries();
    EXPECT_TRUE(picker.usedEntries().isEmpty());
    EXPECT_TRUE(picker.unusedEntries().isEmpty());
}

TEST_F(TwoListPickerTest, AClickWithASelectionEnablesItsButtonAndTheMoveDisablesIt)
{
    // Counts the moves: the two further down must give two signals, and the clicks that only
    // select must give none.
    QSignalSpy changed(&picker, &TwoListPicker::listsChanged);
    EXPECT_FALSE(picker.cmdUse->isEnabled());
    EXPECT_FALSE(picker.cmdNoUse->isEnabled());
    // A click on empty space selects nothing and enables nothing.
    QTest::mouseClick(picker.lstNoUse->viewport(), Qt::LeftButton, {}, QPoint(5, picker.lstNoUse->height() - 10));
    EXPECT_FALSE(picker.cmdUse->isEnabled());

    click(picker.lstNoUse, 0);
    EXPECT_TRUE(picker.cmdUse->isEnabled());
    EXPECT_FALSE(picker.cmdNoUse->isEnabled()) << "each list enables only the button that moves out of it";
    click(picker.lstUse, 0);
    EXPECT_TRUE(picker.cmdNoUse->isEnabled());

    // Moves 02, which goes behind 01. The row selected in the used list stays selected, so the
    // other button keeps its state.
    click(picker.cmdUse);
    EXPECT_FALSE(picker.cmdUse->isEnabled());
    EXPECT_TRUE(picker.cmdNoUse->isEnabled()) << "a move leaves the other button alone";
    EXPECT_EQ(picker.usedCodes(), (QStringList { QStringLiteral("01"), QStringLiteral("02") }));
    // Only 01 goes back, because 02 arrived unselected. It lands at the end of the unused list and
    // not in the order of the codes.
    click(picker.cmdNoUse);
    EXPECT_FALSE(picker.cmdNoUse->isEnabled());
    EXPECT_EQ(picker.usedCodes(), QStringList { QStringLiteral("02") });
    EXPECT_EQ(picker.unusedCodes().last(), QStringLiteral("01"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(picker.lstNoUse->selectedItems().isEmpty()) << "moved entries arrive unselected";

    // A key that selects counts as a click.
    picker.lstNoUse->setFocus();
    // Gives the key a row to start from: Down then goes from row 0 to row 1, and the selection
    // that the key makes is the one tested.
    picker.lstNoUse->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(picker.lstNoUse, Qt::Key_Down);
    EXPECT_TRUE(picker.cmdUse->isEnabled());
}

TEST_F(TwoListPickerTest, SelectedEntriesMoveToTheEndInTheirOrder)
{
    struct Case
    {
        const char* what;
        // Takes the picker as an argument and uses only static helpers of the fixture, so the
        // lambdas need no capture.
        std::function<void(TwoListPicker&)> select;
        QStringList used;
        QStringList unused;
    };
    const Case cases[] = {
        { "three adjacent by Shift-click",
            [](TwoListPicker& p) {
                click(p.lstNoUse, 1);
                click(p.lstNoUse, 3, Qt::ShiftModifier);
            },
            { "01", "03", "04", "05" }, { "02", "06" } },
        { "two apart by Ctrl-click, the lower first",
            [](TwoListPicker& p) {
                click(p.lstNoUse, 4);
                // Row 4 is clicked before row 0, yet 02 must arrive before 06: the order in the
                // list decides, not the order of the clicks.
                click(p.lstNoUse, 0, Qt::ControlModifier);
            },
            { "01", "02", "06" }, { "03", "04", "05" } },
        { "all of them by Ctrl+A", [](TwoListPicker& p) { selectAllByKey(p.lstNoUse); },
            { "01", "02", "03", "04", "05", "06" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one picker, so the lists are filled anew; otherwise the second case
        // would start from what the first one moved.
        picker.clearEntries();
        picker.addUsed(QStringLiteral("01"), QStringLiteral("总馆"));
        for (const char* code : { "02", "03", "04", "05", "06" })
            picker.addUnused(QString::fromLatin1(code), QStringLiteral("馆") + QString::fromLatin1(code));
        c.select(picker);
        click(picker.cmdUse);
        EXPECT_EQ(picker.usedCodes(), c.used);
        EXPECT_EQ(picker.unusedCodes(), c.unused);
    }
}

TEST_F(TwoListPickerTest, ADoubleClickMovesTheSelectedEntriesAndDisablesTheButton)
{
    doubleClick(picker.lstNoUse, 1);
    EXPECT_EQ(picker.usedCodes(), (QStringList { QStringLiteral("01"), QStringLiteral("03") }));
    // The first click of the helper enabled the button, so finding it disabled shows that the move
    // by double-click switched it off, just as a move by the button does.
    EXPECT_FALSE(picker.cmdUse->isEnabled());
    doubleClick(picker.lstUse, 0);
    EXPECT_EQ(picker.usedCodes(), QStringList { QStringLiteral("03") });
    EXPECT_EQ(picker.unusedCodes().last(), QStringLiteral("01"));
}

TEST_F(TwoListPickerTest, TheAllBoxClosesBothListsAndLeavesTheButtons)
{
    QSignalSpy clicked(&picker, &TwoListPicker::allClicked);
    click(picker.lstNoUse, 0);
    clickAllBox();
    EXPECT_TRUE(picker.allChecked());
    EXPECT_FALSE(picker.lstUse->isEnabled());
    EXPECT_FALSE(picker.lstNoUse->isEnabled());
    // The button was enabled by the click on row 0, and closing the lists does not touch it.
    EXPECT_TRUE(picker.cmdUse->isEnabled());
    clickAllBox();
    EXPECT_TRUE(picker.lstUse->isEnabled());
    EXPECT_TRUE(picker.lstNoUse->isEnabled());
    ASSERT_EQ(clicked.count(), 2);
    // The signal carries the new state, which is unchecked after the second click.
    EXPECT_FALSE(clicked.last().at(0).toBool());

    picker.setAllChecked(true);
    EXPECT_FALSE(picker.lstNoUse->isEnabled());
    EXPECT_EQ(clicked.count(), 2) << "only the operator's click is reported";

    // Read-only: everything shown, nothing movable, and the box cannot open the lists again.
    picker.setAllChecked(false);
    picker.setReadOnly(true);
    EXPECT_FALSE(picker.lstUse->isEnabled());
    EXPECT_FALSE(picker.chkAll->isEnabled());
    EXPECT_FALSE(picker.cmdUse->isEnabled());
    // Unchecking the box normally opens the lists. Under read-only this round trip from code must
    // leave them closed.
    picker.setAllChecked(true);
    picker.setAllChecked(false);
    EXPECT_FALSE(picker.lstNoUse->isEnabled());
    // Disabling the widgets stops the operator but not the program, so a selection made from code
    // followed by a direct moveToUsed has to be refused by the picker itself.
    picker.lstNoUse->selectAll();
    picker.moveToUsed();
    EXPECT_EQ(picker.usedCodes(), QStringList { QStringLiteral("01") });
    // The box is unchecked by now, so lifting read-only is enough to open the lists.
    picker.setReadOnly(false);
    EXPECT_TRUE(picker.lstNoUse->isEnabled());
}

TEST_F(TwoListPickerTest, OrderButtonsMoveTheCurrentEntryOfTheLeftList)
{
    EXPECT_FALSE(picker.cmdUp->isVisible());
    picker.setOrderButtonsShown(true);
    EXPECT_TRUE(picker.cmdUp->isVisible());
    // Brings all six codes into the left list, in the order 01 to 06, to have rows to move among.
    selectAllByKey(picker.lstNoUse);
    click(picker.cmdUse);
    ASSERT_EQ(picker.usedCodes().size(), 6);

    click(picker.lstUse, 0);
    EXPECT_FALSE(picker.cmdUp->isEnabled()) << "the first entry cannot go up";
    EXPECT_TRUE(picker.cmdDown->isEnabled());
    // Two steps down take 01 from row 0 to row 2, past 02 and 03. The second click works without
    // selecting again only because the entry stays current and selected.
    click(picker.cmdDown);
    click(picker.cmdDown);
    EXPECT_EQ(picker.usedCodes(),
        (QStringList { QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("01"), QStringLiteral("04"),
            QStringLiteral("05"), QStringLiteral("06") }));
    EXPECT_EQ(picker.lstUse->currentRow(), 2);
    EXPECT_TRUE(picker.lstUse->item(2)->isSelected()) << "the moved entry stays current and selected";
    EXPECT_TRUE(picker.cmdUp->isEnabled());
    click(picker.cmdUp);
    EXPECT_EQ(picker.usedCodes().at(1), QStringLiteral("01"));

    click(picker.lstUse, 5);
    EXPECT_FALSE(picker.cmdDown->isEnabled()) << "the last entry cannot go down";
    // Adds row 4 to row 5, so 05 and 06 are both selected and a single step is no longer defined.
    click(picker.lstUse, 4, Qt::ControlModifier);
    EXPECT_FALSE(picker.cmdUp->isEnabled()) << "two selected entries have no place to go";
    EXPECT_FALSE(picker.cmdDown->isEnabled());
    // Takes the two selected entries away; with no selection left in the list, the order buttons
    // stay off.
    click(picker.cmdNoUse);
    EXPECT_FALSE(picker.cmdUp->isEnabled());
    EXPECT_EQ(picker.unusedCodes(), (QStringList { QStringLiteral("05"), QStringLiteral("06") }));
}

} // namespace
