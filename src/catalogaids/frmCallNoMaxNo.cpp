#include "catalogaids/frmCallNoMaxNo.h"

#include "basecodes/CodeLists.h"
#include "catalogaids/BookNumberRules.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/StoppedJob.h"
#include "core/SysParams.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmCallNoMaxNo::frmCallNoMaxNo(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCallNoMaxNo"));
    setWindowTitle(QStringLiteral("种次号最大号自动生成"));
    setModal(true);
    createControls();
}

void frmCallNoMaxNo::createControls()
{
    fraSelect = new QGroupBox(QStringLiteral("选择条件"));
    cmbDocType = new QComboBox;
    cmbDocType->setObjectName(QStringLiteral("cmbDocType"));
    cmbCls = new QComboBox;
    cmbCls->setObjectName(QStringLiteral("cmbCls"));
    txtPrefix = new QLineEdit;
    txtPrefix->setObjectName(QStringLiteral("txtPrefix"));
    txtPostfix = new QLineEdit;
    txtPostfix->setObjectName(QStringLiteral("txtPostfix"));
    auto* inputs = new QGridLayout(fraSelect);
    inputs->addWidget(new QLabel(QStringLiteral("文献类型：")), 0, 0);
    inputs->addWidget(cmbDocType, 0, 1);
    inputs->addWidget(new QLabel(QStringLiteral("分类法：")), 0, 2);
    inputs->addWidget(cmbCls, 0, 3);
    inputs->addWidget(new QLabel(QStringLiteral("前缀：")), 1, 0);
    inputs->addWidget(txtPrefix, 1, 1);
    inputs->addWidget(new QLabel(QStringLiteral("后缀：")), 1, 2);
    inputs->addWidget(txtPostfix, 1, 3);

    lblNum = new QLabel(QStringLiteral("0000"));
    lblNum->setObjectName(QStringLiteral("lblNum"));
    lblCls = new QLabel(QStringLiteral("A"));
    lblCls->setObjectName(QStringLiteral("lblCls"));
    auto* progress = new QHBoxLayout;
    progress->addWidget(new QLabel(QStringLiteral("剩余类号：")));
    progress->addWidget(lblNum);
    progress->addSpacing(20);
    progress->addWidget(new QLabel(QStringLiteral("当前类号：")));
    progress->addWidget(lblCls, 1);

    lblTitle2 = new QLabel(
        QStringLiteral("  通过遍历系统存在的索书号库中的索书号，自动生成种次号最大号表。大概需要10分钟时间。")
        + QString(35, QLatin1Char(' ')) + QStringLiteral("请注意在重新自动生成种次号最大号之前，将删除老的最大号。")
        + QStringLiteral("  如果系统不是使用种次号管理的（譬如是作者号管理）该模块无效。"));
    lblTitle2->setObjectName(QStringLiteral("lblTitle_2"));
    lblTitle2->setWordWrap(true);

    cmdStart = new QPushButton(QStringLiteral("开始(&S)"));
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdExit = new QPushButton(QStringLiteral("退出(&E)"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    connect(cmdStart, &QPushButton::clicked, this, &frmCallNoMaxNo::cmdStart_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraSelect);
    layout->addLayout(progress);
    layout->addWidget(lblTitle2);
    layout->addLayout(buttons);
    setMinimumWidth(520);
}

void frmCallNoMaxNo::showEvent(QShowEvent* event)
{
    m_exitAsked = false;
    m_closeAfterRun = false;
    Form_Load();
    QDialog::showEvent(event);
}

bool frmCallNoMaxNo::fillList(short status, QComboBox* list, const QList<CodeAndName>& codes)
{
    gResult = status;
    if (status != 0) {
        ShowDbError();
        return false;
    }
    list->clear();
    for (const CodeAndName& code : codes)
        list->addItem(code.name);
    list->setCurrentIndex(codes.isEmpty() ? -1 : 0);
    return true;
}

void frmCallNoMaxNo::Form_Load()
{
    if (fillList(LoadDocTypes(m_docTypes), cmbDocType, m_docTypes))
        fillList(LoadClassSchemes(m_schemes), cmbCls, m_schemes);
}

// The exit button, Escape, the close box and the main window's quit all come here. During a run the
// window stays up: a window hidden with its run going on would commit maxima nobody sees being made,
// and would hand the main window back meanwhile. The run stops at the next class, says so, and then
// the window closes.
void frmCallNoMaxNo::reject()
{
    if (m_running) {
        m_exitAsked = true;
        m_closeAfterRun = true;
        return;
    }
    QDialog::reject();
}

// Between classes the window takes its events; a way of closing it then ends the run.
bool frmCallNoMaxNo::showProgress(int remaining, const QString& cls)
{
    m_classes = qMax(m_classes, remaining + 1);
    QCoreApplication::processEvents();
    lblNum->setText(QString::number(remaining));
    lblCls->setText(cls);
    return !m_exitAsked;
}

void frmCallNoMaxNo::cmdStart_Click()
{
    if (ShowMessage(QStringLiteral("QBM008")) != PromptAnswer::Ok)
        return;
    const int docType = cmbDocType->currentIndex();
    const int scheme = cmbCls->currentIndex();
    if (docType < 0 || scheme < 0) {
        MsgBox(QStringLiteral("没有可选的文献类型或分类法，种次号最大号没有生成。"), PromptButtons::Ok,
            PromptIcon::Warning, windowTitle());
        return;
    }
    cmdStart->setEnabled(false);
    m_exitAsked = false;
    m_closeAfterRun = false;
    m_classes = 0;
    const QString separator = GetSysPara(20).toString();
    const BookNumberRun run { m_docTypes[docType].code, m_schemes[scheme].code,
        separator.isEmpty() ? QLatin1Char(' ') : separator.at(0), TrimBlanks(txtPrefix->text().toUpper()),
        TrimBlanks(txtPostfix->text().toUpper()) };
    QStringList skipped;
    std::function<void()> refusal;
    BookNumberRebuild rebuilt;
    {
        BusyPointer busy;
        m_running = true;
        rebuilt = RebuildBookNumberMaxima(
            run, [this](int remaining, const QString& cls) { return showProgress(remaining, cls); }, &skipped,
            &refusal);
        m_running = false;
    }
    // A class the table cannot hold would fail the whole run on one backend and be stored cut or
    // whole on another: it is left out and named at the end.
    if (rebuilt == BookNumberRebuild::Failed) {
        const QString cause = FailureCause(); // read before the report clears the failure
        ShowDbError();
        reportNotReplaced(cause);
    } else if (rebuilt == BookNumberRebuild::Stopped)
        reportNotReplaced(QStringLiteral("窗口已关闭"));
    else if (rebuilt == BookNumberRebuild::Refused)
        refusal();
    else if (rebuilt == BookNumberRebuild::Done && !skipped.isEmpty())
        MsgBox(SkippedClassesMessage(skipped), PromptButtons::Ok, PromptIcon::Warning, windowTitle());
    cmdStart->setEnabled(true);
    if (m_closeAfterRun)
        close();
}

void frmCallNoMaxNo::reportNotReplaced(const QString& why)
{
    // The classes are written in one transaction: a run that stopped wrote none of them.
    JobWords words;
    words.verb = QStringLiteral("写入");
    words.unit = QStringLiteral("个");
    words.noun = QStringLiteral("类号");
    words.closing = QStringLiteral("原有的最大号没有改动。");
    if (m_classes == 0) // stopped before the classes were known
        ReportStoppedJob(windowTitle() + QStringLiteral("已停止（%1），没有写入任何最大号。").arg(why) + words.closing);
    else
        ReportStoppedJob(StoppedJobText(windowTitle(), why, QString(), JobTally { 0, 0, 0, m_classes }, words));
}
