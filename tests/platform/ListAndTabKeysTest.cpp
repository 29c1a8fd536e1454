// The keys of open drop-down lists and of tab controls, offscreen, with real key events: what each key
// did to the list, the cell, the tab, and that no command of the window ran behind an open list.
#include "platform/grid/DataGrid.h"
#include "platform/widgets/PopupKeys.h"
#include "platform/widgets/TabKeys.h"
#include "platform/widgets/TwoListPicker.h"
#include "support/GridActions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What stands in the open list for the keys: the list's own view.
QWidget* openList()
{
    QWidget* popup = QApplication::activePopupWidget();
    return popup && popup->focusWidget() ? popup->focusWidget() : popup;
}

// A window with commands on the keys a module window uses (Delete, Save, New, its Cancel on Escape,
// an OK on Return), a drop-down list, an editable one (as the login's operator box), and a grid whose
// second column is a list.
class ListKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KeepKeysForOpenPopups();
        auto* layout = new QVBoxLayout(&window);
        list = new QComboBox;
        list->addItems({ QStringLiteral("东区阅览室"), QStringLiteral("西区阅览室"), QStringLiteral("南区书库") });
        editable = new QComboBox;
        editable->setEditable(true);
        editable->addItems({ QStringLiteral("ROOT"), QStringLiteral("LIB1"), QStringLiteral("LIB2") });
        grid = new DataGrid;
        grid->setColumnCaptions({ QStringLiteral("代码"), QStringLiteral("分类法") });
        grid->setColumnItems(2, { QStringLiteral("中图法"), QStringLiteral("科图法"), QStringLiteral("人大法") });
        grid->setMaxRows(2);
        grid->setText(1, 2, QStringLiteral("中图法"));
        layout->addWidget(list);
        layout->addWidget(editable);
        layout->addWidget(grid);
        for (const auto& [name, key] : { std::pair { "Delete", QKeySequence(QKeySequence::Delete) },
                 std::pair { "Save", QKeySequence(QKeySequence::Save) },
                 std::pair { "New", QKeySequence(QKeySequence::New) },
                 std::pair { "Cancel", QKeySequence(Qt::Key_Escape) },
                 std::pair { "OK", QKeySequence(Qt::Key_Return) } }) {
            auto* command = new QAction(QString::fromLatin1(name), &window);
            command->setShortcut(key);
            window.addAction(command);
            QObject::connect(command, &QAction::triggered, &window, [this, command] { ran << command->text(); });
        }
        window.resize(500, 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // F4 in the box opens its list, the arrow moves in it: the list is open on the entry reached.
    void openAndMove(QComboBox* box, Qt::Key arrow = Qt::Key_Down)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "F4 opens the list";
        QTest::keyClick(openList(), arrow);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the arrow moves in the list";
    }

    QWidget window;
    QComboBox* list = nullptr;
    QComboBox* editable = nullptr;
    DataGrid* grid = nullptr;
    QStringList ran; // the window's commands that ran
};

} // namespace

// Enter, Return, F4, Alt+Down and Alt+Up in an open list take the entry the arrows reached and close
// the list; the box shows the entry and tells its window of the choice. No command of the window runs.
TEST_F(ListKeysTest, TheKeysThatCloseAnOpenListTakeTheEntryReached)
{
    const struct
    {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        { "Return", Qt::Key_Return, Qt::NoModifier },
        { "Enter", Qt::Key_Enter, Qt::KeypadModifier },
        { "F4", Qt::Key_F4, Qt::NoModifier },
        { "Alt+Down", Qt::Key_Down, Qt::AltModifier },
        { "Alt+Up", Qt::Key_Up, Qt::AltModifier },
    };
    for (QComboBox* box : { list, editable }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (box->isEditable() ? " editable" : ""));
            box->setCurrentIndex(0);
            QSignalSpy chosen(box, &QComboBox::activated);
            ran.clear();
            openAndMove(box);
            QTest::keyClick(openList(), c.key, c.modifiers);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list closed";
            EXPECT_EQ(box->currentIndex(), 1);
            EXPECT_EQ(box->currentText(), box->itemText(1));
            if (box->isEditable()) {
                EXPECT_EQ(box->lineEdit()->text(), box->itemText(1)) << "the box shows the entry";
            }
            ASSERT_EQ(chosen.count(), 1);
            EXPECT_EQ(chosen.first().first().toInt(), 1);
            EXPECT_TRUE(ran.isEmpty()) << ran.join(u' ').toStdString();
            EXPECT_TRUE(box->hasFocus());
        }
    }
}

