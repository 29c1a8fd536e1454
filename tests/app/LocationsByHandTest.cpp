// A librarian sets up a holding location in the program as main() wires it: open the location
// editor from the side bar, make a virtual branch and name it, create a location in it with its
// address and lists, find it after reopening, change it and delete it.
#include "ByHandSupport.h"
#include "locations/LocationPanel.h"
#include "locations/LocationTree.h"
#include "locations/frmLocation.h"
#include "platform/widgets/LibText.h"
#include "shell/frmMain.h"
#include "support/GridActions.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void clickTreeNode(LocationTree* tree, const QString& key)
{
    QTreeWidgetItem* node = tree->node(key);
    ASSERT_NE(node, nullptr) << key.toStdString();
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    TypeText(box, text);
}

frmLocation* openLocations(frmMain* main)
{
    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemLocation"));
    return qobject_cast<frmLocation*>(main->ActiveChildForm());
}

} // namespace

TEST(LocationsByHand, ALibrarianMakesABranchAndALocationInIt)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);

    frmLocation* window = openLocations(main);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("馆藏地管理"));
    LocationTree* tree = window->trvLoca;
    clickTreeNode(tree, QStringLiteral("R"));
    ClickToolbarButton(QStringLiteral("New"));
    auto* label = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(label, nullptr);
    typeInto(label, QStringLiteral("东区分馆"));
    QTest::keyClick(label, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT group_name FROM loca_group WHERE group_id='0001'")),
        QStringLiteral("东区分馆"));

    ClickToolbarButton(QStringLiteral("New"));
    LibText** boxes = window->fraList->txtLocaField;
    typeInto(boxes[0], QStringLiteral("01"));
    typeInto(boxes[1], QStringLiteral("东区书库"));
    typeInto(boxes[3], QStringLiteral("东路1号"));
    ClickToolbarButton(QStringLiteral("Save"));
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT location_address||'/'||lend_location||'/'||group_id "
                                         "FROM location_lst WHERE location='01'")),
        QStringLiteral("东路1号/01/0001"));
    EXPECT_EQ(
        StoredValue(QStringLiteral("SELECT wkr_no FROM user_location WHERE location='01'")), QStringLiteral("ROOT"));

    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemBaseParam"));
    window = openLocations(main);
    ASSERT_NE(window, nullptr);
    tree = window->trvLoca;
    ASSERT_NE(tree->node(QStringLiteral("T0001")), nullptr);
    EXPECT_EQ(tree->node(QStringLiteral("T0001"))->text(0), QStringLiteral("东区分馆"));
    clickTreeNode(tree, QStringLiteral("L01"));
    EXPECT_EQ(window->fraList->txtLocaField[3]->text(), QStringLiteral("东路1号"));

    ClickToolbarButton(QStringLiteral("Modify"));
    typeInto(window->fraList->txtLocaField[1], QStringLiteral("东区总书库"));
    ClickToolbarButton(QStringLiteral("Save"));
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT location_name FROM location_lst WHERE location='01'")),
        QStringLiteral("东区总书库"));
    EXPECT_EQ(tree->node(QStringLiteral("L01"))->text(0), QStringLiteral("东区总书库"));

    program.messages.answer(PromptAnswer::Ok);
    ClickToolbarButton(QStringLiteral("Delete"));
    EXPECT_EQ(program.messages.arguments(), QStringList { "QCM003" });
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT COUNT(*) FROM location_lst")), QStringLiteral("0"));
    EXPECT_EQ(tree->node(QStringLiteral("L01")), nullptr);
    EXPECT_TRUE(program.exits.empty());
}
