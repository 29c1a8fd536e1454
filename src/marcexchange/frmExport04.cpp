/*
 * Lets the operator take all holding locations or tick some, and choose one output file or one per
 * location. The constructor fills the list from gLocations and starts with all locations taken.
 * Clicks record nothing: cmdNext_Click reads the widgets and writes AllLocations, Locations and
 * SplitByLocation to the shared MarcExchangeParam.
 */
#include "marcexchange/frmExport04.h"

#include "core/CodeTables.h"
#include "core/ResultShape.h"
#include "marcexchange/ExportRules.h"
#include "marcexchange/ExportSteps.h"
#include "marcexchange/MarcExchangeParam.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmExport04::frmExport04(QWidget* parent)
    : WizardStep(parent)
{
    setObjectName(QStringLiteral("frmExport04"));
    auto* fraLocation = new QGroupBox(QStringLiteral("馆藏信息选择"), this);
    chkLocation = new QCheckBox(QStringLiteral("选择所有馆藏地"), fraLocation);
    lstLocation = new QListWidget(fraLocation);
    auto* locationLayout = new QVBoxLayout(fraLocation);
    locationLayout->addWidget(chkLocation);
    locationLayout->addWidget(lstLocation);
    auto* fraExportGrpFile = new QGroupBox(QStringLiteral("输出文件合并选择"), this);
    optGrp[0] = new QRadioButton(ExportGroupCaption(0), fraExportGrpFile);
    optGrp[1] = new QRadioButton(ExportGroupCaption(1), fraExportGrpFile);
    optGrp[0]->setChecked(true);
    auto* groupLayout = new QVBoxLayout(fraExportGrpFile);
    groupLayout->addWidget(optGrp[0]);
    groupLayout->addWidget(optGrp[1]);

    QVBoxLayout* layout = makePage();
    layout->addWidget(fraLocation, 1);
    layout->addWidget(fraExportGrpFile);
    layout->addLayout(makeButtons(true));
    resize(550, 420);

    // List row i stands for record i of gLocations: column 1 is shown here, and cmdNext_Click
    // takes column 0 of the same row. Sorting or filtering the list would break that match.
    for (int i = 0; i < gLocations.recordCount(); ++i) {
        auto* item = new QListWidgetItem(gLocations.text(1, i), lstLocation);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    connect(chkLocation, &QCheckBox::toggled, this, &frmExport04::chkLocation_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmExport04::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmExport04::cmdBack_Click);
    chkLocation->setChecked(true);
    chkLocation_Click();
}

void frmExport04::chkLocation_Click()
{
    // A disabled list keeps its ticks, so they return unchanged when the box is unticked.
    lstLocation->setEnabled(!chkLocation->isChecked());
}

void frmExport04::cmdNext_Click()
{
    moveTo(NextExportStep(this));
    ExchangeParams& p = MarcExchangeParam;
    if (chkLocation->isChecked()) {
        p.AllLocations = -1;
        // The one entry is never read: the count alone says that copies are written.
        if (p.Locations.isEmpty())
            p.Locations << QString();
        else
            p.Locations = p.Locations.mid(0, 1);
    } else {
        p.AllLocations = 0;
        // Clearing first keeps a second pass through this step from adding to the old choice. With
        // the first and third of three items ticked, Locations becomes column 0 of records 0 and
        // 2; with none ticked it stays empty.
        p.Locations.clear();
        for (int i = 0; i < lstLocation->count(); ++i)
            if (lstLocation->item(i)->checkState() == Qt::Checked)
                p.Locations << gLocations.text(0, i);
    }
    p.SplitByLocation = optGrp[0]->isChecked() ? 0 : 1;
}

void frmExport04::cmdBack_Click()
{
    moveTo(PreviousExportStep(this));
}
