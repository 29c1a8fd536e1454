// What the print buffer and the find dialog read of the spreadsheet grid: cell texts with the
// caption row and row headers, column widths in twips, hidden columns, and a cell selected alone in
// every mode without the mode changing.
#include "commands/GridSearch.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "support/QtPrinters.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

void fillCodeList(DataGrid& grid)
{
    grid.setColumnCaptions({ QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("使用") });
    grid.setColumnType(3, GridCellType::CheckBox);
    grid.setMaxRows(2);
    grid.setText(1, 1, QStringLiteral("01"));
    grid.setText(1, 2, QStringLiteral("中文图书"));
    grid.setChecked(1, 3, true);
    grid.setRowHeader(2, QStringLiteral("新"));
}

} // namespace

TEST(GridBehaviour, CellTextsIncludeCaptionsAndRowHeaders)
{
    DataGrid grid;
    fillCodeList(grid);
    const struct
    {
        int row, col;
        const char* text;
    } cells[] = {
        { 0, 0, "" }, // the corner
        { 0, 2, "名称" },
        { 1, 0, "1" }, // a row without a header of its own shows its number
        { 2, 0, "新" },
        { 1, 2, "中文图书" },
        { 1, 3, "1" }, // a ticked box
        { 2, 3, "" },
        { 3, 1, "" }, // outside the grid
        { 1, 4, "" },
    };
    for (const auto& c : cells)
        EXPECT_EQ(grid.text(c.row, c.col), QString::fromUtf8(c.text)) << c.row << "," << c.col;
}

TEST(GridBehaviour, ColumnWidthsReadInTwipsAndHiddenColumnsAreZeroWide)
{
    DataGrid grid;
    fillCodeList(grid);
    grid.view()->setColumnWidth(0, 80);
    grid.setColumnHidden(2, true);
    EXPECT_EQ(grid.columnWidthTwips(1), 80 * kTwipsPerPixel);
    EXPECT_EQ(grid.columnWidthTwips(2), 0);
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_GT(grid.columnWidthTwips(0), 0) << "the row headers";
    grid.setColumnHidden(0, true);
    EXPECT_EQ(grid.columnWidthTwips(0), 0);
    EXPECT_TRUE(grid.isColumnHidden(0));
}

TEST(GridBehaviour, ACellIsSelectedAloneInEveryModeAndTheModeSurvivesTheSearch)
{
    for (const GridMode mode : { GridMode::Normal, GridMode::ReadOnly, GridMode::SingleRow, GridMode::ExtendedRows }) {
        DataGrid grid;
        fillCodeList(grid);
        grid.setMode(mode);
        grid.selectRow(1);
        const int saved = GetGridSelectMode(&grid);
        EXPECT_EQ(saved, int(mode));
        grid.selectCell(2, 2);
        EXPECT_EQ(grid.activeRow(), 2);
        EXPECT_EQ(grid.activeCol(), 2);
        const QModelIndexList selected = grid.view()->selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1) << int(mode);
        EXPECT_EQ(selected.first(), grid.model()->index(1, 1));
        RestoreGridSelectMode(&grid, saved);
        EXPECT_EQ(grid.mode(), mode);
        RestoreGridSelectMode(&grid, 7); // not a mode: left alone
        EXPECT_EQ(grid.mode(), mode);
    }
}
