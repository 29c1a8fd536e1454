// Every list window under one rule, worked by hand on both databases: Modify, Delete, Copy, Enter and
// a double click take the highlighted row, and nothing while no row is highlighted. A Ctrl+click takes
// the highlight off a row and leaves its focus frame; the commands then go off, and Del, Enter, the
// Modify key and a double click open no dialog, ask nothing and delete nothing. With a row highlighted
// they act on that row, and on no other.
#include "ByHandSupport.h"
#include "core/LibDb.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandItem.h"
#include "platform/widgets/NavigationTree.h"
#include "shell/ModuleWindow.h"
#include "shell/frmMain.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string_view>

namespace {

void seed(const QString& sql)
{
    EXPECT_EQ(LIB_DB_Execute(sql, 0), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
}

// Three rows in each list, R1, R2 and R3 in this order, told apart by the text of one column of the list.
void twoRowsInEachList(TestDatabase&)
{
    for (const char* sql : {
             "INSERT INTO location_lst (location, location_name) VALUES ('A0001', '东区书库')",
             "INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES ('A0001', 'R1-PC', '10.0.0.1')",
             "INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES ('A0001', 'R2-PC', '10.0.0.2')",
             "INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES ('A0001', 'R3-PC', '10.0.0.3')",
             "INSERT INTO lib_worker (wkr_no, wkr_name, wkr_flag) VALUES ('LR1', '甲', '1')",
             "INSERT INTO lib_worker (wkr_no, wkr_name, wkr_flag) VALUES ('LR2', '乙', '1')",
             "INSERT INTO lib_worker (wkr_no, wkr_name, wkr_flag) VALUES ('LR3', '丙', '1')",
             "INSERT INTO reader_type (redr_type_code, redr_type_name, code_use_flag) VALUES ('01', 'R1读者', '1')",
             "INSERT INTO reader_type (redr_type_code, redr_type_name, code_use_flag) VALUES ('02', 'R2读者', '1')",
             "INSERT INTO reader_type (redr_type_code, redr_type_name, code_use_flag) VALUES ('03', 'R3读者', '1')",
             "INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, rule_flag) "
             "VALUES ('0000000001', 'R1规则', 'D', 30, '1')",
             "INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, rule_flag) "
             "VALUES ('0000000002', 'R2规则', 'D', 60, '1')",
             "INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, rule_flag) "
             "VALUES ('0000000003', 'R3规则', 'D', 90, '1')",
             "INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id, remark) "
             "VALUES (1, '0000000009', '*', '*', '*', '', 'R1组合')",
             "INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id, remark) "
             "VALUES (2, '0000000009', '*', '*', '*', '', 'R2组合')",
             "INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id, remark) "
             "VALUES (3, '0000000009', '*', '*', '*', '', 'R3组合')",
             "INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0001', 'R1分馆', '1')",
             "INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0002', 'R2分馆', '1')",
             "INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0003', 'R3分馆', '1')",
             "INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) "
             "VALUES ('0001', '*', '*', 5)",
             "INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) "
             "VALUES ('0002', '*', '*', 6)",
             "INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) "
             "VALUES ('0003', '*', '*', 7)",
             "INSERT INTO press (press_code, press_name) VALUES ('7-01', 'R1出版社')",
             "INSERT INTO press (press_code, press_name) VALUES ('7-02', 'R2出版社')",
             "INSERT INTO press (press_code, press_name) VALUES ('7-03', 'R3出版社')",
         })
        seed(QString::fromUtf8(sql));
}

struct HighlightedList
{
    NavigationTree* frmMain::*tree;
    const char* node;
    const char* grid; // the list's object name
    int col; // the column that tells R1 from R2
    const char* r1;
    const char* r2;
    const char* r3;
    // How many rows the table stores of the list row holding the text (%1).
    const char* stored;
    QStringList rowCommands;
};

const QStringList kModifyDelete { QStringLiteral("Modify"), QStringLiteral("Delete") };
const QStringList kCopyModifyDelete { QStringLiteral("Copy"), QStringLiteral("Modify"), QStringLiteral("Delete") };

const HighlightedList kHighlightedLists[] = {
    { &frmMain::tvBaseSet, "SystemComputer", "spdComputer", 1, "R1-PC", "R2-PC", "R3-PC",
        "SELECT COUNT(*) FROM loca_comp_lst WHERE comp_name='%1'", kModifyDelete },
    { &frmMain::tvBaseSet, "SystemUser", "spdUser", 1, "LR1", "LR2", "LR3",
        "SELECT COUNT(*) FROM lib_worker WHERE wkr_no='%1'", kCopyModifyDelete },
    { &frmMain::tvRecycleParam, "CirculateReaderType", "spdReaderType", 2, "R1读者", "R2读者", "R3读者",
        "SELECT COUNT(*) FROM reader_type WHERE redr_type_name='%1'", kModifyDelete },
    { &frmMain::tvRecycleParam, "CirculateRuleEdit", "spdRuleEdit", 2, "R1规则", "R2规则", "R3规则",
        "SELECT COUNT(*) FROM circ_rule WHERE rule_name='%1'", kCopyModifyDelete },
    { &frmMain::tvRecycleParam, "CirculateRule", "spdRule", 7, "R1组合", "R2组合", "R3组合",
        "SELECT COUNT(*) FROM rule_comp WHERE remark='%1'", kModifyDelete },
    { &frmMain::tvRecycleParam, "CirculateGroupRule", "spdGroupRule", 1, "R1分馆", "R2分馆", "R3分馆",
        "SELECT COUNT(*) FROM group_rule_comp, loca_group WHERE group_id=r_group_id AND group_name='%1'",
        kModifyDelete },
    { &frmMain::tvBaseSet, "SystemPress", "spdPress", 2, "R1出版社", "R2出版社", "R3出版社",
        "SELECT COUNT(*) FROM press WHERE press_name='%1'", kModifyDelete },
};

int listRowOf(const DataGrid& grid, int col, const QString& text)
{
    return int(GridColumnTexts(grid, col).indexOf(text)) + 1;
}

class ListHighlightByHand : public ::testing::TestWithParam<TestBackend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestBackend::Postgres && TestPostgresUri().isEmpty())
            GTEST_SKIP() << "OSTREL_TEST_PG is not set";
        program = std::make_unique<ProgramByHand>(GetParam(), twoRowsInEachList);
        main = program->main();
        ASSERT_NE(main, nullptr);
        // Delete's question is answered OK; any other box is declined and recorded.
        program->messages.answerUnscriptedWith([](const MessagePrompt& m) {
            return m.code == QLatin1String("QCM003") ? PromptAnswer::Ok : m.escapeAnswer;
        });
        // Each dialog that opens is noted by its title and cancelled, or saved by its default button.
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible()) {
                dialogs << dialog->windowTitle();
                if (saveDialogs && typeIntoDialog)
                    typeIntoDialog(*dialog);
                if (saveDialogs)
                    for (QPushButton* button : dialog->findChildren<QPushButton*>())
                        if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                            button->click();
                            break;
                        }
                if (dialog->isVisible())
                    dialog->reject();
            }
        });
        watch.start();
    }
    void TearDown() override
    {
        watch.stop();
        if (program)
            program->messages.answerUnscriptedWith({});
        program.reset();
    }

    bool enabled(const QString& key) const
    {
        QWidget* button = main->tbToolbar->widgetForItem(key);
        return button && button->isVisible() && button->isEnabled();
    }
    // The list has the focus in the active main window, as after the operator's click on it (a
    // dialog just closed may have left another window active, and a key would then reach nothing).
    void focusList(DataGrid& grid)
    {
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        grid.view()->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), grid.view());
    }
    // The toolbar command's own key, pressed in the list.
    void pressKeyOf(DataGrid& grid, const QString& key)
    {
        const QKeySequence keys = main->tbToolbar->item(key)->shortcut();
        ASSERT_FALSE(keys.isEmpty()) << key.toStdString();
        focusList(grid);
        QTest::keySequence(grid.view(), keys);
        settle();
    }
    void press(DataGrid& grid, Qt::Key key)
    {
        focusList(grid);
        QTest::keyClick(grid.view(), key);
        settle();
    }
    // Lets a dialog opened by the last step come up, be noted and be cancelled.
    void settle() { ASSERT_TRUE(WaitForWatchTurns(watch)); }
    int stored(const HighlightedList& list, const char* text)
    {
        return StoredValue(QString::fromUtf8(list.stored).arg(QString::fromUtf8(text))).toInt();
    }
    DataGrid* open(const HighlightedList& list)
    {
        ClickSideBarNode(main->*list.tree, QString::fromLatin1(list.node));
        ModuleWindow* window = main->ActiveChildForm();
        return window ? window->findChild<DataGrid*>(QString::fromLatin1(list.grid)) : nullptr;
    }
    // With no row highlighted: every row command off, and Del, the Modify key, Enter and a double
    // click on the row with the focus frame open nothing, ask nothing and delete nothing.
    void expectNothingTaken(const HighlightedList& list, DataGrid& grid)
    {
        ASSERT_EQ(grid.selectedRows(), QList<int>()) << "no row is highlighted";
        for (const QString& key : list.rowCommands)
            EXPECT_FALSE(enabled(key)) << key.toStdString();
        const qsizetype boxes = program->messages.shown().size();
        const int focusRow = grid.activeRow();
        pressKeyOf(grid, QStringLiteral("Delete"));
        pressKeyOf(grid, QStringLiteral("Modify"));
        press(grid, Qt::Key_Return);
        press(grid, Qt::Key_Enter);
        if (focusRow >= 1) {
            // A double-click event on the row with the focus frame, right after the Ctrl+click that took
            // its highlight off (the press before it was that click's).
            QTest::mouseDClick(
                grid.view()->viewport(), Qt::LeftButton, Qt::ControlModifier, GridCellCenter(grid, focusRow, list.col));
            settle();
            EXPECT_EQ(grid.selectedRows(), QList<int>());
        }
        EXPECT_EQ(dialogs, QStringList());
        EXPECT_EQ(program->messages.shown().size(), boxes);
        EXPECT_EQ(stored(list, list.r1), 1);
        EXPECT_EQ(stored(list, list.r2), 1);
        dialogs.clear();
    }

    std::unique_ptr<ProgramByHand> program;
    frmMain* main = nullptr;
    QTimer watch;
    QStringList dialogs; // the titles of the dialogs opened, each cancelled at once
    bool saveDialogs = false; // each dialog is first saved by its default button (OK)
    std::function<void(QDialog&)> typeIntoDialog; // what is typed into a dialog before it is saved
};

