#pragma once

#include "maintenance/ToolDialog.h"

class MarcJobRun;
class QComboBox;
class QLabel;

// "系统维护小工具": runs one of the five data repair jobs (RepairJobs.h) over every row it selects,
// at once, counting down the rows left.
class frmSomeTool : public ToolDialog
{
    Q_OBJECT

public:
    explicit frmSomeTool(QWidget* parent = nullptr);
    ~frmSomeTool() override;

    void cboSelect_Click();
    void cmdStart_Click();

    QComboBox* cboSelect;
    QLabel* lblNum;
    QPushButton* cmdStart;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runJob(int job);

    MarcJobRun* m_run;
};
