// A librarian who works from the keyboard alone, on a fresh database logged in as ROOT: every module
// window walked with Tab and Shift+Tab, every editor dialog its New, Copy and Modify open, and every
// command of the Standard toolbar given by its key.
#include "ByHandSupport.h"
#include "catalogaids/frmClassEdit.h"
#include "commands/MenuDispatch.h"
#include "core/LibDb.h"
#include "core/DialogFocus.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandItem.h"
#include "shell/MainWindowTables.h"
#include "shell/ModuleWindow.h"
#include "shell/frmMain.h"
#include "support/ScriptedFileDialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeySequence>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QString classOf(const QObject* object)
{
    return object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("none");
}

QString nameOf(const QWidget* w)
{
    if (!w)
        return QStringLiteral("none");
    return w->objectName().isEmpty() ? classOf(w) : w->objectName();
}

// The menu entries that open a module window.
QStringList moduleCommands(const CommandBar& menu)
{
    QStringList keys;
    for (const CommandBand* bar : menu.bars()) {
        if (bar == menu.shownBar())
            continue;
        for (const CommandItem* item : bar->items()) {
            const MainCommand command = MenuCommandOf(item->key());
            if (command.kind == MainCommand::Kind::Module || command.kind == MainCommand::Kind::ModuleTab)
                keys << item->key();
        }
    }
    return keys;
}

// Where a widget shows in its window: rows from the top, then from the left.
QPoint placeIn(const QWidget* w, const QWidget* window)
{
    return w->mapTo(window, QPoint(0, 0));
}

// The box of the dialog that shows first: the changeable box highest up, leftmost of its row.
QWidget* topLeftBox(QDialog* dialog)
{
    QWidget* best = nullptr;
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
        if (!IsChangeableBox(w, dialog))
            continue;
        const QPoint at = placeIn(w, dialog);
        if (!best) {
            best = w;
            continue;
        }
        const QPoint bestAt = placeIn(best, dialog);
        const bool sameRow = qAbs(at.y() - bestAt.y()) < 8;
        if ((sameRow && at.x() < bestAt.x()) || (!sameRow && at.y() < bestAt.y()))
            best = w;
    }
    return best;
}

// What a dialog showed when it opened, and where Tab took the focus from there.
struct DialogSeen
{
    QString cls;
    QString command; // the toolbar command that opened it
    QString focus;
    QString topLeft;
    QStringList tabs; // the dialog's Tab order
    // OK and Cancel (those of them that are on) come last in it.
    bool buttonsLast() const
    {
        const auto isOkOrCancel = [](const QString& name) {
            return name.compare(QLatin1String("cmdOK"), Qt::CaseInsensitive) == 0 || name == QLatin1String("cmdCancel");
        };
        const auto firstButton = std::find_if(tabs.begin(), tabs.end(), isOkOrCancel);
        return firstButton != tabs.end() && std::all_of(firstButton, tabs.end(), isOkOrCancel);
    }
};

