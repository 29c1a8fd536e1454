// A librarian's circulation errand in the program as main() wires it: open the circulation code
// editor from the side bar, add a circulation type and a department, give the type a class range,
// and find all three after reopening; the reserved codes stay.
#include "ByHandSupport.h"
#include "basecodes/CodeGrid.h"
#include "circulation/frmCircBase.h"
#include "platform/grid/DataGrid.h"
#include "shell/frmMain.h"
#include "support/GridActions.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

// Works through three tabs of one window, saving on each, then leaves for another module and
// returns. The grid pointers stay usable because the same window is shown again, which the test
// asserts.
TEST(CirculationByHand, ALibrarianAddsACirculationTypeWithItsClassRangesAndADepartment)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);

    ClickSideBarNode(main->tvRecycleParam, QStringLiteral("CirculateCircBase"));
    auto* circ = qobject_cast<frmCircBase*>(main->ActiveChildForm());
    ASSERT_NE(circ, nullptr);
    QTabBar* tabs = circ->sstCircBase->tabBar();
    // Switches by clicking the tab itself, as a user would; tabs count from 0.
    const auto showTab = [&](int tab) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center()); };

    showTab(2);
    DataGrid* types = circ->grid(2);
    types->selectRow(1); // the reserved 00 stays
    ClickToolbarButton(QStringLiteral("Delete"));
    // Delete on the reserved row changes nothing: both codes are still listed.
    EXPECT_EQ(GridCodes(*types), (QStringList { "00", "99" }));
    ClickToolbarButton(QStringLiteral("New"));
    // New adds row 3 below 00 and 99 and has already filled in the code 01, so only the name is
    // typed.
    ASSERT_EQ(types->text(3, 1), QStringLiteral("01"));
    TypeIntoGridCell(*types, 3, 2, QStringLiteral("Fiction"));
    PressKeyInGrid(Qt::Key_Return);
    ClickToolbarButton(QStringLiteral("Save"));

    showTab(4);
    DataGrid* departments = circ->grid(4);
    ClickToolbarButton(QStringLiteral("New"));
    // The department grid starts empty, so the new row is row 1, and here the code is typed too.
    // It is entered as "cs" and expected back as "CS".
    TypeIntoGridCell(*departments, 1, 1, QStringLiteral("cs"));
    PressKeyInGrid(Qt::Key_Return);
    TypeIntoGridCell(*departments, 1, 2, QStringLiteral("Computing"));
    PressKeyInGrid(Qt::Key_Return);
    ClickToolbarButton(QStringLiteral("Save"));

    ClickSideBarNode(main->tvRecycleParam, QStringLiteral("L4"));
    // The side bar entry L4 leads to the fourth tab, which has index 3.
    ASSERT_EQ(circ->sstCircBase->currentIndex(), 3);
    DataGrid* ranges = circ->spdCircSectionCode;
    // The type saved above already appears here, sorted by code: 01 is now row 2, although it was
    // entered as row 3.
    ASSERT_EQ(GridCodes(*ranges), (QStringList { "00", "01", "99" }));
    TypeIntoGridCell(*ranges, 2, 3, QStringLiteral("I2"));
    PressKeyInGrid(Qt::Key_Return);
    ClickToolbarButton(QStringLiteral("Save"));

    // Opens another module in between, so the checks below follow a real change of window.
    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemBaseParam"));
    ClickSideBarNode(main->tvRecycleParam, QStringLiteral("CirculateCircBase"));
    ASSERT_EQ(main->ActiveChildForm(), circ);
    EXPECT_EQ(GridCodes(*types), (QStringList { "00", "01", "99" }));
    // Row 2 after the reload, for the same sorting reason, and the name typed as "Fiction" is kept
    // in capitals.
    EXPECT_EQ(types->text(2, 2), QStringLiteral("FICTION"));
    EXPECT_EQ(GridCodes(*departments), QStringList { "CS" });
    ClickSideBarNode(main->tvRecycleParam, QStringLiteral("L4"));
    EXPECT_EQ(ranges->text(2, 3), QStringLiteral("I2"));
    // Checks the database as well as the grid: the text typed in row 2, column 3 is stored for
    // type 01 under cls_id 01.
    EXPECT_EQ(
        StoredValue(QStringLiteral("SELECT class FROM circ_type_sort WHERE cls_id = '01' AND circ_type_code = '01'")),
        QStringLiteral("I2"));
    // No message came up in the whole errand, not even for the Delete on the reserved row.
    EXPECT_TRUE(program.messages.arguments().isEmpty());
}
