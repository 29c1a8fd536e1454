// The find dialog over real windows holding real grids, offscreen.
#include "commands/FindWindowSource.h"
#include "commands/GridSearch.h"
#include "commands/frmFindText.h"
#include "platform/grid/DataGrid.h"
#include "support/QtPrinters.h"
#include "support/QtWarnings.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The main window's side of the dialog, as a test plays it.
class TestWindows : public FindWindowSource
{
public:
    QWidget* activeModuleWindow() const override { return active; }
    QList<QWidget*> openWindows() const override { return open; }

    // Clears itself when the window is destroyed; a test sets it to null to play a program without
    // a module window.
    QPointer<QWidget> active;
    QList<QWidget*> open;
};

// A spreadsheet of 4 rows and 5 columns whose only cells holding "ab" are (2, 3), (2, 5) and (4, 1).
void fillSpread(DataGrid& grid)
{
    grid.setColumnCaptions({ "c1", "c2", "c3", "c4", "c5" });
    grid.setMaxRows(4);
    for (int row = 1; row <= 4; ++row)
        for (int col = 1; col <= 5; ++col)
            grid.setText(row, col, QStringLiteral("x%1%2").arg(row).arg(col));
    grid.setText(2, 3, QStringLiteral("ab"));
    // Found only while whole-cell matching is off; the "AB" below is found only while case is
    // ignored.
    grid.setText(2, 5, QStringLiteral("xaby"));
    grid.setText(4, 1, QStringLiteral("AB"));
}

// Counts from 1 for a DataGrid and from 0 for a QTableWidget, as each grid does itself.
struct Cell
{
    int row, col;
    bool operator==(const Cell&) const = default;
};
// GoogleTest finds this function because it stands in Cell's own namespace, and a failure then
// shows (2, 3) instead of raw bytes.
void PrintTo(const Cell& cell, std::ostream* os)
{
    *os << "(" << cell.row << ", " << cell.col << ")";
}

// Plays an operator at the dialog: a test types a text, presses Find and compares the grid's
// active cell with the one expected. Three windows are open. The module window holds two
// spreadsheets and a line edit, the other one a table and a spreadsheet, and the main window holds
// no grid.
class FindDialogTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        main = makeWindow(QStringLiteral("main"));
        module = makeWindow(QStringLiteral("module"));
        other = makeWindow(QStringLiteral("other"));
        // The windows own their grids as parents; the member pointers do not. Only spread is
        // filled in SetUp, so a test that wants matches in another grid fills it first.
        spread = new DataGrid(module.get());
        second = new DataGrid(module.get());
        edit = new QLineEdit(module.get());
        module->layout()->addWidget(spread);
        module->layout()->addWidget(second);
        module->layout()->addWidget(edit);
        fillSpread(*spread);
        table = new QTableWidget(3, 3, other.get());
        other->layout()->addWidget(table);
        otherSpread = new DataGrid(other.get());
        other->layout()->addWidget(otherSpread);
        for (QWidget* window : { main.get(), module.get(), other.get() })
            window->show();
        windows.active = module.get();
        windows.open = { main.get(), module.get(), other.get() };
        dialog = frmFindText::ShowFindText(main.get(), &windows);
        activate(dialog);
        // Area 0 is the focused control of the module window, 1 the grids of the module window, 2
        // the grids of the other open windows. Most tests search area 1; the rebuild after it
        // makes the dialog read its targets again.
        dialog->optSearch[1]->setChecked(true);
        rebuild();
    }

    static std::unique_ptr<QWidget> makeWindow(const QString& name)
    {
        auto window = std::make_unique<QWidget>();
        window->setObjectName(name);
        window->setLayout(new QVBoxLayout);
        window->resize(400, 300);
        return window;
    }

    // Makes the window the program's active one and waits until the widgets know it.
    static void activate(QWidget* window)
    {
        window->activateWindow();
        // Activation arrives as an event some time after the request. Going on at once could test
        // the dialog before it has read its area again.
        ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
    }

    // The operator turns to another window of the program, and back to the dialog.
    void rebuild()
    {
        // The dialog is usually active already, and activating it again would change nothing, so
        // the way leads over the main window.
        activate(main.get());
        activate(dialog);
    }

    void typeText(const QString& text) { dialog->cmbValue->setEditText(text); }
    void setDirection(FindDirection direction)
    {
        // The comparison serves as the index: true picks optWay[1], forward, and false picks
        // optWay[0], backward.
        dialog->optWay[direction == FindDirection::Forward]->setChecked(true);
    }

    // Presses Find: the cell found, or (-1, -1) when a message was shown instead.
    Cell press(DataGrid* grid = nullptr)
    {
        // A count that grew during the click means a message came up instead of a match. Otherwise
        // the active cell of the given grid is read, even if it did not move. The argument does
        // not steer the search, so a match expected outside spread needs its grid passed in.
        const int shown = messages.count();
        dialog->cmdFind->click();
        if (messages.count() > shown)
            return { -1, -1 };
        grid = grid ? grid : spread;
        return { grid->activeRow(), grid->activeCol() };
    }

    ScriptedMessages messages;
    TestWindows windows; // outlives the windows and the dialog
    std::unique_ptr<QWidget> main;
    std::unique_ptr<QWidget> module;
    std::unique_ptr<QWidget> other;
    DataGrid* spread = nullptr;
    DataGrid* second = nullptr;
    QLineEdit* edit = nullptr;
    QTableWidget* table = nullptr;
    DataGrid* otherSpread = nullptr;
    frmFindText* dialog = nullptr;
};

