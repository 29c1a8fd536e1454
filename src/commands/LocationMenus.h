#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class frmMain;

// An item array of a pop-up menu: the items of a sub-menu, indexed from 0, each with a caption and
// a tag text that the window using the menu reads back. Item 0 exists from the start and is never
// removed, so the array never becomes empty.
class MenuItemArray : public QObject
{
    Q_OBJECT

public:
    MenuItemArray(QMenu* menu, const QString& firstCaption);

    // The sub-menu that holds the items.
    QMenu* menu() const { return m_menu; }
    int count() const;
    // The item at index (its enabled state is the window's to set); nullptr outside the array.
    QAction* item(int index) const;
    QString caption(int index) const;
    QString tag(int index) const;

    // Gives the item at index its caption and tag; an index equal to count() adds the item at the
    // end. False for any other index.
    bool setItem(int index, const QString& caption, const QString& tag);
    // Removes the items from index on; item 0 stays.
    void removeFrom(int index);

signals:
    // The operator chose the item at index.
    void clicked(short index);

private:
    QMenu* m_menu;
};

// The main window's two pop-up menus of the location trees, shown by the location window
// ("Location") and the campus window ("Campus") over their trees; never part of the menu bar. The
// windows set the enabled states of the items before each showing and fill the two item arrays.
//
// The New, Modify and Delete items are a second road to the Standard toolbar: each hands the key of
// the toolbar's button to DispatchToolbarCommand, so a choice acts exactly like the button (for the
// module key "Location" or "Campus": that window's subOperate with the key and the index 0), whatever
// the button's own state. Opening a move sub-menu calls subOperate("MoveTo", 0) of its window before
// any item of it can be chosen; choosing item i calls subOperate("Team", i) of the location window
// or subOperate("Campus", i) of the campus window.
//
//   LocationMenus* menus = LocationMenus::ofMainForm();
//   menus->LocationNewTeam->setEnabled(true);
//   menus->Location->popup(QCursor::pos());
class LocationMenus : public QObject
{
    Q_OBJECT

public:
    explicit LocationMenus(frmMain& main);

    // The menus of a main window; nullptr before its command bars are built.
    static LocationMenus* of(const frmMain& main);
    // The menus of the program's main window; nullptr without one (a window tested on its own).
    static LocationMenus* ofMainForm();

    QMenu* Location;
    QAction* LocationNewTeam;
    QAction* LocationModifyTeam;
    QAction* LocationDeleteTeam;
    QAction* mnuBar11;
    QAction* LocationNewLocation;
    QAction* LocationModifyLocation;
    QAction* LocationDeleteLocation;
    QAction* LocationMoveToTeam; // opens the sub-menu of LocationTeam
    MenuItemArray* LocationTeam; // the virtual branches; item 0 "总馆" until the window fills it

    QMenu* Campus;
    QAction* LocationNewCampus;
    QAction* LocationModifyCampus;
    QAction* LocationDeleteCampus;
    QAction* mnuBar21;
    QAction* LocationMoveToCampus; // opens the sub-menu of LocationCampus
    MenuItemArray* LocationCampus; // item 0 "赠送交换", then the campuses as the window fills them

private:
    QAction* addToolbarItem(QMenu* menu, const char* name, const char* caption, const char* buttonKey);
    MenuItemArray* addMoveMenu(QMenu* menu, const char* name, const char* caption, const char* moduleKey,
        const char* arrayName, const char* firstCaption, const char* itemKey);

    frmMain& m_main;
};

// Builds the two menus on the main window (part of building its command bars).
void BuildLocationMenus(frmMain& main);
