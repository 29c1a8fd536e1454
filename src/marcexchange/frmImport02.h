#pragma once

#include "marcexchange/WizardNavigation.h"

class PathChooser;
class QLineEdit;

// Step 2 of the import wizard: one file, or every file of a folder.
class frmImport02 : public WizardStep
{
    Q_OBJECT

public:
    explicit frmImport02(QWidget* parent = nullptr);

    void cmdNext_Click();
    void cmdBack_Click();
    // Whether a file of the file list is selected: the choice is then that file, else the folder.
    bool fileChosen() const;

    PathChooser* chooser; // Drive1, Dir1, File1
    QLineEdit* txtPath;
};
