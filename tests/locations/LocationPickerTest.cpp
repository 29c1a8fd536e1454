// The location picker as the operator opens it from a list box of the location editor: its lists
// at opening, its moves, the "all" box and what OK writes back and saves.
#include "LocationWindowFixture.h"

#include "locations/frmLocationInput.h"
#include "platform/widgets/TwoListPicker.h"
#include "support/DialogPlayer.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Drives the location picker through real mouse and key events and checks both what it shows and
// what reaches the editor's boxes and the stored row. The fixture's openPicker arms a player,
// clicks a list box, copies the two lists as they stand at opening and hands the dialog to the
// test's lambda, which must end it. The tests then read the box, and some go on to Save and
// compare the stored codes. Boxes 9, 10 and 11 are the lending, return and fine lists, edited as
// comma-joined names and stored as comma-joined codes.
QStringList texts(const QListWidget* list)
{
    QStringList all;
    for (int row = 0; row < list->count(); ++row)
        all << list->item(row)->text();
    return all;
}

// The assertion leaves only this helper, so the calling lambda runs on after a failure. It is
// there because a click on a disabled button does nothing, and the test would fail later for a
// less obvious reason.
void clickButton(QAbstractButton* button)
{
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    // The click lands near the left edge because a check box reacts only on its indicator and
    // label, and the centre of a wide one can lie beyond both.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// What the picker showed when it opened.
struct Opening
{
    QStringList used;
    QStringList unused;
};

class LocationPickerTest : public LocationWindowTest
{
protected:
    // The default backend gives the TEST_F tests a default constructor; the parameterized subclass
    // passes its own backend instead.
    explicit LocationPickerTest(TestBackend backend = TestBackend::Sqlite)
        : LocationWindowTest(backend)
    {
    }

    // Clicks the list box; the picker shows its lists to `play`, which ends it.
    Opening openPicker(int index, std::function<void(frmLocationInput&)> play)
    {
        Opening opening;
        // Without this flag a picker that never opened would look like one that opened with two
        // empty lists, which one test expects.
        bool shown = false;
        // Armed before the click, because the click returns only after the dialog has been played.
        PlayNextDialog<frmLocationInput>([&](frmLocationInput& input) {
            shown = true;
            EXPECT_EQ(input.intIndex, index);
            EXPECT_EQ(input.windowTitle(), QStringLiteral("馆藏地管理"));
            // Copied before play runs, since play moves entries and closes the dialog.
            opening = { texts(input.lstUse), texts(input.lstUnuse) };
            EXPECT_FALSE(input.cmdUse->isEnabled());
            EXPECT_FALSE(input.cmdUnuse->isEnabled());
            EXPECT_FALSE(input.chkAllLocation->isChecked());
            play(input);
        });
        QTest::mouseClick(box(index), Qt::LeftButton);
        EXPECT_TRUE(shown);
        return opening;
    }
    // Leaves the new location unsaved, so its name is in the editor but not yet among the stored
    // ones.
    void startNew(const QString& code, const QString& name)
    {
        clickNode("T0001");
        click("New");
        type(0, code);
        type(1, name);
    }
};

class LocationPickerBackendTest : public LocationPickerTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    LocationPickerBackendTest()
        : LocationPickerTest(GetParam())
    {
    }
};

// Position and code agree here: entry 0 has code 00 and entry 4 has code 04, so kAll joined by
// commas is saved as 00,01,02,03,04.
const QStringList kAll = { "采访部", "总馆书库", "阅览室", "期刊室", "流通库" }; // by code

} // namespace

