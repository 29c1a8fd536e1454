// The grid as the editors drive it: offscreen, with real clicks and keystrokes.
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/BoxWord.h"
#include "support/GridActions.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// A code-table grid: code (locked), name (at most 6 characters), in-use box, rate.
class DataGridTest : public ::testing::Test
{
public:
    // gtest runs this before each test body, and the first test also calls it by hand between its
    // cases, so it has to build a complete grid from nothing each time. Rows and columns are
    // counted from 1 in the grid's own calls; 0 stands for the headers.
    void SetUp() override
    {
        grid = std::make_unique<DataGrid>();
        // In Fatal mode a broken model rule aborts the whole run at the change that caused it,
        // instead of failing one expectation later.
        tester = std::make_unique<QAbstractItemModelTester>(
            grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        grid->setColumnCaptions(
            { QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("使用标志"), QStringLiteral("汇率") });
        grid->setColumnMaxLength(2, 6);
        grid->setColumnType(3, GridCellType::CheckBox);
        // The upper bound matters to the Escape test, which stores 1000000000, ten times more than
        // this column accepts from the keyboard.
        grid->setColumnNumberFormat(4, 2, 0, 99999999.99);
        // The rows must exist before the loop writes into them.
        grid->setMaxRows(3);
        for (int row = 1; row <= 3; ++row) {
            grid->setText(row, 1, QStringLiteral("0%1").arg(row));
            grid->setText(row, 2, QStringLiteral("name%1").arg(row));
            grid->setText(row, 3, QStringLiteral("1"));
        }
        // The lock holds back the operator, not the program, and it also passes to rows appended
        // later.
        grid->setColumnLocked(1, true);
        grid->resize(600, 300);
        grid->show();
        grid->activateWindow();
        // Focus and keystrokes need an active window. A failed ASSERT here leaves SetUp alone, and
        // gtest then skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    }

    // Mouse events for the cells go to the viewport, the widget that scrolls and paints them, and
    // cell positions are measured in its coordinates.
    QWidget* viewport() { return grid->view()->viewport(); }
    QPoint cellCenter(int row, int col) { return GridCellCenter(*grid, row, col); }
    void click(int row, int col) { ClickGridCell(*grid, row, col); }
    void doubleClick(int row, int col) { DoubleClickGridCell(*grid, row, col); }
    // Takes no cell: it acts on the edit that is already open, so a type() or an F2 has to come
    // first.
    void endEdit(Qt::Key key) { PressKeyInGrid(key); }
    // Replaces the cell's old text and leaves the editor open, so a test can look at the
    // half-finished state before it calls endEdit(). On a locked cell no edit signal follows.
    void type(int row, int col, const QString& text) { TypeIntoGridCell(*grid, row, col, text); }

    // Declared before the tester so that it is destroyed after it: members go in reverse order,
    // and the tester watches this grid's model.
    std::unique_ptr<DataGrid> grid;
    std::unique_ptr<QAbstractItemModelTester> tester; // watches every change the tests make
};

} // namespace

// Runs each action on a fresh grid and counts the edited signals. Typing counts once per
// keystroke, so "ab" gives 2; a toggled box counts once; moves, refused input and the program's
// own calls count nothing.
TEST_F(DataGridTest, OnlyOperatorEditsRaiseTheEditSignal)
{
    const struct
    {
        const char* what;
        // Takes the fixture as an argument because the table's lambdas capture nothing; this is
        // why the fixture's members are public.
        std::function<void(DataGridTest&)> act;
        int edits;
    } cases[] = {
        { "typing into a name", [](DataGridTest& t) { t.type(1, 2, QStringLiteral("ab")); }, 2 },
        { "typing into a locked code", [](DataGridTest& t) { t.type(1, 1, QStringLiteral("9")); }, 0 },
        { "clicking an in-use box", [](DataGridTest& t) { t.click(2, 3); }, 1 },
        { "clicking a name cell", [](DataGridTest& t) { t.click(2, 2); }, 0 },
        { "space on an in-use box",
            [](DataGridTest& t) {
                t.grid->setActiveCell(1, 3);
                QTest::keyClick(t.grid->view(), Qt::Key_Space);
            },
            1 },
        { "arrow keys outside an edit",
            [](DataGridTest& t) {
                t.grid->setActiveCell(1, 2);
                QTest::keyClick(t.grid->view(), Qt::Key_Down);
            },
            0 },
        { "the program's own writes",
            [](DataGridTest& t) {
                // One call of each kind that changes content: a text, a box, a row added and a row
                // removed. The operator took no part, so the count stays 0.
                t.grid->setText(1, 2, QStringLiteral("x"));
                t.grid->setChecked(1, 3, false);
                t.grid->appendRow();
                t.grid->removeRows(1);
            },
            0 },
        { "typing in a read-only grid",
            [](DataGridTest& t) {
                // The mode has to stop both ways of editing, the keyboard on a text cell and the
                // mouse on a box.
                t.grid->setMode(GridMode::ReadOnly);
                t.type(1, 2, QStringLiteral("ab"));
                t.click(1, 3);
            },
            0 },
        { "a locked box",
            [](DataGridTest& t) {
                // Locks this one cell, while its column stays open to the operator.
                t.grid->setCellLocked(1, 3, true);
                t.click(1, 3);
            },
            0 },
    };
    for (const auto& c : cases) {
        // A case may leave behind another mode, a lock, a missing row or an open editor, so the
        // next one starts on a new grid.
        SetUp();
        // Made after SetUp, because SetUp replaces the grid object and a spy listens to one
        // object. The texts SetUp writes are not counted either.
        QSignalSpy edited(grid.get(), &DataGrid::edited);
        c.act(*this);
        EXPECT_EQ(edited.count(), c.edits) << c.what;
    }
}

// Typing goes straight into the cell without waiting for Enter, and the column's rule is applied
// as the keys come. Eight characters are typed into the name column and the first six stay.
TEST_F(DataGridTest, TypingWritesThroughAndRespectsTheColumn)
{
    QSignalSpy edited(grid.get(), &DataGrid::edited);
    type(1, 2, QStringLiteral("中文图书目录卡片"));
    EXPECT_TRUE(grid->isEditing());
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("中文图书目录")) << "six characters at most, replacing the old text";
    // Stops here if no signal came, since last() on an empty list is not allowed.
    ASSERT_FALSE(edited.isEmpty());
    EXPECT_EQ(edited.last().at(0).toInt(), 1);
    EXPECT_EQ(edited.last().at(1).toInt(), 2);
    endEdit(Qt::Key_Return);
    EXPECT_FALSE(grid->isEditing());

