// A librarian at the keyboard alone, on a database with a few codes of each kind, logged in as ROOT:
// every drop-down list of every window opened with F4, moved with an arrow and taken with Enter, with
// the window's commands pressed while the list is open; every tabbed module window's tabs changed by
// Ctrl+Tab and Ctrl+PageDown from inside its pages. Each key's test says what the key did.
#include "ByHandSupport.h"
#include "commands/MenuDispatch.h"
#include "commands/frmFindText.h"
#include "core/LibDb.h"
#include "marcexchange/WizardNavigation.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/CommandBand.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandItem.h"
#include "platform/widgets/PathChooser.h"
#include "shell/MainWindowTables.h"
#include "shell/ModuleWindow.h"
#include "shell/frmMain.h"
#include "support/GridActions.h"
#include "support/ScriptedFileDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

QString kindOf(const QObject* object)
{
    return QString::fromLatin1(object->metaObject()->className());
}

// The menu entries that open a module window.
QStringList moduleEntries(const CommandBar& menu)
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

// The open list's view, which the keys reach while the list is open.
QWidget* openList()
{
    QWidget* popup = QApplication::activePopupWidget();
    return popup && popup->focusWidget() ? popup->focusWidget() : popup;
}

// A few codes of each kind the lists offer.
void seedCodes(TestDatabase&)
{
    for (const char* sql : {
             "INSERT INTO location_lst (location, location_name) VALUES ('A0001', '东区阅览室'), ('A0002', "
             "'西区阅览室')",
             "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('A0001', '3', '000'), ('A0002', '3', "
             "'001')",
             "INSERT INTO reader_type (redr_type_code, redr_type_name) VALUES ('01', '本科生'), ('02', '研究生')",
             "INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('G1', '东区', '1'), ('G2', '西区', "
             "'1')",
             "INSERT INTO department (dep_id, dep_name, use_flag) VALUES ('D1', '文学院', '1'), ('D2', '理学院', "
             "'1')",
             "INSERT INTO lib_worker (wkr_no, wkr_name, code1, wkr_dept) VALUES ('C1', '流通员', '4', '流通部')",
         })
        ASSERT_EQ(LIB_DB_Execute(QString::fromUtf8(sql), 0), 0) << sql << ": " << gErrDesc.toStdString();
}