// Escape closes the list and nothing else: the entry stays as it was, and the window's Cancel on
// Escape does not run. With no list open, the window's keys are its own again.
TEST_F(ListKeysTest, EscapeClosesOnlyTheList)
{
    for (QComboBox* box : { list, editable }) {
        box->setCurrentIndex(2);
        QSignalSpy chosen(box, &QComboBox::activated);
        ran.clear();
        openAndMove(box, Qt::Key_Up);
        QTest::keyClick(openList(), Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(box->currentIndex(), 2);
        EXPECT_EQ(chosen.count(), 0);
        EXPECT_TRUE(ran.isEmpty()) << ran.join(u' ').toStdString();
    }
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(ran, QStringList { "Cancel" }) << "no list open: Escape is the window's";
}

// In an open list the window's shortcuts (Delete, Save, New) run nothing; the list stays open on the
// entry reached and takes it afterwards.
TEST_F(ListKeysTest, NoShortcutOfTheWindowRunsBehindAnOpenList)
{
    list->setCurrentIndex(0);
    openAndMove(list);
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = { { Qt::Key_Delete, Qt::NoModifier }, { Qt::Key_S, Qt::ControlModifier },
        { Qt::Key_N, Qt::ControlModifier } };
    for (const auto& k : keys) {
        QTest::keyClick(openList(), k.key, k.modifiers);
        EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "the list stays open";
    }
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u' ').toStdString();
    EXPECT_EQ(list->currentIndex(), 0) << "nothing taken yet";
    QTest::keyClick(openList(), Qt::Key_Return);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u' ').toStdString();
    QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList { "Save" }) << "no list open: Ctrl+S is the window's";
}

// A grid's list cell is chosen by keys alone: F2 opens the cell's box, F4 its list, the arrow moves,
// Return takes the entry into the cell and closes the list; Escape in the list closes only the list.
TEST_F(ListKeysTest, AGridsListCellIsChosenByKeysAlone)
{
    QSignalSpy edited(grid, &DataGrid::edited);
    grid->view()->setFocus();
    grid->setActiveCell(1, 2);
    QTest::keyClick(grid->view(), Qt::Key_F2);
    auto* cellBox = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(cellBox, nullptr);
    openAndMove(cellBox);
    QTest::keyClick(openList(), Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("科图法"));
    EXPECT_EQ(edited.count(), 1);
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u' ').toStdString();

    openAndMove(cellBox);
    QTest::keyClick(openList(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(grid->isEditing()) << "the cell's box is still open";
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("科图法"));
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u' ').toStdString();
    PressKeyInGrid(Qt::Key_Return);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("科图法"));
}

namespace {

// A tab control whose pages hold a grid, a list and a box: the keys go to whatever has the focus in
// the page shown.
class TabKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        tabs = new QTabWidget;
        grid = new DataGrid;
        grid->setColumnCaptions({ QStringLiteral("代码"), QStringLiteral("名称") });
        grid->setMaxRows(30);
        entries = new QListWidget;
        entries->addItems({ QStringLiteral("01"), QStringLiteral("02") });
        box = new QLineEdit;
        tabs->addTab(grid, QStringLiteral("读者类型"));
        tabs->addTab(entries, QStringLiteral("流通类型"));
        tabs->addTab(box, QStringLiteral("违章类型"));
        ChangeTabsByKeysFromPages(*tabs);
        layout->addWidget(tabs);
        window.resize(500, 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The focus into the page shown: the grid's cell, the list's entry, the box.
    void focusInPage()
    {
        if (tabs->currentIndex() == 0) {
            grid->view()->setFocus();
            grid->setActiveCell(2, 2);
        } else if (tabs->currentIndex() == 1) {
            entries->setFocus();
            entries->setCurrentRow(0);
        } else {
            box->setFocus();
        }
    }

    QWidget window;
    QTabWidget* tabs = nullptr;
    DataGrid* grid = nullptr;
    QListWidget* entries = nullptr;
    QLineEdit* box = nullptr;
};

} // namespace