    // The x is refused on its own and the keys after it still count: 6, ., 8 and 3 give 6.83.
    type(2, 4, QStringLiteral("6.8x3"));
    EXPECT_EQ(grid->text(2, 4), QStringLiteral("6.83")) << "a number cell takes no letters";
    endEdit(Qt::Key_Return);
    EXPECT_EQ(grid->text(2, 4), QStringLiteral("6.83")) << "Enter keeps what was typed";
}

// Escape in a cell being edited gives the cell back what it held when the editor opened, though each
// keystroke was written through (and announced) as it came; Enter or a move keeps the text.
TEST_F(DataGridTest, EscapeInACellBeingEditedBringsBackItsValue)
{
    // A write by the program is not held to the column's range, so a cell can hold a value that
    // its own editor would refuse. Bringing it back on Escape must therefore not depend on that
    // rule.
    grid->setText(2, 4, QStringLiteral("1000000000")); // stored, beyond what the column's rule takes
    const struct
    {
        const char* what;
        int row;
        int col;
        const char* typed;
        const char* before;
    } cases[] = {
        { "a text cell", 1, 2, "新名称", "name1" },
        { "a number cell", 3, 4, "6.83", "" },
        { "a stored value the rule refuses", 2, 4, "12", "1000000000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new spy for each case, so the signals of the previous cell cannot satisfy the checks
        // below.
        QSignalSpy edited(grid.get(), &DataGrid::edited);
        type(c.row, c.col, QString::fromUtf8(c.typed));
        // Without an open editor the Escape below would prove nothing about giving a value back.
        ASSERT_TRUE(grid->isEditing());
        EXPECT_EQ(grid->text(c.row, c.col), QString::fromUtf8(c.typed)) << "written through while typed";
        endEdit(Qt::Key_Escape);
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(grid->text(c.row, c.col), QString::fromUtf8(c.before));
        ASSERT_FALSE(edited.isEmpty());
        EXPECT_EQ(edited.last().at(0).toInt(), c.row) << "the value brought back is announced as the keys were";
    }

    // Typing, Enter, then a new edit of the same cell and Escape: the value Enter kept comes back.
    type(1, 2, QStringLiteral("甲"));
    endEdit(Qt::Key_Return);
    type(1, 2, QStringLiteral("乙"));
    endEdit(Qt::Key_Escape);
    // Not name1: the value to bring back is taken anew whenever an editor opens, and the second
    // editor opened on 甲.
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("甲"));
}

// SetUp wrote "1" into the boxes, so the first click clears the box and the second sets it again.
// The state can be read as a bool or as the text "0" or "1", and both must agree.
TEST_F(DataGridTest, CheckBoxesToggleByClickAndReadAsOneOrZero)
{
    QSignalSpy clicked(grid.get(), &DataGrid::cellClicked);
    click(2, 3);
    EXPECT_FALSE(grid->isChecked(2, 3));
    EXPECT_EQ(grid->text(2, 3), QStringLiteral("0"));
    click(2, 3);
    EXPECT_EQ(grid->text(2, 3), QStringLiteral("1"));
    // Clicks that toggle a box are still reported as cell clicks, with row and column.
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.last().at(0).toInt(), 2);
    EXPECT_EQ(clicked.last().at(1).toInt(), 3);
}