class ListKeysByHand : public ::testing::TestWithParam<TestBackend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestBackend::Postgres && TestPostgresUri().isEmpty())
            GTEST_SKIP() << "OSTREL_TEST_PG is not set";
        // The lists of drives show the root alone, whatever volumes this machine has mounted: a second
        // drive taken by keys would move the import wizard's file step away from its file.
        ShowDrivesInsteadOfVolumes({ QDir::rootPath() });
        program = std::make_unique<ProgramByHand>(GetParam(), seedCodes);
        main = program->main();
        ASSERT_NE(main, nullptr);
        files.cancelUnscripted();
        // Edits are discarded when a window asks about them; every other question is declined.
        program->messages.answerUnscriptedWith([](const MessagePrompt& m) {
            return m.code == QLatin1String("WCM001") || m.code == QLatin1String("WCM003") ? PromptAnswer::Ok
                                                                                          : m.escapeAnswer;
        });
        commands = std::make_unique<QSignalSpy>(main->tbToolbar, &CommandBar::itemClicked);
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [this] { lookAtModal(); });
        watch.start();
    }
    void TearDown() override
    {
        watch.stop();
        commands.reset();
        if (program)
            program->messages.answerUnscriptedWith({});
        program.reset();
        ShowDrivesInsteadOfVolumes({});
    }

    bool pressable(const QString& key) const
    {
        QWidget* button = main->tbToolbar->widgetForItem(key);
        return button && button->isVisible() && button->isEnabled();
    }

    // One list by keys: F4 opens it, an arrow moves to the next entry (the one before on the last), the
    // window's Delete, Ctrl+S and Ctrl+N run nothing while it is open, Enter takes the entry and closes
    // the list. Then, where the choice left the list in place, Escape closes it leaving the entry and F4
    // closes it again.
    void walk(QComboBox* box, const QString& where)
    {
        if (!box->isVisible() || !box->isEnabled() || box->count() < 2) {
            passed << QStringLiteral("%1 (%2 entries%3)")
                          .arg(where)
                          .arg(box->count())
                          .arg(box->isEnabled() && box->isVisible() ? QString() : QStringLiteral(", off"));
            return;
        }
        const std::string at = where.toStdString();
        QPointer<QComboBox> list = box;
        QWidget* modal = QApplication::activeModalWidget();
        const int before = box->currentIndex();
        const Qt::Key arrow = before + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up;
        box->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(box->window())) << at;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4);
        if (!openList()) {
            ADD_FAILURE() << at << ": F4 opened no list";
            return;
        }
        QTest::keyClick(openList(), arrow);
        // The entry the arrow reached (from the first entry where none was chosen).
        const int target = box->view()->currentIndex().row();
        EXPECT_NE(target, before) << at << ": the arrow moves in the list";
        commands->clear();
        const int asked = program->messages.count();
        const struct
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } windowKeys[] = { { Qt::Key_Delete, Qt::NoModifier }, { Qt::Key_S, Qt::ControlModifier },
            { Qt::Key_N, Qt::ControlModifier } };
        for (const auto& k : windowKeys) {
            QTest::keyClick(openList(), k.key, k.modifiers);
            EXPECT_NE(QApplication::activePopupWidget(), nullptr) << at << ": the list stays open";
            if (!openList())
                return;
        }
        EXPECT_TRUE(commands->isEmpty()) << at << " ran " << commands->value(0).value(0).toString().toStdString();
        EXPECT_EQ(program->messages.count(), asked) << at;
        EXPECT_EQ(QApplication::activeModalWidget(), modal) << at;
        QTest::keyClick(openList(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << at << ": Enter closes the list";
        if (!list)
            return;
        EXPECT_EQ(box->currentIndex(), target) << at << ": Enter takes the entry reached";
        EXPECT_EQ(box->currentText(), box->itemText(target)) << at << ": the box shows it";
        taken << where;
        if (QApplication::activeModalWidget() != modal || !box->isVisible() || !box->isEnabled())
            return; // the choice opened or changed something else: the list is walked no further
        const int chosen = box->currentIndex();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4);
        if (!openList())
            return;
        QTest::keyClick(openList(), arrow == Qt::Key_Down ? Qt::Key_Up : Qt::Key_Down);
        commands->clear();
        QTest::keyClick(openList(), Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << at << ": Escape closes the list";
        EXPECT_TRUE(commands->isEmpty()) << at;
        EXPECT_EQ(QApplication::activeModalWidget(), modal) << at << ": Escape closes only the list";
        if (!list || !box->isVisible())
            return;
        EXPECT_EQ(box->currentIndex(), chosen) << at << ": Escape leaves the entry";
        QTest::keyClick(box, Qt::Key_F4);
        if (openList()) {
            QTest::keyClick(openList(), Qt::Key_F4);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << at << ": F4 closes the list";
            EXPECT_EQ(box->currentIndex(), chosen) << at;
        }
    }

    // Every list of the window, and the first writable list cell of each of its grids.
    void walkWindow(QWidget* window, const QString& name)
    {
        for (QComboBox* box : window->findChildren<QComboBox*>()) {
            if (box->window() != window->window()
                || qobject_cast<QAbstractItemView*>(box->parentWidget()->parentWidget()))
                continue; // another window's, or a cell's box
            walk(box, name + u' ' + (box->objectName().isEmpty() ? kindOf(box) : box->objectName()));
        }
        for (DataGrid* grid : window->findChildren<DataGrid*>()) {
            for (int col = 1; col <= grid->maxCols(); ++col) {
                if (grid->columnType(col) != GridCellType::Combo || !grid->isVisible())
                    continue;
                const QString where = name + u' ' + grid->objectName() + QStringLiteral(" cell");
                int row = 1;
                while (row <= grid->maxRows() && grid->isCellLocked(row, col))
                    ++row;
                if (row > grid->maxRows()) {
                    passed << where + QStringLiteral(" (no row)");
                    continue;
                }
                // The keys go to the window in front: a dialog just shown becomes so a moment later (on a
                // loaded machine, after this walk began), and until then its grid's editor takes no focus.
                grid->window()->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(grid->window())) << where.toStdString();
                grid->view()->setFocus();
                grid->setActiveCell(row, col);
                QTest::keyClick(grid->view(), Qt::Key_F2);
                // Whether a list box came is checked just below, with the cell named.
                (void)QTest::qWaitFor(
                    [] { return qobject_cast<QComboBox*>(QApplication::focusWidget()) != nullptr; }, 60000);
                auto* cellBox = qobject_cast<QComboBox*>(QApplication::focusWidget());
                if (!cellBox) {
                    ADD_FAILURE() << where.toStdString() << ": F2 opened no list box";
                    continue;
                }
                walk(cellBox, where);
                const QString shown = cellBox->currentText();
                PressKeyInGrid(Qt::Key_Return);
                EXPECT_EQ(grid->text(row, col), shown) << where.toStdString() << ": the cell holds the entry taken";
            }
        }
    }

    // A dialog that comes is walked, then left: a wizard's step goes on to the next step, any other is
    // cancelled. A step is left by a click that runs once this look has returned: until it has, the step
    // is still the one in front and a look that comes meanwhile (the watch is due again at once after a
    // long walk on a loaded machine) leaves it alone, or it would be clicked on twice and the wizard
    // skip a step.
    void lookAtModal()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || looking || dialog == leaving)
            return;
        looking = true;
        QPointer<QDialog> open = dialog;
        // A dialog deleted since is not this one, even at the same address.
        seen.removeAll(nullptr);
        if (!seen.contains(open)) {
            seen.append(open);
            dialogs << kindOf(dialog);
            prepare(dialog);
            walkWindow(dialog, kindOf(dialog));
        }
        auto* step = qobject_cast<WizardStep*>(open.data());
        QPushButton* way = nullptr;
        if (step && step->cmdNext && step->cmdNext->isVisible() && step->cmdNext->isEnabled() && stepsWalked++ < 8)
            way = step->cmdNext;
        else if (step && step->cmdExit)
            way = step->cmdExit;
        if (way) {
            leaving = open;
            QTimer::singleShot(0, way, [this, way] {
                leaving = nullptr;
                way->click();
            });
        } else if (open && open->isVisible()) {
            open->reject();
        }
        looking = false;
    }
    // The list whose entries come from the operator's own use: the operators who logged in on this
    // computer.
    static void prepare(QDialog* dialog)
    {
        if (kindOf(dialog) == QLatin1String("frmSysLogo"))
            if (auto* box = dialog->findChild<QComboBox*>(QStringLiteral("cboUser")); box && box->count() < 2)
                box->addItems({ QStringLiteral("ROOT"), QStringLiteral("LIB1") });
    }

    std::unique_ptr<ProgramByHand> program;
    frmMain* main = nullptr;
    ScriptedFileDialogs files;
    std::unique_ptr<QSignalSpy> commands;
    QTimer watch;
    QList<QPointer<QDialog>> seen;
    QPointer<QDialog> leaving; // the step a click is on its way to
    bool looking = false;
    int stepsWalked = 0;
    QStringList taken; // the lists an entry was taken from by keys
    QStringList passed; // the lists with nothing to choose, and why
    QStringList dialogs; // the dialogs walked
};

} // namespace