// The program, with a watch that looks at each modal dialog as it comes and then cancels it.
class KeyboardByHand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = std::make_unique<ProgramByHand>(beforeStart);
        main = program->main();
        ASSERT_NE(main, nullptr);
        files.cancelUnscripted();
        // Edits are discarded when a window asks about them; every other question is declined.
        program->messages.answerUnscriptedWith([](const MessagePrompt& m) {
            return m.code == QLatin1String("WCM001") || m.code == QLatin1String("WCM003") ? PromptAnswer::Ok
                                                                                          : m.escapeAnswer;
        });
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [this] { lookAtModal(); });
        watch.start();
    }
    void TearDown() override
    {
        watch.stop();
        if (program)
            program->messages.answerUnscriptedWith({});
        program.reset();
    }

    void open(const QString& menuKey)
    {
        ChooseMenuCommand(*main->cmdBar, menuKey, MenuHand::Mouse);
        QCoreApplication::processEvents();
    }
    bool pressable(const QString& key) const
    {
        QWidget* button = main->tbToolbar->widgetForItem(key);
        return button && button->isVisible() && button->isEnabled();
    }
    // The toolbar command's key, pressed where the focus is.
    void pressKeyOf(const QString& key)
    {
        const QKeySequence keys = main->tbToolbar->item(key)->shortcut();
        ASSERT_FALSE(keys.isEmpty()) << key.toStdString();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : main;
        QTest::keySequence(target, keys);
        QCoreApplication::processEvents();
    }

    void lookAtModal()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && m_looking && dialog != m_looked)
            dialog->reject(); // one a button of the dialog looked at opened
        if (!dialog || !dialog->isVisible() || m_looking)
            return;
        m_looking = true;
        m_looked = dialog;
        if (enterSweep) {
            pressEnterOnButton(dialog);
            if (dialog->isVisible())
                dialog->reject();
            m_looking = false;
            return;
        }
        DialogSeen seen;
        seen.cls = classOf(dialog);
        seen.command = opening;
        seen.focus = nameOf(dialog->focusWidget());
        seen.topLeft = nameOf(topLeftBox(dialog));
        if (walkDialogs) {
            // The dialog's Tab order, as Qt follows it.
            for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain())
                if (dialog->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog)
                    && w->isEnabled())
                    seen.tabs << nameOf(w);
        }
        dialogs << seen;
        if (dialog->isVisible())
            dialog->reject();
        m_looking = false;
    }

    // The dialog's push and tool buttons that Tab reaches, in its Tab order.
    static QList<QAbstractButton*> tabButtons(QDialog* dialog)
    {
        QList<QAbstractButton*> buttons;
        for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
            auto* button = qobject_cast<QAbstractButton*>(w);
            if (!qobject_cast<QPushButton*>(w) && !qobject_cast<QToolButton*>(w))
                button = nullptr;
            if (button && dialog->isAncestorOf(button) && (button->focusPolicy() & Qt::TabFocus)
                && button->isVisibleTo(dialog) && button->isEnabled() && !buttons.contains(button))
                buttons << button;
        }
        return buttons;
    }
    // Enter on the dialog's button of the sweep's turn, with the focus on it: that button alone is pressed.
    void pressEnterOnButton(QDialog* dialog)
    {
        const QList<QAbstractButton*> buttons = tabButtons(dialog);
        if (sweepButtons < 0)
            sweepButtons = int(buttons.size());
        if (sweepTurn >= buttons.size())
            return;
        QAbstractButton* button = buttons[sweepTurn];
        const QString name = classOf(dialog) + u'.' + nameOf(button) + u'(' + button->text() + u')';
        QList<std::shared_ptr<QSignalSpy>> spies;
        QStringList names;
        for (QAbstractButton* b : buttons) {
            spies << std::make_shared<QSignalSpy>(b, &QAbstractButton::clicked);
            names << nameOf(b);
        }
        // The key reaches the dialog only while it is the active window, as under the operator's hands.
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog)) {
            sweepFaults << name + QStringLiteral(": the dialog never became active");
            return;
        }
        // What the dialog posted on its opening (its first box taking the focus) runs first.
        for (int i = 0; i < 10 && !button->hasFocus(); ++i) {
            QCoreApplication::processEvents();
            button->setFocus();
        }
        if (!button->hasFocus()) {
            sweepFaults << name + QStringLiteral(": takes no focus");
            return;
        }
        QTest::keyClick(button, Qt::Key_Return);
        QStringList pressed;
        for (int i = 0; i < spies.size(); ++i)
            if (spies[i]->count() > 0)
                pressed << names[i];
        swept << name;
        if (pressed != QStringList { names[sweepTurn] })
            sweepFaults << name + QStringLiteral(": Enter pressed ") + pressed.join(u',');
    }

    std::function<void(TestDatabase&)> beforeStart; // what the fresh database holds before the start
    std::unique_ptr<ProgramByHand> program;
    frmMain* main = nullptr;
    ScriptedFileDialogs files;
    QTimer watch;
    QList<DialogSeen> dialogs;
    bool walkDialogs = false;
    QString opening; // the toolbar command last pressed
    bool enterSweep = false; // each dialog: Enter on its button of the turn, then cancelled
    int sweepTurn = 0;
    int sweepButtons = -1; // the buttons of the dialog of the sweep, once seen
    QStringList swept; // dialog.button pressed by Enter
    QStringList sweepFaults;

private:
    bool m_looking = false;
    QDialog* m_looked = nullptr;
};

} // namespace

