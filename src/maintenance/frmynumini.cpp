#include "maintenance/frmynumini.h"

#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "maintenance/CounterReset.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmynumini::frmynumini(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , fraType(new QGroupBox(QStringLiteral("选择"), this))
    , fraNote(new QGroupBox(QStringLiteral("说明"), this))
    , lblNote(new QLabel(QStringLiteral("用以将流通中所用到的一些数据初始化为零。"), fraNote))
    , cmdOk(new QPushButton(QStringLiteral("开始(&S)"), this))
    , cmdExit(new QPushButton(QStringLiteral("退出(&E)"), this))
{
    setObjectName(QStringLiteral("frmynumini"));
    setWindowTitle(QStringLiteral("流通数据初始化"));
    setModal(true);
    fraType->setObjectName(QStringLiteral("fraType"));
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    auto* boxes = new QVBoxLayout(fraType);
    for (const YearlyCounter& counter : YearlyCounters()) {
        auto* box = new QCheckBox(counter.caption, fraType);
        box->setObjectName(QStringLiteral("chkType_%1").arg(chkType.size()));
        boxes->addWidget(box);
        chkType.append(box);
    }
    lblNote->setWordWrap(true);
    (new QVBoxLayout(fraNote))->addWidget(lblNote);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraType);
    layout->addWidget(fraNote);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdOk, &QPushButton::clicked, this, &frmynumini::cmdOk_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmynumini::cmdExit_Click);
}

void frmynumini::showEvent(QShowEvent* event)
{
    for (QCheckBox* box : chkType)
        box->setChecked(false);
    CenterForm(this);
    QDialog::showEvent(event);
}

void frmynumini::cmdOk_Click()
{
    if (MsgBox(QStringLiteral("是否确定进行流通数据初始化？"), PromptButtons::OkCancel, PromptIcon::Question,
            ApplicationTitle())
        != PromptAnswer::Ok)
        return;
    QList<bool> ticked;
    for (QCheckBox* box : chkType)
        ticked.append(box->isChecked());
    SetWaitCursor();
    const short status = ResetYearlyCounters(ticked);
    RestoreDefaultCursor();
    if (status != 0)
        ShowMessage(QStringLiteral("数据更新失败！"));
}

void frmynumini::cmdExit_Click()
{
    CloseWindow(this);
}