const Cell kMessage { -1, -1 };

} // namespace

TEST(FindMatch, CellTextsMatchByCaseAndWholeText)
{
    // The rows come in pairs that differ in one switch: "xABy" holds "ab" until case counts, and
    // "AB" equals it until case counts. " ab" is not a whole match because the cell's leading
    // blank is kept. An empty search text differs from the rest: as a part it matches non-empty
    // cells, as a whole only an empty one.
    const struct
    {
        const char *cell, *search;
        bool whole, matchCase, match;
    } cases[] = {
        { "xABy", "ab", false, false, true },
        { "xABy", "ab", false, true, false },
        { "AB", "ab", true, false, true },
        { "AB", "ab", true, true, false },
        { "xab", "ab", true, false, false },
        { " ab", "ab", true, false, false },
        { "中文图书", "图书", false, true, true },
        { "x", "", false, false, true }, // an empty text occurs in every non-empty cell
        { "", "", false, false, false },
        { "", "", true, false, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchCellText(QString::fromUtf8(c.cell), QString::fromUtf8(c.search), c.whole, c.matchCase), c.match)
            << c.cell << " / " << c.search << " whole " << c.whole << " case " << c.matchCase;
}

TEST_F(FindDialogTest, ForwardAndBackwardRunsWrapAfterTheMessage)
{
    // Forward goes row by row and left to right, backward the same way in reverse. After the last
    // match one press shows the message and ends the run, so the fifth press finds the first match
    // again.
    const struct
    {
        FindDirection direction;
        QList<Cell> presses;
    } runs[] = {
        { FindDirection::Forward, { { 2, 3 }, { 2, 5 }, { 4, 1 }, kMessage, { 2, 3 } } },
        { FindDirection::Backward, { { 4, 1 }, { 2, 5 }, { 2, 3 }, kMessage, { 4, 1 } } },
    };
    for (const auto& run : runs) {
        dialog->cmdCancel->click(); // ends the run before
        frmFindText::ShowFindText(main.get(), &windows);
        dialog->optSearch[1]->setChecked(true);
        rebuild();
        messages.clearShown();
        setDirection(run.direction);
        typeText(QStringLiteral("ab"));
        QList<Cell> found;
        for (int i = 0; i < run.presses.size(); ++i)
            found.append(press());
        EXPECT_EQ(found, run.presses) << int(run.direction);
        ASSERT_EQ(messages.count(), 1);
        // This text closes a run that had matches; a run without one ends with "未找到搜索文本！" instead.
        EXPECT_EQ(messages.last().text, QStringLiteral("已搜索指定区域！"));
        EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
        EXPECT_EQ(messages.last().icon, PromptIcon::Warning);
    }
}

TEST_F(FindDialogTest, ATextFoundNowhereSaysSoAtTheFirstPress)
{
    typeText(QStringLiteral("zz"));
    EXPECT_EQ(press(), kMessage);
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("未找到搜索文本！") });
    EXPECT_FALSE(dialog->isRunning());
}

