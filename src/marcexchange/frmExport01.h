#pragma once

#include "marcexchange/WizardNavigation.h"

class QCheckBox;
class QPlainTextEdit;
class QRadioButton;

// Step 1 of the export wizard: the internal or the standard MARC format.
class frmExport01 : public WizardStep
{
    Q_OBJECT

public:
    explicit frmExport01(QWidget* parent = nullptr);

    void optExportType_Click();
    void cmdNext_Click();
    bool internalFormat() const;

    QRadioButton* optExportType[2];
    QCheckBox* chkItemInfo;
    QPlainTextEdit* txtInfo;
};
