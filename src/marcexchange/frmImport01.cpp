/*
 * Opens the import wizard with the choice of format and records it as ExportType in
 * MarcExchangeParam, the same field the export steps use. The second option is disabled and the
 * first is checked, so an operator's Next gives InternalMarc. chosenFormat supplies the caption
 * that step 3 puts into its summary.
 */
#include "marcexchange/frmImport01.h"

#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmImport02.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The extern declaration in the header gives this const external linkage, which the other steps
// need to share it.
const QString kImportWizardTitle = QStringLiteral("MARC导入程序");

frmImport01::frmImport01(QWidget* parent)
    : WizardStep(parent)
{
    setObjectName(QStringLiteral("frmImport01"));
    setWindowTitle(kImportWizardTitle);
    optExportType[0] = new QRadioButton(QStringLiteral("系统内部MARC格式导入"), this);
    optExportType[1] = new QRadioButton(QStringLiteral("标准MARC格式导入"), this);
    optExportType[0]->setChecked(true);
    optExportType[1]->setEnabled(false);
    txtInfo = new QPlainTextEdit(this);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setReadOnly(true);
    txtInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QVBoxLayout* layout = makePage();
    layout->addWidget(optExportType[0]);
    layout->addWidget(optExportType[1]);
    layout->addWidget(txtInfo, 1);
    layout->addLayout(makeButtons(false));
    resize(550, 300);

    connect(optExportType[0], &QRadioButton::clicked, this, &frmImport01::optExportType_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmImport01::cmdNext_Click);
    // Checking a button in code emits no clicked signal, so the text is filled by this direct
    // call.
    optExportType_Click();
}

QString frmImport01::chosenFormat() const
{
    return (optExportType[0]->isChecked() ? optExportType[0] : optExportType[1])->text();
}

void frmImport01::optExportType_Click()
{
    txtInfo->setPlainText(
        QStringLiteral("系统内部MARC格式导入：主要用于分馆的MARC数据和复本数据的移交，该MARC中包含了各各复本的各种有关"
                       "流通的信息的特殊字段，导入时不但导入MARC，同时导入索书号和财产还有复本，使得书刊能够进行流通"));
}

void frmImport01::cmdNext_Click()
{
    moveTo(WizardStepOf<frmImport02>(this));
    MarcExchangeParam.ExportType = optExportType[0]->isChecked() ? ExportKind::InternalMarc : ExportKind::StandardMarc;
}