TEST_F(FindDialogTest, TheSpreadsheetScanTakesItsCaptionRowOnlyFromTheStart)
{
    spread->setColumnCaption(4, QStringLiteral("ab"));
    spread->setRowHeader(3, QStringLiteral("ab"));
    typeText(QStringLiteral("ab"));
    // Whole cells only, so "xaby" at (2, 5) drops out. What remains is the caption, (2, 3) and
    // "AB" at (4, 1), as case is still ignored.
    dialog->chkWhole->setChecked(true);
    // The caption (0, 4) is found first: its column is selected, from its first cell.
    EXPECT_EQ(press(), (Cell { 1, 4 }));
    // The view's model counts from 0, so the grid's column 4 is model column 3.
    EXPECT_TRUE(spread->view()->selectionModel()->isColumnSelected(3, QModelIndex()));
    EXPECT_TRUE(dialog->isRunning());
    EXPECT_EQ(press(), (Cell { 2, 3 }));
    EXPECT_EQ(press(), (Cell { 4, 1 })) << "row headers are never searched";
    EXPECT_EQ(press(), kMessage);

    setDirection(FindDirection::Backward);
    // The message above ended the forward run, so this one starts at the last cell. It passes (4,
    // 1) and (2, 3) and stops at row 1, before the caption in row 0.
    EXPECT_EQ(press(), (Cell { 4, 1 }));
    EXPECT_EQ(press(), (Cell { 2, 3 }));
    EXPECT_EQ(press(), kMessage) << "a backward scan never reaches the caption row";
}

TEST_F(FindDialogTest, AMatchOnATabBehindBringsItsTabForwardAndScrollsToTheCell)
{
    auto* tabs = new QTabWidget(module.get());
    module->layout()->addWidget(tabs);
    auto* front = new DataGrid;
    front->setColumnCaptions({ "a" });
    front->setMaxRows(1);
    auto* behind = new DataGrid;
    behind->setColumnCaptions({ "b1", "b2" });
    // With 300 rows in a small window, row 280 lies outside the visible part until the dialog
    // scrolls to it.
    behind->setMaxRows(300);
    behind->setText(280, 2, QStringLiteral("deep"));
    tabs->addTab(front, QStringLiteral("front"));
    tabs->addTab(behind, QStringLiteral("behind"));
    // The new grids become targets only when the dialog reads its area again.
    rebuild();
    typeText(QStringLiteral("deep"));
    EXPECT_EQ(press(behind), (Cell { 280, 2 }));
    EXPECT_EQ(tabs->currentWidget(), behind) << "the tab of the grid found is brought forward";
    EXPECT_TRUE(behind->isVisible());
    QTableView* view = behind->view();
    const QRect cell = view->visualRect(view->model()->index(279, 1));
    EXPECT_TRUE(view->viewport()->rect().contains(cell.center())) << "the cell is scrolled into view";
    EXPECT_TRUE(view->selectionModel()->isSelected(view->model()->index(279, 1)));
}

TEST_F(FindDialogTest, TheButtonsLeaveRoomAroundTheirCaptions)
{
    for (QPushButton* button : { dialog->cmdFind, dialog->cmdCancel, dialog->cmdHelp }) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The "&" only marks the shortcut letter and takes no room on the button. The check asks
        // for one average character on either side: with 7 pixels a character, the contents must
        // be at least 14 wider than the text.
        const int text = button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
        EXPECT_GE(contents.width() - text, 2 * button->fontMetrics().averageCharWidth())
            << button->text().toStdString();
    }
}