TEST_P(LocationPickerBackendTest, ThePickerListsNamesInCodeOrderAndWritesTheLeftList)
{
    const struct
    {
        const char* what;
        bool isNew; // a new location "新馆", else a modification of 01
        const char* field;
        QStringList used;
        QStringList unused;
        const char* confirmed;
    } cases[] = {
        { "the field's order does not count", false, "阅览室,总馆书库", { "总馆书库", "阅览室" },
            { "采访部", "期刊室", "流通库" }, "总馆书库,阅览室" },
        { "a name twice is shown once", false, "阅览室,阅览室", { "阅览室" },
            { "采访部", "总馆书库", "期刊室", "流通库" }, "阅览室" },
        { "a vanished name goes", false, "期刊室,已撤销", { "期刊室" }, { "采访部", "总馆书库", "阅览室", "流通库" },
            "期刊室" },
        { "an empty field", false, "", {}, kAll, "" },
        { "a new location's own name stands last", true, "新馆,期刊室", { "期刊室", "新馆" },
            { "采访部", "总馆书库", "阅览室", "流通库" }, "期刊室,新馆" },
    };
    ScriptedMessages messages;
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.isNew) {
            startNew("05", "新馆");
        } else {
            clickNode("L01");
            click("Modify");
        }
        // Set directly, because a key typed into the box would open the picker.
        box(9)->setText(QString::fromUtf8(c.field));
        // OK follows with no move made, so the text written back is the opening left list:
        // 阅览室,总馆书库 (02,01) comes back as 总馆书库,阅览室 (01,02).
        const Opening opening
            = openPicker(9, [](frmLocationInput& input) { QTest::mouseClick(input.cmdOk, Qt::LeftButton); });
        EXPECT_EQ(opening.used, c.used);
        EXPECT_EQ(opening.unused, c.unused);
        EXPECT_EQ(box(9)->text(), QString::fromUtf8(c.confirmed));
        EXPECT_TRUE(enabled("Save"));
        // Queued before Cancel, which asks WCM001 about the unsaved edit. Dropping the edit lets
        // the next case start again from the stored row.
        messages.answer(PromptAnswer::Ok);
        click("Cancel");
    }
    EXPECT_EQ(messages.arguments(), QStringList(std::size(cases), QStringLiteral("WCM001")));
}

OSTREL_BOTH_BACKENDS(LocationPickerBackendTest);