// Every editor dialog that New, Copy or Modify of a module window opens has the focus in its first
// box, the one shown highest up and leftmost, and Tab goes through its boxes before its buttons.
TEST_F(KeyboardByHand, EveryEditorDialogOpensWithTheFocusInItsFirstBox)
{
    walkDialogs = true;
    for (const QString& key : moduleCommands(*main->cmdBar)) {
        open(key);
        for (const QString& button : QStringList { "New", "Cancel", "Copy", "Cancel", "Modify", "Cancel" }) {
            if (!pressable(button))
                continue;
            opening = button;
            ClickToolbarButton(button);
            QCoreApplication::processEvents();
        }
        main->OpenToolGroup(1);
    }
    // The first box of each dialog, by class.
    const QMap<QString, QString> firstBoxes {
        { "frmCampusEdit", "txtCampusName" },
        { "frmCloseDayEdit", "txtCloseDayEdit_0" },
        { "frmComputerEdit", "txtName" },
        { "frmGroupRuleNew", "cmbGroupId" },
        { "frmNewClsComp", "txtName" },
        { "frmPressEdit", "txtPress_0" },
        { "frmReaderTypeEdit", "txtReaderType_0" },
        { "frmRuleEditNew", "txtField_0" },
        { "frmRuleNew", "QTableView" },
        { "frmUserEdit", "txtName_0" },
        { "frmWordEdit", "txtWordEdit_1" },
    };
    // Where Modify fixes the key box, the first box is the one after it.
    const QMap<QString, QString> firstBoxesOfModify {
        { "frmUserEdit", "txtName_1" },
    };
    QStringList classes;
    for (const DialogSeen& seen : std::as_const(dialogs)) {
        SCOPED_TRACE(seen.cls.toStdString() + " tabs " + seen.tabs.join(u' ').toStdString());
        classes << seen.cls;
        EXPECT_EQ(seen.focus, seen.topLeft);
        const QString first = seen.command == QLatin1String("Modify") && firstBoxesOfModify.contains(seen.cls)
            ? firstBoxesOfModify.value(seen.cls)
            : firstBoxes.value(seen.cls);
        EXPECT_EQ(seen.focus, first) << "the table, after " << seen.command.toStdString();
        EXPECT_TRUE(seen.buttonsLast());
    }
    classes.removeDuplicates();
    classes.sort();
    EXPECT_EQ(classes, QStringList(firstBoxes.keys()));
}

// Enter on a button with the focus presses that button, in every editor dialog that New, Copy or Modify
// of a module window opens: each dialog is opened once for each of its buttons, the focus put on that
// button and Enter pressed. Neither the dialog's default (OK) nor any other button is pressed instead.
TEST_F(KeyboardByHand, EnterOnEveryButtonOfEveryEditorDialogPressesThatButton)
{
    enterSweep = true;
    for (const QString& key : moduleCommands(*main->cmdBar)) {
        open(key);
        for (const QString& command : QStringList { "New", "Copy", "Modify" }) {
            sweepButtons = -1;
            for (sweepTurn = 0; (sweepButtons < 0 || sweepTurn < sweepButtons) && pressable(command); ++sweepTurn) {
                opening = command;
                ClickToolbarButton(command);
                QCoreApplication::processEvents();
                if (sweepButtons < 0)
                    break; // no dialog opened
            }
        }
        main->OpenToolGroup(1);
    }
    EXPECT_EQ(sweepFaults, QStringList());
    // The buttons that keep away from the default were among those pressed.
    for (const char* button : { "frmRuleEditNew.cmdCancel(取消(&C))", "frmNewClsComp.cmdNew(新增(&N))",
             "frmUserEdit.cmdSelectAll(全选)", "frmUserEdit.cmdType(…)", "frmComputerEdit.cmdCancel(取消(&C))" })
        EXPECT_TRUE(swept.contains(QString::fromUtf8(button))) << button << "\n" << swept.join(u'\n').toStdString();
}

