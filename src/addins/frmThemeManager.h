#pragma once

#include "addins/PackageManagerWindow.h"

// The theme manager: lists the themes of gThemes (the current one marked), installs theme packages
// (.qtz), uninstalls a theme that is not the current one and applies a theme at once.
class frmThemeManager : public PackageManagerWindow
{
    Q_OBJECT

public:
    explicit frmThemeManager(QWidget* owner = nullptr);

    QLabel* imgDefault = nullptr;

    // Rebuilds the images and the tree from gThemes and selects the first theme.
    void RefreshThemeList();

protected:
    void nodeClicked(QTreeWidgetItem* node) override;
    void buttonClicked(const QString& key) override;

private:
    void InstallTheme();
    void UninstallTheme();
    void ApplySelectedTheme();
};

// The "mnuToolTheme" command: refreshes the one manager window (made on first use) and shows it.
void ShowThemeManager(QWidget* mainWindow);

// Registers the add-in and theme managers' menu commands.
void RegisterAddinWindows();
