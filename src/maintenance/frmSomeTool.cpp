#include "maintenance/frmSomeTool.h"

#include "core/MessagePrompt.h"
#include "core/SysParams.h"
#include "core/WindowHelpers.h"
#include "maintenance/RepairJobs.h"
#include "marctools/MarcJobRun.h"
#include "marctools/MarcToolLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

frmSomeTool::frmSomeTool(QWidget* parent)
    : ToolDialog(QStringLiteral("frmSomeTool"), QStringLiteral("系统维护小工具"), parent)
    , cboSelect(new QComboBox(this))
    , lblNum(MakeLabel(QStringLiteral("lblNum"), QStringLiteral("0000000000"), this))
    , cmdStart(button(QStringLiteral("cmdStart"), QStringLiteral("开始(&S)")))
    , m_run(new MarcJobRun(this, { cmdStart, cmdExit, cboSelect }, nullptr))
{
    cboSelect->setObjectName(QStringLiteral("cboSelect"));
    cboSelect->setEditable(false);
    for (const RepairJobEntry& entry : RepairJobList())
        cboSelect->addItem(entry.caption, int(entry.job));
    auto* content = new QGridLayout;
    content->addWidget(MakeLabel(QStringLiteral("lblSelect"), QStringLiteral("工具类别选择："), this), 0, 0);
    content->addWidget(cboSelect, 0, 1);
    content->addWidget(MakeLabel(QStringLiteral("lblTitle"), QStringLiteral("剩余记录数："), this), 1, 0);
    content->addWidget(lblNum, 1, 1);
    layOut(content, { cmdStart });
    connect(cboSelect, &QComboBox::activated, this, &frmSomeTool::cboSelect_Click);
    connect(cmdStart, &QPushButton::clicked, this, &frmSomeTool::cmdStart_Click);
}

frmSomeTool::~frmSomeTool() = default;

void frmSomeTool::showEvent(QShowEvent* event)
{
    cboSelect->setCurrentIndex(0);
    lblNum->setText(QStringLiteral("0000000000"));
    cmdStart->setEnabled(true);
    ToolDialog::showEvent(event);
}

void frmSomeTool::cboSelect_Click()
{
    cmdStart->setEnabled(true);
}

void frmSomeTool::cmdStart_Click()
{
    if (!cmdStart->isEnabled() || m_run->isRunning())
        return;
    runJob(RepairJob(cboSelect->currentData().toInt()));
    // The same job again must be chosen again.
    cmdStart->setEnabled(false);
}

void frmSomeTool::choose(RepairJob job)
{
    cboSelect->setCurrentIndex(cboSelect->findData(int(job)));
}

void frmSomeTool::runJob(RepairJob job)
{
    m_run->begin();
    const JobRows rows = CountedJobRows(m_run, lblNum);

    const RepairJobOutcome outcome = RunRepairJob(job, rows, GetSysInfo(13).toString());
    const short status = outcome.status;
    if (status < 0 && m_run->total() == 0) {
        m_run->abandon(); // the selection failed, reported
        return;
    }
    // A log the property-number job could not write stops it: the end says so, with why.
    if (!outcome.logFault.isEmpty())
        m_run->stop(outcome.logFault);
    // The MARC job and the reader-id job say how many they could not do (their failures are in the
    // log); the property-number job says it in its summary, the flag jobs keep theirs in the log. A job
    // that stopped says that instead, with the rows done, failed and never tried.
    const bool stopped = m_run->stopped() || m_run->done() < m_run->total();
    // The property-number job's summary says how many copies left its selection; the others' run says it.
    const bool propNos = job == RepairJob::UpperCasePropNos;
    m_run->setSaysLeft(!propNos);
    m_run->finish(QString(),
        job == RepairJob::UpperCaseReaderIds || job == RepairJob::RebuildCallNoFields ? QStringLiteral("EBM010")
                                                                                      : QString());
    RepairJobOutcome ended = outcome;
    ended.left = m_run->leftSelection();
    if (propNos && !stopped)
        MsgBox(PropNoSummary(ended), PromptButtons::Ok,
            outcome.logFault.isEmpty() ? PromptIcon::Information : PromptIcon::Error, ApplicationTitle());
}
