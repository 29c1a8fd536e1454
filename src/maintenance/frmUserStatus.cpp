#include "maintenance/frmUserStatus.h"

#include "core/ErrorReporter.h"
#include "core/WindowHelpers.h"
#include "maintenance/SessionTools.h"
#include "platform/grid/DataGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

frmUserStatus::frmUserStatus(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , spdUserStatus(new DataGrid(this))
    , cmdRefresh(new QPushButton(QStringLiteral("刷新(&R)"), this))
    , cmdExit(new QPushButton(QStringLiteral("退出(&E)"), this))
{
    setObjectName(QStringLiteral("frmUserStatus"));
    setWindowTitle(QStringLiteral("用户状态"));
    setModal(true);
    spdUserStatus->setObjectName(QStringLiteral("spdUserStatus"));
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    spdUserStatus->setColumnCaptions(
        { QStringLiteral("SID"), QStringLiteral("用户名"), QStringLiteral("状态"), QStringLiteral("操作系统用户"),
            QStringLiteral("机器名"), QStringLiteral("运行程序"), QStringLiteral("登录时间") });
    const double widths[] = { 8, 12, 10, 14, 16, 20, 20 };
    for (int col = 1; col <= spdUserStatus->maxCols(); ++col) {
        spdUserStatus->setColumnLocked(col, true);
        spdUserStatus->setColumnWidth(col, widths[col - 1]);
    }
    spdUserStatus->setMaxRows(0);
    spdUserStatus->setFixedSize(760, 360);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdRefresh);
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(spdUserStatus);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmUserStatus::cmdRefresh_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmUserStatus::cmdExit_Click);
}

int frmUserStatus::exec()
{
    adjustSize();
    CenterForm(this, 1);
    if (!LoadSessions())
        return QDialog::Rejected;
    return QDialog::exec();
}

void frmUserStatus::cmdRefresh_Click()
{
    LoadSessions();
}

void frmUserStatus::cmdExit_Click()
{
    CloseWindow(this);
}

bool frmUserStatus::LoadSessions()
{
    ResultShape sessions;
    if (SelectOrReport(SessionListSql(), sessions) != 0) {
        CloseWindow(this);
        return false;
    }
    spdUserStatus->setRedraw(false);
    spdUserStatus->setMaxRows(sessions.recordCount());
    for (int i = 0; i < sessions.recordCount(); ++i)
        for (int col = 1; col <= spdUserStatus->maxCols(); ++col)
            spdUserStatus->setText(i + 1, col, ResultCellText(sessions, col - 1, i));
    spdUserStatus->setRedraw(true);
    return true;
}
