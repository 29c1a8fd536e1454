#include "marctools/MarcRangeTool.h"

#include "core/ErrorReporter.h"
#include "core/JobRunMarks.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/MarcJobRun.h"
#include "marctools/MarcToolLayout.h"
#include "marctools/RecordBatches.h"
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

// How many of the records earlier runs did are in the counted selection: the run passes over them,
// and counts the others. -1 when it could not be counted (reported).
int MarcRangeTool::countDoneEarlier(const QSet<QString>& done) const
{
    const KeySelection& selection = m_run->selection();
    int inSelection = 0;
    QStringList numbers;
    const auto countNumbers = [&] {
        ResultShape counted;
        if (SelectAsStoredOrReport(
                KeyCountSql(selection.narrowed(selection.column + QStringLiteral(" IN (") + numbers.join(u',') + u')')),
                counted)
            < 0)
            return false;
        inSelection += int(counted.number(0, 0));
        numbers.clear();
        return true;
    };
    for (const QString& recno : done) {
        numbers << QuoteSqlText(recno);
        if (numbers.size() == JobPageRows() && !countNumbers())
            return -1;
    }
    if (!numbers.isEmpty() && !countNumbers())
        return -1;
    return inSelection;
}

void MarcRangeTool::runOverSelection(const QString& question,
    const std::function<KeySelection(bool, const QString&, const QString&)>& selection,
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
    const int count = m_run->countRecords(selection(range->isRange(), txtStart->text(), txtEnd->text()));
    if (count <= 0)
        return;
    const int doneEarlier = countDoneEarlier(earlier.done);
    if (doneEarlier < 0) {
        m_run->abandon();
        return;
    }
    if (account) {
        QString why;
        if (!account->open(earlier, goOn, &why)) {
            m_run->abandon();
            ShowMessage(QStringLiteral("E") + windowTitle() + QStringLiteral("没有开始：") + why);
            return;
        }
    }
    const int total = count - doneEarlier;
    lblNum->setText(QString::number(total));
    m_run->startRecords(total, [display](int done, int all, const QString& recno) { display(all - done, recno); });
    QStringList pageRecords; // the records of the page in hand that this run works on, in order
    qsizetype at = 0;
    m_run->walkRecords([&](const QString& recno, const ResultShape& page, int row) {
        if (row == 0) {
            pageRecords.clear();
            at = 0;
            for (int i = 0; i < page.recordCount(); ++i)
                if (const QString n = SelectedCellText(page.value(0, i)); !earlier.done.contains(n))
                    pageRecords << n;
        }
        if (earlier.done.contains(recno))
            return true;
        if (account && !account->nameAhead(pageRecords, at++)) {
            m_run->stop(QStringLiteral("日志不能写入：") + account->fault());
            return false;
        }
        RecordTurn turn;
        if (account) {
            turn.unsettled = earlier.unsettled.contains(recno);
            turn.beforeCommit = [account, &recno](bool heldBefore) { return account->working(recno, heldBefore); };
        }
        const bool goesOn = m_run->runRecord(recno, [&] {
            const short status = work(recno, turn);
            return account ? account->ended(recno, status) : status;
        });
        if (account && !account->written()) {
            m_run->stop(QStringLiteral("日志不能写入：") + account->fault());
            return false;
        }
        if (account && !account->diskFault().isEmpty()) {
            // The run's own sync fails the same way (the connection trusts no later wait for the disk),
            // and says so with the records it leaves unsure.
            if (m_run->syncDone())
                m_run->stop(account->diskFault());
            return false;
        }
        return goesOn;
    });
    bool accountFinished = true;
    if (account) {
        // The log says the run finished only once the records it names are on the disk.
        if (!m_run->stopped() && m_run->syncDone())
            accountFinished = account->finish();
        else
            account->close();
    }
    m_run->finish();
    // A log whose end did not reach the disk stays a run's that did not end: the next run settles it.
    if (!accountFinished)
        ShowMessage(QStringLiteral("E") + windowTitle()
            + QStringLiteral("：记录都已处理，但这次运行的日志没能写完（%1），它留作没有做完的运行的日志，"
                             "下次运行时按数据库核对。")
                  .arg(account->fault()));
}

bool MarcRangeTool::goOnAfterMark(const QString& run, KeySelection& selection)
{
    const std::optional<QString> mark = LastRunMark(run);
    if (!mark) {
        ShowDbError(); // a lost connection is offered its reconnect
        return false;
    }
    if (mark->isEmpty())
        return true;
    const short answer = MsgBox(QStringLiteral("上次的%1没有做完，在记录%2处停下（这条记录和它前面的记录都已做完）。\r"
                                               "是：从记录%2之后继续；否：全部重新做；取消：不做。")
                                    .arg(windowTitle(), *mark),
        PromptButtons::YesNoCancel, PromptIcon::Question, windowTitle());
    if (answer == PromptAnswer::Cancel)
        return false;
    if (answer == PromptAnswer::Yes) {
        selection = selection.narrowed(selection.column + QStringLiteral(">") + QuoteSqlText(*mark));
        return true;
    }
    // All again: a kill before this run's first commit must not leave the next run going on after the
    // old mark, past records this run has not reached.
    if (RemoveRunMark(run) < 0) {
        ShowMessage(QStringLiteral("E") + windowTitle() + QStringLiteral("没有开始：上次运行的标记不能删除。"));
        return false;
    }
    return true;
}

void MarcRangeTool::runInBatches(const QString& question,
    const std::function<KeySelection(bool, const QString&, const QString&)>& selection,
    const std::function<short(const QString&)>& inBatch, const std::function<short(const QString&)>& alone,
    const std::function<void(int, const QString&)>& display, const std::function<QString(const QString&, const QString&)>& run)
{
    if (!m_paramsLoaded || m_run->isRunning())
        return;
    if (ShowMessage(question) == PromptAnswer::Cancel)
        return;
    if (const QString refusal = RunMarkRightsRefusal(); !refusal.isEmpty()) {
        ShowMessage(QStringLiteral("E") + windowTitle() + QStringLiteral("没有开始：") + refusal);
        return;
    }
    // Compared as text, a short bound would pick the wrong records.
    range->padBounds();
    const QString from = range->isRange() ? txtStart->text() : QString();
    const QString to = range->isRange() ? txtEnd->text() : QString();
    const QString runName = run(from, to);
    KeySelection records = selection(range->isRange(), txtStart->text(), txtEnd->text());
    if (!goOnAfterMark(runName, records))
        return;
    m_run->begin();
    const int count = m_run->countRecords(records);
    if (count <= 0)
        return;
    lblNum->setText(QString::number(count));
    m_run->startRecords(count, [display](int done, int all, const QString& recno) { display(all - done, recno); });
    RecordBatches batches(runName, inBatch, alone);
    m_run->walkRecords([&](const QString& recno, const ResultShape&, int) {
        const bool goesOn = m_run->runRecord(recno, [&] {
            const short status = batches.work(recno);
            // Window events wait for the batch's commit: nothing else of the program runs inside it.
            m_run->holdEvents(batches.isOpen());
            return status;
        });
        m_run->loseDoneRecords(batches.takeLostRecords());
        return goesOn;
    });
    m_run->holdEvents(false);
    if (m_run->connectionLost())
        batches.abandon(); // the batch went with the connection, whatever the reconnect made since
    else
        batches.close();
    m_run->loseDoneRecords(batches.takeLostRecords());
    // A run that went to its end leaves no mark: the next one does every record again.
    if (!m_run->stopped() && m_run->syncDone())
        RemoveRunMark(runName);
    m_run->finish();
}
