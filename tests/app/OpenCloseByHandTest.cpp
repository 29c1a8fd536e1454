// A librarian keeps the library calendar in the program as main() wires it: the week's opening
// times set once for every circulation location, a closing period added for two locations with the
// loans falling due in it extended, then changed and deleted.
#include "ByHandSupport.h"
#include "locations/frmCloseDayEdit.h"
#include "locations/frmOpenClose.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "shell/frmMain.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/PickerHands.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Seeds two circulation locations and three loans chosen around the closing period of 1 to 7
// October 2026: P1 (due 3 October) and P2 (due 5 October) fall inside it, P3 (due 5 November) does
// not. An extension that touched every loan would therefore show up as a count of 3 instead of 2.
void prepareLibrary(TestDatabase& database)
{
    const auto connection = database.openConnection();
    ASSERT_NE(connection, nullptr);
    for (const char* sql : {
             "INSERT INTO location_lst (location, location_name) VALUES ('01', '东区书库'), ('02', '西区书库')",
             "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('01', '3', '000'), ('02', '3', '001')",
             "INSERT INTO lend_lst (prop_no, cert_id, lend_location, due_day) VALUES ('P1', 'R1', '01', "
             "'2026-10-03'), ('P2', 'R1', '02', '2026-10-05'), ('P3', 'R1', '02', '2026-11-05')",
         })
        ASSERT_TRUE(connection->exec(QString::fromUtf8(sql))) << connection->lastError().toStdString();
}

// Selects and deletes what the box holds before typing, so the text replaces the old value instead
// of being added to it. The change of an existing period further down relies on this.
void typeBox(LibText* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    TypeText(box, text);
}

} // namespace

TEST(OpenCloseByHand, ALibrarianSetsTheWeekAndAClosingPeriodWithItsLoanExtension)
{
    ProgramByHand program(prepareLibrary);
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    ClickSideBarNode(main->tvRecycleParam, QStringLiteral("CirculateOpenClose"));
    auto* window = qobject_cast<frmOpenClose*>(main->ActiveChildForm());
    ASSERT_NE(window, nullptr);

    DataGrid& week = *window->spdOpenTime;
    // Only rows 1 to 6 get hours. Row 7 stays untyped, so that the save can also be checked for a
    // day without times.
    for (int row = 1; row <= 6; ++row) {
        TypeIntoGridCell(week, row, 2, QStringLiteral("08:00"));
        PressKeyInGrid(Qt::Key_Return);
        TypeIntoGridCell(week, row, 3, QStringLiteral("17:00"));
        PressKeyInGrid(Qt::Key_Return);
    }
    ClickGridCell(week, 7, 10);
    // With this box ticked the one save covers both locations, not just the one shown.
    QTest::mouseClick(window->chkAllLoca1, Qt::LeftButton);
    ClickToolbarButton(QStringLiteral("Save"));
    // Six typed days for two locations make 12 rows.
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT COUNT(*) FROM open_time WHERE morn_open_time='08:00'")), "12");
    // The untyped day is stored too, as 00:00, once for each of the two locations.
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT COUNT(*) FROM open_time WHERE week='SUN' AND "
                                         "morn_open_time='00:00'")),
        "2");

    QTabBar* tabs = window->sstOpenClose->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // Control keeps the location already selected and adds the second, so that New writes a period
    // for each of them.
    ClickPickerEntry(window->lstLocation, QStringLiteral("西区书库"), Qt::ControlModifier);
    // The answer and the dialog's steps are set up ahead of the click on New, which is what brings
    // up the dialog and the question.
    program.messages.answer(PromptAnswer::Yes);
    PlayNextDialog<frmCloseDayEdit>([](frmCloseDayEdit& dialog) {
        typeBox(dialog.txtCloseDayEdit[0], QStringLiteral("20261001"));
        typeBox(dialog.txtCloseDayEdit[1], QStringLiteral("20261007"));
        typeBox(dialog.txtCloseDayEdit[2], QStringLiteral("3"));
        typeBox(dialog.txtCloseDayEdit[3], QStringLiteral("国庆"));
        QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
    });
    ClickToolbarButton(QStringLiteral("New"));
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT COUNT(*) FROM close_day WHERE close_end_day='2026-10-07'")), "2");
    // The new due day is the period's end plus the 3 typed in the third box: 7 October becomes 10
    // October, for P1 and P2 alone.
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT COUNT(*) FROM lend_lst WHERE due_day='2026-10-10'")), "2");
    EXPECT_EQ(program.messages.codes().last(), QStringLiteral("ICM002"));

    // A plain click drops the other location from the selection, so row 1 of the grid is the
    // period of location 02.
    ClickPickerEntry(window->lstLocation, QStringLiteral("西区书库"), Qt::NoModifier);
    PlayNextDialog<frmCloseDayEdit>([](frmCloseDayEdit& dialog) {
        // Only the end day is retyped; the other boxes keep the values the dialog opened with.
        typeBox(dialog.txtCloseDayEdit[1], QStringLiteral("20261008"));
        QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
    });
    DoubleClickGridCell(*window->spdCloseDay, 1, 1);
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT close_end_day FROM close_day WHERE location='02'")), "2026-10-08");

    // The answers are used in order. The No goes to the second question and does not stop the
    // deletion, as the checks below show.
    program.messages.answer({ PromptAnswer::Ok, PromptAnswer::No });
    ClickGridCell(*window->spdCloseDay, 1, 1);
    ClickToolbarButton(QStringLiteral("Delete"));
    // Only the period of location 02 is gone. The grid is empty although location 01 still has its
    // row, because it lists the selected location.
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT location FROM close_day")), "01");
    EXPECT_EQ(window->spdCloseDay->maxRows(), 0);
    EXPECT_TRUE(program.exits.empty());
}
