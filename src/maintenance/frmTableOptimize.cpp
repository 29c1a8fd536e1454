/*
 * Runs the statistics statement over a list of tables in a loop on the window's own thread,
 * keeping the window alive by processing events before each table. cmdBegin_Click asks, builds the
 * list from the group file and the ticked groups, and loops. Stop does not end the loop itself:
 * cmdStop_Click, run from inside that event processing, sets m_stopRequested, which the loop tests
 * next. Closing the window during a run takes the same way, with m_closeAfterStop telling the loop
 * to close the window once it has stopped.
 */
#include "maintenance/frmTableOptimize.h"

#include "core/ErrorRecord.h"
#include "core/MessagePrompt.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/ProgramIcons.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmTableOptimize::frmTableOptimize(QWidget* parent)
    : ToolDialog(QStringLiteral("frmTableOptimize"), QStringLiteral("物理表优化"), parent)
    , fraRange(new QGroupBox(QStringLiteral("优化范围"), this))
    , lstRange(new QListWidget(fraRange))
    , pbOptimize(new QProgressBar(this))
    , picOptimize(new QLabel(this))
    , cmdBegin(button(QStringLiteral("cmdBegin"), QStringLiteral("开始(&S)")))
    , cmdStop(button(QStringLiteral("cmdStop"), QStringLiteral("停止(&T)")))
{
    fraRange->setObjectName(QStringLiteral("fraRange"));
    lstRange->setObjectName(QStringLiteral("lstRange"));
    pbOptimize->setObjectName(QStringLiteral("pbOptimize"));
    picOptimize->setPixmap(ProgramIcon(QStringLiteral("Tool")).pixmap(48, 48));
    picOptimize->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* options = new QHBoxLayout;
    const QStringList captions = { QStringLiteral("缺省"), QStringLiteral("全部"), QStringLiteral("自定义") };
    for (int i = 0; i < captions.size(); ++i) {
        auto* option = new QRadioButton(captions[i], fraRange);
        option->setObjectName(QStringLiteral("optRange_%1").arg(i));
        options->addWidget(option);
        optRange.append(option);
        // toggled is also sent by setChecked(), and by the option that loses the choice; the test
        // lets only the newly chosen one through.
        connect(option, &QRadioButton::toggled, this, [this, i](bool chosen) {
            if (chosen)
                optRange_Click(i);
        });
    }
    auto* range = new QVBoxLayout(fraRange);
    range->addLayout(options);
    range->addWidget(lstRange);
    lstRange->setFixedHeight(140);

    // The order fixes the indexes used elsewhere: two captions first, then their two numbers, so
    // caption 0 belongs to number 2 and caption 1 to number 3.
    const QStringList labels
        = { QStringLiteral("总计："), QStringLiteral("剩余："), QStringLiteral("0"), QStringLiteral("0") };
    for (int i = 0; i < labels.size(); ++i) {
        auto* label = new QLabel(labels[i], this);
        label->setObjectName(QStringLiteral("lblOptimize_%1").arg(i));
        lblOptimize.append(label);
    }
    auto* counts = new QGridLayout;
    counts->addWidget(lblOptimize[0], 0, 0);
    counts->addWidget(lblOptimize[2], 0, 1);
    counts->addWidget(lblOptimize[1], 0, 2);
    counts->addWidget(lblOptimize[3], 0, 3);
    counts->setColumnStretch(1, 1);
    counts->setColumnStretch(3, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(fraRange);
    right->addLayout(counts);
    right->addWidget(pbOptimize);
    auto* top = new QHBoxLayout;
    top->addWidget(picOptimize);
    top->addLayout(right, 1);
    setMinimumWidth(420);
    layOut(top, { cmdBegin, cmdStop });

    connect(lstRange, &QListWidget::itemChanged, this, &frmTableOptimize::lstRange_Click);
    connect(cmdBegin, &QPushButton::clicked, this, &frmTableOptimize::cmdBegin_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmTableOptimize::cmdStop_Click);
}

void frmTableOptimize::showEvent(QShowEvent* event)
{
    LoadTableGroups();
    optRange[0]->setChecked(true);
    setIdle();
    // Called directly because setChecked() sends no signal when the first option was already
    // checked. It comes after setIdle() so that the range has the last word on the start button.
    optRange_Click(0);
    lblOptimize[2]->setText(QStringLiteral("0"));
    lblOptimize[3]->setText(QStringLiteral("0"));
    pbOptimize->setValue(0);
    ToolDialog::showEvent(event);
}

// No run goes on behind a closed window: during a run Escape, the close box and the main window's
// quit ask as the stop button does, and once the run has stopped the window closes.
void frmTableOptimize::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        // The window must stay while the loop below it still uses its widgets; the loop closes it
        // later.
        event->ignore();
        stopToClose();
        return;
    }
    QDialog::closeEvent(event);
}

void frmTableOptimize::reject()
{
    // Escape comes here without a close event, so the run has to be checked here as well.
    if (m_running)
        stopToClose();
    else
        QDialog::reject();
}

void frmTableOptimize::stopToClose()
{
    // The stop is already agreed to and the loop has not seen it yet: the question is not asked
    // twice.
    if (m_stopRequested)
        return;
    cmdStop_Click();
    // m_stopRequested is set only when the operator answered Ok, so a cancelled question leaves
    // both flags false and the run goes on.
    m_closeAfterStop = m_stopRequested;
}

