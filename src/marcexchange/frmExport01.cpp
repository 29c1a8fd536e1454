/*
 * Lets the operator pick the export format and stores it in the shared MarcExchangeParam. The two
 * radio buttons drive both the explanatory text and whether the holdings box can be ticked. Next
 * writes the choice and moves on, and frmExport02 presets itself from the stored type.
 */
#include "marcexchange/frmExport01.h"

#include "marcexchange/ExportSteps.h"
#include "marcexchange/MarcExchangeParam.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmExport01::frmExport01(QWidget* parent)
    : WizardStep(parent)
{
    setObjectName(QStringLiteral("frmExport01"));
    optExportType[0] = new QRadioButton(QStringLiteral("系统内部MARC格式输出"), this);
    optExportType[1] = new QRadioButton(QStringLiteral("标准MARC格式输出 (包括只导出MARC指定字段文本)"), this);
    optExportType[0]->setChecked(true);
    chkItemInfo = new QCheckBox(QStringLiteral("生成馆藏信息"), this);
    txtInfo = new QPlainTextEdit(this);
    txtInfo->setReadOnly(true);
    txtInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QVBoxLayout* layout = makePage();
    layout->addWidget(optExportType[0]);
    layout->addWidget(optExportType[1]);
    auto* holdings = new QHBoxLayout;
    holdings->addSpacing(20);
    holdings->addWidget(chkItemInfo);
    holdings->addStretch();
    layout->addLayout(holdings);
    layout->addWidget(txtInfo, 1);
    layout->addLayout(makeButtons(false));
    resize(550, 300);

    for (QRadioButton* option : optExportType)
        connect(option, &QRadioButton::clicked, this, &frmExport01::optExportType_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmExport01::cmdNext_Click);
    // The setChecked() above emits no clicked signal, so the first text and the state of the
    // holdings box are set by this direct call.
    optExportType_Click();
}

bool frmExport01::internalFormat() const
{
    return optExportType[0]->isChecked();
}

void frmExport01::optExportType_Click()
{
    // Holdings information can be asked for only with the standard format.
    chkItemInfo->setEnabled(optExportType[1]->isChecked());
    txtInfo->setPlainText(internalFormat()
            ? QStringLiteral("系统内部MARC格式输出：主要用于分馆的MARC数据和复本数据的移交，该MARC中包含了各各复本的各"
                             "种有关流通的信息的特殊字段，一般是通过批次检索，然后定位到指定的馆藏地。后面遇到MARC的检"
                             "索条件和一些约束条件将不起作用，但是MARC放弃字段仍然起作用。")
            : QStringLiteral("标准MARC格式输出：主要用于与其他馆的MARC数据交换，该MARC是标准MARC，如果选择了生成馆藏"
                             "信息，则MARC中包括图书馆标识和复本数等信息。该MARC的定位一般是通过各种MARC的检索途径和约"
                             "束条件，批次将不起作用。"));
}

void frmExport01::cmdNext_Click()
{
    if (internalFormat()) {
        MarcExchangeParam.ExportType = ExportKind::InternalMarc;
    } else {
        MarcExchangeParam.ExportType = ExportKind::StandardMarc;
        // Stored as -1 for ticked and 0 for unticked, and only for the standard format.
        MarcExchangeParam.WithHoldings = chkItemInfo->isChecked() ? -1 : 0;
    }
    // ExportType has to be stored before this handler returns, because frmExport02::enterForward()
    // reads it before that step shows.
    moveTo(NextExportStep(this));
}
