/*
 * Collects a list of fields to add and a list of tags to delete, then applies both to every record
 * of the selection that MarcRangeTool runs over. Insert and Delete pressed in either list pass
 * through eventFilter to that list's KeyDown handler, and both handlers end in listKey. Start
 * copies the texts of the two lists once and hands the copies to the run.
 */
#include "marctools/frmRebuiltMarc.h"

#include "marctools/FieldInputDialogs.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/MarcToolLayout.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

QListWidget* fieldList(const QString& name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

} // namespace

// The header declares fraMarcType before the two lists, and members are initialised in that order.
// The lists take the group box as parent, so it must stay declared ahead of them.
frmRebuiltMarc::frmRebuiltMarc(QWidget* parent)
    : MarcRangeTool(QStringLiteral("frmRebuiltMarc"), QStringLiteral("MARC字段增删"), parent)
    , fraMarcType(new QGroupBox(QStringLiteral("MARC操作"), this))
    , lstMarcFieldAdd(fieldList(QStringLiteral("lstMarcFieldAdd"), fraMarcType))
    , lstMarcFieldDel(fieldList(QStringLiteral("lstMarcFieldDel"), fraMarcType))
    , lblTitle(MakeLabel(QStringLiteral("lblTitle"), QStringLiteral("剩余MARC数"), this))
{
    fraMarcType->setObjectName(QStringLiteral("fraMarcType"));
    lblComment << MakeLabel(
        QStringLiteral("lblComment_0"), QStringLiteral("增加字段(使用Ins和Del键来增加删除列表中的字段)"), fraMarcType)
               << MakeLabel(QStringLiteral("lblComment_1"), QStringLiteral("删除字段"), fraMarcType);
    auto* lists = new QGridLayout(fraMarcType);
    lists->addWidget(lblComment[0], 0, 0);
    lists->addWidget(lstMarcFieldAdd, 1, 0);
    lists->addWidget(lblComment[1], 0, 1);
    lists->addWidget(lstMarcFieldDel, 1, 1);
    // Spare width is shared 3 to 1, as an entry to add holds a whole field and an entry to delete
    // only a tag.
    lists->setColumnStretch(0, 3);
    lists->setColumnStretch(1, 1);
    lstMarcFieldAdd->installEventFilter(this);
    lstMarcFieldDel->installEventFilter(this);

    auto* counter = new QHBoxLayout;
    counter->addWidget(lblTitle);
    counter->addWidget(lblNum);
    counter->addStretch(1);
    arrange({ fraMarcType }, counter);
    connect(cmdStart, &QPushButton::clicked, this, &frmRebuiltMarc::cmdStart_Click);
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
            // Returning true ends the key here, so the list widget does not handle it as well.
            return true;
        }
    }
    return MarcRangeTool::eventFilter(watched, event);
}

void frmRebuiltMarc::listKey(QListWidget* list, int key, QString (*ask)(QWidget*))
{
    if (key == Qt::Key_Insert) {
        // An empty answer from the dialog adds no entry.
        const QString entry = ask(this);
        if (!entry.isEmpty())
            list->addItem(entry);
    } else if (key == Qt::Key_Delete) {
        // The list allows one selected item at most, so the first is the only one. takeItem gives
        // up ownership of the item, which therefore has to be deleted here; with nothing selected
        // the key does nothing.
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

QStringList frmRebuiltMarc::Entries(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void frmRebuiltMarc::cmdStart_Click()
{
    // The same lists apply to every record of the run.
    const QStringList deleteTags = Entries(lstMarcFieldDel);
    const QStringList addEntries = Entries(lstMarcFieldAdd);
    // An added field would be added again to a record a killed run did: the run keeps its account.
    RecordJobAccount account(QStringLiteral("FieldEdit"), windowTitle(), FieldEditText(deleteTags, addEntries));
    // The record callback and the account refer to locals of this method, so the run must be over
    // before it returns.
    runOverSelection(
        QStringLiteral("QBM009"), BatchSelection,
        [&](const QString& recno, const RecordTurn& turn) {
            return EditStoredRecord(recno, deleteTags, addEntries, turn);
        },
        [this](int left, const QString&) { lblNum->setText(QString::number(left)); }, &account);
}
