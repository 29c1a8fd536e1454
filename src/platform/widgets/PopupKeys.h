#pragma once

// While a drop-down list, a completer's list or any other popup is open, the keys belong to it:
// Escape closes the list and nothing else, and no command of the window (its Cancel on Escape, its
// Delete, its Save) runs behind it. Qt would otherwise match the window's shortcuts first, since a
// popup does not make its window inactive. A drop-down list keeps its own keys: Enter and Return take
// the entry the arrows reached and close the list, F4, Alt+Down and Alt+Up close it taking that entry
// too, Escape closes it leaving the entry as it was. A menu that is open keeps its own shortcuts' keys;
// only Escape is its alone. Installed once for the application by the first command bar; further calls
// do nothing.
void KeepKeysForOpenPopups();
