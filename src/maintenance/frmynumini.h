#pragma once

#include "maintenance/ToolDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;

// The yearly circulation counter reset: sets the ticked this-year counters of copies, titles and
// readers back to zero, all in one transaction (CounterReset.h).
class frmynumini : public ToolDialog
{
    Q_OBJECT

public:
    explicit frmynumini(QWidget* parent = nullptr);

    void cmdOk_Click();

    QGroupBox* fraType;
    QList<QCheckBox*> chkType;
    QGroupBox* fraNote;
    QLabel* lblNote;
    QPushButton* cmdOk;

protected:
    void showEvent(QShowEvent* event) override;
};