// Follows a new record: the code can be typed once in the appended row, then locking the column
// again closes it together with the older rows.
TEST_F(DataGridTest, TypedCodeInANewRowUntilTheColumnIsLockedAgain)
{
    const int row = grid->appendRow();
    EXPECT_EQ(row, 4);
    EXPECT_TRUE(grid->isCellLocked(row, 1)) << "a new row takes the column's lock";
    // A lock set on one cell overrides the one it took from its column, so the code can be typed
    // in this row alone.
    grid->setCellLocked(row, 1, false);
    type(row, 1, QStringLiteral("CN"));
    EXPECT_EQ(grid->text(row, 1), QStringLiteral("CN"));
    endEdit(Qt::Key_Return);
    // Setting the column's lock again also covers the cell that was unlocked by itself; otherwise
    // the X typed below would replace CN.
    grid->setColumnLocked(1, true);
    // Made only now, so the signals from typing CN do not count against the expected 0.
    QSignalSpy edited(grid.get(), &DataGrid::edited);
    type(row, 1, QStringLiteral("X"));
    EXPECT_EQ(grid->text(row, 1), QStringLiteral("CN"));
    EXPECT_EQ(edited.count(), 0);
}

// Both kinds of cell write through while the editor is open, as text cells do: the list at the
// moment of choice, the time key by key with the colon put in.
TEST_F(DataGridTest, ComboAndTimeCells)
{
    // The names already stored, such as name1, are not among these items. They stay in their cells
    // until the operator chooses something else.
    grid->setColumnItems(2, { QStringLiteral("中图法"), QStringLiteral("科图法") });
    QSignalSpy edited(grid.get(), &DataGrid::edited);
    grid->setActiveCell(1, 2);
    QTest::keyClick(grid->view(), Qt::Key_F2);
    // F2 gives the focus to the cell's editor, so the focus widget should be the combo box itself.
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    // Qt raises activated() for a choice by the user, not for setCurrentIndex(), so the signal is
    // sent by hand to play the operator's part.
    emit combo->activated(1);
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("科图法"));
    EXPECT_EQ(edited.count(), 1);
    endEdit(Qt::Key_Escape);
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("name1")) << "Escape takes the choice back";

    grid->setColumnType(4, GridCellType::Time);
    grid->setText(3, 4, QStringLiteral("00:00"));
    // Four digits are enough: 09 is the hour, the colon is added, 30 the minutes.
    type(3, 4, QStringLiteral("0930"));
    EXPECT_EQ(grid->text(3, 4), QStringLiteral("09:30"));
    endEdit(Qt::Key_Return);
    type(3, 4, QStringLiteral("25"));
    EXPECT_EQ(grid->text(3, 4), QStringLiteral("2")) << "no hour 25: the 5 is refused, the hour stays on its way";
}

// F4 and Alt+Down on a list cell that is not being edited open its list at once, as in a drop-down box;
// on a locked or a text cell they open nothing.
TEST_F(DataGridTest, F4AndAltDownOpenTheListOfAListCell)
{
    grid->setColumnItems(2, { QStringLiteral("中图法"), QStringLiteral("科图法") });
    for (const auto& [key, mods] :
        { std::pair { Qt::Key_F4, Qt::NoModifier }, std::pair { Qt::Key_Down, Qt::AltModifier } }) {
        // The previous round ended with an editor, so the focus is put back on the view before the
        // next key is sent to it.
        grid->view()->setFocus();
        grid->setActiveCell(2, 2);
        QTest::keyClick(grid->view(), key, mods);
        // The editor is looked up by its cell, because while the list is open the keys belong to
        // the popup and not to the combo box.
        auto* combo = qobject_cast<QComboBox*>(grid->view()->indexWidget(grid->view()->currentIndex()));
        ASSERT_NE(combo, nullptr) << key;
        EXPECT_TRUE(combo->view()->isVisible()) << "the list is open";
        // The list is closed first so that the Escape below reaches the editor and ends the edit,
        // rather than just closing the popup.
        combo->hidePopup();
        endEdit(Qt::Key_Escape);
        // Opening the list must not put its first item into the cell, although name2 is not in the
        // list.
        EXPECT_EQ(grid->text(2, 2), QStringLiteral("name2"));
    }
    grid->setActiveCell(2, 1); // locked
    QTest::keyClick(grid->view(), Qt::Key_F4);
    EXPECT_FALSE(grid->isEditing());
}

