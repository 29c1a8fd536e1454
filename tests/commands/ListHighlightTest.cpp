// The highlight a list keeps over a reload, on a real grid: the row saved stays highlighted whatever its
// key became, the same one of rows that hold the same, and after a delete the row that took its place.
#include "commands/ListHighlight.h"
#include "platform/grid/DataGrid.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A list of rows "code name" (column 1 the key, column 2 the name), column 3 numbering the rows.
void fill(DataGrid& grid, const QStringList& rows)
{
    // Emptying the grid first makes the second call build its rows anew, as a reload does, instead
    // of writing over those already there.
    grid.setMaxRows(0);
    grid.setMaxRows(int(rows.size()));
    for (int row = 1; row <= rows.size(); ++row) {
        // The list counts from 0 and the grid from 1. "7-01 甲" becomes the cells "7-01" and "甲"; a
        // missing part gives an empty cell.
        const QStringList cells = rows[row - 1].split(u' ');
        grid.setText(row, 1, cells.value(0));
        grid.setText(row, 2, cells.value(1));
        // This number belongs to the position, not to the record. When "7-02 乙" moves from row 1
        // to row 2 its number changes too, yet the case expects only the row above it as added.
        grid.setText(row, 3, QString::number(row));
    }
}

TEST(ListHighlight, TheRowSavedStaysHighlightedAndADeleteHighlightsTheRowThatTookItsPlace)
{
    struct Case
    {
        const char* what;
        QStringList before;
        int highlighted; // 0: none
        QStringList after;
        // After a delete this is the new number of the row that followed. With rows 2-4 gone and 4
        // highlighted, "e 5" now stands at 2; with the last row gone nothing follows, so 0.
        int expected; // 0: none
        // The rows whose code and name no earlier row held, as "7-09 科学" at row 3. A first reading
        // reports none, though all its rows are new.
        QList<int> added;
    } cases[] = {
        { "read again as it was", { "7-01 甲", "7-02 乙" }, 2, { "7-01 甲", "7-02 乙" }, 2, {} },
        { "the key changed, the row sorted elsewhere", { "7-01 科学", "7-02 乙", "7-03 丙" }, 1,
            { "7-02 乙", "7-03 丙", "7-09 科学" }, 3, { 3 } },
        { "the name changed under the same key", { "7-01 甲", "7-02 乙" }, 2, { "7-01 甲", "7-02 戊" }, 2, { 2 } },
        { "the second of two sharing a code, changed", { "7-01 甲", "7-01 乙", "7-02 丙" }, 2,
            { "7-01 丁", "7-01 甲", "7-02 丙" }, 1, { 1 } },
        { "the second of two rows that hold the same", { "7-01 甲", "7-01 甲", "7-02 丙" }, 2,
            { "7-01 甲", "7-01 甲", "7-02 丙", "7-03 丁" }, 2, { 4 } },
        { "a row added above", { "7-02 乙", "7-03 丙" }, 2, { "7-01 甲", "7-02 乙", "7-03 丙" }, 3, { 1 } },
        { "a row added under a code in use", { "7-01 甲", "7-02 乙" }, 1, { "7-01 甲", "7-01 新", "7-02 乙" }, 1,
            { 2 } },
        { "the highlighted row deleted", { "a 1", "b 2", "c 3" }, 2, { "a 1", "c 3" }, 2, {} },
        { "rows 2-4 deleted, the last of them highlighted", { "a 1", "b 2", "c 3", "d 4", "e 5", "f 6" }, 4,
            { "a 1", "e 5", "f 6" }, 2, {} },
        { "rows 2-4 deleted, the first of them highlighted", { "a 1", "b 2", "c 3", "d 4", "e 5", "f 6" }, 2,
            { "a 1", "e 5", "f 6" }, 2, {} },
        { "the last row deleted", { "a 1", "b 2" }, 2, { "a 1" }, 0, {} },
        { "none highlighted", { "a 1", "b 2" }, 0, { "a 1", "b 2" }, 0, {} },
        { "read the first time", {}, 0, { "a 1", "b 2" }, 1, {} },
        { "every row gone", { "a 1" }, 1, {}, 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataGrid grid;
        grid.setColumnCaptions({ QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("序号") });
        grid.setMode(GridMode::SingleRow);
        fill(grid, c.before);
        if (c.highlighted > 0)
            grid.selectRow(c.highlighted);
        else
            grid.clearSelection();
        // Must run before the refill, while the grid still holds the old rows and their highlight.
        const ListHighlight before = HighlightBeforeReload(grid, { 1 }, 1, { 3 });
        fill(grid, c.after);
        // This call also moves the highlight, so the check of the highlighted row has to follow
        // it.
        EXPECT_EQ(HighlightAfterReload(grid, before, { 1 }, 1, { 3 }), c.added);
        EXPECT_EQ(grid.highlightedRow() > 0 ? grid.highlightedRow() : 0, c.expected);
    }
}

} // namespace
