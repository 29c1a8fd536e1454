#pragma once

#include "maintenance/ToolDialog.h"

class MarcJobRun;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;

// "流通类型重整": sets the circulation type (derived again from the class) and or the loan grade of
// every call number, or of those a prefix or a range selects, one call number at a time.
class frmRebuiltCallNo : public ToolDialog
{
    Q_OBJECT

public:
    explicit frmRebuiltCallNo(QWidget* parent = nullptr);
    ~frmRebuiltCallNo() override;

    void chkCircType_Click();
    void chkLendGrd_Click();
    void optArea_Click(int index);
    void txtStart_LostFocus();
    void cmdStart_Click();

    QCheckBox* chkCircType;
    QCheckBox* chkLendGrd;
    QComboBox* cboLendGrd;
    QList<QRadioButton*> optArea;
    QLineEdit* txtStart;
    QLabel* lblDash;
    QLineEdit* txtEnd;
    QProgressBar* prbProcess;
    QLabel* lblNum;
    QPushButton* cmdStart;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void updateStart();

    MarcJobRun* m_run;
    bool m_loaded = false;
};