// Types over the whole text of the dialog's box.
void typeOver(QDialog& dialog, const char* box, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(box));
    ASSERT_NE(edit, nullptr) << box;
    edit->setFocus();
    edit->selectAll();
    TypeText(edit, text);
}

TEST_P(ListHighlightByHand, EveryListTakesTheHighlightedRowAndNothingWhileNoneIs)
{
    for (const HighlightedList& list : kHighlightedLists) {
        SCOPED_TRACE(list.node);
        DataGrid* grid = open(list);
        ASSERT_NE(grid, nullptr);
        const QString r1 = QString::fromUtf8(list.r1);
        const QString r2 = QString::fromUtf8(list.r2);
        ASSERT_GT(listRowOf(*grid, list.col, r2), 0) << GridColumnTexts(*grid, list.col).join(u',').toStdString();

        // R2 clicked, then its highlight taken off by a Ctrl+click: the focus frame stays on R2.
        ClickGridCell(*grid, listRowOf(*grid, list.col, r2), list.col);
        for (const QString& key : list.rowCommands)
            EXPECT_TRUE(enabled(key)) << key.toStdString();
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
            GridCellCenter(*grid, listRowOf(*grid, list.col, r2), list.col));
        EXPECT_EQ(grid->activeRow(), listRowOf(*grid, list.col, r2));
        expectNothingTaken(list, *grid);

        // R1 highlighted: Enter and a double click open it; Del deletes it, and only it, after OK.
        ClickGridCell(*grid, listRowOf(*grid, list.col, r1), list.col);
        for (const QString& key : list.rowCommands)
            EXPECT_TRUE(enabled(key)) << key.toStdString();
        press(*grid, Qt::Key_Return);
        EXPECT_EQ(dialogs.size(), 1) << dialogs.join(u',').toStdString();
        dialogs.clear();
        DoubleClickGridCell(*grid, listRowOf(*grid, list.col, r1), list.col);
        settle();
        EXPECT_EQ(dialogs.size(), 1) << dialogs.join(u',').toStdString();
        dialogs.clear();
        ASSERT_EQ(grid->selectedRows(), QList<int> { listRowOf(*grid, list.col, r1) });
        pressKeyOf(*grid, QStringLiteral("Delete"));
        EXPECT_EQ(program->messages.argumentCodes().value(0), QStringLiteral("QCM003"));
        EXPECT_EQ(stored(list, list.r1), 0) << program->messages.arguments().join(u',').toStdString();
        EXPECT_EQ(stored(list, list.r2), 1);
        EXPECT_EQ(listRowOf(*grid, list.col, r1), 0);
        program->messages.clearShown();
        main->ActiveChildForm()->close();
    }
}

