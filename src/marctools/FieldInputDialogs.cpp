#include "marctools/FieldInputDialogs.h"

#include "core/WindowHelpers.h"
#include "marctools/MarcToolLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString gFieldAddInput;
QString gFieldTagInput;

frmRebuiltMarcAddField::frmRebuiltMarcAddField(QWidget* parent)
    : QDialog(parent, kMarcToolWindowFlags)
    , cmdOK(MakeButton(QStringLiteral("cmdOK"), QStringLiteral("确认(&O)"), this))
    , cmdCancel(MakeButton(QStringLiteral("cmdCancel"), QStringLiteral("取消(&C)"), this))
{
    setObjectName(QStringLiteral("frmRebuiltMarcAddField"));
    setWindowTitle(QStringLiteral("MARC字段增删"));
    setModal(true);
    txtField << MakeTextBox(QStringLiteral("txtField_0"), 3, this) << MakeTextBox(QStringLiteral("txtField_1"), 2, this)
             << MakeTextBox(QStringLiteral("txtField_2"), 0, this);
    auto* grid = new QGridLayout;
    const QStringList labels { QStringLiteral("MARC字段代码："), QStringLiteral("MARC字段指示符："),
        QStringLiteral("MARC字段内容：") };
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(labels[i], this), i, 0);
        grid->addWidget(txtField[i], i, 1);
    }
    txtField[2]->setMinimumWidth(360);
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(MakeButtonRow({ cmdOK, cmdCancel }));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdOK, &QPushButton::clicked, this, &frmRebuiltMarcAddField::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmRebuiltMarcAddField::cmdCancel_Click);
}

void frmRebuiltMarcAddField::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
    txtField[0]->setFocus();
}

void frmRebuiltMarcAddField::cmdOK_Click()
{
    gFieldAddInput = txtField[0]->text() + txtField[1]->text() + txtField[2]->text();
    accept();
}

void frmRebuiltMarcAddField::cmdCancel_Click()
{
    reject();
}

// Cancel, Escape and the frame all leave nothing entered.
void frmRebuiltMarcAddField::reject()
{
    gFieldAddInput.clear();
    QDialog::reject();
}

frmUnuseMarcField::frmUnuseMarcField(QWidget* parent)
    : QDialog(parent, kMarcToolWindowFlags)
    , txtField(MakeTextBox(QStringLiteral("txtField"), 4, this))
    , cmdOK(MakeButton(QStringLiteral("cmdOK"), QStringLiteral("确认(&O)"), this))
    , cmdCancel(MakeButton(QStringLiteral("cmdCancel"), QStringLiteral("取消(&C)"), this))
{
    setObjectName(QStringLiteral("frmUnuseMarcField"));
    setWindowTitle(QStringLiteral("MARC字段"));
    setModal(true);
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("请输入MARC字段："), this));
    row->addWidget(txtField);
    layout->addLayout(row);
    layout->addLayout(MakeButtonRow({ cmdOK, cmdCancel }));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(txtField, &QLineEdit::textChanged, this, &frmUnuseMarcField::txtField_Change);
    connect(cmdOK, &QPushButton::clicked, this, &frmUnuseMarcField::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmUnuseMarcField::cmdCancel_Click);
}

void frmUnuseMarcField::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
    txtField->setFocus();
}

void frmUnuseMarcField::txtField_Change()
{
    cmdOK->setEnabled(txtField->text().size() > 2);
}

void frmUnuseMarcField::cmdOK_Click()
{
    gFieldTagInput = txtField->text();
    accept();
}

void frmUnuseMarcField::cmdCancel_Click()
{
    reject();
}

void frmUnuseMarcField::reject()
{
    gFieldTagInput.clear();
    QDialog::reject();
}

QString AskFieldToAdd(QWidget* parent)
{
    frmRebuiltMarcAddField dialog(parent);
    gFieldAddInput.clear();
    dialog.exec();
    return gFieldAddInput;
}

QString AskFieldTag(QWidget* parent)
{
    frmUnuseMarcField dialog(parent);
    gFieldTagInput.clear();
    dialog.exec();
    return gFieldTagInput;
}
