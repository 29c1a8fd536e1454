// The location and campus pop-up menus of the main window, chosen as the operator chooses them,
// with test doubles as the location and campus windows.
#include "MainWindowFixture.h"

#include "commands/LocationMenus.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

// Gives each item as object name, space, caption, with "-" for a separator ("mnuBar11 -"), so one
// comparison checks names, captions and order together.
QStringList itemsOf(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        items << action->objectName() + u' ' + (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

// Gives each item as caption, slash, tag. An item without a tag ends in the slash, as "总馆/".
QStringList arrayOf(const MenuItemArray* array)
{
    QStringList items;
    for (int i = 0; i < array->count(); ++i)
        items << array->caption(i) + u'/' + array->tag(i);
    return items;
}

class LocationMenusTest : public MainWindowTest
{
protected:
    // Both windows are registered before the main window opens. The menus are looked up from that
    // window and not owned here; if the lookup fails, the fatal assertion keeps the test body from
    // running.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        registerModule(QStringLiteral("Location"));
        registerModule(QStringLiteral("Campus"));
        openMainWindow();
        menus = LocationMenus::of(*window);
        ASSERT_NE(menus, nullptr);
    }

    // Shows the menu as the window does over its tree, opens the sub-menu behind opener with the
    // keyboard and chooses its item at index.
    static void chooseFromSubMenu(QMenu* menu, QAction* opener, MenuItemArray* array, int index)
    {
        // popup() returns at once, where exec() would block until the menu closed, so the key
        // presses below can follow.
        menu->popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        menu->setActiveAction(opener);
        // The right arrow opens the sub-menu of the active item, so it is opened by the menu
        // itself, as for an operator, and anything tied to its opening runs.
        QTest::keyClick(menu, Qt::Key_Right);
        QMenu* subMenu = array->menu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(subMenu));
        subMenu->setActiveAction(array->item(index));
        QTest::keyClick(subMenu, Qt::Key_Return);
        // Choosing an item in a sub-menu closes the whole chain, so the parent menu must be gone
        // as well.
        EXPECT_FALSE(menu->isVisible());
    }

    LocationMenus* menus = nullptr;
};

} // namespace

TEST_F(LocationMenusTest, TheTwoMenusHoldTheirItemsAndStayOutOfTheMenuBar)
{
    EXPECT_EQ(menus->Location->title(), QStringLiteral("Location"));
    EXPECT_EQ(itemsOf(menus->Location),
        (QStringList { "LocationNewTeam 新增虚拟分馆", "LocationModifyTeam 修改虚拟分馆",
            "LocationDeleteTeam 删除虚拟分馆", "mnuBar11 -", "LocationNewLocation 新增馆藏地",
            "LocationModifyLocation 修改馆藏地", "LocationDeleteLocation 删除馆藏地",
            "LocationMoveToTeam 移至虚拟分馆" }));
    // Opener and array share one menu object, so items later set in the array appear behind the
    // opener.
    EXPECT_EQ(menus->LocationMoveToTeam->menu(), menus->LocationTeam->menu());
    // Before a location window has filled it, the array already holds one item with an empty tag.
    EXPECT_EQ(arrayOf(menus->LocationTeam), QStringList { "总馆/" });

    EXPECT_EQ(menus->Campus->title(), QStringLiteral("Campus"));
    EXPECT_EQ(itemsOf(menus->Campus),
        (QStringList { "LocationNewCampus 新增校区", "LocationModifyCampus 修改校区", "LocationDeleteCampus 删除校区",
            "mnuBar21 -", "LocationMoveToCampus 移至校区" }));
    EXPECT_EQ(menus->LocationMoveToCampus->menu(), menus->LocationCampus->menu());
    EXPECT_EQ(arrayOf(menus->LocationCampus), QStringList { "赠送交换/" });

    // Looking both keys up in the command bar must find nothing: these menus are only popped up.
    for (const char* key : { "Location", "Campus" })
        EXPECT_EQ(window->cmdBar->item(QString::fromLatin1(key)), nullptr) << key;
    EXPECT_FALSE(menus->Location->isVisible());
}

