#include "marctools/frmRebuiltMarc.h"

#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "marctools/FieldInputDialogs.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/MarcJobRun.h"
#include "marctools/MarcToolLayout.h"
#include "marctools/RecordRangeFrame.h"
#include "platform/widgets/LibText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QListWidget* fieldList(const QString& name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

} // namespace

frmRebuiltMarc::frmRebuiltMarc(QWidget* parent)
    : QDialog(parent, kMarcToolWindowFlags)
    , fraMarcType(new QGroupBox(QStringLiteral("MARC操作"), this))
    , lstMarcFieldAdd(fieldList(QStringLiteral("lstMarcFieldAdd"), fraMarcType))
    , lstMarcFieldDel(fieldList(QStringLiteral("lstMarcFieldDel"), fraMarcType))
    , range(new RecordRangeFrame(this))
    , fraOption(range->fraOption)
    , optArea(range->optArea)
    , txtStart(range->txtStart)
    , txtEnd(range->txtEnd)
    , prbProcess(MakeProgressBar(this))
    , lblTitle(MakeLabel(QStringLiteral("lblTitle"), QStringLiteral("剩余MARC数"), this))
    , lblNum(MakeLabel(QStringLiteral("lblNum"), QStringLiteral("0000000000"), this))
    , cmdStart(MakeButton(QStringLiteral("cmdStart"), QStringLiteral("开始(&S)"), this))
    , cmdExit(MakeButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&E)"), this))
{
    setObjectName(QStringLiteral("frmRebuiltMarc"));
    setWindowTitle(QStringLiteral("MARC字段增删"));
    setModal(true);
    fraMarcType->setObjectName(QStringLiteral("fraMarcType"));
    lblComment << MakeLabel(
        QStringLiteral("lblComment_0"), QStringLiteral("增加字段(使用Ins和Del键来增加删除列表中的字段)"), fraMarcType)
               << MakeLabel(QStringLiteral("lblComment_1"), QStringLiteral("删除字段"), fraMarcType);
    auto* lists = new QGridLayout(fraMarcType);
    lists->addWidget(lblComment[0], 0, 0);
    lists->addWidget(lstMarcFieldAdd, 1, 0);
    lists->addWidget(lblComment[1], 0, 1);
    lists->addWidget(lstMarcFieldDel, 1, 1);
    lists->setColumnStretch(0, 3);
    lists->setColumnStretch(1, 1);
    lstMarcFieldAdd->installEventFilter(this);
    lstMarcFieldDel->installEventFilter(this);
    connect(optArea[0], &QRadioButton::clicked, this, [this] { optArea_Click(0); });
    connect(optArea[1], &QRadioButton::clicked, this, [this] { optArea_Click(1); });

    auto* counter = new QHBoxLayout;
    counter->addWidget(lblTitle);
    counter->addWidget(lblNum);
    counter->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraMarcType);
    layout->addWidget(fraOption);
    layout->addWidget(prbProcess);
    layout->addLayout(counter);
    layout->addLayout(MakeButtonRow({ cmdStart, cmdExit }));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdStart, &QPushButton::clicked, this, &frmRebuiltMarc::cmdStart_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmRebuiltMarc::cmdExit_Click);
    m_run = new MarcJobRun(this, { cmdStart, cmdExit }, prbProcess);

    m_paramsLoaded = LoadIndexParamsForTool();
    if (!m_paramsLoaded)
        RefuseRunWithoutParams(cmdStart);
}

frmRebuiltMarc::~frmRebuiltMarc() = default;

void frmRebuiltMarc::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
}

bool frmRebuiltMarc::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == lstMarcFieldAdd || watched == lstMarcFieldDel)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert || key == Qt::Key_Delete) {
            if (watched == lstMarcFieldAdd)
                lstMarcFieldAdd_KeyDown(key);
            else
                lstMarcFieldDel_KeyDown(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmRebuiltMarc::listKey(QListWidget* list, int key, QString (*ask)(QWidget*))
{
    if (key == Qt::Key_Insert) {
        const QString entry = ask(this);
        if (!entry.isEmpty())
            list->addItem(entry);
    } else if (key == Qt::Key_Delete) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        if (!selected.isEmpty())
            delete list->takeItem(list->row(selected.first()));
    }
}

void frmRebuiltMarc::lstMarcFieldAdd_KeyDown(int key)
{
    listKey(lstMarcFieldAdd, key, AskFieldToAdd);
}

void frmRebuiltMarc::lstMarcFieldDel_KeyDown(int key)
{
    listKey(lstMarcFieldDel, key, AskFieldTag);
}

void frmRebuiltMarc::optArea_Click(int index)
{
    range->optArea_Click(index);
}

void frmRebuiltMarc::cmdExit_Click()
{
    close();
}

QStringList frmRebuiltMarc::Entries(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void frmRebuiltMarc::cmdStart_Click()
{
    if (!m_paramsLoaded || m_run->isRunning())
        return;
    if (ShowMessage(QStringLiteral("QBM009")) == PromptAnswer::Cancel)
        return;
    m_run->begin();
    // A short bound would pick the wrong records by text comparison.
    range->padBounds();
    const int count
        = m_run->selectRecords(BatchSelectSql(range->isRange(), txtStart->text(), txtEnd->text()), m_records);
    if (count <= 0)
        return;
    const QStringList deleteTags = Entries(lstMarcFieldDel);
    const QStringList addEntries = Entries(lstMarcFieldAdd);
    lblNum->setText(QString::number(count));
    m_run->startRecords(
        count, [this](int done, int total, const QString&) { lblNum->setText(QString::number(total - done)); });
    for (int i = 0; i < count; ++i) {
        const QString recno = m_records.text(0, i);
        if (!m_run->runRecord(recno, [&] { return EditStoredRecord(recno, deleteTags, addEntries); }))
            break;
    }
    m_run->finish();
}