// Every module window's lists, those of the dialogs its New and Modify open, those of the tools, the
// wizards' steps, the login window and the find window: each opened, moved and taken by keys alone.
TEST_P(ListKeysByHand, EveryListOfEveryWindowIsOpenedMovedAndTakenByKeys)
{
    QSet<QString> editorsOpened; // a window on one of its tabs opens its editors once
    for (const QString& key : moduleEntries(*main->cmdBar)) {
        ChooseMenuCommand(*main->cmdBar, key, MenuHand::Mouse);
        QCoreApplication::processEvents();
        ModuleWindow* window = main->ActiveChildForm();
        ASSERT_NE(window, nullptr) << key.toStdString();
        walkWindow(window, key);
        if (main->cmbSearchPress->isVisible())
            walk(main->cmbSearchPress, key + QStringLiteral(" cmbSearchPress"));
        const QString shown
            = kindOf(window) + u' ' + QString::number(window->tabControl() ? window->tabControl()->currentIndex() : 0);
        if (editorsOpened.contains(shown)) {
            main->OpenToolGroup(1);
            continue;
        }
        editorsOpened << shown;
        for (const QString& button : { QStringLiteral("New"), QStringLiteral("Modify") }) {
            if (!pressable(button) || main->ActiveChildForm() != window)
                continue;
            ClickToolbarButton(button);
            QCoreApplication::processEvents();
        }
        main->OpenToolGroup(1);
    }
    for (const ToolLauncher& tool : ToolLaunchers()) {
        stepsWalked = 0;
        main->LaunchTool(tool.toolKey);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << tool.toolKey.toStdString();
    }
    ChooseMenuCommand(*main->cmdBar, QStringLiteral("mnuLogin"), MenuHand::Mouse);
    QCoreApplication::processEvents();
    ChooseMenuCommand(*main->cmdBar, QStringLiteral("mnuFindText"), MenuHand::Mouse);
    QCoreApplication::processEvents();
    frmFindText* find = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmFindText*>(w); f && f->isVisible())
            find = f;
    ASSERT_NE(find, nullptr);
    find->cmbValue->addItems({ QStringLiteral("中图法"), QStringLiteral("科图法") }); // texts searched for before
    walkWindow(find, QStringLiteral("frmFindText"));
    find->close();

    std::sort(taken.begin(), taken.end());
    // The lists taken from, by window: every list of the program that offers a choice on this database.
    for (const char* list : {
             "L24 cmbSortCode", // 流通基本代码管理's class ranges
             "frmCallNoMaxNo cmbCls",
             "frmCallNoMaxNo cmbDocType",
             "frmCampusEdit cmbTakeLocation", // 校区管理 → 新增 → 取书地
             "frmComputerEdit cboLoca",
             "frmExport03 cboCountryCode",
             "frmExport03 cboDocType",
             "frmExport03 cboLangCode",
             "frmExport03 cboMarcType",
             "frmExport03 cboUseFlag",
             "frmFindText QComboBox",
             "frmGroupRuleNew cmbGroupId",
             "frmImport03 cboCountryCode",
             "frmImport03 cboDocType",
             "frmImport03 cboLangCode",
             "frmImport03 cboMarcType",
             "frmImport03 cboUseFlag",
             "frmMarcData cboDocType",
             "frmMarcFieldConversion cboDocType",
             "frmMarcFieldConversion cboLangCode",
             "frmMarcFieldOutput cboDocType",
             "frmMarcFieldOutput cboLangCode",
             "frmPressEdit cmbCountry",
             "frmSomeTool cboSelect",
             "frmSysLogo cboUser", // the login box
             "frmUserEdit cmbDept",
             "mnuCirculateCurrent cmbReaderType",
             "mnuCirculateOpenClose cboLoca1",
             "mnuSystemBaseParam cmbBaseParam",
             "mnuSystemPress cmbSearchPress",
         })
        EXPECT_TRUE(taken.contains(QString::fromUtf8(list))) << list;
    std::cout << "taken by keys: " << taken.join(u',').toStdString()
              << "\nnothing to choose: " << passed.join(u',').toStdString()
              << "\ndialogs: " << dialogs.join(u',').toStdString() << std::endl;
}

