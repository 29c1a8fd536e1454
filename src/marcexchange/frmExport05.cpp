#include "marcexchange/frmExport05.h"

#include "core/CodeLookups.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmExport01.h"
#include "marcexchange/frmExport02.h"
#include "marcexchange/frmExport03.h"
#include "marcexchange/frmExport04.h"
#include "marcexchange/frmExport06.h"
#include "platform/widgets/LibText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmExport05::frmExport05(QWidget* parent)
    : WizardStep(parent)
{
    setObjectName(QStringLiteral("frmExport05"));
    txtInfo = new QPlainTextEdit(this);
    txtInfo->setReadOnly(true);
    txtInfo->setPlainText(
        QStringLiteral("请选择输出的文件类型。\r\n对于标准输出方式，请选择每个MARC文件中最大的MARC书目，"
                       "以保证大批数据导出的清晰性。\r\n"));
    optExportFileType[0] = new QRadioButton(QStringLiteral("MARC流文件类型"), this);
    optExportFileType[1] = new QRadioButton(QStringLiteral("MARC行文本文件类型"), this);
    optExportFileType[1]->setChecked(true);
    chkUseFileSize = new QCheckBox(QStringLiteral("控制每个文件MARC数量为"), this);
    txtMarcNumPerFile = new LibText(this);
    txtMarcNumPerFile->setTextMask(QStringLiteral("#######"));
    txtMarcNumPerFile->setMaxLength(7);
    txtMarcNumPerFile->setText(QStringLiteral("5000"));
    auto* size = new QHBoxLayout;
    size->addWidget(chkUseFileSize);
    size->addWidget(txtMarcNumPerFile);
    size->addStretch();

    QVBoxLayout* layout = makePage();
    layout->addWidget(txtInfo, 1);
    layout->addWidget(optExportFileType[0]);
    layout->addWidget(optExportFileType[1]);
    layout->addLayout(size);
    layout->addLayout(makeButtons(true));
    resize(550, 320);

    connect(chkUseFileSize, &QCheckBox::toggled, this, &frmExport05::chkUseFileSize_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmExport05::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmExport05::cmdBack_Click);
    chkUseFileSize_Click(); // the count box follows its box from the start
}

void frmExport05::chkUseFileSize_Click()
{
    txtMarcNumPerFile->setEnabled(chkUseFileSize->isChecked());
}

void frmExport05::presetFileType(bool keepListEmpty)
{
    QRadioButton* off = optExportFileType[keepListEmpty ? 1 : 0];
    QRadioButton* on = optExportFileType[keepListEmpty ? 0 : 1];
    off->setChecked(false);
    off->setEnabled(false);
    on->setEnabled(true);
    on->setChecked(true);
}

ExportSummaryInput frmExport05::summaryInput() const
{
    ExportSummaryInput in;
    const auto* step1 = WizardStepOf<frmExport01>(this);
    in.internalFormat = !step1 || step1->internalFormat();
    in.withHoldings = step1 && step1->chkItemInfo->isChecked();
    if (const auto* step2 = WizardStepOf<frmExport02>(this); step2 && !step2->chkMoveBatch->isChecked()) {
        if (const ExportRoute* route = step2->chosenRoute()) {
            in.routeShown = true;
            in.routeName = step2->cboConList->currentText();
            in.routeCode = route->code;
            in.from = step2->txtFrom->text();
            in.to = step2->txtTo->text();
            in.text = step2->txtCond->text();
        }
    }
    if (const auto* step3 = WizardStepOf<frmExport03>(this))
        in.listTexts = step3->listTexts();
    in.discardFields = MarcExchangeParam.DiscardFields;
    if (const auto* step4 = WizardStepOf<frmExport04>(this)) {
        in.allLocations = step4->chkLocation->isChecked();
        for (const QString& code : std::as_const(MarcExchangeParam.Locations))
            in.locationNames << GetLocationName(code);
        in.groupCaption = step4->optGrp[step4->optGrp[0]->isChecked() ? 0 : 1]->text();
    }
    in.fileTypeCaption = optExportFileType[optExportFileType[0]->isChecked() ? 0 : 1]->text();
    return in;
}

void frmExport05::cmdNext_Click()
{
    auto* step6 = WizardStepOf<frmExport06>(this);
    moveTo(step6);
    MarcExchangeParam.FileType = optExportFileType[0]->isChecked() ? 0 : 1;
    const QString summary = ExportSummary(summaryInput());
    MarcExchangeParam.RecordsPerFile = chkUseFileSize->isChecked() ? RecordsPerFileOf(txtMarcNumPerFile->text()) : 0;
    if (step6) {
        step6->setSummary(summary);
        step6->cmdFinish->setEnabled(true);
    }
}

void frmExport05::cmdBack_Click()
{
    const auto* step1 = WizardStepOf<frmExport01>(this);
    if (!step1 || step1->internalFormat())
        moveTo(WizardStepOf<frmExport04>(this));
    else
        moveTo(WizardStepOf<frmExport03>(this));
}
