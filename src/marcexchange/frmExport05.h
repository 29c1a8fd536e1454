#pragma once

#include "marcexchange/ExportRules.h"
#include "marcexchange/WizardNavigation.h"

class LibText;
class QCheckBox;
class QPlainTextEdit;
class QRadioButton;

// Step 5 of the export wizard: the file type and the records per file; its Next writes the summary
// that step 6 shows.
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
    // The summary from the present states of the earlier steps.
    ExportSummaryInput summaryInput() const;

    QPlainTextEdit* txtInfo;
    QRadioButton* optExportFileType[2];
    QCheckBox* chkUseFileSize;
    LibText* txtMarcNumPerFile;
};