TEST_F(FindDialogTest, SwitchingTheDirectionGoesOnFromTheKeptPosition)
{
    typeText(QStringLiteral("ab"));
    // After a forward match the scan keeps the next column, here (2, 4). Going backward from there
    // meets (2, 3) once more, and since no match lies before it, the next press brings the
    // message.
    EXPECT_EQ(press(), (Cell { 2, 3 }));
    setDirection(FindDirection::Backward);
    EXPECT_EQ(press(), (Cell { 2, 3 })) << "from (2, 4) down";
    EXPECT_EQ(press(), kMessage);
}

TEST_F(FindDialogTest, HiddenColumnsNeverMatch)
{
    spread->setColumnHidden(3, true);
    typeText(QStringLiteral("ab"));
    EXPECT_EQ(press(), (Cell { 2, 5 }));
}

TEST_F(FindDialogTest, ATableIsSearchedFromItsFirstRowAndColumnPassingHiddenRows)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            table->setItem(r, c, new QTableWidgetItem(QStringLiteral("t")));
    table->item(0, 0)->setText(QStringLiteral("ab")); // the table's first row and column
    table->item(1, 2)->setText(QStringLiteral("ab")); // in a hidden row
    table->item(2, 1)->setText(QStringLiteral("ab")); // in a hidden column
    table->item(2, 2)->setText(QStringLiteral("ab"));
    table->setRowHidden(1, true);
    table->setColumnHidden(1, true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    windows.active = other.get();
    rebuild();
    ASSERT_EQ(dialog->targets(), (QList<QWidget*> { table, otherSpread }));
    typeText(QStringLiteral("ab"));
    // press() reads spread, which is not searched here, so only its message result is used. The
    // cell comes from the table, which counts from 0 and has no caption row in its scan.
    const auto pressInTable = [this] {
        return press() == kMessage ? kMessage : Cell { table->currentRow(), table->currentColumn() };
    };
    EXPECT_EQ(pressInTable(), (Cell { 0, 0 }));
    EXPECT_EQ(pressInTable(), (Cell { 2, 2 }));
    EXPECT_EQ(table->selectedItems(), QList<QTableWidgetItem*> { table->item(2, 2) });
    EXPECT_EQ(pressInTable(), kMessage) << "the empty spreadsheet after it has no match";

    setDirection(FindDirection::Backward);
    EXPECT_EQ(pressInTable(), (Cell { 2, 2 }));
    EXPECT_EQ(pressInTable(), (Cell { 0, 0 }));

    const auto editorOpen = [this] {
        // A closed editor is hidden at once but may stay a child of the viewport until Qt deletes
        // it, so only a visible one counts as open.
        for (const QLineEdit* editor : table->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return true;
        return false;
    };
    EXPECT_FALSE(editorOpen()) << "a read-only table is not edited";
    table->setEditTriggers(QAbstractItemView::DoubleClicked);
    setDirection(FindDirection::Forward);
    EXPECT_EQ(pressInTable(), (Cell { 0, 0 })) << "turning forward again from (0, -1)";
    EXPECT_TRUE(editorOpen()) << "an editable one opens its editor on the cell found";

    // Found again while its editor is still open, the cell keeps that editor.
    table->item(2, 2)->setText(QStringLiteral("t"));
    // Qt reports an edit it cannot start as a warning. With (2, 2) changed to "t" only (0, 0) is
    // left, so the scan ends and returns to the cell whose editor is still open; the empty list
    // shows that no second edit was forced.
    QtWarnings warnings;
    EXPECT_EQ(pressInTable(), kMessage);
    EXPECT_EQ(pressInTable(), (Cell { 0, 0 }));
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(warnings.messages(), QStringList());
}

TEST_F(FindDialogTest, TwoGridsOfAWindowAreOneArea)
{
    second->setColumnCaptions({ "d1", "d2" });
    second->setMaxRows(2);
    second->setText(1, 2, QStringLiteral("ab"));
    rebuild();
    ASSERT_EQ(dialog->targets(), (QList<QWidget*> { spread, second }));
    typeText(QStringLiteral("ab"));
    EXPECT_EQ(press(), (Cell { 2, 3 }));
    EXPECT_EQ(press(), (Cell { 2, 5 }));
    EXPECT_EQ(press(), (Cell { 4, 1 }));
    EXPECT_EQ(press(second), (Cell { 1, 2 })) << "the same press goes on in the second grid";
    EXPECT_EQ(press(), kMessage) << "only after the last grid";
    EXPECT_EQ(press(), (Cell { 2, 3 })) << "and the next press starts again with the first";

    setDirection(FindDirection::Backward);
    // Ends the run that the press before had started anew. The backward scan then begins at the
    // last cell of the first grid and not at the kept position.
    dialog->cmdCancel->click();
    frmFindText::ShowFindText(main.get(), &windows);
    rebuild();
    EXPECT_EQ(press(), (Cell { 4, 1 }));
    EXPECT_EQ(press(), (Cell { 2, 5 }));
    EXPECT_EQ(press(), (Cell { 2, 3 }));
    // Backward turns the scan round inside a grid, but the grids themselves still follow from
    // first to last.
    EXPECT_EQ(press(second), (Cell { 1, 2 })) << "the second grid from its last cell";
}

TEST_F(FindDialogTest, TheThreeAreas)
{
    // The focused control of the module window: a grid, or any other control, which matches nothing.
    dialog->optSearch[0]->setChecked(true);
    // A window remembers its focused widget while another window is active, so area 0 can still
    // name it once the dialog has come to the front.
    spread->setFocus();
    rebuild();
    EXPECT_EQ(dialog->targets(), QList<QWidget*> { spread });
    edit->setFocus();
    rebuild();
    EXPECT_EQ(dialog->targets(), QList<QWidget*> { edit });
    typeText(QStringLiteral("ab"));
    EXPECT_EQ(press(), kMessage);
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("未找到搜索文本！") });

    // The grids of every other open window, the main window left out, in order.
    dialog->optSearch[2]->setChecked(true);
    rebuild();
    EXPECT_EQ(dialog->targets(), (QList<QWidget*> { spread, second, table, otherSpread }));
    other->close();
    rebuild();
    EXPECT_EQ(dialog->targets(), (QList<QWidget*> { spread, second })) << "a closed window leaves the list";
    other->show();
    rebuild();
    EXPECT_EQ(dialog->targets(), (QList<QWidget*> { spread, second })) << "and stays out until bound again";
    EXPECT_TRUE(dialog->optSearch[2]->isChecked());
    EXPECT_TRUE(dialog->optSearch[2]->isEnabled());

    // No module window: the first two areas have nothing to search, and Find does nothing.
    windows.active = nullptr;
    dialog->optSearch[1]->setChecked(true);
    rebuild();
    EXPECT_TRUE(dialog->targets().isEmpty());
    // Forgets the message of the press above, so the count of 0 speaks for this click alone.
    messages.clearShown();
    dialog->cmdFind->click();
    EXPECT_EQ(messages.count(), 0);

    // A plain window as owner is searched itself, and has no other windows.
    dialog->SetFindOwner(module.get());
    EXPECT_EQ(dialog->targets(), (QList<QWidget*> { spread, second }));
    EXPECT_FALSE(dialog->optSearch[2]->isEnabled());
}

