// A list whose last column starts in view but would end past the right edge shows that column's caption
// whole: the column is narrowed to the room left while that room holds its caption, keeps its own width
// where it fits or where the room is too small for the caption (the list then scrolls sideways to it),
// and gets its own width back when the list is widened again.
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
    const struct
    {
        const char* what;
        int room; // beyond the start of the last column
        bool narrowed;
    } cases[] = {
        { "room for the whole column", own + 40, false },
        { "room for its caption only", captionWidth() + 20, true },
        { "room for half its caption", captionWidth() / 2, false },
    };
    for (const auto& c : cases) {
        giveRoom(lastStart() + c.room);
        if (c.narrowed) {
            EXPECT_EQ(header()->sectionSize(kLast), c.room) << c.what;
            EXPECT_GE(header()->sectionSize(kLast), captionWidth()) << c.what;
        } else {
            EXPECT_EQ(header()->sectionSize(kLast), own) << c.what;
        }
    }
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