// Tab, and then Shift+Tab, from the first box of every module window go through the window, its
// grids cell by cell, and come back round to where they began: no box or grid keeps the focus, and no
// key opens a window or asks a question.
TEST_F(KeyboardByHand, TabGoesRoundEveryModuleWindowWithoutATrapOrAWindowOpened)
{
    constexpr int kMostKeys = 3000;
    for (const QString& key : moduleCommands(*main->cmdBar)) {
        open(key);
        ModuleWindow* window = main->ActiveChildForm();
        ASSERT_NE(window, nullptr) << key.toStdString();
        QWidget* first = FirstChangeableBox(window);
        if (!first) {
            for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
                    first = w;
                    break;
                }
        }
        if (!first)
            continue;
        for (const bool back : { false, true }) {
            SCOPED_TRACE(key.toStdString() + (back ? " Shift+Tab" : " Tab"));
            const int messagesBefore = program->messages.count();
            const qsizetype dialogsBefore = dialogs.size();
            first->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            QWidget* start = QApplication::focusWidget();
            ASSERT_NE(start, nullptr);
            QStringList visited;
            QStringList unseen;
            bool cameBack = false;
            for (int i = 0; i < kMostKeys; ++i) {
                QWidget* at = QApplication::focusWidget();
                if (!at)
                    break;
                if (back)
                    QTest::keyClick(at, Qt::Key_Backtab, Qt::ShiftModifier);
                else
                    QTest::keyClick(at, Qt::Key_Tab);
                QWidget* now = QApplication::focusWidget();
                if (now == start) {
                    cameBack = true;
                    break;
                }
                if (visited.isEmpty() || visited.last() != nameOf(now))
                    visited << nameOf(now);
                // The focus is on a widget that shows.
                if (now && !now->isVisible())
                    unseen << nameOf(now);
            }
            EXPECT_TRUE(cameBack) << "went through " << visited.mid(0, 40).join(u' ').toStdString();
            unseen.removeDuplicates();
            EXPECT_TRUE(unseen.isEmpty()) << "focus out of sight in " << unseen.join(u' ').toStdString();
            EXPECT_EQ(program->messages.count(), messagesBefore);
            EXPECT_EQ(dialogs.size(), dialogsBefore);
            EXPECT_EQ(main->ActiveChildForm(), window);
        }
        main->OpenToolGroup(1);
    }
}

// Each command of the Standard toolbar that is on in a module window is given by its key, the
// platform's own, and its tip shows the key: New, Modify, Delete, Save, Cancel, Print.
TEST_F(KeyboardByHand, EveryToolbarCommandOfAModuleWindowIsGivenByItsKey)
{
    const QStringList keyed { "New", "Modify", "Delete", "Save", "Cancel", "Print" };
    for (const QString& button : keyed) {
        const CommandItem* item = main->tbToolbar->item(button);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->toolTip().contains(item->shortcut().toString(QKeySequence::NativeText)))
            << item->toolTip().toStdString();
    }
    EXPECT_EQ(main->tbToolbar->item("New")->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(main->tbToolbar->item("Modify")->shortcut(), QKeySequence(QKeySequence::Open));

    QSignalSpy commands(main->tbToolbar, &CommandBar::itemClicked);
    QStringList given;
    for (const QString& key : moduleCommands(*main->cmdBar)) {
        open(key);
        ModuleWindow* window = main->ActiveChildForm();
        ASSERT_NE(window, nullptr);
        // The keys go to where the focus is in the window: its list, else the window itself.
        const auto focusWindow = [&] {
            main->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(main));
            auto* list = window->findChild<QAbstractItemView*>();
            if (list && list->isVisible())
                list->setFocus();
            else
                window->setFocus();
            QCoreApplication::processEvents();
        };
        // New, Save and Cancel, Modify, Save and Cancel, Delete (declined) and Print while each is on.
        for (const QString& button :
            QStringList { "New", "Save", "Cancel", "Modify", "Save", "Cancel", "Delete", "Print" }) {
            if (!pressable(button))
                continue;
            focusWindow();
            commands.clear();
            pressKeyOf(button);
            EXPECT_EQ(commands.value(0).value(0).toString(), button)
                << key.toStdString() << " focus in " << nameOf(QApplication::focusWidget()).toStdString() << ' '
                << classOf(QApplication::activeModalWidget()).toStdString();
            given << button;
        }
        main->OpenToolGroup(1);
    }
    given.removeDuplicates();
    given.sort();
    EXPECT_EQ(given, (QStringList { "Cancel", "Delete", "Modify", "New", "Print", "Save" }));
}

// Enter on a row of a list does what its double-click does: the operators' list opens the row's
// editor.
TEST_F(KeyboardByHand, EnterOnAListRowOpensWhatADoubleClickOpens)
{
    ASSERT_TRUE(main->OpenModule(QStringLiteral("User")));
    ModuleWindow* window = main->ActiveChildForm();
    ASSERT_NE(window, nullptr);
    auto* list = window->findChild<QAbstractItemView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->model()->rowCount(), 0);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_FALSE(dialogs.isEmpty()) << "no dialog came";
    EXPECT_EQ(dialogs.last().cls, QStringLiteral("frmUserEdit"));
}

