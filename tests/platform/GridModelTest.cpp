/*
 * Exercises the grid model and the two cell validators without showing a grid. The model is
 * addressed in two ways: the program's calls count rows and columns from 1, with 0 for captions
 * and row headers, while Qt's index and headerData count from 0, so index(0, 0) is the cell (1,
 * 1). Writes also come in two kinds: setText is the program's and goes in unjudged, while setData
 * and toggleCheck act for the operator and can be refused, and operatorEdited reports those that
 * succeed. A grid starts without columns or rows, so the tests size it before they write to it.
 * The validator tests at the end show which half-typed texts count as on their way to a value.
 */
#include "platform/grid/GridModel.h"
#include "platform/grid/GridValidators.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// One column setup serves the different cell types, so a case also shows which limit applies to
// which type: the length of 3 stops "abcd" in a Text cell, yet "USMARC" passes in a Combo and
// "08:30" in a Time cell.
GridColumn TypedColumn(GridCellType type)
{
    GridColumn column;
    column.type = type;
    column.maxLength = 3;
    column.items = { QStringLiteral("CNMARC"), QStringLiteral("USMARC") };
    return column;
}

} // namespace

TEST(GridModel, PassesTheItemModelTesterThroughEveryChange)
{
    GridModel model;
    // The tester is attached while the model is still empty, so it follows the row and column
    // signals of the changes below. In Fatal mode a broken model contract aborts the program,
    // which is why this test hardly needs expectations of its own.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMaxCols(3);
    model.setMaxRows(4);
    for (int row = 1; row <= 4; ++row)
        model.setText(row, 1, QString::number(5 - row));
    model.setColumn(2, TypedColumn(GridCellType::CheckBox));
    model.setText(2, 2, QStringLiteral("1"));
    model.insertGridRows(2, 2);
    model.removeGridRows(1, 1);
    model.sortGridRows(1, Qt::AscendingOrder);
    // A cell write and a growth in rows both happen while suspended; what the model tells its
    // views by the time it resumes must agree with its new shape, or the tester stops the run.
    model.setSuspended(true);
    model.setText(1, 1, QStringLiteral("x"));
    model.setMaxRows(10);
    model.setSuspended(false);
    model.setRowBackground(1, Qt::yellow);
    model.setMaxCols(1);
    model.setMaxRows(0);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(GridModel, RowZeroHoldsCaptionsAndColumnZeroRowHeaders)
{
    GridModel model;
    model.setMaxCols(2);
    model.setMaxRows(2);
    model.setText(0, 1, QStringLiteral("文献类型代码"));
    model.setText(2, 0, QStringLiteral("星期二"));
    model.setText(1, 2, QStringLiteral("中文图书"));
    EXPECT_EQ(model.text(0, 1), QStringLiteral("文献类型代码"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("文献类型代码"));
    EXPECT_EQ(model.text(1, 0), QStringLiteral("1")); // no header of its own: the row number
    EXPECT_EQ(model.text(2, 0), QStringLiteral("星期二"));
    EXPECT_EQ(model.text(1, 2), QStringLiteral("中文图书"));
    // Outside the grid a cell reads empty and a write goes nowhere.
    model.setText(3, 1, QStringLiteral("lost"));
    model.setText(1, 3, QStringLiteral("lost"));
    EXPECT_EQ(model.text(3, 1), QString());
    EXPECT_EQ(model.text(1, 3), QString());
    EXPECT_EQ(model.text(-1, 1), QString());
}

TEST(GridModel, ColumnLocksCoverLaterRowsAndCellLocksOverrideThem)
{
    GridModel model;
    model.setMaxCols(2);
    model.setMaxRows(2);
    model.setColumnLocked(1, true);
    model.insertGridRows(3, 1);
    EXPECT_TRUE(model.isCellLocked(3, 1)) << "a row added after the lock";
    EXPECT_FALSE(model.isCellLocked(3, 2));

    // Only this one cell is released: row 1 of the same column stays locked.
    model.setCellLocked(3, 1, false); // a typed code in a new row
    EXPECT_FALSE(model.isCellLocked(3, 1));
    EXPECT_TRUE(model.isCellLocked(1, 1));

    // Locking the column again overrides the release given to the single cell, so the newest call
    // decides.
    model.setColumnLocked(1, true); // locked again after the save
    EXPECT_TRUE(model.isCellLocked(3, 1));
    model.setColumnLocked(1, false);
    EXPECT_FALSE(model.isCellLocked(1, 1));
}

TEST(GridModel, CheckBoxReadsTickedForNonZeroNumbers)
{
    GridModel model;
    model.setMaxCols(1);
    model.setMaxRows(1);
    model.setColumn(1, TypedColumn(GridCellType::CheckBox));
    // The text is judged as a number and not compared with "1": "1.0" and " 1" tick the box, while
    // "x" is no number and leaves it unticked.
    const struct
    {
        const char* text;
        bool ticked;
    } cases[] = { { "1", true }, { "0", false }, { "", false }, { "1.0", true }, { "x", false }, { " 1", true } };
    for (const auto& c : cases) {
        model.setText(1, 1, QString::fromLatin1(c.text));
        EXPECT_EQ(model.isChecked(1, 1), c.ticked) << c.text;
        EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), c.ticked ? Qt::Checked : Qt::Unchecked);
        EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid()) << "a box shows no text";
    }
}

