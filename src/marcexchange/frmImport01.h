#pragma once

#include "marcexchange/WizardNavigation.h"

class QPlainTextEdit;
class QRadioButton;

// The title of every step of the import wizard.
extern const QString kImportWizardTitle;

// Step 1 of the import wizard: the format. Only the internal format can be chosen.
class frmImport01 : public WizardStep
{
    Q_OBJECT

public:
    explicit frmImport01(QWidget* parent = nullptr);

    void optExportType_Click();
    void cmdNext_Click();
    // The caption of the selected format option.
    QString chosenFormat() const;

    QRadioButton* optExportType[2];
    QPlainTextEdit* txtInfo;
};
