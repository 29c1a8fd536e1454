#pragma once

class frmMain;

// Puts the add-ins' "MenuItem" entries under "%frmMain%\%MainMenu%\<bar>" into the main menu, once,
// while the main window loads: in the order of the add-ins and of their files, each new key placed
// after its "insertafter" entry, else before its "insertbefore" entry, else at the end of its bar.
// An entry whose reference names no item goes to the end of its bar; a taken or empty id, and a bar
// that does not exist, add nothing.
void MergeAddinMenus(frmMain& main);