// An empty list says why in its body.
TEST_F(DataGridTest, AnEmptyGridShowsWhyItIsEmpty)
{
    grid->setEmptyText(QStringLiteral("还没有借阅规则"));
    grid->setMaxRows(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    // Two pictures of the same empty grid at the same size, one with the text and one without.
    // They show that something is drawn, not which words.
    const QImage shown = grid->view()->viewport()->grab().toImage();
    grid->setEmptyText(QString());
    const QImage blank = grid->view()->viewport()->grab().toImage();
    EXPECT_NE(shown, blank) << "the text is drawn while the grid holds no rows";
    EXPECT_EQ(grid->emptyText(), QString());
}

// A click on a header is reported by the same signal as a click on a cell, with 0 in place of the
// missing row or column.
TEST_F(DataGridTest, ClicksCarryRowZeroForCaptionsAndColumnZeroForRowHeaders)
{
    grid->setMode(GridMode::SingleRow);
    // A row is selected beforehand so that the check after the caption click can notice a change.
    grid->selectRow(2);
    QSignalSpy clicked(grid.get(), &DataGrid::cellClicked);
    QHeaderView* captions = grid->view()->horizontalHeader();
    // Header sections count from 0, so section 1 is grid column 2. The point is the section's left
    // edge plus half its width, in the header's own viewport.
    QTest::mouseClick(captions->viewport(), Qt::LeftButton, {},
        QPoint(captions->sectionViewportPosition(1) + captions->sectionSize(1) / 2, captions->height() / 2));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.last().at(0).toInt(), 0);
    EXPECT_EQ(clicked.last().at(1).toInt(), 2);
    EXPECT_EQ(grid->selectedRows(), QList<int>({ 2 })) << "a caption click selects nothing";

    QHeaderView* rowHeaders = grid->view()->verticalHeader();
    // Section 2 is grid row 3, for the same reason, and the point is halfway down the section.
    QTest::mouseClick(rowHeaders->viewport(), Qt::LeftButton, {},
        QPoint(rowHeaders->width() / 2, rowHeaders->sectionViewportPosition(2) + rowHeaders->sectionSize(2) / 2));
    EXPECT_EQ(clicked.last().at(0).toInt(), 3);
    EXPECT_EQ(clicked.last().at(1).toInt(), 0);
}

// Goes from a range of rows to a single hit and then to a double-click, and checks at each stage
// that the active cell follows the last action.
TEST_F(DataGridTest, RowModesSelectWholeRowsAndReportTheActiveCell)
{
    grid->setMode(GridMode::ExtendedRows);
    QSignalSpy moved(grid.get(), &DataGrid::activeCellChanged);
    click(1, 2);
    // Sent directly because click() takes no modifier. Shift extends the selection from row 1,
    // which the plain click chose, to row 3.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCenter(3, 2));
    EXPECT_EQ(grid->selectedRows(), QList<int>({ 1, 2, 3 }));
    EXPECT_TRUE(grid->isRowSelected(2));
    EXPECT_EQ(grid->activeRow(), 3);
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toInt(), 3);
    // This argument carries 1, the row the first click had made active before the move to 3.
    EXPECT_EQ(moved.last().at(2).toInt(), 1);

    // Replaces the selection rather than adding to it: the three selected rows become row 2 alone.
    grid->selectCell(2, 4); // as the find dialog shows a hit
    EXPECT_EQ(grid->activeRow(), 2);
    EXPECT_EQ(grid->activeCol(), 4);
    EXPECT_EQ(grid->selectedRows(), QList<int>({ 2 }));

    QSignalSpy doubled(grid.get(), &DataGrid::cellDoubleClicked);
    doubleClick(3, 1);
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.last().at(0).toInt(), 3);
    EXPECT_FALSE(grid->isEditing()) << "lists are never edited in place";
}

TEST_F(DataGridTest, RowsInsertRemoveAndCountChangesKeepTheirTexts)
{
    // Puts two empty rows in front of row 2: 3 + 2 = 5 rows, and the text "02" moves from row 2 to
    // row 4. Removing two rows at 2 undoes this.
    grid->insertRows(2, 2);
    EXPECT_EQ(grid->maxRows(), 5);
    EXPECT_EQ(grid->text(2, 1), QString());
    EXPECT_EQ(grid->text(4, 1), QStringLiteral("02"));
    grid->removeRows(2, 2);
    EXPECT_EQ(grid->text(2, 1), QStringLiteral("02"));
    grid->setMaxRows(1);
    EXPECT_EQ(grid->maxRows(), 1);
    // Row 2 no longer exists; reading beyond the last row gives an empty text, not an error.
    EXPECT_EQ(grid->text(2, 1), QString());
    grid->setMaxRows(2);
    EXPECT_EQ(grid->text(2, 1), QString()) << "rows come back empty";
    grid->setMaxRows(0);
    EXPECT_EQ(grid->maxRows(), 0);
    // Rows count from 1, so 0 means that no row is active.
    EXPECT_EQ(grid->activeRow(), 0);
}

