/*
 * Fills a locked grid with the sessions LoadSessionList returns and puts a note about the hidden
 * ones beneath it. Opening and refreshing both go through LoadSessions, which rewrites all rows
 * and the note from a fresh list, so nothing carries over between loads. exec runs it before the
 * modal loop starts.
 */
#include "maintenance/frmUserStatus.h"

#include "core/ErrorReporter.h"
#include "core/WindowHelpers.h"
#include "maintenance/SessionTools.h"
#include "platform/grid/DataGrid.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

frmUserStatus::frmUserStatus(QWidget* parent)
    : ToolDialog(QStringLiteral("frmUserStatus"), QStringLiteral("用户状态"), parent)
    , spdUserStatus(new DataGrid(this))
    , cmdRefresh(button(QStringLiteral("cmdRefresh"), QStringLiteral("刷新(&R)")))
    , lblHidden(new QLabel(this))
{
    m_centreAtTop = 1;
    spdUserStatus->setObjectName(QStringLiteral("spdUserStatus"));
    spdUserStatus->setColumnCaptions(
        { QStringLiteral("SID"), QStringLiteral("用户名"), QStringLiteral("状态"), QStringLiteral("操作系统用户"),
            QStringLiteral("机器名"), QStringLiteral("运行程序"), QStringLiteral("登录时间") });
    // One width per caption, in the same order. Grid columns count from 1, so column 7 reads
    // widths[6]; a new caption needs a width here too.
    const double widths[] = { 8, 12, 10, 14, 16, 20, 20 };
    for (int col = 1; col <= spdUserStatus->maxCols(); ++col) {
        spdUserStatus->setColumnLocked(col, true);
        spdUserStatus->setColumnWidth(col, widths[col - 1]);
    }
    spdUserStatus->setMaxRows(0);
    spdUserStatus->setFixedSize(760, 360);
    auto* content = new QVBoxLayout;
    content->addWidget(spdUserStatus);
    lblHidden->setObjectName(QStringLiteral("lblHidden"));
    lblHidden->setWordWrap(true);
    lblHidden->setMaximumWidth(760);
    lblHidden->hide();
    content->addWidget(lblHidden);
    layOut(content, { cmdRefresh });
    connect(cmdRefresh, &QPushButton::clicked, this, &frmUserStatus::cmdRefresh_Click);
}

int frmUserStatus::exec()
{
    if (!LoadSessions())
        return QDialog::Rejected;
    return QDialog::exec();
}

void frmUserStatus::cmdRefresh_Click()
{
    // The result can be dropped: on failure LoadSessions has already reported the error and closed
    // the window.
    LoadSessions();
}

bool frmUserStatus::LoadSessions()
{
    QList<ListedSession> sessions;
    // This runs before the grid is touched, so a failed read leaves the old rows and note as they
    // were.
    if (LoadSessionList(sessions) != 0) {
        ShowDbError();
        CloseWindow(this);
        return false;
    }
    spdUserStatus->setRedraw(false);
    spdUserStatus->setMaxRows(int(sessions.size()));
    for (int i = 0; i < sessions.size(); ++i) {
        const ListedSession& session = sessions[i];
        // The order must match the captions set in the constructor, since cells are placed by
        // position alone.
        const QStringList cells { session.sid, session.user, session.status, session.osUser, session.machine,
            session.program, session.logonTime };
        // Grid rows and columns count from 1, the lists from 0: the first session's sid goes to
        // row 1, column 1.
        for (int col = 1; col <= spdUserStatus->maxCols(); ++col)
            spdUserStatus->setText(i + 1, col, cells.value(col - 1));
    }
    spdUserStatus->setRedraw(true);
    const QString note = HiddenSessionsNote(
        int(std::count_if(sessions.cbegin(), sessions.cend(), [](const ListedSession& s) { return s.hidden; })), false);
    // The note is set again on every load, so an empty one also hides the label left from an
    // earlier load.
    lblHidden->setText(note);
    lblHidden->setVisible(!note.isEmpty());
    return true;
}
