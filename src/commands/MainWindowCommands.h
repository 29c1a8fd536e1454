#pragma once

class frmMain;

// Builds the main menu, the Standard toolbar and the empty toolbar on the main window, in this
// order, and connects the menu's clicks to DispatchMenuCommand and the Standard toolbar's to
// DispatchToolbarCommand (the empty toolbar has no click handler). Then it connects the quick-search
// boxes, builds the location and campus pop-up menus and starts the list of open windows that the
// find dialog searches.
void BuildCommandBars(frmMain& main);

// Gives the main window its command bars, its module toolbar switch and the merge of the add-ins'
// menu entries (the shell's command steps).
void InstallMainWindowCommands();
