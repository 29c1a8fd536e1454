#include "marctools/frmRebuiltMarcIDX.h"

#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/MarcJobRun.h"
#include "marctools/MarcToolLayout.h"
#include "marctools/RecordRangeFrame.h"
#include "platform/widgets/LibText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmRebuiltMarcIDX::frmRebuiltMarcIDX(QWidget* parent)
    : QDialog(parent, kMarcToolWindowFlags)
    , fraMarcType(new QGroupBox(QStringLiteral("选择MARC类型"), this))
    , range(new RecordRangeFrame(this))
    , fraOption(range->fraOption)
    , optArea(range->optArea)
    , txtStart(range->txtStart)
    , txtEnd(range->txtEnd)
    , prbProcess(MakeProgressBar(this))
    , lblNum(MakeLabel(QStringLiteral("lblNum"), QStringLiteral("0000000000"), this))
    , lblCurMarcNum(MakeLabel(QStringLiteral("lblCurMarcNum"), QStringLiteral("0000000000"), this))
    , cmdStart(MakeButton(QStringLiteral("cmdStart"), QStringLiteral("开始(&S)"), this))
    , cmdExit(MakeButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&E)"), this))
    , picLogo(MakeLabel(QStringLiteral("picLogo"), QString(), this))
{
    setObjectName(QStringLiteral("frmRebuiltMarcIDX"));
    setWindowTitle(QStringLiteral("MARC索引重组"));
    setModal(true);
    fraMarcType->setObjectName(QStringLiteral("fraMarcType"));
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
    optMarcType[0]->setChecked(true);
    connect(optArea[0], &QRadioButton::clicked, this, [this] { optArea_Click(0); });
    connect(optArea[1], &QRadioButton::clicked, this, [this] { optArea_Click(1); });

    lblTitle << MakeLabel(QStringLiteral("lblTitle_0"), QStringLiteral("剩余MARC数"), this)
             << MakeLabel(QStringLiteral("lblTitle_1"), QStringLiteral("当前MARC记录号"), this);
    auto* counters = new QGridLayout;
    counters->addWidget(lblTitle[0], 0, 0);
    counters->addWidget(lblNum, 0, 1);
    counters->addWidget(lblTitle[1], 1, 0);
    counters->addWidget(lblCurMarcNum, 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picLogo);
    layout->addWidget(fraMarcType);
    layout->addWidget(fraOption);
    layout->addWidget(prbProcess);
    layout->addLayout(counters);
    layout->addLayout(MakeButtonRow({ cmdStart, cmdExit }));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdStart, &QPushButton::clicked, this, &frmRebuiltMarcIDX::cmdStart_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmRebuiltMarcIDX::cmdExit_Click);
    m_run = new MarcJobRun(this, { cmdStart, cmdExit }, prbProcess);
    Form_Load();
}

frmRebuiltMarcIDX::~frmRebuiltMarcIDX() = default;

void frmRebuiltMarcIDX::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
}

void frmRebuiltMarcIDX::Form_Load()
{
    m_paramsLoaded = LoadIndexParamsForTool();
    txtStart->setEnabled(false);
    txtEnd->setEnabled(false);
    if (!m_paramsLoaded)
        RefuseRunWithoutParams(cmdStart);
}

void frmRebuiltMarcIDX::optArea_Click(int index)
{
    range->optArea_Click(index);
}

void frmRebuiltMarcIDX::cmdExit_Click()
{
    close();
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
    if (!m_paramsLoaded || m_run->isRunning())
        return;
    if (ShowMessage(QStringLiteral("QBM005")) == PromptAnswer::Cancel)
        return;
    m_run->begin();
    range->padBounds();
    // The family and the range hold for the whole run, whatever is chosen meanwhile.
    const short kind = RebuildOptionKind(chosenFamily());
    const int count
        = m_run->selectRecords(RebuildSelectSql(kind, range->isRange(), txtStart->text(), txtEnd->text()), m_records);
    if (count <= 0)
        return;
    lblNum->setText(QString::number(count));
    m_run->startRecords(count, [this](int done, int total, const QString& recno) {
        lblNum->setText(QString::number(total - done));
        if (!recno.isEmpty())
            lblCurMarcNum->setText(recno);
    });
    for (int i = 0; i < count; ++i) {
        const QString recno = m_records.text(0, i);
        if (!m_run->runRecord(recno, [&] { return RebuildStoredRecord(kind, recno); }))
            break;
    }
    m_run->finish();
}
