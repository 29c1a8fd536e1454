// The README's first steps, taken as it gives them, on a fresh database of each backend: the location
// through the toolbar's "新增" and the tree's right-click menu as the page names them, then the
// circulation page of the business order. Until that page holds a location, the rule combinations'
// location list and both lists of the opening times and closing days are empty and each window says
// why; afterwards they offer the location and the note is gone.
#include "ByHandSupport.h"
#include "commands/LocationMenus.h"
#include "core/LocationNames.h"
#include "loanrules/frmRuleNew.h"
#include "locations/LocationPanel.h"
#include "locations/LocationTree.h"
#include "locations/frmLocation.h"
#include "locations/frmLocationSort.h"
#include "locations/frmOpenClose.h"
#include "operators/frmComputerEdit.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandItem.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/TwoListPicker.h"
#include "shell/frmMain.h"
#include "support/DialogPlayer.h"
#include "support/PickerHands.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

void clickTabOf(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCoreApplication::processEvents();
}

class FirstStepsByHand : public ProgramByHandTest
{
protected:
    void open(const char* menuKey)
    {
        ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, QString::fromLatin1(menuKey), MenuHand::Mouse)) << menuKey;
        QCoreApplication::processEvents();
    }

    // What the circulation lists show: the rule combination's locations (its dialog's locations page)
    // and the opening times' and closing days' locations, each with whether its note is shown.
    struct CirculationLists
    {
        QStringList ruleLocations;
        bool ruleNote = false;
        QStringList openTimeLocations;
        bool openTimeNote = false;
        QStringList closeDayLocations;
        bool closeDayNote = false;
    };
    CirculationLists circulationLists()
    {
        CirculationLists seen;
        open("mnuCirculateRule");
        PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
            clickTabOf(dialog.sstRule, 1);
            seen.ruleLocations = EntryNames(dialog.pickers[0]->lstUse) + EntryNames(dialog.pickers[0]->lstNoUse);
            seen.ruleNote = dialog.lblNoCirculationLocations->isVisible();
            EXPECT_EQ(dialog.lblNoCirculationLocations->text(), NoCirculationLocationsNote());
            dialog.cmdCancel->click();
        });
        ClickToolbarButton(QStringLiteral("New"));
        main->ActiveChildForm()->close();

        open("mnuCirculateOpenClose");
        auto* times = qobject_cast<frmOpenClose*>(main->ActiveChildForm());
        if (!times) {
            ADD_FAILURE() << "开放时间及闭馆日 did not open";
            return seen;
        }
        for (int k = 0; k < times->cboLoca1->count(); ++k)
            seen.openTimeLocations << times->cboLoca1->itemText(k);
        seen.openTimeNote = times->lblNoLocations0->isVisible();
        clickTabOf(times->sstOpenClose, 1);
        seen.closeDayLocations = EntryNames(times->lstLocation);
        seen.closeDayNote = times->lblNoLocations1->isVisible();
        EXPECT_EQ(times->lblNoLocations1->text(), NoCirculationLocationsNote());
        times->close();
        return seen;
    }
};

