#pragma once

#include "marcexchange/ExportRules.h"
#include "marcexchange/WizardNavigation.h"

class DataGrid;
class LibText;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

// Step 2 of the export wizard: a handover batch, or one search route of the route file.
class frmExport02 : public WizardStep
{
    Q_OBJECT

public:
    explicit frmExport02(QWidget* parent = nullptr);

    // The batches of catalogued handovers into the grid's first column; -1 when the select failed.
    short LoadBatchList();
    void spdBatchList_Click(int row, int col);
    void cboConList_Click();
    void chkMoveBatch_Click();
    void cmdNext_Click();
    void cmdBack_Click();

    // The batch box for the internal format, the routes for the standard one.
    void presetForFormat(bool internalFormat);
    // The route chosen in the list; nullptr when none is.
    const ExportRoute* chosenRoute() const;
    // The scheme chosen for route "91" ("" when there is none).
    QString chosenScheme() const;

    QGroupBox* fraMoveBatch;
    QCheckBox* chkMoveBatch;
    DataGrid* spdBatchList;
    QGroupBox* fraMarcSeek;
    QComboBox* cboConList;
    QComboBox* cboClsID;
    QLineEdit* txtCond;
    LibText* txtFrom;
    LibText* txtTo;

    QVector<ExportRoute> ExportRoutes;

protected:
    // Step 1's Next presets the step for the format it recorded.
    void enterForward() override;
};