TEST(GridModel, OperatorWritesAreCheckedByCellTypeAndReported)
{
    const struct
    {
        GridCellType type;
        const char* text;
        bool accepted;
    } cases[] = {
        { GridCellType::Text, "abc", true },
        { GridCellType::Text, "abcd", false }, // at most 3
        { GridCellType::Number, "12.5", true },
        { GridCellType::Number, "1.234", false },
        { GridCellType::Number, "abc", false },
        { GridCellType::Number, "-1", false },
        { GridCellType::Number, "", true },
        { GridCellType::Number, "12.", true }, // on its way to a number: it stands until the save judges it
        { GridCellType::Time, "08:30", true },
        { GridCellType::Time, "24:00", false },
        { GridCellType::Time, "8:30", true }, // the hour being typed over
        { GridCellType::Time, ":30", true },
        { GridCellType::Time, "08:60", false },
        { GridCellType::Combo, "USMARC", true },
        { GridCellType::Combo, "MARC21", false },
    };
    for (const auto& c : cases) {
        GridModel model;
        model.setMaxCols(1);
        model.setMaxRows(1);
        model.setColumn(1, TypedColumn(c.type));
        // "X" is neither a number, a time nor an item of the list, so finding it again after a
        // refusal proves that the cell was left alone.
        model.setText(1, 1, QStringLiteral("X")); // the program's write is never checked nor reported
        // The spy starts after the program's write, so its count covers the setData call alone.
        QSignalSpy edited(&model, &GridModel::operatorEdited);
        EXPECT_EQ(model.setData(model.index(0, 0), QString::fromLatin1(c.text)), c.accepted) << c.text;
        EXPECT_EQ(model.text(1, 1), c.accepted ? QString::fromLatin1(c.text) : QStringLiteral("X")) << c.text;
        EXPECT_EQ(edited.count(), c.accepted ? 1 : 0) << c.text;
    }
}

TEST(GridModel, LockedCellsAndReadOnlyGridsRefuseTheOperator)
{
    GridModel model;
    model.setMaxCols(2);
    model.setMaxRows(1);
    model.setColumn(2, TypedColumn(GridCellType::CheckBox));
    QSignalSpy edited(&model, &GridModel::operatorEdited);
    model.setCellLocked(1, 1, true);
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("a")));
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    // The check box cell has no lock of its own, so the two refusals that follow come from the
    // grid being read-only.
    model.setEditable(false);
    EXPECT_FALSE(model.toggleCheck(1, 2));
    EXPECT_FALSE(model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    model.setEditable(true);
    // The cell is still empty, which reads as unticked, so the first toggle writes "1"; the second
    // writes "0" and does not go back to empty.
    EXPECT_TRUE(model.toggleCheck(1, 2));
    EXPECT_EQ(model.text(1, 2), QStringLiteral("1"));
    EXPECT_TRUE(model.toggleCheck(1, 2));
    EXPECT_EQ(model.text(1, 2), QStringLiteral("0"));
    // Only the two toggles that succeeded are reported, none of the refused attempts.
    EXPECT_EQ(edited.count(), 2);
}