// A New cancelled in the workstations and the operators leaves no row highlighted: the row commands
// are off, and Enter, Del and a double click on the row with the focus frame take nothing.
TEST_P(ListHighlightByHand, ACancelledNewLeavesNoRowForTheCommands)
{
    for (const HighlightedList& list : { kHighlightedLists[0], kHighlightedLists[1] }) {
        SCOPED_TRACE(list.node);
        DataGrid* grid = open(list);
        ASSERT_NE(grid, nullptr);
        ClickGridCell(*grid, listRowOf(*grid, list.col, QString::fromUtf8(list.r2)), list.col);
        ClickToolbarButton(QStringLiteral("New"));
        settle();
        EXPECT_EQ(dialogs.size(), 1);
        dialogs.clear();
        expectNothingTaken(list, *grid);
        main->ActiveChildForm()->close();
    }
}

// After a Modify that saves, the list is read again and keeps the saved row highlighted; Del asks about
// that row by its name and deletes it alone, and the row that took its place is highlighted, so that the
// next Del takes what the operator sees highlighted and never row 1. After the last row, none is.
TEST_P(ListHighlightByHand, AModifyThatSavesAndADeleteKeepTheHighlightWhereTheOperatorLeftIt)
{
    saveDialogs = true;
    for (const HighlightedList& list : kHighlightedLists) {
        SCOPED_TRACE(list.node);
        DataGrid* grid = open(list);
        ASSERT_NE(grid, nullptr);
        const QString r2 = QString::fromUtf8(list.r2);
        const QString r3 = QString::fromUtf8(list.r3);
        const auto highlighted = [&] {
            const int row = grid->highlightedRow();
            return row > 0 ? grid->text(row, list.col) : QString();
        };
        // The row below R3, which takes its place when R3 goes: none when R3 is the last row.
        const int belowR3 = listRowOf(*grid, list.col, r3) + 1;
        const QString takesR3sPlace = belowR3 <= grid->maxRows() ? grid->text(belowR3, list.col) : QString();
        ClickGridCell(*grid, listRowOf(*grid, list.col, r2), list.col);
        pressKeyOf(*grid, QStringLiteral("Modify"));
        EXPECT_EQ(dialogs.size(), 1);
        dialogs.clear();
        EXPECT_EQ(highlighted(), r2) << program->messages.arguments().join(u',').toStdString();

        for (const QString& gone : { r2, r3 }) {
            program->messages.clearShown();
            pressKeyOf(*grid, QStringLiteral("Delete"));
            const QString asked = program->messages.arguments().value(0);
            EXPECT_TRUE(asked.startsWith(QLatin1String("QCM003")) && asked.contains(gone)) << asked.toStdString();
            EXPECT_TRUE(program->messages.texts().value(0).contains(gone));
            EXPECT_EQ(stored(list, gone.toUtf8().constData()), 0);
            EXPECT_EQ(stored(list, list.r1), 1);
        }
        EXPECT_EQ(stored(list, list.r3), 0);
        // R2 deleted, R3 took its place and was highlighted; R3 deleted, the row below it took its place, or
        // none did and no row is highlighted.
        EXPECT_EQ(highlighted(), takesR3sPlace);
        for (const QString& key : list.rowCommands)
            EXPECT_EQ(enabled(key), !takesR3sPlace.isEmpty()) << key.toStdString();
        program->messages.clearShown();
        main->ActiveChildForm()->close();
    }
}

