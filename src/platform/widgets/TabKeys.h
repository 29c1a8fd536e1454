#pragma once

class QTabWidget;

// The keys that change the tab of a tab control work wherever the focus is in its pages: Ctrl+Tab and
// Ctrl+PageDown show the next tab, Ctrl+Shift+Tab and Ctrl+PageUp the one before, round from the last
// to the first and back, skipping tabs that are off. The control's own handling sees only the keys its
// pages leave alone, and a grid or a list takes these keys itself (Ctrl+Tab to the next cell, Ctrl+PageDown
// to the last row); here they are the control's before the page sees them. An open drop-down list keeps
// its keys (see KeepKeysForOpenPopups).
void ChangeTabsByKeysFromPages(QTabWidget& tabs);
// The same keys from any box of a dialog, those outside the tab control's pages too (a code or a name
// box above the tabs): a dialog with one tab control takes them this way instead.
void ChangeTabsByKeysFromDialog(QTabWidget& tabs, QWidget& dialog);
