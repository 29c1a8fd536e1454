#pragma once

#include "maintenance/ToolDialog.h"

class MarcJobRun;
enum class RepairJob;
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
    // Chooses the job in the list, as the operator's pick would.
    void choose(RepairJob job);

    QComboBox* cboSelect;
    QLabel* lblNum;
    QPushButton* cmdStart;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runJob(RepairJob job);

    MarcJobRun* m_run;
};
