/*
 * Converts text in both directions between two boxes with one handler. The button and Enter in the
 * plain box both run cmdOk_Click, which takes the direction from which box holds text, so the
 * dialog keeps no state beyond the boxes.
 */
#include "maintenance/frmPwdMan.h"

#include "core/SysEnvironment.h"
#include "core/TextHelpers.h"
#include "platform/widgets/ButtonKeys.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

frmPwdMan::frmPwdMan(QWidget* parent)
    : ToolDialog(QStringLiteral("frmPwdMan"), QStringLiteral("密码管理"), parent)
    , txtSrc(new QLineEdit(this))
    , txtObj(new QLineEdit(this))
    , cmdOK(button(QStringLiteral("cmdOK"), QStringLiteral("生成(&O)")))
{
    txtSrc->setObjectName(QStringLiteral("txtSrc"));
    txtObj->setObjectName(QStringLiteral("txtObj"));
    txtSrc->setMinimumWidth(240);
    // Enter in the plain-text box converts, and no button is the dialog's default: Enter elsewhere
    // presses only the button that has the focus.
    PressOnEnterWithoutDefault(cmdOK);
    PressOnEnterWithoutDefault(cmdExit);
    auto* boxes = new QFormLayout;
    boxes->addRow(QStringLiteral("原文："), txtSrc);
    boxes->addRow(QStringLiteral("密文："), txtObj);
    layOut(boxes, { cmdOK });
    connect(cmdOK, &QPushButton::clicked, this, &frmPwdMan::cmdOk_Click);
    connect(txtSrc, &QLineEdit::returnPressed, this, &frmPwdMan::cmdOk_Click);
}

void frmPwdMan::cmdOk_Click()
{
    // The plain box wins when both hold text, so turning a scrambled text back needs it blank.
    // Blanks are trimmed for the test only; the text itself is converted as typed.
    if (!TrimBlanks(txtSrc->text()).isEmpty())
        txtObj->setText(ScramblePassword(txtSrc->text()));
    if (!TrimBlanks(txtObj->text()).isEmpty())
        txtSrc->setText(UnscramblePassword(txtObj->text()));
}
