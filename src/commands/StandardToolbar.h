#pragma once

#include <QString>

class frmMain;

// The main window's two toolbars under the menu bar: the Standard toolbar, which every module window
// shares, and the empty toolbar, which stands in its place while no module window (or the tool
// panel) is open. Each is built once while the main window loads.

// The thirteen items of bar "Standard" on tbToolbar; the holder "SearchBlack" hosts the quick-search
// boxes of the publisher and word modules.
void BuildStandardToolbar(frmMain& main);
// Bar "Black" on tbBlack: a separator and a disabled, empty button.
void BuildEmptyToolbar(frmMain& main);

// Shows the toolbar of a module key: for a module its buttons and quick-search boxes and nothing
// else, for "Nothing" the empty toolbar (the Standard toolbar keeps its state); any other key
// changes nothing. Enabled states are never touched: they belong to the module windows.
void ShowModuleToolbar(frmMain& main, const QString& moduleKey);
