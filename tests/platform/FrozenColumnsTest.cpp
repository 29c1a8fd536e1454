// A list wider than its window keeps its first columns at its left edge: End takes the list to its last
// column and the code and name stay in view beside it; the other columns come to rest beside the kept ones,
// never under them; a click on a kept cell is the list's own click.
#include "platform/grid/FrozenColumns.h"
#include "platform/grid/DataGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kCols = 12;

class FrozenColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid = std::make_unique<DataGrid>();
        grid->setMode(GridMode::SingleRow);
        QStringList captions;
        for (int col = 1; col <= kCols; ++col)
            captions << QStringLiteral("第%1列").arg(col);
        grid->setColumnCaptions(captions);
        grid->setMaxRows(40);
        for (int row = 1; row <= 40; ++row)
            for (int col = 1; col <= kCols; ++col)
                grid->setText(row, col, QStringLiteral("r%1c%2").arg(row).arg(col));
        for (int col = 1; col <= kCols; ++col)
            grid->setColumnWidth(col, 10);
        KeepColumnsInView(*grid, 2);
        grid->resize(420, 300);
        grid->show();
        grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        grid->view()->setFocus();
    }

    // The view whose viewport shows the cell at the point where it is drawn, or none: what the operator
    // sees there.
    QTableView* viewShowing(int row, int col)
    {
        const QModelIndex index = grid->view()->model()->index(row - 1, col - 1);
        for (QTableView* view : grid->findChildren<QTableView*>()) {
            const QRect rect = view->visualRect(index);
            if (!view->isVisible() || rect.isEmpty() || !view->viewport()->rect().contains(rect.center()))
                continue;
            if (grid->childAt(view->viewport()->mapTo(grid.get(), rect.center())) == view->viewport())
                return view;
        }
        return nullptr;
    }
    QTableView* kept() { return grid->view()->findChild<FrozenColumns*>(); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(grid->view(), k, mods); }

    std::unique_ptr<DataGrid> grid;
};

} // namespace

TEST_F(FrozenColumnsTest, EndKeepsTheFirstColumnsInViewAndEveryOtherColumnComesToRestBesideThem)
{
    ASSERT_NE(kept(), nullptr);
    grid->selectRow(3);
    key(Qt::Key_End);
    EXPECT_EQ(grid->activeCol(), kCols);
    EXPECT_GT(grid->view()->horizontalScrollBar()->value(), 0) << "the list is wider than its window";
    EXPECT_NE(viewShowing(3, kCols), nullptr);
    for (int col : { 1, 2 })
        EXPECT_EQ(viewShowing(3, col), kept()) << "column " << col;
    EXPECT_EQ(viewShowing(3, 6), nullptr) << "a middle column scrolled out of view";

    // Left to each column in turn: the column is shown by the grid itself, beside the kept ones.
    for (int col = kCols - 1; col >= 3; --col) {
        key(Qt::Key_Left);
        ASSERT_EQ(grid->activeCol(), col);
        EXPECT_EQ(viewShowing(3, col), grid->view()) << "column " << col;
    }
    key(Qt::Key_End);
    key(Qt::Key_Home);
    EXPECT_EQ(grid->view()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(viewShowing(3, 3), grid->view());

    // Down the rows: the kept cells follow the grid's rows.
    for (int i = 0; i < 30; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(grid->activeRow(), 33);
    EXPECT_EQ(viewShowing(33, 1), kept());
    EXPECT_EQ(kept()->indexAt(kept()->visualRect(grid->view()->model()->index(32, 0)).center()).row(), 32);
}

TEST_F(FrozenColumnsTest, AClickOnAKeptCellIsTheListsClickAndTheListKeepsTheFocus)
{
    key(Qt::Key_End);
    QSignalSpy clicks(grid.get(), &DataGrid::cellClicked);
    QSignalSpy doubleClicks(grid.get(), &DataGrid::cellDoubleClicked);
    const QPoint name = kept()->visualRect(grid->view()->model()->index(4, 1)).center();
    QTest::mouseClick(kept()->viewport(), Qt::LeftButton, {}, name);
    EXPECT_EQ(grid->highlightedRow(), 5);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0], (QList<QVariant> { 5, 2 }));
    EXPECT_TRUE(grid->view()->hasFocus());
    EXPECT_GT(grid->view()->horizontalScrollBar()->value(), 0) << "a click on the name leaves the list where it was";
    QTest::mouseDClick(kept()->viewport(), Qt::LeftButton, {}, name);
    ASSERT_EQ(doubleClicks.size(), 1);
    EXPECT_EQ(doubleClicks[0], (QList<QVariant> { 5, 2 }));

    // A column hidden in the grid is hidden among the kept ones too, and the next one is kept beside it.
    grid->setColumnHidden(1, true);
    EXPECT_EQ(viewShowing(5, 1), nullptr);
    EXPECT_EQ(viewShowing(5, 2), kept());
}

// The list scrolled by its scroll bar or by the wheel, over its own cells or over the kept ones: the kept
// cells show the rows the grid shows beside them, whichever way it was scrolled.
TEST_F(FrozenColumnsTest, TheKeptColumnsFollowTheScrollBarAndTheWheel)
{
    ASSERT_NE(kept(), nullptr);
    const auto wheel = [](QWidget* over, int notches) {
        const QPointF at = over->rect().center();
        QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &event);
    };
    const struct
    {
        const char* how;
        std::function<void()> scroll;
    } ways[] = {
        { "a click below the grid's scroll bar's handle",
            [&] {
                QScrollBar* bar = grid->view()->verticalScrollBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - bar->width() - 4));
            } },
        { "the wheel over the grid's cells", [&] { wheel(grid->view()->viewport(), 3); } },
        { "the wheel back up over the grid's cells", [&] { wheel(grid->view()->viewport(), -2); } },
    };
    int top = grid->view()->rowAt(0);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        way.scroll();
        QCoreApplication::processEvents();
        const int now = grid->view()->rowAt(0);
        EXPECT_NE(now, top) << "the list scrolled";
        top = now;
        EXPECT_EQ(kept()->rowAt(0), now) << "the kept cells show the grid's top row";
        EXPECT_EQ(kept()->verticalScrollBar()->value(), grid->view()->verticalScrollBar()->value());
        EXPECT_EQ(viewShowing(now + 1, 1), kept());
    }
}

// The edge of a kept column's caption is dragged as a list's own: the column widens in the list and among
// the kept columns by what the mouse moved, and the next column still comes to rest beside them.
TEST_F(FrozenColumnsTest, AKeptColumnIsWidenedByDraggingItsCaptionEdge)
{
    ASSERT_NE(kept(), nullptr);
    QHeaderView* captions = kept()->horizontalHeader();
    for (int col : { 0, 1 }) {
        SCOPED_TRACE(col);
        const int before = grid->view()->columnWidth(col);
        const QPoint edge(
            captions->sectionViewportPosition(col) + captions->sectionSize(col) - 1, captions->height() / 2);
        const QPoint dropped = edge + QPoint(40, 0);
        QTest::mousePress(captions->viewport(), Qt::LeftButton, {}, edge);
        QTest::mouseMove(captions->viewport(), dropped);
        QTest::mouseRelease(captions->viewport(), Qt::LeftButton, {}, dropped);
        EXPECT_EQ(grid->view()->columnWidth(col), before + 40);
        EXPECT_EQ(kept()->columnWidth(col), before + 40);
    }
    EXPECT_EQ(viewShowing(3, 1), kept());
    EXPECT_EQ(viewShowing(3, 3), grid->view());
}
