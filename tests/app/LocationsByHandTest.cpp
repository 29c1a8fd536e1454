// A librarian sets up holding locations in the program as main() wires it: open the location
// editor from the side bar, make a virtual branch and name it, create a location in it with its
// address and lists, find it after reopening, change it and delete it; choose a location's lists in
// the picker, move a location to another branch and preview the printed list.
#include "ByHandSupport.h"
#include "commands/LocationMenus.h"
#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "locations/LocationPanel.h"
#include "locations/LocationTree.h"
#include "locations/frmLocation.h"
#include "locations/frmLocationInput.h"
#include "platform/widgets/LibText.h"
#include "shell/frmMain.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns null when the active child is something other than a frmLocation, so each caller asserts
// on the result before using it.
frmLocation* openLocations(frmMain* main)
{
    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemLocation"));
    return qobject_cast<frmLocation*>(main->ActiveChildForm());
}

// New on the root, and the name typed into the new branch's label.
void makeBranch(LocationTree* tree, const QString& name)
{
    // The root must be selected first, because New acts on the selected node and here has to make
    // a branch rather than a location.
    ClickTreeNode(tree, QStringLiteral("R"));
    ClickToolbarButton(QStringLiteral("New"));
    // The tree edits a caption in a QLineEdit placed on its viewport. Finding one there shows that
    // New went straight into editing the new branch's name.
    auto* label = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(label, nullptr);
    TypeInto(label, name);
    // Return commits the caption, and the event loop then runs once so that queued work is done
    // before the caller reads the database or the tree.
    QTest::keyClick(label, Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace

// Takes one location through its whole life and checks the stored row after each step. The
// database starts without branches, so the first one made gets group_id 0001.
TEST(LocationsByHand, ALibrarianMakesABranchAndALocationInIt)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);

    frmLocation* window = openLocations(main);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("馆藏地管理"));
    LocationTree* tree = window->trvLoca;
    makeBranch(tree, QStringLiteral("东区分馆"));
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT group_name FROM loca_group WHERE group_id='0001'")),
        QStringLiteral("东区分馆"));

    // No node is clicked between makeBranch and this New, so the location must go into the branch
    // that was just named. The group_id 0001 checked below proves it.
    ClickToolbarButton(QStringLiteral("New"));
    LibText** boxes = window->fraList->txtLocaField;
    TypeInto(boxes[0], QStringLiteral("01"));
    TypeInto(boxes[1], QStringLiteral("东区书库"));
    TypeInto(boxes[3], QStringLiteral("东路1号"));
    ClickToolbarButton(QStringLiteral("Save"));
    // Only boxes 0, 1 and 3 were filled in, yet lend_location is expected to hold 01: a new
    // location starts with its own code in that list.
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT location_address||'/'||lend_location||'/'||group_id "
                                         "FROM location_lst WHERE location='01'")),
        QStringLiteral("东路1号/01/0001"));
    // Saving a location also writes a user_location row for the operator who is logged in, here
    // ROOT.
    EXPECT_EQ(
        StoredValue(QStringLiteral("SELECT wkr_no FROM user_location WHERE location='01'")), QStringLiteral("ROOT"));

    // Going to another module and back makes the editor load from the database again. The window
    // and tree pointers are fetched anew, since the earlier ones belong to the editor that was
    // left.
    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemBaseParam"));
    window = openLocations(main);
    ASSERT_NE(window, nullptr);
    tree = window->trvLoca;
    // Node keys are a letter and the stored id: T with group_id 0001 gives T0001, L with location
    // 01 gives L01.
    ASSERT_NE(tree->node(QStringLiteral("T0001")), nullptr);
    EXPECT_EQ(tree->node(QStringLiteral("T0001"))->text(0), QStringLiteral("东区分馆"));
    ClickTreeNode(tree, QStringLiteral("L01"));
    EXPECT_EQ(window->fraList->txtLocaField[3]->text(), QStringLiteral("东路1号"));

    ClickToolbarButton(QStringLiteral("Modify"));
    TypeInto(window->fraList->txtLocaField[1], QStringLiteral("东区总书库"));
    ClickToolbarButton(QStringLiteral("Save"));
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT location_name FROM location_lst WHERE location='01'")),
        QStringLiteral("东区总书库"));
    // The tree must show the new name at once, without the editor being reopened.
    EXPECT_EQ(tree->node(QStringLiteral("L01"))->text(0), QStringLiteral("东区总书库"));

    // The answer has to be scripted before Delete is pressed, because the question comes up while
    // the press is still being handled.
    program.messages.answer(PromptAnswer::Ok);
    ClickToolbarButton(QStringLiteral("Delete"));
    // The question quotes the code and the changed name. Comparing with a list of one entry also
    // fails if an earlier step raised a message.
    EXPECT_EQ(program.messages.arguments(), QStringList { QStringLiteral("QCM003“01 东区总书库”") });
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT COUNT(*) FROM location_lst")), QStringLiteral("0"));
    EXPECT_EQ(tree->node(QStringLiteral("L01")), nullptr);
    EXPECT_TRUE(program.exits.empty());
}