TEST_F(LocationPickerTest, TheChosenListsAreSavedAsCodes)
{
    ScriptedMessages messages;
    open();
    clickNode("L04");
    click("Modify");
    EXPECT_FALSE(enabled("Save"));
    // lending: add three adjacent names at once, in their order
    openPicker(9, [](frmLocationInput& input) {
        ClickListEntry(input.lstUnuse, 1); // 总馆书库
        // The right list holds 采访部, 总馆书库, 阅览室, 期刊室 at rows 0 to 3, so the range from row 1 to row
        // 3 leaves only 采访部 behind.
        ClickListEntry(input.lstUnuse, 3, Qt::ShiftModifier); // to 期刊室
        EXPECT_TRUE(input.cmdUse->isEnabled());
        EXPECT_FALSE(input.cmdUnuse->isEnabled());
        clickButton(input.cmdUse);
        EXPECT_FALSE(input.cmdUse->isEnabled());
        // Moved names are appended after what is already on the left, not sorted in by code, which
        // is why 04 comes first in the saved list.
        EXPECT_EQ(texts(input.lstUse), (QStringList { "流通库", "总馆书库", "阅览室", "期刊室" }));
        EXPECT_EQ(texts(input.lstUnuse), QStringList { "采访部" });
        clickButton(input.cmdOk);
    });
    EXPECT_EQ(box(9)->text(), QStringLiteral("流通库,总馆书库,阅览室,期刊室"));
    EXPECT_TRUE(enabled("Save"));
    // return: take the own name out by a double-click
    openPicker(10, [](frmLocationInput& input) {
        ClickListEntry(input.lstUse, 0);
        QTest::mouseDClick(
            input.lstUse->viewport(), Qt::LeftButton, {}, input.lstUse->visualItemRect(input.lstUse->item(0)).center());
        EXPECT_TRUE(input.lstUse->count() == 0);
        EXPECT_EQ(texts(input.lstUnuse).last(), QStringLiteral("流通库"));
        clickButton(input.cmdOk);
    });
    EXPECT_EQ(box(10)->text(), QString());
    // fine: every location
    openPicker(11, [](frmLocationInput& input) {
        // With the box ticked, OK writes every stored name in code order, whatever the two
        // disabled lists hold.
        clickButton(input.chkAllLocation);
        EXPECT_FALSE(input.lstUse->isEnabled());
        EXPECT_FALSE(input.lstUnuse->isEnabled());
        clickButton(input.cmdOk);
    });
    EXPECT_EQ(box(11)->text(), kAll.join(','));
    click("Save");
    // The three values from index 3 are the lending, return and fine lists. Lending keeps the
    // order of the moves, the emptied return list is stored empty, and fine lists every code
    // instead of a wildcard.
    EXPECT_EQ(stored("04").mid(3, 3), (QStringList { "04,01,02,03", "", "00,01,02,03,04" }));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(LocationPickerTest, ANewLocationsOwnNameComesBackLastOnTheLeft)
{
    ScriptedMessages messages;
    open();
    startNew("05", "新馆");
    EXPECT_EQ(box(10)->text(), QStringLiteral("新馆"));
    // taken out, the left list is empty and clears the field
    const Opening first = openPicker(10, [](frmLocationInput& input) {
        ClickListEntry(input.lstUse, 0);
        clickButton(input.cmdUnuse);
        EXPECT_EQ(texts(input.lstUnuse).last(), QStringLiteral("新馆"));
        clickButton(input.cmdOk);
    });
    EXPECT_EQ(first.used, QStringList { "新馆" });
    EXPECT_EQ(first.unused, kAll);
    EXPECT_EQ(box(10)->text(), QString());
    // it stands on the left again at the next opening, never on the right
    const Opening second = openPicker(10, [](frmLocationInput& input) { clickButton(input.cmdCancel); });
    EXPECT_EQ(second.used, QStringList { "新馆" });
    EXPECT_EQ(second.unused, kAll);
    EXPECT_EQ(box(10)->text(), QString()) << "Cancel leaves the field";
    // "所有馆藏地" names every stored location, not the new one
    openPicker(11, [](frmLocationInput& input) {
        clickButton(input.chkAllLocation);
        clickButton(input.cmdOk);
    });
    EXPECT_EQ(box(11)->text(), kAll.join(','));
    click("Save");
    EXPECT_EQ(stored("05").mid(3, 3), (QStringList { "05", "", "00,01,02,03,04" }));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(LocationPickerTest, AKeyOpensThePickerAndAFailedReadLeavesTheField)
{
    ScriptedMessages messages;
    open();
    clickNode("L01");
    click("Modify");
    bool shown = false;
    // Armed directly because openPicker opens the dialog with a mouse click, and here the Enter
    // key has to do it.
    PlayNextDialog<frmLocationInput>([&](frmLocationInput& input) {
        shown = true;
        EXPECT_EQ(input.intIndex, 11);
        clickButton(input.cmdCancel);
    });
    box(11)->setFocus();
    QTest::keyClick(box(11), Qt::Key_Return);
    EXPECT_TRUE(shown);

    // the names cannot be read: both lists stay empty and OK keeps the field
    ASSERT_EQ(
        database.setUpAsOwner(QStringLiteral("ALTER TABLE location_lst RENAME COLUMN location_name TO location_title")),
        QString());
    // The renamed column makes the picker's read of the names fail. An empty left list normally
    // clears the field on OK; after a failed read the field must survive, or a database error
    // would wipe the stored list at the next Save.
    const Opening opening = openPicker(9, [](frmLocationInput& input) { clickButton(input.cmdOk); });
    ASSERT_EQ(
        database.setUpAsOwner(QStringLiteral("ALTER TABLE location_lst RENAME COLUMN location_title TO location_name")),
        QString());
    EXPECT_TRUE(opening.used.isEmpty());
    EXPECT_TRUE(opening.unused.isEmpty());
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(box(9)->text(), QStringLiteral("总馆书库,阅览室"));
    EXPECT_FALSE(enabled("Save"));
}

// Tab and Shift+Tab move through the three list boxes without opening the picker; the keys the picker
// is for open it from each box.
TEST_F(LocationPickerTest, TabMovesThroughTheListBoxesAndThePickersKeysOpenIt)
{
    ScriptedMessages messages;
    open();
    clickNode("L01");
    click("Modify");
    int opened = 0;
    QTimer refuse;
    // A zero interval fires on each pass of the event loop, the dialog's own loop included, so any
    // picker that opens is counted and closed at once. A wrong opening on Tab then shows up in the
    // count instead of blocking the test.
    refuse.setInterval(0);
    QObject::connect(&refuse, &QTimer::timeout, [&] {
        if (auto* input = qobject_cast<frmLocationInput*>(QApplication::activeModalWidget())) {
            ++opened;
            input->reject();
        }
    });
    refuse.start();

    box(9)->setFocus();
    for (const int next : { 10, 11 }) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), box(next));
    }
    for (const int previous : { 10, 9 }) {
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the test sends that
        // pair.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), box(previous));
    }
    EXPECT_EQ(opened, 0);

    const struct
    {
        Qt::Key key;
        const char* name;
    } keys[] = { { Qt::Key_A, "a typed character" }, { Qt::Key_Return, "Enter" }, { Qt::Key_Escape, "Escape" },
        { Qt::Key_Backspace, "Backspace" } };
    for (const int index : { 9, 10, 11 })
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(k.name) + " in box " + std::to_string(index));
            // The counter runs on through all twelve combinations of box and key, so each one is
            // checked against its own starting value for exactly one opening.
            const int before = opened;
            box(index)->setFocus();
            QTest::keyClick(box(index), k.key);
            EXPECT_EQ(opened, before + 1);
        }
}