// Another workstation adds a row that sorts above the highlighted one while the list is open: after a
// Modify that saves, the list is read again and the highlight is on the row modified, not on the row that
// now stands at its old number.
TEST_P(ListHighlightByHand, AReloadKeepsTheHighlightOnItsRowWhenARowWasAddedAboveIt)
{
    const struct
    {
        const char* node;
        QStringList added; // the statements of the other workstation
        const char* text; // the added row's text in the list's column
    } addedAbove[] = {
        { "SystemUser",
            { QStringLiteral("INSERT INTO lib_worker (wkr_no, wkr_name, wkr_flag) VALUES ('LR0', '零', '1')") },
            "LR0" },
        { "CirculateReaderType",
            { QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name, code_use_flag) VALUES ('00', "
                             "'R0读者', '1')") },
            "R0读者" },
        { "CirculateGroupRule",
            { QStringLiteral("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0000', 'R0分馆', '1')"),
                QStringLiteral("INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, "
                               "max_lend_qty) VALUES ('0000', '*', '*', 4)") },
            "R0分馆" },
        { "SystemPress", { QStringLiteral("INSERT INTO press (press_code, press_name) VALUES ('7-00', 'R0出版社')") },
            "R0出版社" },
    };
    saveDialogs = true;
    for (const HighlightedList& list : kHighlightedLists) {
        SCOPED_TRACE(list.node);
        const auto* added = std::find_if(std::begin(addedAbove), std::end(addedAbove),
            [&](const auto& a) { return qstrcmp(a.node, list.node) == 0; });
        if (added == std::end(addedAbove))
            continue; // the lists whose Modify reads every row again; the others show the row added at a later reading
        DataGrid* grid = open(list);
        ASSERT_NE(grid, nullptr);
        const QString r2 = QString::fromUtf8(list.r2);
        ClickGridCell(*grid, listRowOf(*grid, list.col, r2), list.col);
        for (const QString& sql : added->added)
            seed(sql);
        pressKeyOf(*grid, QStringLiteral("Modify"));
        EXPECT_EQ(dialogs.size(), 1);
        dialogs.clear();
        const int addedRow = listRowOf(*grid, list.col, QString::fromUtf8(added->text));
        EXPECT_GT(addedRow, 0) << "the list was read again";
        EXPECT_LT(addedRow, listRowOf(*grid, list.col, r2)) << "the row added sorts above";
        const int row = grid->highlightedRow();
        EXPECT_EQ(row > 0 ? grid->text(row, list.col) : QString(), r2);
        program->messages.clearShown();
        main->ActiveChildForm()->close();
    }
}

