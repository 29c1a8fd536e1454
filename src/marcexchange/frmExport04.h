#pragma once

#include "marcexchange/WizardNavigation.h"

class QCheckBox;
class QListWidget;
class QRadioButton;

// Step 4 of the export wizard (internal format only): the holding locations whose copies the
// records carry, and one file or a file per location.
class frmExport04 : public WizardStep
{
    Q_OBJECT

public:
    explicit frmExport04(QWidget* parent = nullptr);

    void chkLocation_Click();
    void cmdNext_Click();
    void cmdBack_Click();

    QCheckBox* chkLocation;
    QListWidget* lstLocation;
    QRadioButton* optGrp[2];
};