// The book-number row dialog, which the maxima window opens for an added row, has the focus in its
// first box too.
TEST_F(KeyboardByHand, TheBookNumberRowDialogOpensWithTheFocusInItsFirstBox)
{
    watch.stop(); // the dialog is looked at here
    frmClassEdit dialog(main);
    gClassEditMode = kClassEditAdd;
    dialog.Form_Load();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(nameOf(dialog.focusWidget()), nameOf(topLeftBox(&dialog)));
    EXPECT_FALSE(qobject_cast<QPushButton*>(dialog.focusWidget()));
    dialog.reject();
}

// The same librarian on a database with two locations and two reader types: the lists of locations and
// reader types, empty on a fresh database, have a choice to make.
class KeyboardByHandWithLists : public KeyboardByHand
{
protected:
    KeyboardByHandWithLists()
    {
        beforeStart = [](TestDatabase&) {
            for (const char* sql :
                { "INSERT INTO location_lst (location, location_name) VALUES ('A0001', '东区阅览室')",
                    "INSERT INTO location_lst (location, location_name) VALUES ('A0002', '西区阅览室')",
                    "INSERT INTO reader_type (redr_type_code, redr_type_name) VALUES ('01', '本科生')",
                    "INSERT INTO reader_type (redr_type_code, redr_type_name) VALUES ('02', '研究生')" })
                ASSERT_EQ(LIB_DB_Execute(QString::fromUtf8(sql), 0), 0) << sql << ": " << gErrDesc.toStdString();
        };
    }
};


// Escape in an open drop-down list of any module window closes the list and nothing else: no command
// of the window runs behind it (its Cancel, which would ask to drop the edits), no question comes, and
// the window's edits stay as they were. Each list is first given another item by its keys (Return takes
// the entry the arrow reached and closes the list), which marks an edit where the window keeps one, so
// that Cancel is on when Escape comes.
TEST_F(KeyboardByHandWithLists, EscapeInAnOpenListOfAModuleWindowClosesOnlyTheList)
{
    QSignalSpy commands(main->tbToolbar, &CommandBar::itemClicked);
    QStringList checked;
    for (const QString& key : moduleCommands(*main->cmdBar)) {
        open(key);
        ModuleWindow* window = main->ActiveChildForm();
        ASSERT_NE(window, nullptr) << key.toStdString();
        for (QComboBox* list : window->findChildren<QComboBox*>()) {
            if (!list->isVisible() || !list->isEnabled() || list->count() < 2)
                continue;
            const std::string where = key.toStdString() + " " + nameOf(list).toStdString();
            main->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(main));
            list->setFocus();
            QTest::keyClick(list, Qt::Key_F4);
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr) << where;
            QWidget* inList = popup->focusWidget() ? popup->focusWidget() : popup;
            QTest::keyClick(inList, list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
            const int reached = list->view()->currentIndex().row();
            QTest::keyClick(inList, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << where << ": Return closes the list";
            EXPECT_EQ(list->currentIndex(), reached) << where << ": Return takes the entry reached";
            EXPECT_EQ(list->currentText(), list->itemText(reached)) << where;
            if (QApplication::activeModalWidget() || !list->isVisible())
                continue; // the choice opened or changed something else: the list is walked no further
            const bool cancelOn = pressable(QStringLiteral("Cancel"));
            const int chosen = list->currentIndex();
            const int asked = program->messages.count();
            list->setFocus();
            QTest::keyClick(list, Qt::Key_F4);
            popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr) << where;
            commands.clear();
            QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << where;
            EXPECT_TRUE(commands.isEmpty()) << where << " ran " << commands.value(0).value(0).toString().toStdString();
            EXPECT_EQ(program->messages.count(), asked) << where;
            EXPECT_EQ(list->currentIndex(), chosen) << where;
            EXPECT_EQ(pressable(QStringLiteral("Cancel")), cancelOn) << where;
            checked << QString::fromStdString(where);
        }
        main->OpenToolGroup(1);
    }
    // The lists a choice in which changes nothing else: each of them was walked.
    for (const char* list : { "mnuSystemBaseParam cmbBaseParam", "L24 cmbSortCode", "mnuCirculateCurrent cmbReaderType" })
        EXPECT_TRUE(checked.contains(QString::fromUtf8(list))) << list << " in " << checked.join(u',').toStdString();
}
