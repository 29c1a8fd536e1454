#pragma once

#include "shell/MainWindowTables.h"

#include <QString>
#include <QUrl>

class frmMain;

// The add-in extension path of the main menu, with the item type "MenuItem".
inline const QString kMenuExtensionPath = QStringLiteral("%frmMain%\\%MainMenu%");

// The handler of a click on the main menu. The key, compared exactly, opens a module (and selects
// a tab of it), opens the tool panel, launches a tool, runs a command of the main window or of a
// registered window (find dialog, managers), shows the release notes or opens a web page; a key that
// names none of these goes to the add-ins' command runner.
void DispatchMenuCommand(frmMain& main, const QString& key);

// The main window's command behind a menu key: module, tab, tool-group and tool commands
// (Kind::None for every other key).
MainCommand MenuCommandOf(const QString& key);

// The web page of "mnuOstrelWeb" (the home page, a setting of the settings store: application
// title, "Settings", "HomePage") or "mnuOstrelBBS" (the forum, "/club/index.php" on the home page's
// host). Invalid when the setting is empty or is not a web address.
QUrl OstrelPageAddress(const QString& menuKey);
