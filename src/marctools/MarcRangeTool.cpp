#include "marctools/MarcRangeTool.h"

#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/MarcJobRun.h"
#include "marctools/MarcToolLayout.h"
#include "marctools/RecordJobAccount.h"
#include "marctools/RecordRangeFrame.h"
#include "platform/widgets/LibText.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

MarcRangeTool::MarcRangeTool(const QString& name, const QString& caption, QWidget* parent)
    : QDialog(parent, kMarcToolWindowFlags)
    , range(new RecordRangeFrame(this))
    , fraOption(range->fraOption)
    , optArea(range->optArea)
    , txtStart(range->txtStart)
    , txtEnd(range->txtEnd)
    , prbProcess(MakeProgressBar(this))
    , lblNum(MakeLabel(QStringLiteral("lblNum"), QStringLiteral("0000000000"), this))
    , cmdStart(MakeButton(QStringLiteral("cmdStart"), QStringLiteral("开始(&S)"), this))
    , cmdExit(MakeButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&E)"), this))
{
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    connect(optArea[0], &QRadioButton::clicked, this, [this] { optArea_Click(0); });
    connect(optArea[1], &QRadioButton::clicked, this, [this] { optArea_Click(1); });
    connect(cmdExit, &QPushButton::clicked, this, &MarcRangeTool::cmdExit_Click);
    m_run = new MarcJobRun(this, { cmdStart, cmdExit }, prbProcess);
}

MarcRangeTool::~MarcRangeTool() = default;

void MarcRangeTool::arrange(const QList<QWidget*>& top, QLayout* counters)
{
    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : top)
        layout->addWidget(w);
    layout->addWidget(fraOption);
    layout->addWidget(prbProcess);
    layout->addLayout(counters);
    layout->addLayout(MakeButtonRow({ cmdStart, cmdExit }));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_paramsLoaded = LoadIndexParamsForTool();
    txtStart->setEnabled(false);
    txtEnd->setEnabled(false);
    if (!m_paramsLoaded)
        RefuseRunWithoutParams(cmdStart);
}

void MarcRangeTool::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
}

void MarcRangeTool::optArea_Click(int index)
{
    range->optArea_Click(index);
}

void MarcRangeTool::cmdExit_Click()
{
    close();
}

void MarcRangeTool::runOverSelection(const QString& question,
    const std::function<QString(bool, const QString&, const QString&)>& selectSql,
    const std::function<short(const QString&, const RecordTurn&)>& work,
    const std::function<void(int, const QString&)>& display, RecordJobAccount* account)
{
    if (!m_paramsLoaded || m_run->isRunning())
        return;
    if (ShowMessage(question) == PromptAnswer::Cancel)
        return;
    EarlierRecordJob earlier;
    bool goOn = true;
    if (account) {
        earlier = account->readEarlier();
        const short answer = account->ask(earlier);
        if (answer == PromptAnswer::Cancel)
            return;
        goOn = answer == PromptAnswer::Yes;
        if (!goOn) {
            // Every record again: the earlier runs' logs are taken over all the same.
            earlier.done.clear();
            earlier.unsettled.clear();
        }
    }
    m_run->begin();
    // Compared as text, a short bound would pick the wrong records.
    range->padBounds();
    const int count = m_run->selectRecords(selectSql(range->isRange(), txtStart->text(), txtEnd->text()), m_records);
    if (count <= 0)
        return;
    if (account) {
        QString why;
        if (!account->open(earlier, goOn, &why)) {
            m_run->abandon();
            ShowMessage(QStringLiteral("E") + windowTitle() + QStringLiteral("没有开始：") + why);
            return;
        }
    }
    QStringList records;
    for (int i = 0; i < count; ++i)
        if (const QString recno = m_records.text(0, i); !earlier.done.contains(recno))
            records << recno;
    lblNum->setText(QString::number(records.size()));
    m_run->startRecords(
        int(records.size()), [display](int done, int total, const QString& recno) { display(total - done, recno); });
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString& recno = records[i];
        if (account && !account->nameAhead(records, i)) {
            m_run->stop(QStringLiteral("日志不能写入：") + account->fault());
            break;
        }
        RecordTurn turn;
        if (account) {
            turn.unsettled = earlier.unsettled.contains(recno);
            turn.beforeCommit = [account, &recno] { return account->working(recno); };
        }
        const bool goesOn = m_run->runRecord(recno, [&] {
            const short status = work(recno, turn);
            return account ? account->ended(recno, status) : status;
        });
        if (account && !account->written()) {
            m_run->stop(QStringLiteral("日志不能写入：") + account->fault());
            break;
        }
        if (!goesOn)
            break;
    }
    if (account) {
        // The log says the run finished only once the records it names are on the disk.
        if (!m_run->stopped() && m_run->syncDone())
            account->finish();
        else
            account->close();
    }
    m_run->finish();
}