TEST(GridModel, SortIsStableAndMovesWholeRows)
{
    GridModel model;
    model.setMaxCols(2);
    model.setMaxRows(4);
    // Repeated codes make stability visible: the rows numbered 2 and 4 share "A" and must keep
    // that order, as 1 and 3 must under "B".
    const char* codes[] = { "B", "A", "B", "A" };
    for (int row = 1; row <= 4; ++row) {
        model.setText(row, 1, QString::fromLatin1(codes[row - 1]));
        model.setText(row, 2, QString::number(row));
        // The row header is set too, so the sort has to carry column 0 along with the cells.
        model.setText(row, 0, QStringLiteral("h%1").arg(row));
    }
    model.sortGridRows(1, Qt::AscendingOrder);
    QStringList order;
    for (int row = 1; row <= 4; ++row)
        order << model.text(row, 1) + model.text(row, 2) + model.text(row, 0);
    EXPECT_EQ(order, QStringList({ "A2h2", "A4h4", "B1h1", "B3h3" }));
    model.sortGridRows(2, Qt::DescendingOrder);
    EXPECT_EQ(model.text(1, 2), QStringLiteral("4"));
}

TEST(GridValidators, TimeAndNumberStates)
{
    const struct
    {
        const char* input;
        QValidator::State state;
        // The validator may rewrite its input, so the text is compared afterwards as well: "0830"
        // becomes "08:30" and "083" becomes "08:3", while a refused text comes back unchanged.
        const char* after;
    } times[] = {
        { "", QValidator::Intermediate, "" },
        { "2", QValidator::Intermediate, "2" },
        { "3", QValidator::Intermediate, "3" }, // a digit typed before it makes 03 or 13
        { "23:5", QValidator::Intermediate, "23:5" },
        // Any part typed over in place: the hour emptied or cut short, the minutes cut short.
        { "0:30", QValidator::Intermediate, "0:30" },
        { ":30", QValidator::Intermediate, ":30" },
        { "9:30", QValidator::Intermediate, "9:30" },
        { "08:", QValidator::Intermediate, "08:" },
        { "083", QValidator::Intermediate, "08:3" },
        { "24:00", QValidator::Invalid, "24:00" },
        { "8.30", QValidator::Invalid, "8.30" },
        { "23:59", QValidator::Acceptable, "23:59" },
        { "24", QValidator::Invalid, "24" },
        { "12:60", QValidator::Invalid, "12:60" },
        { "0830", QValidator::Acceptable, "08:30" },
        { "12:345", QValidator::Invalid, "12:345" },
        { "ab", QValidator::Invalid, "ab" },
    };
    for (const auto& c : times) {
        QString input = QString::fromLatin1(c.input);
        int pos = int(input.size());
        EXPECT_EQ(TimeValidator().validate(input, pos), c.state) << c.input;
        EXPECT_EQ(input, QString::fromLatin1(c.after)) << c.input;
    }
    const struct
    {
        const char* input;
        QValidator::State state;
    } numbers[] = {
        { "", QValidator::Intermediate },
        { "12", QValidator::Acceptable },
        { "12.", QValidator::Intermediate },
        { "12.34", QValidator::Acceptable },
        { "12.345", QValidator::Invalid },
        { "-1", QValidator::Invalid },
        { "1e5", QValidator::Invalid },
        { "99999999.99", QValidator::Acceptable },
        { "100000000", QValidator::Invalid },
    };
    // Two decimals, from 0 to 99999999.99: "12.345" has a place too many, "-1" lies below the
    // range and "100000000" above it. "1e5" would be in range as a value but is refused for the
    // way it is written.
    const NumberValidator money(2, 0, 99999999.99);
    for (const auto& c : numbers) {
        QString input = QString::fromLatin1(c.input);
        int pos = 0;
        EXPECT_EQ(money.validate(input, pos), c.state) << c.input;
    }
}