TEST_F(FindDialogTest, TheHistoryKeepsTheTextsOfRunsThatEnded)
{
    typeText(QStringLiteral("ab"));
    EXPECT_EQ(press(), (Cell { 2, 3 }));
    EXPECT_TRUE(dialog->history().isEmpty()) << "nothing is added while a run goes on";
    typeText(QStringLiteral("1"));
    // The scan goes on at (2, 4): "x24" and "xaby" hold no "1", and "x31" is the next text that
    // does. A start from the top would have found the caption c1.
    EXPECT_EQ(press(), (Cell { 3, 1 })) << "a changed text goes on after the last match, not from the caption c1";
    // The changed text ended the run for "ab", and what is kept is the text in the box at that
    // moment, so "1" is stored and "ab" is not.
    EXPECT_EQ(dialog->history(), QStringList { QStringLiteral("1") });
    dialog->cmdCancel->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->history(), QStringList { QStringLiteral("1") }) << "not twice";

    const auto runAndCancel = [this](const QString& text, bool find) {
        frmFindText::ShowFindText(main.get(), &windows);
        typeText(text);
        if (find)
            press();
        dialog->cmdCancel->click();
    };
    // Stored without its blanks, as "AB". The later "ab" is kept beside it, so entries that differ
    // only in case count as different.
    runAndCancel(QStringLiteral(" AB "), true);
    runAndCancel(QStringLiteral("x11"), false); // no run, nothing to keep
    runAndCancel(QStringLiteral("ab"), true);
    EXPECT_EQ(dialog->history(), (QStringList { "1", "AB", "ab" }));
}

