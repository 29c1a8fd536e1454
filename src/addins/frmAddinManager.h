#pragma once

#include "addins/PackageManagerWindow.h"

#include <memory>

class cAddin;

// The add-in manager: lists the add-ins of gAddins, installs add-in packages (.qpz) for the next
// start, marks add-ins for removal at exit and runs an add-in's option shortcut.
class frmAddinManager : public PackageManagerWindow
{
    Q_OBJECT

public:
    explicit frmAddinManager(QWidget* owner = nullptr);

    QLabel* lblProvider = nullptr;

    // Rebuilds the tree from gAddins and selects the first add-in; an empty collection changes
    // nothing.
    void RefreshAddinList();

protected:
    void nodeClicked(QTreeWidgetItem* node) override;
    void buttonClicked(const QString& key) override;

private:
    void InstallAddin();
    void UninstallAddin();
    void RunAddinOption();
    void storeIcon(const cAddin& addin);
    QTreeWidgetItem* addAddinNode(const cAddin& addin);
};

// The "mnuToolAddins" command: refreshes the one manager window (made on first use) and shows it.
void ShowAddinManager(QWidget* mainWindow);
