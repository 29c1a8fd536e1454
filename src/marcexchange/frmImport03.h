#pragma once

#include "marcexchange/MarcParamLists.h"
#include "marcexchange/WizardNavigation.h"

class QComboBox;
class QGroupBox;
class QListWidget;

// Step 3 of the import wizard: the values new records take and the fields they lose.
class frmImport03 : public WizardStep
{
    Q_OBJECT

public:
    explicit frmImport03(QWidget* parent = nullptr);

    void cmdNext_Click();
    void cmdBack_Click();
    // The summary step 4 shows, from the choices of steps 1 to 3 (lines ended by CR LF).
    QString summary() const;

    QGroupBox* fraMarcParam;
    QComboBox* cboMarcType;
    QComboBox* cboDocType;
    QComboBox* cboCountryCode;
    QComboBox* cboLangCode;
    QComboBox* cboUseFlag;
    QListWidget* lstMarcField; // discard

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MarcParamLists m_lists;
};
