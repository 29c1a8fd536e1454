// The arithmetic of the printed list: fitting columns to the page, the three-part page texts and
// the rows of each page.
#include "commands/PageLayout.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// What is left is the page less both margins and a further 100 twips: 11906 - 680 - 680 - 100 =
// 10446.
TEST(PageLayout, PrintableWidthLeavesBothMarginsAndTheAllowance)
{
    EXPECT_EQ(PrintableGridWidth(11906, 680, 680), 10446); // A4 upright
    EXPECT_EQ(PrintableGridWidth(16838, 680, 680), 15378); // A4 across
}

// ScaleColumnWidths returns the new width over the old. In the second case 9000 * 10446 / 15000 =
// 6267.6 and 6000 gives 4178.4, rounded to 6268 and 4178. An old width of 0 has no ratio, so the
// widths stay and 0 comes back.
TEST(PageLayout, ColumnsScaleUpAndDownByTheRatioOfTheWidths)
{
    const struct
    {
        const char* what;
        QVector<int> widths;
        int oldWidth, newWidth;
        QVector<int> fitted;
        double ratio;
    } cases[] = {
        { "half the printable width doubles", { 600, 0, 1200, 3423 }, 5223, 10446, { 1200, 0, 2400, 6846 }, 2.0 },
        { "too wide shrinks", { 9000, 6000 }, 15000, 10446, { 6268, 4178 }, 10446.0 / 15000 },
        { "a zero-wide column stays zero", { 0, 1500 }, 1500, 10446, { 0, 10446 }, 10446.0 / 1500 },
        { "a grid of width 0 is left alone", { 0, 0 }, 0, 10446, { 0, 0 }, 0 },
    };
    for (const auto& c : cases) {
        // The widths are scaled in place, so the constant case is copied first.
        QVector<int> widths = c.widths;
        EXPECT_DOUBLE_EQ(ScaleColumnWidths(widths, c.oldWidth, c.newWidth), c.ratio) << c.what;
        EXPECT_EQ(widths, c.fitted) << c.what;
    }
}

// Scaled shares are used if they cover the first need of each column. Otherwise the needs come
// first: 600 + 100 leaves 300 of 1000, split 1:3 into 75 and 225, giving 675 and 325. If the needs
// exceed the page, columns start from their least widths and share the rest by how much each could
// still use: 600 split 800:600 gives 542 and 658, the last column taking the rounding remainder.
TEST(PageLayout, ColumnsGetWhatTheirCellsNeedBeforeTheirShareOfTheWidth)
{
    const struct
    {
        const char* what;
        // A need holds the width of the text on one line, then the least width when wrapped. Equal
        // numbers mean the column cannot wrap.
        QVector<ColumnNeed> needs;
        QVector<int> shares;
        int width;
        QVector<int> widths;
    } cases[] = {
        { "the screen's widths scaled leave every column room", { { 100, 50 }, { 100, 50 } }, { 1000, 3000 }, 4000,
            { 1000, 3000 } },
        { "a column short of its text gets it, the rest goes by the shares", { { 600, 100 }, { 100, 100 } },
            { 100, 300 }, 1000, { 675, 325 } },
        { "too wide for the page: text columns wrap in proportion", { { 1000, 200 }, { 1000, 400 } }, { 1, 1 }, 1200,
            { 542, 658 } },
        { "a number column keeps its one line", { { 300, 300 }, { 1000, 100 } }, { 1, 1 }, 800, { 300, 500 } },
        { "not even the wrapped cells fit: the least widths", { { 500, 500 }, { 500, 500 } }, { 1, 1 }, 600,
            { 500, 500 } },
        { "no shares: the room left is shared alike", { { 100, 100 }, { 300, 100 } }, { 0, 0 }, 1000, { 400, 600 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitColumnWidths(c.needs, c.shares, c.width), c.widths) << c.what;
}

// Only the first two bars divide the text, so a third stays in the right part. Without a bar
// everything goes left, and each %d becomes the page number.
TEST(PageLayout, PageTextsSplitIntoThreePartsWithThePageNumber)
{
    const struct
    {
        const char* text;
        int page;
        const char *left, *centre, *right;
    } cases[] = {
        { "|馆藏地管理", 1, "", "馆藏地管理", "" },
        { "||第%d页", 3, "", "", "第3页" },
        { "左|中|右|尾", 2, "左", "中", "右|尾" },
        { "第%d页 共%d", 12, "第12页 共12", "", "" },
        { "", 1, "", "", "" },
    };
    for (const auto& c : cases) {
        const PageTextParts parts = SplitPageText(QString::fromUtf8(c.text), c.page);
        EXPECT_EQ(parts.left, QString::fromUtf8(c.left)) << c.text;
        EXPECT_EQ(parts.centre, QString::fromUtf8(c.centre)) << c.text;
        EXPECT_EQ(parts.right, QString::fromUtf8(c.right)) << c.text;
    }
}

// A repeated header uses up room on later pages: 1 + 3 + 3 = 7 fits into 8, one more 3 does not.
// An empty list still gives one page, without rows.
TEST(PageLayout, RowsFillPagesAndTheHeaderRowComesAgain)
{
    using Pages = QList<QList<int>>;
    const struct
    {
        const char* what;
        QList<double> heights;
        double first, page;
        bool header;
        Pages pages;
    } cases[] = {
        { "all on one page", { 1, 1, 1 }, 10, 10, true, { { 0, 1, 2 } } },
        { "the header again on page 2", { 1, 3, 3, 3, 3 }, 8, 8, true, { { 0, 1, 2 }, { 0, 3, 4 } } },
        { "a title leaves less room on page 1", { 1, 3, 3, 3 }, 5, 8, true, { { 0, 1 }, { 0, 2, 3 } } },
        { "no header row to repeat", { 3, 3, 3 }, 6, 6, false, { { 0, 1 }, { 2 } } },
        { "a row taller than a page gets one of its own", { 1, 20, 1 }, 8, 8, true, { { 0 }, { 0, 1 }, { 0, 2 } } },
        { "exactly full", { 2, 2, 2, 2 }, 8, 8, true, { { 0, 1, 2, 3 } } },
        { "no rows", {}, 8, 8, false, { {} } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaginateRows(c.heights, c.first, c.page, c.header), c.pages) << c.what;
}
