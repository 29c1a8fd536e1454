#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ModuleWindow;
class QDialog;
class QWidget;
class ToolPanelWindow;

// Where the windows of the later folders plug into the main window. Each folder registers its
// windows once, before the main window opens (src/app wires the registrations):
//
//   RegisterModuleWindow(QStringLiteral("BaseCode"), [] { return new frmBaseCode; });
//   RegisterToolDialog(QStringLiteral("frmPwdMan"), [] { return new frmPwdMan; });
//   RegisterToolWizard(QStringLiteral("frmExport"), [] { return QList<QDialog*>{ new frmExport01, ... }; });
//   RegisterMenuCommand(QStringLiteral("mnuFindText"), [](QWidget* main) { ShowFindText(main); });
//
// The main window keeps the right codes, the menu keys and the side-bar nodes of each (see
// MainWindowTables.h); a registration names only the window. A module window and its row there go
// together: the program does not start when one is missing (ModuleWindowMismatches). A tool that is
// not registered is not offered: its launcher does nothing and says nothing.
//
// The registry keeps one shared window per key, created by the factory on first use and created
// again only when it has been deleted.

using ModuleWindowFactory = std::function<ModuleWindow*()>;
void RegisterModuleWindow(const QString& moduleKey, ModuleWindowFactory create);
bool IsModuleWindowRegistered(const QString& moduleKey);
QStringList RegisteredModuleKeys();
// The shared window of a module key; nullptr when none is registered.
ModuleWindow* SharedModuleWindow(const QString& moduleKey);

// The tool panel that lists the tools of a group (a window of the maintenance tools).
void RegisterToolPanel(std::function<ToolPanelWindow*()> create);
ToolPanelWindow* SharedToolPanel();

// Tool dialogs under their tool key (the window's name, "frmRebuiltMarcIDX" ...), shown as modal
// dialogs without an owner; wizards ("frmExport", "frmImport") with their step windows in order.
void RegisterToolDialog(const QString& toolKey, std::function<QDialog*()> create);
void RegisterToolWizard(const QString& toolKey, std::function<QList<QDialog*>()> createSteps);
bool IsToolRegistered(const QString& toolKey); // as a dialog or as a wizard
QDialog* SharedToolDialog(const QString& toolKey); // nullptr when not registered as a dialog
QList<QDialog*> SharedWizardSteps(const QString& toolKey); // empty when not registered as a wizard

// Commands of the main menu that windows of other folders serve (the find dialog, the theme, add-in
// and message managers); run with the main window as owner.
void RegisterMenuCommand(const QString& menuKey, std::function<void(QWidget* mainWindow)> run);
// Runs the command; false when none is registered under the key.
bool RunMenuCommand(const QString& menuKey, QWidget* mainWindow);

// Deletes the shared windows that no other window owns (at the end of the program and of a test).
void DeleteSharedWindows();
// Forgets every registration, after deleting the shared windows.
void ClearWindowRegistry();