// Hiding affects what is shown and the width reported, not the content. A hidden row keeps its
// state with its record, not with its position.
TEST_F(DataGridTest, HiddenColumnsAndRowsKeepTheirTextsAndWidthZero)
{
    grid->setColumnWidth(2, 10);
    EXPECT_GT(grid->columnWidthTwips(2), 0);
    // Widths are set in characters but read in twips. A pixel counts as 15 twips, so a width made
    // of whole pixels is a multiple of 15.
    EXPECT_EQ(grid->columnWidthTwips(2) % 15, 0);
    grid->setColumnHidden(2, true);
    EXPECT_TRUE(grid->isColumnHidden(2));
    EXPECT_EQ(grid->columnWidthTwips(2), 0);
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("name1"));
    // The width of a 0 in the view's font is the unit for setColumnWidth(). With digits 7 pixels
    // wide, 4 characters would be 4 * 7 * 15 = 420 twips.
    const int digit = grid->view()->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    grid->setColumnWidth(0, 4);
    EXPECT_EQ(grid->columnWidthTwips(0), 4 * digit * 15) << "the row-header column";
    grid->setColumnHidden(0, true);
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->columnWidthTwips(0), 0);

    grid->setRowHidden(1, true);
    // Descending by code the rows become 03, 02, 01, so the hidden record 01 moves from row 1 to
    // row 3 and row 1 now shows 03.
    grid->sortRows(1, Qt::DescendingOrder);
    EXPECT_EQ(grid->text(3, 1), QStringLiteral("01"));
    EXPECT_TRUE(grid->isRowHidden(3)) << "a hidden row stays hidden when sorted";
    EXPECT_FALSE(grid->isRowHidden(1));
}

// With redraw off the grid can be filled in bulk, yet its own getters answer at once. When redraw
// is on again, the view's model must hold the same texts and colours.
TEST_F(DataGridTest, RedrawOffDefersRepaintsButNotTheTexts)
{
    grid->setRedraw(false);
    grid->setMaxRows(1000);
    grid->setText(1000, 2, QStringLiteral("last"));
    grid->setRowForeground(2, QColor(255, 0, 0));
    EXPECT_EQ(grid->text(1000, 2), QStringLiteral("last"));
    grid->setRedraw(true);
    EXPECT_TRUE(grid->redraw());
    // The model counts from 0: index (999, 1) is grid row 1000, column 2, and index (1, 0) below
    // is row 2, column 1.
    EXPECT_EQ(grid->view()->model()->index(999, 1).data().toString(), QStringLiteral("last"));
    EXPECT_EQ(grid->rowForeground(2), QColor(255, 0, 0));
    EXPECT_EQ(grid->view()->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
}

namespace {

// A grid between two boxes of one window, as in a module window: the keys that move the focus.
class GridKeysTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The layout hands the three widgets to the window as its children, in the order added,
        // which is also the order Tab follows between them.
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit;
        grid = new DataGrid;
        after = new QLineEdit;
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        grid->setColumnCaptions({ QStringLiteral("代码"), QStringLiteral("名称") });
        grid->setMaxRows(2);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The key on whatever has the focus; the widget that has it afterwards.
    QWidget* press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Sent to the focus widget because that may be a box, the grid's view or a cell's editor.
        // A test therefore has to set the focus before its first press.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        return QApplication::focusWidget();
    }
    // A cell as a point: x is the row and y the column, the reverse of screen use. The expected
    // lists in the tests are written the same way.
    QPoint current() const { return { grid->activeRow(), grid->activeCol() }; }

    // Owns the two boxes and the grid through its layout, so the pointers below are not deleted
    // here.
    QWidget window;
    QLineEdit* before = nullptr;
    DataGrid* grid = nullptr;
    QLineEdit* after = nullptr;
};

} // namespace

// Tab goes through the cells and on to the next box after the last, Shift+Tab back before the first;
// Ctrl+Tab leaves from any cell, both ways.
TEST_F(GridKeysTest, TabLeavesTheGridAfterItsLastCellAndShiftTabBeforeItsFirst)
{
    for (const GridMode mode : { GridMode::Normal, GridMode::ReadOnly, GridMode::SingleRow }) {
        SCOPED_TRACE(int(mode));
        grid->setMode(mode);
        before->setFocus();
        ASSERT_EQ(press(Qt::Key_Tab), grid->view());
        // Sets the start by hand, so the result does not depend on which cell the grid makes
        // active when the focus comes in.
        grid->selectCell(1, 1);
        QList<QPoint> cells { current() };
        // A press either moves to the next cell, which is recorded, or gives the focus away, which
        // ends the loop.
        while (press(Qt::Key_Tab) == grid->view())
            cells << current();
        // The inner parentheses keep the commas of the list from being read as separate macro
        // arguments.
        EXPECT_EQ(cells, (QList<QPoint> { { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 } }));
        EXPECT_EQ(QApplication::focusWidget(), after);

        // Qt delivers Shift+Tab as the key Backtab with the Shift modifier, so both are sent.
        ASSERT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), grid->view());
        grid->selectCell(2, 2);
        // Starts at 1 for the cell (2, 2) itself; three moves inside the grid make 4, and the next
        // press leaves it.
        int inside = 1;
        while (press(Qt::Key_Backtab, Qt::ShiftModifier) == grid->view())
            ++inside;
        EXPECT_EQ(inside, 4);
        EXPECT_EQ(QApplication::focusWidget(), before);

        grid->view()->setFocus();
        // A cell in the middle of the order, where plain Tab would go on to (2, 1) and plain
        // Shift+Tab back to (1, 1). Leaving from here shows that Ctrl makes the difference.
        grid->selectCell(1, 2);
        EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), after);
        grid->view()->setFocus();
        grid->selectCell(1, 2);
        EXPECT_EQ(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), before);
    }
}

