/*
 * Offers a check box for each entry of YearlyCounters() and, once the operator confirms, passes
 * the ticks to ResetYearlyCounters. Only position links a box to its counter: chkType keeps the
 * order of YearlyCounters(), and the list of ticks keeps the order of chkType.
 */
#include "maintenance/frmynumini.h"

#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "maintenance/CounterReset.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmynumini::frmynumini(QWidget* parent)
    : ToolDialog(QStringLiteral("frmynumini"), QStringLiteral("流通数据初始化"), parent)
    , fraType(new QGroupBox(QStringLiteral("选择"), this))
    , fraNote(new QGroupBox(QStringLiteral("说明"), this))
    , lblNote(new QLabel(QStringLiteral("用以将流通中所用到的一些数据初始化为零。"), fraNote))
    , cmdOk(button(QStringLiteral("cmdOk"), QStringLiteral("开始(&S)")))
{
    fraType->setObjectName(QStringLiteral("fraType"));
    auto* boxes = new QVBoxLayout(fraType);
    for (const YearlyCounter& counter : YearlyCounters()) {
        auto* box = new QCheckBox(counter.caption, fraType);
        // The size is read before the append, so the names count from 0: chkType_0, chkType_1 and
        // so on.
        box->setObjectName(QStringLiteral("chkType_%1").arg(chkType.size()));
        boxes->addWidget(box);
        chkType.append(box);
    }
    lblNote->setWordWrap(true);
    (new QVBoxLayout(fraNote))->addWidget(lblNote);
    auto* content = new QVBoxLayout;
    content->addWidget(fraType);
    content->addWidget(fraNote);
    layOut(content, { cmdOk });
    connect(cmdOk, &QPushButton::clicked, this, &frmynumini::cmdOk_Click);
}

void frmynumini::showEvent(QShowEvent* event)
{
    // Ticks from an earlier showing must not carry over into the next reset.
    for (QCheckBox* box : chkType)
        box->setChecked(false);
    ToolDialog::showEvent(event);
}

void frmynumini::cmdOk_Click()
{
    if (MsgBox(QStringLiteral("是否确定进行流通数据初始化？"), PromptButtons::OkCancel, PromptIcon::Question,
            ApplicationTitle())
        != PromptAnswer::Ok)
        return;
    // Unticked boxes get an entry too, which keeps the positions: three boxes with only the second
    // ticked give false, true, false.
    QList<bool> ticked;
    for (QCheckBox* box : chkType)
        ticked.append(box->isChecked());
    SetWaitCursor();
    const short status = ResetYearlyCounters(ticked);
    // Restored before the status is looked at, so the failure message does not appear under the
    // wait cursor.
    RestoreDefaultCursor();
    if (status != 0)
        ShowMessage(QStringLiteral("数据更新失败！"));
}
