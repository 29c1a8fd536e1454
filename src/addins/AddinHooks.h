#pragma once

#include <QString>

class QWidget;

// The moments at which the main window drives the add-ins of gAddins.

// Runs every add-in's start-up shortcuts, add-ins in order.
void RunAddinInitShortcuts();
// Runs the shortcut of every extension item at or below the path whose key is itemKey and whose
// "id" is id (both in any letter case); every match runs, in order.
void RunExtensionShortcut(const QString& path, const QString& itemKey, const QString& id);
void ReleaseAddinAssemblies();
// Unregisters the components of each add-in marked for removal (status 2), takes it out of gAddins
// and deletes its folder, only when that lies strictly inside the add-ins folder.
void PurgeRemovedAddins();
// Starts the updater ("LiveUpdate" in the program folder, or the one the settings name) with the
// operator and "editions=<editions>:3.5.0000", and waits for it. The operator's stored hash goes to
// it in its environment (OSTREL_OPERATOR_HASH), never on its command line.
void RunLiveUpdate(const QString& editions, QWidget* owner);

// Installs the add-in framework in the main window and the "mnuToolUpgrade" command.
void InstallAddinFramework();