// In a grid the operator types in, Tab stops only on the cells that take text, in reading order: locked
// cells, check boxes and hidden columns are passed, so a row typed across as it reads stores each value
// where it was typed. A grid with no cell that takes text stops on its writable check boxes.
TEST_F(GridKeysTest, TabStopsOnlyOnTheCellsThatTakeTextAndARowTypedAcrossKeepsEachValue)
{
    using Cells = QList<QPoint>; // (row, col) as current() gives them
    struct Case
    {
        const char* what;
        // One entry for each column, so the list also sets the number of columns; entry 0 is
        // column 1.
        QList<GridCellType> types;
        std::function<void(DataGrid&)> lock;
        // The cells in the order Tab should reach them. The first and last are also the starting
        // cells for the walks forward and back.
        Cells stops;
    } cases[] = {
        { "locked columns between", QList<GridCellType>(5, GridCellType::Text),
            [](DataGrid& g) {
                g.setColumnLocked(2, true);
                g.setColumnLocked(4, true);
            },
            { { 1, 1 }, { 1, 3 }, { 1, 5 }, { 2, 1 }, { 2, 3 }, { 2, 5 } } },
        { "a check box, a hidden column, a locked cell",
            { GridCellType::Text, GridCellType::CheckBox, GridCellType::Text, GridCellType::Time },
            [](DataGrid& g) {
                // Column 2 is passed as a check box, column 3 as hidden and (2, 4) as locked,
                // which leaves (1, 1), (1, 4) and (2, 1).
                g.setColumnHidden(3, true);
                g.setCellLocked(2, 4, true);
            },
            { { 1, 1 }, { 1, 4 }, { 2, 1 } } },
        { "check boxes only", { GridCellType::CheckBox, GridCellType::CheckBox },
            [](DataGrid& g) { g.setCellLocked(1, 2, true); }, { { 1, 1 }, { 2, 1 }, { 2, 2 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid->setMode(GridMode::Normal);
        // Going down to no columns first drops the types, locks and texts of the previous case.
        grid->setMaxCols(0);
        grid->setMaxCols(int(c.types.size()));
        grid->setMaxRows(2);
        for (int col = 1; col <= c.types.size(); ++col)
            grid->setColumnType(col, c.types[col - 1]);
        // Comes after the rows and columns are made, since a case may lock a single cell such as
        // (2, 4).
        c.lock(*grid);
        const Cells& stops = c.stops;

        grid->view()->setFocus();
        grid->setActiveCell(stops.first().x(), stops.first().y());
        Cells visited { current() };
        while (press(Qt::Key_Tab) == grid->view())
            visited << current();
        EXPECT_EQ(visited, stops);
        EXPECT_EQ(QApplication::focusWidget(), after);
        grid->view()->setFocus();
        grid->setActiveCell(stops.last().x(), stops.last().y());
        Cells back { current() };
        // Each cell is put in front, so the backward walk ends up in reading order and can be
        // compared with the same list.
        while (press(Qt::Key_Backtab, Qt::ShiftModifier) == grid->view())
            back.prepend(current());
        EXPECT_EQ(back, stops);
        // The check-box grid takes no text, so the typing part below does not apply to it.
        if (c.types.first() == GridCellType::CheckBox)
            continue;

        // Typed across as it reads: each value, then Tab, every key sent where the focus is.
        grid->view()->setFocus();
        grid->setActiveCell(stops.first().x(), stops.first().y());
        QStringList typed;
        for (int i = 0; i < stops.size(); ++i) {
            // Gives each stop its own four digits: 1111, 1212, 1313 and so on. They differ, so a
            // value in the wrong cell is noticed, and they are also valid times for the Time
            // column.
            typed << QStringLiteral("%1").arg(11 + i).repeated(2);
            // Sent one by one because the first character opens the editor and moves the focus
            // there; the rest must follow it.
            for (const QChar ch : typed.last())
                QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Goes over the whole grid, not just the stops, so a value that landed in a locked, hidden
        // or check-box cell is found as well.
        for (int row = 1; row <= 2; ++row)
            for (int col = 1; col <= c.types.size(); ++col) {
                const qsizetype at = stops.indexOf(QPoint(row, col));
                // A cell that is no stop must be empty. A Time cell shows the digits with the
                // colon, 1212 as 12:12, and a text cell shows them as typed.
                const QString want = at < 0                  ? QString()
                    : c.types[col - 1] == GridCellType::Time ? typed[at].left(2) + u':' + typed[at].mid(2)
                                                             : typed[at];
                EXPECT_EQ(grid->text(row, col), want) << row << "," << col;
            }
    }
}

// A character typed on a cell that takes none is not dropped unseen: the tip under the grid says so.
TEST_F(GridKeysTest, AKeyTypedOnALockedCellIsAnswered)
{
    grid->setColumnLocked(1, true);
    grid->view()->setFocus();
    grid->setActiveCell(1, 1);
    QTest::keyClicks(grid->view(), QStringLiteral("7"));
    EXPECT_EQ(grid->text(1, 1), QString());
    EXPECT_TRUE(BoxWord(grid->view()).contains(QStringLiteral("不能输入"))) << BoxWord(grid->view()).toStdString();
    // Takes away the first answer, so the check below sees just what typing in the open cell
    // brings up.
    ShowBoxWord(grid->view(), QString());
    grid->setActiveCell(1, 2);
    QTest::keyClicks(grid->view(), QStringLiteral("7"));
    EXPECT_TRUE(BoxWord(grid->view()).isEmpty());
}

// Tab in the editor of the last cell keeps what was typed and leaves the grid; in any other cell it
// goes on to the next cell.
TEST_F(GridKeysTest, TabInTheLastCellsEditorLeavesTheGrid)
{
    grid->view()->setFocus();
    TypeIntoGridCell(*grid, 2, 2, QStringLiteral("x"));
    ASSERT_TRUE(grid->isEditing());
    // The Tab goes to the open editor, which has the focus. It has to store the text, close the
    // editor and pass the focus on, all from one key.
    EXPECT_EQ(press(Qt::Key_Tab), after);
    EXPECT_EQ(grid->text(2, 2), QStringLiteral("x"));
    EXPECT_FALSE(grid->isEditing());

    TypeIntoGridCell(*grid, 1, 1, QStringLiteral("y"));
    press(Qt::Key_Tab);
    EXPECT_EQ(grid->text(1, 1), QStringLiteral("y"));
    // Cell (1, 1) is not the last one, so the same key stays in the grid and moves one column on.
    EXPECT_EQ(current(), QPoint(1, 2));
}

// Enter on a row does what a double-click does; Enter that ends an edit does not.
TEST_F(GridKeysTest, EnterOnARowActsAsADoubleClick)
{
    QSignalSpy doubled(grid, &DataGrid::cellDoubleClicked);
    // Normal stands last because the edit after the loop needs a mode in which cells can be typed
    // in.
    for (const GridMode mode : { GridMode::SingleRow, GridMode::ReadOnly, GridMode::Normal }) {
        SCOPED_TRACE(int(mode));
        grid->setMode(mode);
        grid->view()->setFocus();
        grid->selectCell(2, 1);
        doubled.clear();
        // Return is the main key and Enter the one on the number pad; each must raise the signal
        // once, which gives the 2 below.
        for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter })
            QTest::keyClick(grid->view(), key);
        ASSERT_EQ(doubled.count(), 2);
        EXPECT_EQ(doubled.last().at(0).toInt(), 2);
        EXPECT_EQ(doubled.last().at(1).toInt(), 1);
    }
    TypeIntoGridCell(*grid, 1, 2, QStringLiteral("z"));
    // Cleared once the editor is open, so the count below belongs to the Return that closes it.
    doubled.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("z"));
    EXPECT_EQ(doubled.count(), 0);
}

// A number pasted into a number cell's editor with blanks around it is taken without them; a paste the
// column refuses leaves the cell as it was and says so under the cell.
TEST_F(DataGridTest, ANumberPastedIntoACellLosesItsBlanks)
{
    const struct
    {
        const char* pasted;
        // What the cell holds after the paste; an empty text marks a paste that is refused. "
        // 12.5x " is refused as a whole and not cut down to 12.5, while 12.50 keeps its last zero.
        const char* shown;
    } cases[] = { { " 12.50 ", "12.50" }, { "\t7\n", "7" }, { " 12.5x ", "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        // Empties the cell, so a refused paste has to leave it empty and the value of the previous
        // case cannot be mistaken for a result.
        grid->setText(3, 4, QString());
        grid->setActiveCell(3, 4);
        QTest::keyClick(grid->view(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        PasteText(editor, QString::fromUtf8(c.pasted));
        EXPECT_EQ(grid->text(3, 4), QString::fromUtf8(c.shown));
        if (QByteArray(c.shown).isEmpty()) {
            // While the cell is being edited the answer belongs to its editor, not to the grid's
            // view.
            EXPECT_FALSE(BoxWord(editor).isEmpty());
        }
        endEdit(Qt::Key_Return);
    }
}

// A time in a cell is corrected in place: any part selected and typed over, or rubbed out with
// Backspace or Delete and typed again, passes through states that are no time and ends as the time
// typed. Backspace and Delete on the colon step over it. Each state stands in the cell as it is typed.
TEST_F(DataGridTest, EachPartOfATimeIsTypedOverInPlace)
{
    grid->setColumnType(4, GridCellType::Time);
    const struct
    {
        const char* what;
        int from; // the caret, or the start of the selection
        int length; // what Shift+Right selects from there
        // Sent in order, each acting on the state the last one left. From 08:30 with the caret at
        // 3, Backspace steps over the colon to 2, the next removes the 8 and 7 fills the gap:
        // 0:30, then 07:30.
        QList<int> keys;
        // The text after the last key, which may be no complete time. With the hour selected, 2
        // gives 2:30 and the 5 is refused, as there is no hour 25.
        const char* shown;
    } cases[] = {
        { "the hour typed over", 0, 2, { Qt::Key_0, Qt::Key_9 }, "09:30" },
        { "the hour, first key", 0, 2, { Qt::Key_1 }, "1:30" },
        { "the minutes typed over", 3, 2, { Qt::Key_4, Qt::Key_5 }, "08:45" },
        { "the minutes, first key", 3, 2, { Qt::Key_4 }, "08:4" },
        { "Backspace after the hour", 2, 0, { Qt::Key_Backspace }, "0:30" },
        { "Backspace after the hour, then a digit", 2, 0, { Qt::Key_Backspace, Qt::Key_9 }, "09:30" },
        { "the hour rubbed out and typed", 2, 0, { Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_1, Qt::Key_7 },
            "17:30" },
        { "Backspace on the colon steps over it", 3, 0, { Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_7 }, "07:30" },
        { "Delete on the colon steps over it", 2, 0, { Qt::Key_Delete, Qt::Key_Delete, Qt::Key_5 }, "08:50" },
        { "the hour deleted", 0, 2, { Qt::Key_Delete }, ":30" },
        { "the whole time typed", 0, 5, { Qt::Key_1, Qt::Key_2, Qt::Key_1, Qt::Key_5 }, "12:15" },
        { "no hour 25", 0, 2, { Qt::Key_2, Qt::Key_5 }, "2:30" },
        { "no minute 60", 3, 2, { Qt::Key_6, Qt::Key_0 }, "08:6" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same time, whatever the last one left. In 08:30 the hour
        // stands at positions 0 and 1, the colon at 2 and the minutes at 3 and 4.
        grid->setText(3, 4, QStringLiteral("08:30"));
        grid->setActiveCell(3, 4);
        grid->view()->setFocus();
        QTest::keyClick(grid->view(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // A length of 0 selects nothing and just places the caret.
        SelectInBox(editor, c.from, c.length);
        for (int key : c.keys)
            QTest::keyClick(editor, Qt::Key(key));
        // The editor and the cell are both checked, since a state such as ":30" has to be written
        // through although it is no time yet.
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(grid->text(3, 4), QString::fromLatin1(c.shown)) << "the cell holds what the operator sees";
        endEdit(Qt::Key_Return);
    }

    // An hour of one digit is that hour, and the tip says so; left half typed, the cell keeps the text and
    // says so under the grid; a whole time says nothing.
    grid->setText(3, 4, QStringLiteral("08:30"));
    grid->setActiveCell(3, 4);
    QTest::keyClick(grid->view(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    SelectInBox(editor, 2, 0);
    QTest::keyClick(editor, Qt::Key_Backspace);
    // Clears what the keystrokes may have put up, so the words checked below come from ending the
    // edit.
    ShowBoxWord(grid->view(), QString());
    endEdit(Qt::Key_Return);
    // A lone hour digit has one clear reading, so 0:30 is completed to 00:30 when the edit ends.
    EXPECT_EQ(grid->text(3, 4), QStringLiteral("00:30"));
    EXPECT_TRUE(BoxWord(grid->view()).contains(QStringLiteral("“0:30”记作 00:30")))
        << BoxWord(grid->view()).toStdString();
    QTest::keyClick(grid->view(), Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // End puts the caret behind the last digit, so Backspace takes the final 0 and leaves 00:3.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Backspace);
    ShowBoxWord(grid->view(), QString());
    endEdit(Qt::Key_Return);
    // Unlike the hour, a single minute digit is not filled up: the cell keeps the text as typed
    // and the tip calls it incomplete.
    EXPECT_EQ(grid->text(3, 4), QStringLiteral("00:3"));
    EXPECT_TRUE(BoxWord(grid->view()).contains(QStringLiteral("“00:3”不是完整的时间")))
        << BoxWord(grid->view()).toStdString();
    ShowBoxWord(grid->view(), QString());
    type(3, 4, QStringLiteral("0930"));
    // Ends the edit with Tab instead of Enter. A whole time needs no correction, so the tip
    // cleared above stays empty.
    endEdit(Qt::Key_Tab);
    EXPECT_EQ(grid->text(3, 4), QStringLiteral("09:30"));
    EXPECT_TRUE(BoxWord(grid->view()).isEmpty());
}