// A publisher whose code a Modify changed stays highlighted where the list, read again, sorts it, and so
// does one a New saved under a code another publisher holds: the next Del asks about it and deletes it,
// never the row that came to stand where it stood.
TEST_P(ListHighlightByHand, APublisherSavedUnderAChangedOrSharedCodeStaysHighlightedForTheNextDelete)
{
    saveDialogs = true;
    const HighlightedList& list = kHighlightedLists[6];
    ASSERT_EQ(std::string_view(list.grid), "spdPress");
    DataGrid* grid = open(list);
    ASSERT_NE(grid, nullptr);
    const auto highlighted = [&] {
        const int row = grid->highlightedRow();
        return row > 0 ? grid->text(row, list.col) : QString();
    };
    struct Step
    {
        const char* what;
        const char* clicked; // the row highlighted first
        const char* code;
        const char* name; // nullptr: as it was
        const char* command;
        const char* saved;
    } steps[] = {
        { "a Modify of 7-01 to 7-09", "R1出版社", "7-09", nullptr, "Modify", "R1出版社" },
        { "a New under 7-02, which R2 holds", "R3出版社", "7-02", "R4出版社", "New", "R4出版社" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        typeIntoDialog = [&](QDialog& dialog) {
            typeOver(dialog, "txtPress_0", QString::fromUtf8(step.code));
            if (step.name)
                typeOver(dialog, "txtPress_1", QString::fromUtf8(step.name));
            // A new publisher takes the first country of its list.
            if (auto* country = dialog.findChild<QComboBox*>(QStringLiteral("cmbCountry"));
                country && country->currentIndex() < 0) {
                country->setFocus();
                QTest::keyClick(country, Qt::Key_Down);
            }
        };
        ClickGridCell(*grid, listRowOf(*grid, list.col, QString::fromUtf8(step.clicked)), list.col);
        if (std::string_view(step.command) == "New")
            ClickToolbarButton(QStringLiteral("New"));
        else
            pressKeyOf(*grid, QString::fromLatin1(step.command));
        settle();
        typeIntoDialog = {};
        ASSERT_EQ(stored(list, step.saved), 1) << program->messages.arguments().join(u',').toStdString();
        EXPECT_EQ(highlighted(), QString::fromUtf8(step.saved))
            << GridColumnTexts(*grid, list.col).join(u',').toStdString();
        program->messages.clearShown();
        pressKeyOf(*grid, QStringLiteral("Delete"));
        EXPECT_TRUE(program->messages.texts().value(0).contains(QString::fromUtf8(step.saved)))
            << program->messages.texts().join(u',').toStdString();
        EXPECT_EQ(stored(list, step.saved), 0);
        EXPECT_EQ(stored(list, list.r2), 1);
        EXPECT_EQ(stored(list, list.r3), 1);
    }
}

// Whether the cell is drawn where the operator sees it: the widget at its centre is the viewport of the
// view (the grid's own, or its kept columns laid over it) that draws the cell there.
bool cellInView(DataGrid& grid, int row, int col)
{
    const QModelIndex index = grid.view()->model()->index(row - 1, col - 1);
    QList<QTableView*> views = grid.findChildren<QTableView*>();
    for (QTableView* view : views) {
        const QRect rect = view->visualRect(index);
        if (!view->isVisible() || rect.isEmpty() || !view->viewport()->rect().contains(rect.center()))
            continue;
        const QPoint at = view->viewport()->mapTo(&grid, rect.center());
        if (grid.childAt(at) == view->viewport())
            return true;
    }
    return false;
}

// At the smallest screen a library runs (1024x768), End in a list wider than its window takes the list to
// its last column, and the first two columns (a row's code and name) stay in view beside it, so that the
// operator still sees which row is highlighted; Home takes the list back.
TEST_P(ListHighlightByHand, AtTheSmallestScreenEndKeepsEveryListsCodeAndNameInView)
{
    main->showNormal();
    main->resize(1024, 768);
    QCoreApplication::processEvents();
    bool anyWider = false;
    for (const HighlightedList& list : kHighlightedLists) {
        SCOPED_TRACE(list.node);
        DataGrid* grid = open(list);
        ASSERT_NE(grid, nullptr);
        QCoreApplication::processEvents();
        QList<int> shown;
        for (int col = 1; col <= grid->maxCols() && shown.size() < 2; ++col)
            if (!grid->isColumnHidden(col))
                shown << col;
        const int row = listRowOf(*grid, list.col, QString::fromUtf8(list.r2));
        ClickGridCell(*grid, row, shown[0]);
        press(*grid, Qt::Key_End);
        const int last = grid->activeCol();
        anyWider = anyWider || grid->view()->horizontalScrollBar()->value() > 0;
        EXPECT_TRUE(cellInView(*grid, row, last)) << "the last column " << last;
        for (int col : shown)
            EXPECT_TRUE(cellInView(*grid, row, col)) << "column " << col;
        press(*grid, Qt::Key_Home);
        EXPECT_EQ(grid->view()->horizontalScrollBar()->value(), 0);
        for (int col : shown)
            EXPECT_TRUE(cellInView(*grid, row, col)) << "column " << col;
        EXPECT_EQ(grid->highlightedRow(), row);
        main->ActiveChildForm()->close();
    }
    EXPECT_TRUE(anyWider) << "at 1024x768 some list is wider than its window";
}

OSTREL_BOTH_BACKENDS(ListHighlightByHand);

} // namespace