namespace {

class TabKeysByHand : public ListKeysByHand
{
};

} // namespace

// In every module window with tabs, Ctrl+Tab and Ctrl+PageDown show the next tab and Ctrl+Shift+Tab and
// Ctrl+PageUp the one before, with the focus in the page shown: in its grid where it has one.
TEST_P(TabKeysByHand, EveryTabbedModuleWindowChangesItsTabByKeysFromInsideAPage)
{
    QStringList windows;
    for (const QString& key : moduleEntries(*main->cmdBar)) {
        ChooseMenuCommand(*main->cmdBar, key, MenuHand::Mouse);
        QCoreApplication::processEvents();
        ModuleWindow* window = main->ActiveChildForm();
        ASSERT_NE(window, nullptr) << key.toStdString();
        QTabWidget* tabs = window->tabControl();
        if (!tabs || tabs->count() < 2) {
            main->OpenToolGroup(1);
            continue;
        }
        if (windows.contains(kindOf(window))) {
            main->OpenToolGroup(1);
            continue;
        }
        windows << kindOf(window);
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        const struct
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int step;
        } keys[] = {
            { Qt::Key_Tab, Qt::ControlModifier, 1 },
            { Qt::Key_PageDown, Qt::ControlModifier, 1 },
            { Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1 },
            { Qt::Key_PageUp, Qt::ControlModifier, -1 },
        };
        for (const auto& k : keys) {
            const int from = tabs->currentIndex();
            QWidget* page = tabs->currentWidget();
            // The focus in the page: its grid, else the first box that takes it.
            QWidget* inPage = nullptr;
            if (auto* grid = page->findChild<DataGrid*>(); grid && grid->isVisible())
                inPage = grid->view();
            for (QWidget* w = page->nextInFocusChain(); !inPage && w && w != page; w = w->nextInFocusChain())
                if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                    inPage = w;
            ASSERT_NE(inPage, nullptr) << key.toStdString() << " tab " << from;
            inPage->setFocus();
            const std::string where = key.toStdString() + " from tab " + std::to_string(from) + " in "
                + kindOf(QApplication::focusWidget()).toStdString();
            QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
            QCoreApplication::processEvents();
            int expected = from;
            for (int i = 1; i < tabs->count(); ++i) {
                const int tab = ((from + k.step * i) % tabs->count() + tabs->count()) % tabs->count();
                if (tabs->isTabEnabled(tab) && tabs->isTabVisible(tab)) {
                    expected = tab;
                    break;
                }
            }
            EXPECT_EQ(tabs->currentIndex(), expected) << where;
        }
        main->OpenToolGroup(1);
    }
    windows.sort();
    EXPECT_EQ(
        windows, (QStringList { "frmBaseCode", "frmCircBase", "frmLocationSort", "frmMarcIndex", "frmOpenClose" }));
}

OSTREL_BOTH_BACKENDS(ListKeysByHand);
OSTREL_BOTH_BACKENDS(TabKeysByHand);