TEST_F(FindDialogTest, TheFindButtonFollowsTheTextUntilTheAreaIsReadAgain)
{
    typeText(QStringLiteral("   "));
    EXPECT_FALSE(dialog->cmdFind->isEnabled());
    typeText(QStringLiteral(" a"));
    EXPECT_TRUE(dialog->cmdFind->isEnabled());
    typeText(QString());
    // Reading the area again enables the button whatever the text is; without this the empty text
    // below could not be searched.
    rebuild();
    EXPECT_TRUE(dialog->cmdFind->isEnabled());
    dialog->chkWhole->setChecked(true);
    dialog->optWay[0]->setChecked(true);
    // The only empty cell of the grid. With whole-cell matching an empty text equals nothing else,
    // so the backward scan passes row 4 and the end of row 3 before it stops here.
    spread->setText(3, 2, QString());
    EXPECT_EQ(press(), (Cell { 3, 2 })) << "an empty text with whole cells finds an empty cell";
}

TEST_F(FindDialogTest, AKeptPositionOutsideTheGridIsBroughtBackInside)
{
    typeText(QStringLiteral("ab"));
    EXPECT_EQ(press(), (Cell { 2, 3 }));
    EXPECT_EQ(press(), (Cell { 2, 5 }));
    EXPECT_EQ(press(), (Cell { 4, 1 }));
    // The last match, (4, 1), left (4, 2) as the kept position. With 2 rows and 3 columns left,
    // row 4 is brought to 2 and column 2 stays, so the scan goes on at (2, 2). The match at (2, 5)
    // went with its column.
    spread->setMaxRows(2);
    spread->setMaxCols(3);
    EXPECT_EQ(press(), (Cell { 2, 3 })) << "from (4, 2) brought to (2, 2)";
    EXPECT_EQ(press(), kMessage);
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("已搜索指定区域！") });
}

TEST_F(FindDialogTest, ClosingTheDialogEndsItAndTheNextOneStartsAfresh)
{
    typeText(QStringLiteral("ab"));
    press();
    dialog->cmdCancel->click();
    ASSERT_EQ(dialog->history(), QStringList { QStringLiteral("ab") });
    QPointer<frmFindText> first = frmFindText::ShowFindText(main.get(), &windows);
    EXPECT_EQ(first.data(), dialog) << "hidden, not ended";
    first->close();
    // close() only schedules the deletion, and ordinary event processing at this level would not
    // carry it out. Sending the deferred deletes by hand destroys the dialog now, so that the
    // QPointer can show it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The member still points at the destroyed dialog, so it has to take the new one before
    // anything uses it again.
    dialog = frmFindText::ShowFindText(main.get(), &windows);
    EXPECT_TRUE(dialog->history().isEmpty());
    EXPECT_TRUE(dialog->optSearch[0]->isChecked());
    EXPECT_TRUE(dialog->optWay[1]->isChecked());
}
