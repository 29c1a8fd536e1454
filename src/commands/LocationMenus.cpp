/*
 * Builds two pop-up menus owned by the main window and turns each choice in them into a call on a
 * module window. Plain items pass a button key to DispatchToolbarCommand, while the move sub-menus
 * call subOperate directly on the window found by its module key. An item array keeps no list of
 * its own: the actions of its QMenu are the array, and each action carries its caption and tag.
 * BuildLocationMenus has to run before the lookups can find the menus, because they search the
 * main window's children by object name.
 */
#include "commands/LocationMenus.h"

#include "commands/ToolbarDispatch.h"
#include "shell/ModuleWindow.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

// Does nothing when SharedModuleWindow returns no window for the key.
void operate(const char* moduleKey, const QString& key, short index)
{
    if (ModuleWindow* window = SharedModuleWindow(QString::fromLatin1(moduleKey)))
        window->subOperate(key, index);
}

} // namespace

MenuItemArray::MenuItemArray(QMenu* menu, const QString& firstCaption)
    : QObject(menu)
    , m_menu(menu)
{
    // On an empty menu count() is 0, so index 0 takes the adding branch of setItem; the
    // constructor therefore expects a menu without actions.
    setItem(0, firstCaption, QString());
}

int MenuItemArray::count() const
{
    // Counts every action of the menu, so a separator or an action added past setItem would take
    // an index too.
    return int(m_menu->actions().size());
}

QAction* MenuItemArray::item(int index) const
{
    const QList<QAction*> items = m_menu->actions();
    return index >= 0 && index < items.size() ? items[index] : nullptr;
}

QString MenuItemArray::caption(int index) const
{
    const QAction* action = item(index);
    return action ? action->text() : QString();
}

// An empty result can mean an index outside the array as well as an item with an empty tag.
QString MenuItemArray::tag(int index) const
{
    const QAction* action = item(index);
    return action ? action->data().toString() : QString();
}

// Fill in ascending order: with 3 items, index 3 adds one, while 4 or -1 changes nothing and
// returns false.
bool MenuItemArray::setItem(int index, const QString& caption, const QString& tag)
{
    QAction* action = item(index);
    if (!action && index == count()) {
        action = m_menu->addAction(QString());
        // The index is looked up when the item is chosen, so it is the action's position in the
        // menu at that moment.
        connect(action, &QAction::triggered, this,
            [this, action] { emit clicked(short(m_menu->actions().indexOf(action))); });
    }
    if (!action)
        return false;
    action->setText(caption);
    action->setData(tag);
    return true;
}

void MenuItemArray::removeFrom(int index)
{
    // Runs from the end so that the indices still to be visited stay valid; deleting a QAction
    // also takes it out of its menu. With 4 items, removeFrom(0) deletes 3, 2 and 1. Pointers got
    // earlier from item() for these are dead afterwards.
    for (int i = count() - 1; i >= std::max(index, 1); --i)
        delete item(i);
}

LocationMenus::LocationMenus(frmMain& main)
    : QObject(&main)
    , m_main(main)
{
    // of() finds the object by this name, so the two strings must stay equal.
    setObjectName(QStringLiteral("LocationMenus"));
    Location = new QMenu(QStringLiteral("Location"), &main);
    Location->setObjectName(QStringLiteral("Location"));
    LocationNewTeam = addToolbarItem(Location, "LocationNewTeam", "新增虚拟分馆", "New");
    LocationModifyTeam = addToolbarItem(Location, "LocationModifyTeam", "修改虚拟分馆", "Modify");
    LocationDeleteTeam = addToolbarItem(Location, "LocationDeleteTeam", "删除虚拟分馆", "Delete");
    mnuBar11 = Location->addSeparator();
    mnuBar11->setObjectName(QStringLiteral("mnuBar11"));
    LocationNewLocation = addToolbarItem(Location, "LocationNewLocation", "新增馆藏地", "New");
    LocationModifyLocation = addToolbarItem(Location, "LocationModifyLocation", "修改馆藏地", "Modify");
    LocationDeleteLocation = addToolbarItem(Location, "LocationDeleteLocation", "删除馆藏地", "Delete");
    LocationTeam
        = addMoveMenu(Location, "LocationMoveToTeam", "移至虚拟分馆", "Location", "LocationTeam", "总馆", "Team");
    // The action that opens the sub-menu; disabling it blocks the whole sub-menu.
    LocationMoveToTeam = LocationTeam->menu()->menuAction();

    Campus = new QMenu(QStringLiteral("Campus"), &main);
    Campus->setObjectName(QStringLiteral("Campus"));
    LocationNewCampus = addToolbarItem(Campus, "LocationNewCampus", "新增校区", "New");
    LocationModifyCampus = addToolbarItem(Campus, "LocationModifyCampus", "修改校区", "Modify");
    LocationDeleteCampus = addToolbarItem(Campus, "LocationDeleteCampus", "删除校区", "Delete");
    mnuBar21 = Campus->addSeparator();
    mnuBar21->setObjectName(QStringLiteral("mnuBar21"));
    LocationCampus
        = addMoveMenu(Campus, "LocationMoveToCampus", "移至校区", "Campus", "LocationCampus", "赠送交换", "Campus");
    LocationMoveToCampus = LocationCampus->menu()->menuAction();
}

LocationMenus* LocationMenus::of(const frmMain& main)
{
    return main.findChild<LocationMenus*>(QStringLiteral("LocationMenus"), Qt::FindDirectChildrenOnly);
}

LocationMenus* LocationMenus::ofMainForm()
{
    frmMain* main = MainForm();
    return main ? of(*main) : nullptr;
}

QAction* LocationMenus::addToolbarItem(QMenu* menu, const char* name, const char* caption, const char* buttonKey)
{
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    const QString key = QString::fromLatin1(buttonKey);
    // The key is captured by value because the connection outlives this call.
    connect(action, &QAction::triggered, this, [this, key] { DispatchToolbarCommand(m_main, key); });
    return action;
}

// The sub-menu's window hears of its opening first, so it can enable the items before they show.
MenuItemArray* LocationMenus::addMoveMenu(QMenu* menu, const char* name, const char* caption, const char* moduleKey,
    const char* arrayName, const char* firstCaption, const char* itemKey)
{
    QMenu* moveMenu = menu->addMenu(QString::fromUtf8(caption));
    moveMenu->menuAction()->setObjectName(QString::fromLatin1(name));
    moveMenu->setObjectName(QString::fromLatin1(arrayName));
    // Captures the bare pointer, so moduleKey must outlive the connection, as the string literals
    // passed by the constructor do.
    connect(moveMenu, &QMenu::aboutToShow, this, [moduleKey] { operate(moduleKey, QStringLiteral("MoveTo"), 0); });
    auto* items = new MenuItemArray(moveMenu, QString::fromUtf8(firstCaption));
    // The sub-menu and its item array share one object name; a findChild by that name tells them
    // apart only by type.
    items->setObjectName(QString::fromLatin1(arrayName));
    const QString key = QString::fromLatin1(itemKey);
    connect(items, &MenuItemArray::clicked, this, [moduleKey, key](short index) { operate(moduleKey, key, index); });
    return items;
}

void BuildLocationMenus(frmMain& main)
{
    // The main window is the QObject parent and deletes the object.
    new LocationMenus(main);
}
