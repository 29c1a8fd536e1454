// What each loader leaves in the print buffer for a sample source.
#include "commands/PrintBufferGrid.h"
#include "commands/PrintBufferLoaders.h"
#include "commands/frmNewPrint.h"
#include "platform/grid/DataGrid.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// A location list as the list windows hold it: a hidden code column, a name, a number of days.
class PrintBufferTest : public ::testing::Test
{
public:
    // Data rows and columns of the grid count from 1; row 0 holds the captions and column 0 the
    // row headers. The tests below rely on the code column being hidden although its view width is
    // 60.
    void SetUp() override
    {
        grid.setColumnCaptions({ QStringLiteral("代码"), QStringLiteral("馆藏地名称"), QStringLiteral("借期") });
        grid.setMaxRows(3);
        const char* rows[][3] = { { "01", "中文书库", "30" }, { "02", "外文书库", "60" }, { "03", "期刊阅览室", "7" } };
        for (int row = 1; row <= 3; ++row)
            for (int col = 1; col <= 3; ++col)
                grid.setText(row, col, QString::fromUtf8(rows[row - 1][col - 1]));
        grid.view()->setColumnWidth(0, 60); // the view counts columns from 0
        grid.view()->setColumnWidth(1, 160);
        grid.view()->setColumnWidth(2, 50);
        grid.setColumnHidden(1, true);
    }

    // The buffer as rows of cell texts.
    QList<QStringList> cells() const
    {
        QList<QStringList> rows;
        for (int row = 0; row < buffer.rowCount(); ++row) {
            QStringList texts;
            for (int col = 0; col < buffer.columnCount(); ++col)
                texts.append(buffer.cellText(row, col));
            rows.append(texts);
        }
        return rows;
    }
    QVector<int> widths() const
    {
        QVector<int> result;
        for (int col = 0; col < buffer.columnCount(); ++col)
            result.append(buffer.columnWidthTwips(col));
        return result;
    }

    // The framework builds a new fixture for each test, so grid and buffer start fresh there;
    // within one test the buffer keeps its content from load to load.
    DataGrid grid;
    PrintBufferGrid buffer;
};

QStringList row(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

} // namespace

// The last argument 1 writes running numbers into column 0 below the header row. Hidden columns
// keep their texts but get width 0, so the total is the sum of the other three.
TEST_F(PrintBufferTest, AWholeListWithNumberedRows)
{
    ASSERT_TRUE(LoadSpreadIntoBuffer(buffer, SpreadMembers<DataGrid>(grid), 1));
    EXPECT_EQ(cells(),
        (QList<QStringList> { row({ "", "代码", "馆藏地名称", "借期" }), row({ "1", "01", "中文书库", "30" }),
            row({ "2", "02", "外文书库", "60" }), row({ "3", "03", "期刊阅览室", "7" }) }));
    const QVector<int> expected { grid.columnWidthTwips(0), 0, grid.columnWidthTwips(2), grid.columnWidthTwips(3) };
    EXPECT_EQ(widths(), expected) << "the hidden code column keeps width 0";
    // View widths are pixels and buffer widths twips, at 15 twips to the pixel: 160 becomes 2400.
    EXPECT_EQ(expected[2], 160 * 15);
    EXPECT_EQ(buffer.widthTwips(), expected[0] + expected[2] + expected[3]);
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(buffer.cellAlignment(0, col), Qt::AlignCenter) << col;
    // No alignment is set on these data cells; printAlignment picks one from the content, right
    // for the number 30 and left for the name.
    EXPECT_EQ(buffer.printAlignment(1, 3), Qt::AlignRight | Qt::AlignVCenter) << "a number, general alignment";
    EXPECT_EQ(buffer.printAlignment(1, 2), Qt::AlignLeft | Qt::AlignVCenter);
}

