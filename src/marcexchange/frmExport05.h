#pragma once

#include "marcexchange/WizardNavigation.h"

class LibText;
class QCheckBox;
class QPlainTextEdit;
class QRadioButton;

// Step 5 of the export wizard: the file type and the records per file.
class frmExport05 : public WizardStep
{
    Q_OBJECT

public:
    explicit frmExport05(QWidget* parent = nullptr);

    void chkUseFileSize_Click();
    void cmdNext_Click();
    void cmdBack_Click();

    // The stream type goes with an empty keep list, the line-text type with a filled one.
    void presetFileType(bool keepListEmpty);

    QPlainTextEdit* txtInfo;
    QRadioButton* optExportFileType[2];
    QCheckBox* chkUseFileSize;
    LibText* txtMarcNumPerFile;

protected:
    // Step 3's or step 4's Next presets the file type for the keep list step 3 recorded.
    void enterForward() override;
};