// The lists of a location chosen in the picker, a location sent to the other branch through the
// tree's pop-up, and the list of locations previewed for printing.
TEST(LocationsByHand, ALibrarianChoosesListsMovesALocationAndPrintsTheList)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    frmLocation* window = openLocations(main);
    ASSERT_NE(window, nullptr);
    LocationTree* tree = window->trvLoca;
    // Ids follow the order of making: the eastern branch becomes 0001 and the western one 0002,
    // which the node keys and the move below rely on.
    makeBranch(tree, QStringLiteral("东区分馆"));
    makeBranch(tree, QStringLiteral("西区分馆"));
    LibText** boxes = window->fraList->txtLocaField;
    for (const auto& [code, name] : { std::pair { "01", "东区书库" }, std::pair { "02", "东区阅览室" } }) {
        // The branch is selected again in each round, because the western branch was made last and
        // New would otherwise not be sure to land in 0001.
        ClickTreeNode(tree, QStringLiteral("T0001"));
        ClickToolbarButton(QStringLiteral("New"));
        TypeInto(boxes[0], QString::fromLatin1(code));
        TypeInto(boxes[1], QString::fromUtf8(name));
        ClickToolbarButton(QStringLiteral("Save"));
    }

    // the return list of 02 takes 01 beside itself
    ClickTreeNode(tree, QStringLiteral("L02"));
    ClickToolbarButton(QStringLiteral("Modify"));
    // The player is set up before the click on box 10 that opens the picker, since the dialog is
    // worked while that click is still in progress.
    PlayNextDialog<frmLocationInput>([](frmLocationInput& input) {
        // Two locations exist and 02 is already in its own return list, so 01 is the one left to
        // choose. Adding it gives the stored value 02,01, with the own code first.
        ASSERT_EQ(input.lstUnuse->count(), 1);
        QTest::mouseClick(input.lstUnuse->viewport(), Qt::LeftButton, {},
            input.lstUnuse->visualItemRect(input.lstUnuse->item(0)).center());
        QTest::mouseClick(input.cmdUse, Qt::LeftButton);
        QTest::mouseClick(input.cmdOk, Qt::LeftButton);
    });
    QTest::mouseClick(boxes[10], Qt::LeftButton);
    ClickToolbarButton(QStringLiteral("Save"));
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT ret_location FROM location_lst WHERE location='02'")),
        QStringLiteral("02,01"));

    // reopened, the sub-menu offers the branches made meanwhile; 01 goes to the western one
    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemBaseParam"));
    window = openLocations(main);
    ASSERT_NE(window, nullptr);
    tree = window->trvLoca;
    ClickTreeNode(tree, QStringLiteral("L01"));
    QTreeWidgetItem* node = tree->node(QStringLiteral("L01"));
    // visualItemRect is in viewport coordinates, so the click is sent to the viewport and not to
    // the tree widget itself.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(node).center());
    LocationMenus* menus = LocationMenus::of(*main);
    ASSERT_NE(menus, nullptr);
    QMenu* popup = menus->Location;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // Making the entry active and pressing Right opens its sub-menu as from the keyboard. Each
    // menu must be exposed before it is sent a key.
    popup->setActiveAction(menus->LocationMoveToTeam);
    QTest::keyClick(popup, Qt::Key_Right);
    QMenu* teams = menus->LocationTeam->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(teams));
    EXPECT_FALSE(menus->LocationTeam->item(0)->isEnabled()) << "its own branch is not offered";
    // Items follow the branches in order: item 0 is 0001, where 01 now lies, and item 1 is 0002.
    teams->setActiveAction(menus->LocationTeam->item(1));
    QTest::keyClick(teams, Qt::Key_Return);
    EXPECT_EQ(
        StoredValue(QStringLiteral("SELECT group_id FROM location_lst WHERE location='01'")), QStringLiteral("0002"));
    EXPECT_EQ(tree->node(QStringLiteral("L01"))->parent(), tree->node(QStringLiteral("T0002")));

    int printedRows = 0;
    // The preview is rejected from inside the handler so that the press of Print can return.
    // printedRows starts at 0, so the check below also fails if no preview comes.
    PlayNextDialog<frmNewPrint>([&](frmNewPrint& preview) {
        printedRows = preview.vsfBuf->rowCount();
        preview.reject();
    });
    ClickToolbarButton(QStringLiteral("Print"));
    // The grid has one row more than the two locations saved.
    EXPECT_EQ(printedRows, 3);
    EXPECT_TRUE(program.messages.arguments().isEmpty());
    EXPECT_TRUE(program.exits.empty());
}