// With 0 the row headers are copied instead of numbered. A row without a header text of its own
// shows its row number, as row 1 does.
TEST_F(PrintBufferTest, WithoutNumberingTheRowHeadersStay)
{
    grid.setRowHeader(2, QStringLiteral("新"));
    ASSERT_TRUE(LoadSpreadIntoBuffer(buffer, SpreadMembers<DataGrid>(grid), 0));
    EXPECT_EQ(buffer.cellText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(buffer.cellText(2, 0), QStringLiteral("新"));
}

// A list without rows is no failure: the load succeeds and leaves the captions, in three columns
// plus the one for row headers.
TEST_F(PrintBufferTest, AnEmptyListGivesTheHeaderRowAlone)
{
    grid.setMaxRows(0);
    frmNewPrint print;
    ASSERT_TRUE(print.Spd702Flex(grid, 1));
    EXPECT_EQ(print.vsfBuf->rowCount(), 1);
    EXPECT_EQ(print.vsfBuf->columnCount(), 4);
    EXPECT_EQ(print.vsfBuf->cellText(0, 2), QStringLiteral("馆藏地名称"));
}

// Rows and columns of the block are inclusive, and row 0 means the captions. No row header column
// is added, so numbering overwrites the block's first column from its second row on: "01" becomes
// "1" while the caption stays.
TEST_F(PrintBufferTest, ABlockMakesItsFirstRowTheHeader)
{
    const struct
    {
        const char* what;
        int row1, row2, col1, col2;
        short order;
        QList<QStringList> cells;
    } cases[] = {
        { "from the captions", 0, 2, 2, 3, 0,
            { row({ "馆藏地名称", "借期" }), row({ "中文书库", "30" }), row({ "外文书库", "60" }) } },
        { "from the first data row", 1, 3, 1, 2, 0,
            { row({ "01", "中文书库" }), row({ "02", "外文书库" }), row({ "03", "期刊阅览室" }) } },
        { "numbered over the block's first column", 0, 2, 1, 2, 1,
            { row({ "代码", "馆藏地名称" }), row({ "1", "中文书库" }), row({ "2", "外文书库" }) } },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(
            LoadSpreadBlockIntoBuffer(buffer, SpreadMembers<DataGrid>(grid), c.row1, c.row2, c.col1, c.col2, c.order))
            << c.what;
        EXPECT_EQ(cells(), c.cells) << c.what;
    }
    // This looks at the buffer of the last case, columns 1 and 2: the hidden code column and the
    // name at 160 pixels.
    EXPECT_EQ(widths(), (QVector<int> { 0, 160 * 15 }));
}

// A refused load returns false before it has touched the buffer, so the content of the earlier
// good load must still be there after three refusals.
TEST_F(PrintBufferTest, SourcesItCannotHoldAreRefusedAndTheBufferStays)
{
    ASSERT_TRUE(LoadSpreadIntoBuffer(buffer, SpreadMembers<DataGrid>(grid), 1));
    const QList<QStringList> before = cells();
    const SpreadMembers<DataGrid> source(grid);
    EXPECT_FALSE(LoadSpreadBlockIntoBuffer(buffer, source, 2, 4, 1, 2, 0)) << "rows beyond the list";
    EXPECT_FALSE(LoadSpreadBlockIntoBuffer(buffer, source, 2, 1, 1, 2, 0)) << "a reversed block";
    DataGrid huge;
    huge.setMaxCols(1);
    // One row more than the largest index the buffer takes.
    huge.setMaxRows(kMaxBufferIndex + 1);
    EXPECT_FALSE(LoadSpreadIntoBuffer(buffer, SpreadMembers<DataGrid>(huge), 1));
    EXPECT_EQ(cells(), before);
}

// The table's own first row becomes the header row, and no row header column is added. The last
// argument is the last column that may merge equal cells: 1 covers columns 0 and 1 and leaves out
// 2.
TEST_F(PrintBufferTest, AnotherTableComesWithItsWidthsHiddenColumnsAndMerging)
{
    QTableWidget table(3, 3);
    const char* texts[][3] = { { "类", "号", "名" }, { "A", "1", "x" }, { "A", "2", "y" } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            table.setItem(r, c, new QTableWidgetItem(QString::fromUtf8(texts[r][c])));
    table.setColumnWidth(0, 50);
    table.setColumnWidth(1, 70);
    table.setColumnHidden(2, true);
    ASSERT_TRUE(LoadTableIntoBuffer(buffer, table, 1));
    EXPECT_EQ(
        cells(), (QList<QStringList> { row({ "类", "号", "名" }), row({ "A", "1", "x" }), row({ "A", "2", "y" }) }));
    EXPECT_EQ(buffer.columnWidthTwips(0), 750);
    EXPECT_EQ(buffer.columnWidthTwips(1), 1050);
    EXPECT_TRUE(buffer.isColumnHidden(2));
    EXPECT_TRUE(buffer.isColumnMergeable(0));
    EXPECT_TRUE(buffer.isColumnMergeable(1));
    EXPECT_FALSE(buffer.isColumnMergeable(2));
    EXPECT_EQ(buffer.widthTwips(), buffer.sumOfColumnWidths());
}

// An array has no captions, so its rows start at buffer row 1 below an empty header row. With no
// widths to copy either, the columns are sized by their texts.
TEST_F(PrintBufferTest, AnArrayLeavesTheHeaderRowEmptyAndSizesItsColumns)
{
    const QList<QVariantList> array { { QStringLiteral("甲"), 1 }, { QStringLiteral("乙乙乙乙"), 22 },
        { QStringLiteral("丙"), 3.5 } };
    ASSERT_TRUE(LoadArrayIntoBuffer(buffer, array));
    EXPECT_EQ(cells(),
        (QList<QStringList> { row({ "", "" }), row({ "甲", "1" }), row({ "乙乙乙乙", "22" }), row({ "丙", "3.5" }) }));
    EXPECT_GT(buffer.columnWidthTwips(0), buffer.columnWidthTwips(1)) << "the wider text gets the wider column";
    EXPECT_GT(buffer.columnWidthTwips(1), 0);
    EXPECT_EQ(buffer.widthTwips(), buffer.sumOfColumnWidths());
}

// Unlike an array, a workbook gets no empty header row: its first row lands in row 0. Cells
// without an item come out as empty texts.
TEST_F(PrintBufferTest, AWorkbookRangeStartsAtItsFirstRow)
{
    QStandardItemModel model(2, 2);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("书名")));
    model.setItem(1, 1, new QStandardItem(QStringLiteral("12")));
    QTableView workbook;
    workbook.setModel(&model);
    workbook.setColumnWidth(0, 100);
    ASSERT_TRUE(LoadWorkbookIntoBuffer(buffer, workbook));
    EXPECT_EQ(cells(), (QList<QStringList> { row({ "书名", "" }), row({ "", "12" }) }));
    EXPECT_EQ(buffer.columnWidthTwips(0), 1500);
}

