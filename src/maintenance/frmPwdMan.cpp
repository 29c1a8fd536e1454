#include "maintenance/frmPwdMan.h"

#include "core/SysEnvironment.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmPwdMan::frmPwdMan(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , txtSrc(new QLineEdit(this))
    , txtObj(new QLineEdit(this))
    , cmdOK(new QPushButton(QStringLiteral("生成(&O)"), this))
    , cmdExit(new QPushButton(QStringLiteral("退出(&E)"), this))
{
    setObjectName(QStringLiteral("frmPwdMan"));
    setWindowTitle(QStringLiteral("密码管理"));
    setModal(true);
    txtSrc->setObjectName(QStringLiteral("txtSrc"));
    txtObj->setObjectName(QStringLiteral("txtObj"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    txtSrc->setMinimumWidth(240);
    // Only Enter in the plain-text box converts: no button answers Enter for the dialog.
    cmdOK->setAutoDefault(false);
    cmdExit->setAutoDefault(false);

    auto* boxes = new QFormLayout;
    boxes->addRow(QStringLiteral("原文："), txtSrc);
    boxes->addRow(QStringLiteral("密文："), txtObj);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmPwdMan::cmdOk_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmPwdMan::cmdExit_Click);
    connect(txtSrc, &QLineEdit::returnPressed, this, &frmPwdMan::cmdOk_Click);
}

void frmPwdMan::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
}

void frmPwdMan::cmdOk_Click()
{
    if (!TrimBlanks(txtSrc->text()).isEmpty())
        txtObj->setText(ScramblePassword(txtSrc->text()));
    if (!TrimBlanks(txtObj->text()).isEmpty())
        txtSrc->setText(UnscramblePassword(txtObj->text()));
}

void frmPwdMan::cmdExit_Click()
{
    CloseWindow(this);
}