TEST_F(LocationMenusTest, NewModifyAndDeleteActExactlyAsTheToolbarButtons)
{
    ASSERT_TRUE(window->OpenModule(QStringLiteral("Location")));
    RecordingModuleWindow* location = module(QStringLiteral("Location"));
    ModuleWindow::SetButtonEnabled(QStringLiteral("Delete"), true);
    // One click on the real button gives the entry that the menu items' entries are compared with.
    window->tbToolbar->item(QStringLiteral("Delete"))->click();
    // Whether the toolbar's button could be clicked plays no part.
    ModuleWindow::SetButtonEnabled(QStringLiteral("New"), false);
    window->tbToolbar->item(QStringLiteral("Modify"))->setVisible(false);
    for (QAction* item : { menus->LocationDeleteLocation, menus->LocationNewTeam, menus->LocationNewLocation,
             menus->LocationModifyTeam, menus->LocationModifyLocation, menus->LocationDeleteTeam })
        item->trigger();
    // The first entry is the toolbar click, the other six the menu items in trigger order. The
    // team and location items send the same key, so the window cannot tell them apart by it.
    EXPECT_EQ(location->calls,
        (QStringList { "Delete/0", "Delete/0", "New/0", "New/0", "Modify/0", "Modify/0", "Delete/0" }));

    // Opening the campus window makes it the receiver of the commands that follow.
    ASSERT_TRUE(window->OpenModule(QStringLiteral("Campus")));
    RecordingModuleWindow* campus = module(QStringLiteral("Campus"));
    // One item is chosen by keyboard through the shown menu; the other two are triggered directly.
    menus->Campus->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menus->Campus));
    menus->Campus->setActiveAction(menus->LocationModifyCampus);
    QTest::keyClick(menus->Campus, Qt::Key_Return);
    menus->LocationNewCampus->trigger();
    menus->LocationDeleteCampus->trigger();
    EXPECT_EQ(campus->calls, (QStringList { "Modify/0", "New/0", "Delete/0" }));
    // Still the seven from before: the campus commands did not reach the location window.
    EXPECT_EQ(location->calls.size(), 7);

    // Without a module key the choice goes where a toolbar click goes: to the add-ins.
    window->SetModuleToolbar(QStringLiteral("Nothing"));
    menus->LocationNewCampus->trigger();
    // The filter leaves out whatever else the add-ins were told while the windows opened.
    EXPECT_EQ(addins->calls.filter(QStringLiteral("RunExtensionShortcut")),
        QStringList { "RunExtensionShortcut %frmMain%\\%Toolbar%\\Standard CommandItem New" });
    EXPECT_EQ(campus->calls.size(), 3);
}

TEST_F(LocationMenusTest, OpeningAMoveSubMenuAsksItsWindowFirstAndAnItemPassesItsOwnIndex)
{
    ASSERT_TRUE(window->OpenModule(QStringLiteral("Location")));
    RecordingModuleWindow* location = module(QStringLiteral("Location"));
    MenuItemArray* teams = menus->LocationTeam;
    // The location window fills the array as it loads its tree.
    EXPECT_TRUE(teams->setItem(0, QStringLiteral("一分馆"), QStringLiteral("01")));
    // Index 1 is one past the end here, which appends an item.
    EXPECT_TRUE(teams->setItem(1, QStringLiteral("二分馆"), QStringLiteral("02")));
    EXPECT_TRUE(teams->setItem(2, QStringLiteral("三分馆"), QStringLiteral("03")));
    // With three items the next free index is 3. Index 4 would leave a gap, so it is refused and
    // the array stays as it was.
    EXPECT_FALSE(teams->setItem(4, QStringLiteral("x"), QStringLiteral("x")));
    EXPECT_EQ(arrayOf(teams), (QStringList { "一分馆/01", "二分馆/02", "三分馆/03" }));
    chooseFromSubMenu(menus->Location, menus->LocationMoveToTeam, teams, 2);
    // Opening the sub-menu sends "MoveTo/0" before the choice sends "Team/2". The number is the
    // item's index, not its tag "03".
    EXPECT_EQ(location->calls, (QStringList { "MoveTo/0", "Team/2" }));
    // A rebuild without rows keeps item 0 as it was.
    teams->removeFrom(0);
    EXPECT_EQ(arrayOf(teams), QStringList { "一分馆/01" });
    EXPECT_EQ(teams->item(1), nullptr);

    ASSERT_TRUE(window->OpenModule(QStringLiteral("Campus")));
    RecordingModuleWindow* campus = module(QStringLiteral("Campus"));
    MenuItemArray* campuses = menus->LocationCampus;
    // Cuts the array back to item 0, which the next line overwrites; index 1 is then appended.
    campuses->removeFrom(1);
    // The tags run against the indexes, "04" at 0 and "01" at 1, so the calls expected below can
    // only come from the index.
    campuses->setItem(0, QStringLiteral("赠送交换"), QStringLiteral("04"));
    campuses->setItem(1, QStringLiteral("东校区"), QStringLiteral("01"));
    chooseFromSubMenu(menus->Campus, menus->LocationMoveToCampus, campuses, 0);
    chooseFromSubMenu(menus->Campus, menus->LocationMoveToCampus, campuses, 1);
    // Each opening asks the window again, so "MoveTo/0" stands before both choices.
    EXPECT_EQ(campus->calls, (QStringList { "MoveTo/0", "Campus/0", "MoveTo/0", "Campus/1" }));
    // The location window keeps its two calls from the first half.
    EXPECT_EQ(location->calls.size(), 2);
}
