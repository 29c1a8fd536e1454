#pragma once

#include <QString>

class CommandBar;
class NavigationTree;
class frmMain;

// The operator's hands on the main window, offscreen: real clicks and keys on the side bar and the
// main menu, so every path a librarian takes runs through the real widgets.

// A click on a group's caption in the side bar ("流通参数代码"), which opens that group.
void ClickSideBarGroup(frmMain& main, const QString& groupCaption);
// Opens the tree's group by a click on its caption, then clicks the node.
void ClickSideBarNode(NavigationTree* tree, const QString& key);
void DoubleClickSideBarNode(NavigationTree* tree, const QString& key);

enum class MenuHand
{
    Mouse, // a click on each entry of the way, from the menu bar down
    Keyboard, // Alt and the menu bar entry's access key, then each entry's access key, or the arrow
              // keys (Right into a popup, Enter on the command), each popup awaited before the next key
};
// Chooses the command of a menu item through the real menu: the item itself, or, for an item that
// opens further entries, the first entry of those, which runs the item's own command. False when
// the way cannot be taken (an entry missing, hidden or disabled, a popup that did not open).
bool ChooseMenuCommand(CommandBar& menu, const QString& key, MenuHand hand);