void frmTableOptimize::LoadTableGroups()
{
    lstRange->clear();
    QStringList lines;
    ReadTableGroupFile(TableGroupFilePath(), &lines);
    // Setting flags and check states sends itemChanged, which would run lstRange_Click for the
    // half-built list and change the start button.
    const QSignalBlocker quiet(lstRange);
    for (const QString& name : TableGroupNames(lines)) {
        auto* item = new QListWidgetItem(name, lstRange);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void frmTableOptimize::optRange_Click(int index)
{
    // The button's index is compared with the enum's value, so the position of the third option
    // and TableRange::Chosen must stay equal.
    const bool chosen = index == int(TableRange::Chosen);
    lstRange->setEnabled(chosen);
    if (chosen)
        lstRange_Click();
    else
        cmdBegin->setEnabled(true);
}

void frmTableOptimize::lstRange_Click()
{
    bool ticked = false;
    for (int i = 0; i < lstRange->count(); ++i)
        ticked = ticked || lstRange->item(i)->checkState() == Qt::Checked;
    // With chosen groups an empty choice cannot be started; a single tick is enough.
    cmdBegin->setEnabled(ticked);
}

TableRange frmTableOptimize::chosenRange() const
{
    if (optRange[2]->isChecked())
        return TableRange::Chosen;
    return optRange[1]->isChecked() ? TableRange::All : TableRange::Default;
}

bool frmTableOptimize::BuildTableList(QStringList* tables) const
{
    QStringList lines;
    // The file is read again for the run instead of using the lines the list was filled from. On
    // failure *tables is left as it was.
    if (!ReadTableGroupFile(TableGroupFilePath(), &lines))
        return false;
    QStringList chosen;
    for (int i = 0; i < lstRange->count(); ++i)
        if (lstRange->item(i)->checkState() == Qt::Checked)
            chosen.append(lstRange->item(i)->text());
    *tables = TablesOfRange(lines, chosenRange(), chosen);
    return true;
}

void frmTableOptimize::cmdBegin_Click()
{
    if (MsgBox(QStringLiteral("优化过程需要的时间较长，您是否要继续？"), PromptButtons::OkCancel, PromptIcon::Question,
            ApplicationTitle())
        != PromptAnswer::Ok)
        return;
    SetWaitCursor();
    QStringList tables;
    if (!BuildTableList(&tables)) {
        // The wait cursor set above must be taken back on each way out of this method.
        RestoreDefaultCursor();
        CloseWindow(this);
        return;
    }
    m_running = true;
    cmdBegin->setEnabled(false);
    cmdExit->setEnabled(false);
    cmdStop->setEnabled(true);
    lblOptimize[2]->setText(QString::number(tables.size()));
    // A maximum of 0 would make the bar a busy indicator.
    pbOptimize->setRange(0, qMax(1, int(tables.size())));
    pbOptimize->setValue(0);
    for (int i = 0; i < tables.size(); ++i) {
        // The only point in the loop where a click on Stop or an attempt to close is handled, so
        // the flag is tested straight after it. While the question is open the run waits here.
        QCoreApplication::processEvents();
        if (m_stopRequested) {
            m_stopRequested = false;
            // Must be false before close(), or closeEvent() would take the run as still going and
            // refuse. The buttons and counters were already reset by cmdStop_Click.
            m_running = false;
            RestoreDefaultCursor();
            if (m_closeAfterStop) {
                m_closeAfterStop = false;
                close();
            }
            return;
        }
        // Counts the tables after this one: with three tables it shows 2, 1, 0, while the bar goes
        // 1, 2, 3.
        lblOptimize[3]->setText(QString::number(tables.size() - i - 1));
        const bool ok = AnalyzeTable(tables[i]) == 0;
        // The code and the text are taken before ClearErrorRecord() below wipes the record they
        // come from.
        const bool notAllowed = !ok && gOraCode == 1031;
        const QString why = gErrDesc;
        if (!ok)
            ClearErrorRecord();
        emit tableAnalysed(tables[i], ok);
        pbOptimize->setValue(i + 1);
        if (notAllowed) {
            // The database user lacks the right for every table alike: said once, and the run ends.
            MsgBox(why, PromptButtons::Ok, PromptIcon::Warning);
            break;
        }
    }
    // Reached after the last table, after the refusal above, and at once when the list is empty.
    m_running = false;
    setIdle();
    lblOptimize[2]->setText(QStringLiteral("0"));
    lblOptimize[3]->setText(QStringLiteral("0"));
    pbOptimize->setValue(pbOptimize->maximum());
    RestoreDefaultCursor();
}

void frmTableOptimize::cmdStop_Click()
{
    if (MsgBox(QStringLiteral("是否确定退出？"), PromptButtons::OkCancel, PromptIcon::Question) != PromptAnswer::Ok)
        return;
    m_stopRequested = true;
    // The window looks idle from here on, though the loop returns only when this handler has ended
    // and it tests the flag.
    setIdle();
    lblOptimize[2]->clear();
    lblOptimize[3]->clear();
    pbOptimize->setValue(0);
}

void frmTableOptimize::setIdle()
{
    cmdBegin->setEnabled(true);
    cmdExit->setEnabled(true);
    cmdStop->setEnabled(false);
}