// Ctrl+Tab and Ctrl+PageDown show the next tab, Ctrl+Shift+Tab and Ctrl+PageUp the one before, round
// from the last to the first, wherever the focus is in the page: in a grid's cell, in a cell being
// edited, in a list, in a box.
TEST_F(TabKeysTest, TheTabChangesWhereverTheFocusIsInThePage)
{
    const struct
    {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int step;
    } keys[] = {
        { "Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1 },
        { "Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier, 1 },
        { "Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1 },
        { "Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, -1 },
    };
    for (const auto& k : keys) {
        for (int from = 0; from < tabs->count(); ++from) {
            SCOPED_TRACE(std::string(k.what) + " from tab " + std::to_string(from));
            tabs->setCurrentIndex(from);
            focusInPage();
            const int rowBefore = grid->activeRow();
            QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
            EXPECT_EQ(tabs->currentIndex(), (from + k.step + tabs->count()) % tabs->count());
            if (from == 0) {
                EXPECT_EQ(grid->activeRow(), rowBefore) << "the grid's cell stayed where it was";
            }
        }
    }
    // In a cell being edited, the edit is kept and the tab changes.
    tabs->setCurrentIndex(0);
    TypeIntoGridCell(*grid, 1, 2, QStringLiteral("本科"));
    ASSERT_TRUE(grid->isEditing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("本科"));
}

namespace {

// The picker in a dialog whose OK is its default button, as the rule dialogs hold it.
class PickerInADialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&dialog);
        picker = new TwoListPicker;
        picker->addUsed(QStringLiteral("01"), QStringLiteral("普通"));
        picker->addUnused(QStringLiteral("02"), QStringLiteral("参考"));
        picker->addUnused(QStringLiteral("03"), QStringLiteral("期刊"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        layout->addWidget(picker);
        layout->addWidget(buttons);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    QDialog dialog;
    TwoListPicker* picker = nullptr;
};

} // namespace

// Enter on an entry of either list moves it to the other, as a double-click does; the dialog's OK does
// not take the key.
TEST_F(PickerInADialog, EnterOnAnEntryMovesIt)
{
    QSignalSpy changed(picker, &TwoListPicker::listsChanged);
    picker->lstNoUse->setFocus();
    QTest::keyClick(picker->lstNoUse, Qt::Key_Down); // the first entry
    QTest::keyClick(picker->lstNoUse, Qt::Key_Down); // the second
    QTest::keyClick(picker->lstNoUse, Qt::Key_Return);
    EXPECT_EQ(picker->usedCodes(), (QStringList { "01", "03" }));
    EXPECT_EQ(picker->unusedCodes(), QStringList { "02" });
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);

    picker->lstUse->setFocus();
    QTest::keyClick(picker->lstUse, Qt::Key_Home, Qt::ControlModifier); // the focus frame on an entry, none selected
    ASSERT_TRUE(picker->lstUse->selectedItems().isEmpty());
    QTest::keyClick(picker->lstUse, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(picker->usedCodes(), QStringList { "03" });
    EXPECT_EQ(picker->unusedCodes(), (QStringList { "02", "01" }));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog's OK did not take the key";
}

// Enter on the arrow moves the entry chosen and turns the arrow off; the focus goes on into a list, onto an
// entry nobody chose, and Enter again there moves nothing, however the keys go on. An entry the operator
// reaches there with the arrows is moved by the next Enter.
TEST_F(PickerInADialog, EnterAgainAfterAMoveTakesNoEntryNobodyChose)
{
    for (QListWidget* from : { picker->lstNoUse, picker->lstUse }) {
        SCOPED_TRACE(from == picker->lstNoUse ? "to the used list" : "back");
        QPushButton* arrow = from == picker->lstNoUse ? picker->cmdUse : picker->cmdNoUse;
        const QStringList used = picker->usedCodes();
        QTest::mouseClick(from->viewport(), Qt::LeftButton, {}, from->visualItemRect(from->item(0)).center());
        const QString chosen = from->item(0)->data(Qt::UserRole).toString();
        arrow->setFocus();
        QTest::keyClick(arrow, Qt::Key_Return);
        ASSERT_FALSE(arrow->isEnabled());
        const QStringList moved = picker->usedCodes();
        EXPECT_NE(moved, used);
        for (int again = 0; again < 2; ++again) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, Qt::Key_Return);
            EXPECT_EQ(picker->usedCodes(), moved)
                << "Enter " << again + 2 << " on " << focus->objectName().toStdString();
            EXPECT_TRUE(dialog.isVisible());
        }
        for (QListWidget* list : { picker->lstUse, picker->lstNoUse }) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
            EXPECT_EQ(picker->usedCodes(), moved) << list->objectName().toStdString();
        }
        EXPECT_EQ(picker->usedCodes().contains(chosen), from == picker->lstNoUse);
    }
    // Reached with the arrows, the entry of the focus frame is the operator's choice.
    picker->lstNoUse->setFocus();
    QTest::keyClick(picker->lstNoUse, Qt::Key_End, Qt::ControlModifier);
    const QString reached = picker->lstNoUse->currentItem()->data(Qt::UserRole).toString();
    QTest::keyClick(picker->lstNoUse, Qt::Key_Return);
    EXPECT_TRUE(picker->usedCodes().contains(reached));
}
