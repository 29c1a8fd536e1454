// A list whose last column starts in view but would end past the right edge shows that column's caption
// whole: the column is narrowed to the room left while that room holds its caption; where the room is a
// little short of the caption the earlier columns give up the difference; it keeps its own width where it
// fits or where the room is far too small for the caption (the list then scrolls sideways to it); every
// column gets its own width back when the list is widened again.
#include "platform/grid/DataGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kLast = 2; // the view's index of the last column

class LastColumnFitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid = std::make_unique<DataGrid>();
        grid->setColumnCaptions({ QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("流通类型区间分布") });
        grid->setMaxRows(3);
        for (int col = 1; col <= 3; ++col)
            grid->setColumnWidth(col, col == 3 ? 60 : 12);
        own = header()->sectionSize(kLast);
        grid->resize(800, 200);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    QHeaderView* header() const { return grid->view()->horizontalHeader(); }
    int lastStart() const { return header()->sectionPosition(kLast); }
    int captionWidth() const
    {
        return header()->fontMetrics().horizontalAdvance(QStringLiteral("流通类型区间分布"));
    }
    // Makes the list's cells `room` pixels wide.
    void giveRoom(int room)
    {
        grid->resize(grid->width() + room - grid->view()->viewport()->width(), grid->height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->view()->viewport()->width() == room; }));
    }

    std::unique_ptr<DataGrid> grid;
    int own = 0;
};

TEST_F(LastColumnFitTest, TheLastColumnEndsAtTheEdgeWhileItsCaptionFits)
{
    enum class Shown { Own, NarrowedToTheRoom, CaptionWholeAtTheEdge };
    const int ownEarlier[] = { header()->sectionSize(0), header()->sectionSize(1) };
    const int earlier = ownEarlier[0] + ownEarlier[1];
    const struct
    {
        const char* what;
        int room; // beyond the start of the last column, with the earlier columns at their own widths
        Shown shown;
    } cases[] = {
        { "room for the whole column", own + 40, Shown::Own },
        { "room for its caption only", captionWidth() + 20, Shown::NarrowedToTheRoom },
        { "room a little short of its caption", captionWidth() - 8, Shown::CaptionWholeAtTheEdge },
        { "room for half its caption", captionWidth() / 2, Shown::Own },
    };
    for (const auto& c : cases) {
        giveRoom(earlier + c.room);
        const int width = header()->sectionSize(kLast);
        switch (c.shown) {
        case Shown::Own:
            EXPECT_EQ(width, own) << c.what;
            EXPECT_EQ(header()->sectionSize(0) + header()->sectionSize(1), earlier) << c.what;
            break;
        case Shown::NarrowedToTheRoom:
            EXPECT_EQ(width, c.room) << c.what;
            EXPECT_GE(width, captionWidth()) << c.what;
            break;
        case Shown::CaptionWholeAtTheEdge:
            EXPECT_GE(width, captionWidth()) << c.what;
            EXPECT_EQ(lastStart() + width, grid->view()->viewport()->width()) << c.what;
            for (int col : { 0, 1 })
                EXPECT_GE(header()->sectionSize(col) * 4, ownEarlier[col] * 3) << c.what << ": column " << col;
            break;
        }
    }
    giveRoom(earlier + own + 40);
    EXPECT_EQ(header()->sectionSize(0) + header()->sectionSize(1), earlier) << "the earlier columns' widths back";
    EXPECT_EQ(header()->sectionSize(kLast), own);
}

TEST_F(LastColumnFitTest, AWiderListGivesTheColumnItsWidthBack)
{
    giveRoom(lastStart() + captionWidth() + 20);
    ASSERT_LT(header()->sectionSize(kLast), own);
    giveRoom(lastStart() + own + 40);
    EXPECT_EQ(header()->sectionSize(kLast), own);
}

TEST_F(LastColumnFitTest, AWidthSetWhileNarrowedIsTheColumnsOwn)
{
    giveRoom(lastStart() + captionWidth() + 20);
    grid->setColumnWidth(3, 70);
    const int set = header()->sectionSize(kLast);
    EXPECT_EQ(lastStart() + set, grid->view()->viewport()->width()) << "still ends at the edge";
    giveRoom(lastStart() + own * 2);
    EXPECT_GT(header()->sectionSize(kLast), own) << "the newer width, not the first";
}

} // namespace
