/*
 * Records the export file type and the number of records per file. On forward entry enterForward
 * looks at KeepFields, filled by an earlier step, and presetFileType leaves just the matching type
 * selectable. cmdNext_Click writes both choices to MarcExchangeParam before it moves on, because
 * step 6 builds its summary from that shared record as it is entered.
 */
#include "marcexchange/frmExport05.h"

#include "marcexchange/ExportRules.h"
#include "marcexchange/ExportSteps.h"
#include "marcexchange/MarcExchangeParam.h"
#include "platform/widgets/LibText.h"

#include <QCheckBox>
#include <QHBoxLayout>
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
    optExportFileType[0] = new QRadioButton(ExportFileTypeCaption(0), this);
    optExportFileType[1] = new QRadioButton(ExportFileTypeCaption(1), this);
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

void frmExport05::enterForward()
{
    presetFileType(MarcExchangeParam.KeepFields.isEmpty());
}

// An empty list makes button 1 off and button 0 on, so Next records FileType 0; a filled list
// gives the reverse and FileType 1. The buttons are siblings and exclude each other, so checking
// the one in the last call is what clears the other.
void frmExport05::presetFileType(bool keepListEmpty)
{
    QRadioButton* off = optExportFileType[keepListEmpty ? 1 : 0];
    QRadioButton* on = optExportFileType[keepListEmpty ? 0 : 1];
    off->setChecked(false);
    off->setEnabled(false);
    on->setEnabled(true);
    on->setChecked(true);
}

void frmExport05::cmdNext_Click()
{
    MarcExchangeParam.FileType = optExportFileType[0]->isChecked() ? 0 : 1;
    // 0 says that the box is unticked, whatever number the greyed field still holds, such as the
    // initial 5000.
    MarcExchangeParam.RecordsPerFile = chkUseFileSize->isChecked() ? RecordsPerFileOf(txtMarcNumPerFile->text()) : 0;
    moveTo(NextExportStep(this));
}

void frmExport05::cmdBack_Click()
{
    moveTo(PreviousExportStep(this));
}
