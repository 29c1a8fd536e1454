#include "maintenance/frmUnLock.h"

#include "core/ErrorReporter.h"
#include "core/WindowHelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kSidRole = Qt::UserRole;
constexpr int kSerialRole = Qt::UserRole + 1;

} // namespace

frmUnLock::frmUnLock(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , lvUnLock(new QTreeWidget(this))
    , cmdSearch(new QPushButton(QStringLiteral("查询(&S)"), this))
    , cmdUnLock(new QPushButton(QStringLiteral("解锁(&U)"), this))
    , cmdExit(new QPushButton(QStringLiteral("退出(&E)"), this))
{
    setObjectName(QStringLiteral("frmUnLock"));
    setWindowTitle(QStringLiteral("数据库解锁工具"));
    setModal(true);
    lvUnLock->setObjectName(QStringLiteral("lvUnLock"));
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdUnLock->setObjectName(QStringLiteral("cmdUnLock"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    lvUnLock->setColumnCount(1);
    lvUnLock->setHeaderLabels({ QStringLiteral("加锁对象") });
    lvUnLock->header()->setStretchLastSection(true);
    lvUnLock->setRootIsDecorated(false);
    lvUnLock->setSelectionMode(QAbstractItemView::SingleSelection);
    lvUnLock->setFixedSize(420, 260);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSearch);
    buttons->addWidget(cmdUnLock);
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvUnLock);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdSearch, &QPushButton::clicked, this, &frmUnLock::cmdSearch_Click);
    connect(cmdUnLock, &QPushButton::clicked, this, &frmUnLock::cmdUnLock_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmUnLock::cmdExit_Click);
}

void frmUnLock::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
}

void frmUnLock::cmdSearch_Click()
{
    QList<SessionId> holders;
    if (FindLockHolders(&holders) != 0) {
        ShowDbError();
        return;
    }
    lvUnLock->clear();
    for (const SessionId& session : holders) {
        auto* item = new QTreeWidgetItem(lvUnLock, { KillSessionText(session) });
        item->setData(0, kSidRole, session.sid);
        item->setData(0, kSerialRole, session.serial);
    }
}

void frmUnLock::cmdUnLock_Click()
{
    for (int i = lvUnLock->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = lvUnLock->topLevelItem(i);
        if (!item->isSelected())
            continue;
        // The statement comes from the item's numbers alone, never from its text.
        if (KillSession(SessionOfItem(item)) != 0)
            ShowDbError();
        else
            delete item;
        return;
    }
}

void frmUnLock::cmdExit_Click()
{
    CloseWindow(this);
}

SessionId frmUnLock::SessionOfItem(const QTreeWidgetItem* item)
{
    return { item->data(0, kSidRole).toLongLong(), item->data(0, kSerialRole).toLongLong() };
}