// The codes 0, 1 and 2 mean centre, left and right. The cases run on the same column, so the last
// one also shows that an unknown code such as 9 clears the alignment set just before.
TEST_F(PrintBufferTest, ColumnAlignmentAppliesToTheDataRowsOfAColumnInside)
{
    ASSERT_TRUE(LoadSpreadIntoBuffer(buffer, SpreadMembers<DataGrid>(grid), 1));
    const struct
    {
        int align;
        Qt::Alignment alignment;
    } cases[] = { { 0, Qt::AlignCenter }, { 1, Qt::AlignLeft | Qt::AlignVCenter },
        { 2, Qt::AlignRight | Qt::AlignVCenter }, { 9, Qt::Alignment() } };
    for (const auto& c : cases) {
        SetColumnAlignment(buffer, 2, c.align);
        EXPECT_EQ(buffer.cellAlignment(3, 2), c.alignment) << c.align;
        EXPECT_EQ(buffer.cellAlignment(0, 2), Qt::AlignCenter) << "the header row keeps its own";
    }
    // The buffer has columns 0 to 3, so 4 and -1 lie just outside and must change nothing. Column
    // 3 is checked as the neighbour of 4.
    SetColumnAlignment(buffer, 4, 2);
    SetColumnAlignment(buffer, -1, 2);
    EXPECT_EQ(buffer.cellAlignment(1, 3), Qt::Alignment());
}

TEST_F(PrintBufferTest, AWorkListShowsSubfieldsOnLinesOfTheirOwn)
{
    // The character with code 31 opens a subfield and is shown as "$".
    const QChar d(31);
    const struct
    {
        QString data;
        short mode;
        QString shown;
    } cases[] = {
        { QString(d) + "a书名" + d + "b副题名" + d + "f著者", 0, "$a书名\r\n$b副题名\r\n$f著者" },
        { QString(d) + "a书名" + d + "b副题名", 1, "$a书名$b副题名" },
        { "前言" + QString(d) + "a甲" + d + "b乙", 0, "前言$a甲\r\n$b乙" },
        { "没有子字段", 0, "没有子字段" },
    };
    // Mode 0 puts a line break before each subfield except the first, which stays on the line of
    // any text in front of it; mode 1 adds no breaks.
    for (const auto& c : cases)
        EXPECT_EQ(FormatWorkListData(c.data, c.mode), c.shown) << c.data.toStdString();

    frmNewPrint print;
    const QList<QVariantList> list { { "1", "200", "1 ", QString(d) + "a书名" + d + "b副题名" } };
    ASSERT_TRUE(print.LoadArray2Flex(list));
    QFont listFont(QStringLiteral("Noto Serif CJK SC"), 15);
    listFont.setItalic(true);
    // The font has to be set before FormatWorkList, which hands the buffer's font on to the page
    // headers and footers.
    print.vsfBuf->setFont(listFont);
    ASSERT_NE(print.documentSetup().headerFont, listFont) << "before, the pages keep the window's fonts";
    ASSERT_TRUE(print.FormatWorkList(0));
    EXPECT_EQ(print.documentSetup().headerFont, listFont) << "page headers and footers print in the list's font";
    EXPECT_EQ(print.documentSetup().footerFont, listFont);
    // Blanks in the third column are shown as underscores, so "1 " becomes "1_".
    EXPECT_EQ(print.vsfBuf->cellText(1, 2), QStringLiteral("1_"));
    EXPECT_EQ(print.vsfBuf->cellText(1, 3), QStringLiteral("$a书名\r\n$b副题名"));
    EXPECT_EQ(print.vsfBuf->cellAlignment(0, 0), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(print.lblHeader->font().family(), print.vsfBuf->font().family());

    // This load replaces the four-column list. The refused call must leave the cells as loaded.
    ASSERT_TRUE(print.LoadArray2Flex({ { "1", "2", "3" } }));
    EXPECT_FALSE(print.FormatWorkList(0)) << "fewer than four columns";
    EXPECT_EQ(print.vsfBuf->cellText(1, 2), QStringLiteral("3"));
}
