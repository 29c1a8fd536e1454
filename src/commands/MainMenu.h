#pragma once

#include "platform/widgets/CommandItem.h"

#include <QList>
#include <QString>

class CommandBar;

// The main window's menu: 98 items on its menu-bar control, 94 of them placed in the menu bar
// "MenuMain" and fifteen popup bars, each popup bar keyed by the item that opens it. Four items are
// created but placed in no bar: their keys are taken, and they never show.

struct MenuEntry
{
    QString key;
    QString caption;
    CommandStyle style = CommandStyle::Button;
    bool placed = true; // false: created, but in no bar
};

// The entries of a bar in order ("MenuMain" or a popup bar's key); empty for any other key.
QList<MenuEntry> MenuBarEntries(const QString& barKey);

// Creates the items depth first (each entry followed by its popup's entries), then the menu bar and
// the popup bars, inner popups before the bars that hold them, and shows the menu bar. The three
// entries of the window menu are check items and start checked; Ctrl+F runs "查找表格文本".
void BuildMainMenu(CommandBar& menu);
