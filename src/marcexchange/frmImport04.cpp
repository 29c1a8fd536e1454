/*
 * Shows the import summary and, once the operator confirms, swaps it for live counters. prepare()
 * fills the summary and enables the button; cmdFinish_Click() asks, turns the page and calls
 * ImportMarcFiles, which reports back through showProgress(). m_running is set around that call
 * and makes both click handlers return at once. The final counters stay in m_progress, where an
 * empty startTime means that the run never began.
 */
#include "marcexchange/frmImport04.h"

#include "core/Messages.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmImport01.h"
#include "marcexchange/frmImport03.h"
#include "marctools/MarcJobRun.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QLabel* valueLabel(const QString& name, const QString& empty, QWidget* parent)
{
    auto* label = new QLabel(empty, parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Box);
    return label;
}

} // namespace

frmImport04::frmImport04(QWidget* parent)
    : WizardStep(parent)
{
    setObjectName(QStringLiteral("frmImport04"));
    setWindowTitle(kImportWizardTitle);
    txtInfo = new QPlainTextEdit(this);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setReadOnly(true);
    txtInfo->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* counters = new QWidget(this);
    // Each box shows an empty value of its own kind until a run writes it: a time, a count, a speed.
    const QString noTime = QStringLiteral("00:00:00");
    lblStartTime = valueLabel(QStringLiteral("lblStartTime"), noTime, counters);
    lblCurTime = valueLabel(QStringLiteral("lblCurTime"), noTime, counters);
    lblNum = valueLabel(QStringLiteral("lblNum"), QStringLiteral("0"), counters);
    lblErrNum = valueLabel(QStringLiteral("lblErrNum"), QStringLiteral("0"), counters);
    lblSpeed = valueLabel(QStringLiteral("lblSpeed"), QStringLiteral("00.00"), counters);
    auto* grid = new QGridLayout(counters);
    const QList<std::pair<QString, QLabel*>> rows { { QStringLiteral("开始时间"), lblStartTime },
        { QStringLiteral("当前时间"), lblCurTime }, { QStringLiteral("导入条数"), lblNum },
        { QStringLiteral("出错条数"), lblErrNum }, { QStringLiteral("MARC/S"), lblSpeed } };
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(new QLabel(rows[i].first, counters), i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    // What the records were: new, already present (with the holdings added to them), failed, and the
    // holdings refused apart from them.
    lblOutcome = new QLabel(counters);
    lblOutcome->setObjectName(QStringLiteral("lblOutcome"));
    lblOutcome->setWordWrap(true);
    // With five counters in rows 0 to 4, this lands in row 5 across both columns. Row 6 then takes
    // the spare height, which keeps the rows together at the top.
    grid->addWidget(lblOutcome, int(rows.size()), 0, 1, 2);
    grid->setRowStretch(int(rows.size()) + 1, 1);

    // The summary lies over the counters; hiding it uncovers them.
    m_pages = new QStackedLayout;
    m_pages->addWidget(txtInfo);
    m_pages->addWidget(counters);
    QVBoxLayout* layout = makePage();
    layout->addLayout(m_pages, 1);
    layout->addLayout(makeButtons(true, QStringLiteral("导入(&I)")));
    // One button under two names: whatever is done to cmdFinish is done to the inherited cmdNext.
    cmdFinish = cmdNext;
    cmdFinish->setObjectName(QStringLiteral("cmdFinish"));
    resize(550, 340);

    connect(cmdFinish, &QPushButton::clicked, this, &frmImport04::cmdFinish_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmImport04::cmdBack_Click);
}

void frmImport04::showEvent(QShowEvent* event)
{
    WizardStep::showEvent(event);
    m_pages->setCurrentWidget(txtInfo);
}

// m_summary keeps the text as given, for Summary(), while the box gets a copy with each CR LF
// turned into LF. The counters of an earlier run are not reset here.
void frmImport04::prepare(const QString& summaryText)
{
    m_summary = summaryText;
    txtInfo->setPlainText(QString(summaryText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    cmdFinish->setEnabled(true);
}

void frmImport04::cmdBack_Click()
{
    if (!m_running)
        moveTo(WizardStepOf<frmImport03>(this));
}

void frmImport04::cmdFinish_Click()
{
    // m_running is tested first, so a click during a run does not bring up the question again.
    // Cancel leaves the summary and the button as they were.
    if (m_running || ShowMessage(QStringLiteral("QCM300")) == PromptAnswer::Cancel)
        return;
    m_pages->setCurrentIndex(1);
    cmdFinish->setEnabled(false);
    if (!ExportKinds().contains(MarcExchangeParam.ExportType))
        return;
    m_running = true;
    {
        // The braces end the life of run before m_running is cleared and the buttons are enabled
        // below, so its destructor cannot act after those lines.
        MarcJobRun run(this, { cmdBack, cmdExit }, nullptr, MarcJobRun::OnClose::Refused);
        m_progress = ImportMarcFiles(run, [this](const ImportProgress& p) { showProgress(p); });
    }
    m_running = false;
    cmdExit->setEnabled(true);
    cmdBack->setEnabled(true);
    // A run that could not begin (refused, or the database away) read nothing: the summary and Import
    // stay, for the operator to try again once the cause is mended.
    if (m_progress.startTime.isEmpty()) {
        m_pages->setCurrentWidget(txtInfo);
        cmdFinish->setEnabled(true);
        return;
    }
    // Draws the returned totals once more, so that the labels agree with lastRun() whatever the
    // last callback showed.
    showProgress(m_progress);
    cmdFinish->setEnabled(false);
}

// An empty time or speed leaves its label alone, while the two counts are written each time: with
// num 0 and no speed, lblNum shows 0 and lblSpeed keeps its earlier text.
void frmImport04::showProgress(const ImportProgress& p)
{
    if (!p.startTime.isEmpty())
        lblStartTime->setText(p.startTime);
    if (!p.curTime.isEmpty())
        lblCurTime->setText(p.curTime);
    lblNum->setText(QString::number(p.num));
    lblErrNum->setText(QString::number(p.errNum));
    if (!p.speed.isEmpty())
        lblSpeed->setText(p.speed);
    lblOutcome->setText(ImportOutcome(p));
}
