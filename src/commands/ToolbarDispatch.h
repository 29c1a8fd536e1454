#pragma once

#include <QString>

class frmMain;

// The add-in extension path of the Standard toolbar's commands, with the item type "CommandItem".
inline const QString kToolbarExtensionPath = QStringLiteral("%frmMain%\\%Toolbar%\\Standard");

// The handler of a click on the Standard toolbar (and of the location and campus pop-up menus'
// New, Modify and Delete, which hand over the toolbar's button of the same key). While a module is
// open, a button of its set reaches the module window's subOperate with the index 0 and any other
// key does nothing; with no module key stored ("Nothing", or none yet) the click goes to the
// add-ins' command runner.
void DispatchToolbarCommand(frmMain& main, const QString& buttonKey);
