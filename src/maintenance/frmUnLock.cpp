/*
 * Lists the sessions that hold locks and ends the one selected. cmdSearch_Click fills the list and
 * stores each session's two numbers in its item; cmdUnLock_Click reads them back through
 * SessionOfItem() and passes them to KillSession(). The list is a snapshot, renewed by the search
 * button or after a failed unlock.
 */
#include "maintenance/frmUnLock.h"

#include "core/ErrorReporter.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both numbers are kept, since KillSession() takes the pair as one SessionId.
constexpr int kSidRole = Qt::UserRole;
constexpr int kSerialRole = Qt::UserRole + 1;

} // namespace

frmUnLock::frmUnLock(QWidget* parent)
    : ToolDialog(QStringLiteral("frmUnLock"), QStringLiteral("数据库解锁工具"), parent)
    , lvUnLock(new QTreeWidget(this))
    , cmdSearch(button(QStringLiteral("cmdSearch"), QStringLiteral("查询(&S)")))
    , cmdUnLock(button(QStringLiteral("cmdUnLock"), QStringLiteral("解锁(&U)")))
    , lblHidden(new QLabel(this))
{
    lvUnLock->setObjectName(QStringLiteral("lvUnLock"));
    lvUnLock->setColumnCount(1);
    lvUnLock->setHeaderLabels({ QStringLiteral("加锁对象") });
    lvUnLock->header()->setStretchLastSection(true);
    lvUnLock->setRootIsDecorated(false);
    lvUnLock->setSelectionMode(QAbstractItemView::SingleSelection);
    lvUnLock->setFixedSize(420, 260);
    auto* content = new QVBoxLayout;
    content->addWidget(lvUnLock);
    lblHidden->setObjectName(QStringLiteral("lblHidden"));
    lblHidden->setWordWrap(true);
    lblHidden->setMaximumWidth(420);
    lblHidden->hide();
    content->addWidget(lblHidden);
    layOut(content, { cmdSearch, cmdUnLock });
    connect(cmdSearch, &QPushButton::clicked, this, &frmUnLock::cmdSearch_Click);
    connect(cmdUnLock, &QPushButton::clicked, this, &frmUnLock::cmdUnLock_Click);
}

void frmUnLock::cmdSearch_Click()
{
    QList<LockHolder> holders;
    if (FindLockHolders(&holders) != 0) {
        ShowDbError();
        return;
    }
    // Cleared only once the query has succeeded, so a failed search leaves the former list
    // standing.
    lvUnLock->clear();
    QList<qint64> hidden;
    for (const LockHolder& holder : holders) {
        const SessionId& session = holder.id;
        // Counts sessions, not rows: a hidden session 12 that holds two objects gives two rows but
        // is counted once in the note.
        if (IsHiddenSession(session) && !hidden.contains(session.sid))
            hidden << session.sid;
        auto* item = new QTreeWidgetItem(lvUnLock, { LockHolderText(holder) });
        item->setData(0, kSidRole, session.sid);
        item->setData(0, kSerialRole, session.serial);
    }
    const QString note = HiddenSessionsNote(int(hidden.size()), true);
    lblHidden->setText(note);
    lblHidden->setVisible(!note.isEmpty());
}

void frmUnLock::cmdUnLock_Click()
{
    for (int i = lvUnLock->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = lvUnLock->topLevelItem(i);
        // Single selection allows one match at most; with nothing selected the loop ends without
        // doing anything.
        if (!item->isSelected())
            continue;
        // The statement comes from the item's numbers alone, never from its text.
        if (KillSession(SessionOfItem(item)) == 0) {
            // Deleting the item also takes it out of the tree, so the loop must not go on with it.
            delete item;
            return;
        }
        // Shown before the new search, which runs a query of its own and may report its own error.
        ShowDbError();
        // The session may have ended meanwhile, or another now holds what it held: the list shows the
        // holders as they are now.
        cmdSearch_Click();
        return;
    }
}

SessionId frmUnLock::SessionOfItem(const QTreeWidgetItem* item)
{
    // An item without these roles would give 0 for both numbers, so items must come from
    // cmdSearch_Click.
    return { item->data(0, kSidRole).toLongLong(), item->data(0, kSerialRole).toLongLong() };
}