TEST_P(FirstStepsByHand, TheReadmeStepsMakeACirculationLocationAndTheListsSayWhenThereIsNone)
{
    // Before any step: every circulation list is empty and says why.
    CirculationLists before = circulationLists();
    EXPECT_TRUE(before.ruleLocations.isEmpty());
    EXPECT_TRUE(before.ruleNote);
    EXPECT_TRUE(before.openTimeLocations.isEmpty());
    EXPECT_TRUE(before.openTimeNote);
    EXPECT_TRUE(before.closeDayLocations.isEmpty());
    EXPECT_TRUE(before.closeDayNote);

    // Step 1: 系统参数代码 → 馆藏地管理, the top node and the toolbar's 新增, which the tree's right-click
    // menu calls 新增虚拟分馆; the group selected, 新增馆藏地 from that menu, 代码 and 名称, 保存.
    open("mnuSystemLocation");
    auto* locations = qobject_cast<frmLocation*>(main->ActiveChildForm());
    ASSERT_NE(locations, nullptr);
    LocationTree* tree = locations->trvLoca;
    LocationMenus* menus = LocationMenus::of(*main);
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(main->tbToolbar->item(QStringLiteral("New"))->caption(), QStringLiteral("新增"));
    ClickTreeNode(tree, QStringLiteral("R"));
    QTest::mouseClick(
        tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(tree->node(QStringLiteral("R"))).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menus->Location));
    EXPECT_EQ(menus->LocationNewTeam->text(), QStringLiteral("新增虚拟分馆"));
    EXPECT_TRUE(menus->LocationNewTeam->isEnabled());
    EXPECT_FALSE(menus->LocationNewLocation->isEnabled());
    QTest::keyClick(menus->Location, Qt::Key_Escape);
    ClickToolbarButton(QStringLiteral("New"));
    if (auto* label = tree->viewport()->findChild<QLineEdit*>())
        QTest::keyClick(label, Qt::Key_Return); // the name stays as given
    QCoreApplication::processEvents();
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT group_name FROM loca_group WHERE group_id='0001'")),
        QStringLiteral("新增组0001"));
    ClickTreeNode(tree, QStringLiteral("T0001"));
    QTest::mouseClick(
        tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(tree->node(QStringLiteral("T0001"))).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menus->Location));
    EXPECT_EQ(menus->LocationNewLocation->text(), QStringLiteral("新增馆藏地"));
    ASSERT_TRUE(menus->LocationNewLocation->isEnabled());
    menus->Location->setActiveAction(menus->LocationNewLocation);
    QTest::keyClick(menus->Location, Qt::Key_Return);
    QCoreApplication::processEvents();
    TypeInto(locations->fraList->txtLocaField[0], QStringLiteral("01"));
    TypeInto(locations->fraList->txtLocaField[1], QStringLiteral("东区书库"));
    ClickToolbarButton(QStringLiteral("Save"));
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT location_name FROM location_lst WHERE location='01'")),
        QStringLiteral("东区书库"));
    locations->close();

    // The location alone is no circulation location yet.
    CirculationLists located = circulationLists();
    EXPECT_TRUE(located.ruleLocations.isEmpty());
    EXPECT_TRUE(located.ruleNote);
    EXPECT_TRUE(located.openTimeNote);
    EXPECT_TRUE(located.closeDayNote);

    // Step 2: 系统参数代码 → 业务馆藏地调整 → 流通, a double click on the location under 未使用的馆藏地, 保存.
    open("V14");
    auto* order = qobject_cast<frmLocationSort*>(main->ActiveChildForm());
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->sstLocationSort->currentIndex(), 3);
    TwoListPicker* circulation = order->picker[3];
    EXPECT_EQ(circulation->lblNoUse->text(), QStringLiteral("未使用的馆藏地："));
    const QString entry = LocationSortEntryText(QStringLiteral("01"));
    ASSERT_EQ(EntryNames(circulation->lstNoUse), QStringList { entry });
    QListWidgetItem* item = circulation->lstNoUse->item(0);
    const QPoint at = circulation->lstNoUse->visualItemRect(item).center();
    QTest::mouseClick(circulation->lstNoUse->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(circulation->lstNoUse->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(EntryNames(circulation->lstUse), QStringList { entry });
    ClickToolbarButton(QStringLiteral("Save"));
    EXPECT_EQ(
        StoredValue(QStringLiteral("SELECT location FROM location_sort WHERE oper_type='3'")), QStringLiteral("01"));
    order->close();

    // Now each list offers the location and no note is shown.
    CirculationLists after = circulationLists();
    EXPECT_EQ(after.ruleLocations, QStringList { "东区书库" });
    EXPECT_FALSE(after.ruleNote);
    EXPECT_EQ(after.openTimeLocations, QStringList { "东区书库" });
    EXPECT_FALSE(after.openTimeNote);
    EXPECT_EQ(after.closeDayLocations, QStringList { "东区书库" });
    EXPECT_FALSE(after.closeDayNote);

    // Step 3: 系统参数代码 → 计算机管理, 新增, this computer's name and the new location.
    open("mnuSystemComputer");
    PlayNextDialog<frmComputerEdit>([&](frmComputerEdit& dialog) {
        EXPECT_EQ(dialog.cboLoca->findText(QStringLiteral("东区书库")), 0);
        TypeInto(dialog.txtName, QSysInfo::machineHostName());
        dialog.cboLoca->setFocus();
        QTest::keyClick(dialog.cboLoca, Qt::Key_Down);
        dialog.cmdOK->click();
        dialog.cmdCancel->click(); // the dialog stays for the next computer
    });
    ClickToolbarButton(QStringLiteral("New"));
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT location FROM loca_comp_lst")), QStringLiteral("01"));
    EXPECT_TRUE(program->messages.arguments().isEmpty()) << program->messages.arguments().join(u',').toStdString();
}

OSTREL_BOTH_BACKENDS(FirstStepsByHand);

} // namespace
