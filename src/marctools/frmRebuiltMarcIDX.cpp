/*
 * Lets the operator choose one of three record families and rebuilds the indexes of its records
 * through the batch run of MarcRangeTool. Start turns the chosen radio button into a kind, and the
 * selection, the rebuilding of a record and the name of the run all work from that one value. The
 * run reports back through a callback that updates the two counters.
 */
#include "marctools/frmRebuiltMarcIDX.h"

#include "marctools/MarcBatchWork.h"
#include "marctools/MarcToolLayout.h"
#include "platform/widgets/ProgramIcons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

frmRebuiltMarcIDX::frmRebuiltMarcIDX(QWidget* parent)
    : MarcRangeTool(QStringLiteral("frmRebuiltMarcIDX"), QStringLiteral("MARC索引重组"), parent)
    , fraMarcType(new QGroupBox(QStringLiteral("选择MARC类型"), this))
    , lblCurMarcNum(MakeLabel(QStringLiteral("lblCurMarcNum"), QStringLiteral("0000000000"), this))
    , picLogo(MakeLabel(QStringLiteral("picLogo"), QString(), this))
{
    fraMarcType->setObjectName(QStringLiteral("fraMarcType"));
    // The same decoration as the other maintenance tools.
    picLogo->setPixmap(ProgramIcon(QStringLiteral("Tool")).pixmap(48, 48));
    picLogo->setAlignment(Qt::AlignHCenter);
    // The position in this list is the family number: button i gets object name optMarcType_i, and
    // chosenFamily returns i to RebuildOptionKind. Reordering the captions without that function
    // would rebuild another family than the one shown.
    const QStringList types { QStringLiteral("书目MARC"), QStringLiteral("规范MARC"), QStringLiteral("征订套录MARC") };
    const QStringList comments { QStringLiteral("(对书目数据库中的MARC数据的索引进行重组)"),
        QStringLiteral("(对规范数据库中的MARC数据的索引进行重组)"),
        QStringLiteral("(对征订套录数据库中的MARC数据的索引进行重组)") };
    auto* typeGrid = new QGridLayout(fraMarcType);
    for (int i = 0; i < types.size(); ++i) {
        auto* option = new QRadioButton(types[i], fraMarcType);
        option->setObjectName(QStringLiteral("optMarcType_%1").arg(i));
        optMarcType << option;
        typeGrid->addWidget(option, i, 0);
        typeGrid->addWidget(new QLabel(comments[i], fraMarcType), i, 1);
    }
    // One button is checked from the start. The buttons share a parent and so exclude each other,
    // which means chosenFamily finds a checked one and its final return of 0 is only a fallback.
    optMarcType[0]->setChecked(true);

    lblTitle << MakeLabel(QStringLiteral("lblTitle_0"), QStringLiteral("剩余MARC数"), this)
             << MakeLabel(QStringLiteral("lblTitle_1"), QStringLiteral("当前MARC记录号"), this);
    auto* counters = new QGridLayout;
    counters->addWidget(lblTitle[0], 0, 0);
    counters->addWidget(lblNum, 0, 1);
    counters->addWidget(lblTitle[1], 1, 0);
    counters->addWidget(lblCurMarcNum, 1, 1);
    arrange({ picLogo, fraMarcType }, counters);
    connect(cmdStart, &QPushButton::clicked, this, &frmRebuiltMarcIDX::cmdStart_Click);
}

int frmRebuiltMarcIDX::chosenFamily() const
{
    for (int i = 0; i < optMarcType.size(); ++i)
        if (optMarcType[i]->isChecked())
            return i;
    return 0;
}

void frmRebuiltMarcIDX::cmdStart_Click()
{
    // The family holds for the whole run, whatever is chosen meanwhile.
    const short kind = RebuildOptionKind(chosenFamily());
    // The callbacks hold their own copy of kind, so none of them looks at the radio buttons again
    // during the run.
    runInBatches(
        QStringLiteral("QBM005"),
        [kind](bool range, const QString& from, const QString& to) { return RebuildSelection(kind, range, from, to); },
        [kind](const QString& recno) { return RebuildRecordInBatch(kind, recno); },
        [kind](const QString& recno) { return RebuildStoredRecord(kind, recno); },
        [this](int left, const QString& recno) {
            // A report without a record number changes only the remaining count; the last record
            // number stays on screen.
            lblNum->setText(QString::number(left));
            if (!recno.isEmpty())
                lblCurMarcNum->setText(recno);
        },
        [kind](const QString& from, const QString& to) { return RebuildRunName(kind, from, to); });
}
