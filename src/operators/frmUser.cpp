/*
 * Shows the operators in a grid and turns command keys into editing, deleting and printing. The
 * last successful read is kept in m_rows, where grid row r stands for record r - 1, so grid and
 * m_rows must be replaced together. The editor takes its task from m_intMode and m_strUserID when
 * it is constructed, so both are set first; after a save it reads this list again and writes the
 * saved id back.
 */
#include "operators/frmUser.h"

#include "commands/ListWindowFrame.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LogFile.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/WindowHelpers.h"
#include "operators/OperatorRecord.h"
#include "operators/frmUserEdit.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"

namespace {

const QString kCaption = QStringLiteral("用户管理");

const QColor kInvalidColor(255, 0, 0);

} // namespace

frmUser::frmUser(QWidget* parent)
    : ModuleWindow(CloseHandler::Consents, parent)
    , m_frame(new ListWindowFrame(*this, kCaption, QStringLiteral("User")))
{
    setObjectName(QStringLiteral("frmUser"));
    hcUser = m_frame->header();
    spdUser = m_frame->grid();
    picHelp = m_frame->helpPanel();
    m_frame->setColumns(
        { QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("说明") }, { 26.5, 27.25, 46.5 });
    m_frame->setRowCommands({ QStringLiteral("Copy"), QStringLiteral("Modify"), QStringLiteral("Delete") });
    connect(m_frame, &ListWindowFrame::rowDoubleClicked, this, &frmUser::ModifyOperator);
}

void frmUser::Form_Load()
{
    BusyPointer busy;
    subShowUserList();
    ShowOperatorHelp();
}

void frmUser::subShowUserList()
{
    // As stored: an id addresses its operator exactly, and a delete compares the row it showed.
    ResultShape rows;
    // The read goes into a local shape, so a failure leaves m_rows matching the rows still on the
    // grid.
    if (LoadOperatorList(rows) != 0) {
        if (ShowDbError())
            close();
        return;
    }
    m_rows = rows;
    m_frame->fill(rows, 3);
    spdUser->setRedraw(false);
    // Grid rows count from 1 and records from 0: record 0 colours row 1. Any flag other than "0",
    // an empty one included, is shown in black.
    for (int k = 0; k < rows.recordCount(); ++k)
        spdUser->setRowForeground(
            k + 1, rows.text(ListedOperator::Flag, k) == QLatin1String("0") ? kInvalidColor : QColor(Qt::black));
    spdUser->setRedraw(true);
    SetButtonEnabled(QStringLiteral("New"), true);
    m_frame->updateRowButtons();
}

void frmUser::ShowOperatorHelp()
{
    picHelp->setText(QStringLiteral("用于设定工作人员的基本信息，操作权限，可登录的工作站，以及\r\n可处理的馆藏地等"));
}

void frmUser::subOperate(const QString& key, short)
{
    if (key == QLatin1String("New")) {
        openEditor(OperatorMode::New);
    } else if (key == QLatin1String("Copy")) {
        const QString id = selectedId();
        if (id.isEmpty())
            return;
        m_strUserID = id;
        openEditor(OperatorMode::Copy);
    } else if (key == QLatin1String("Modify")) {
        // No check for a selection is needed here, as ModifyOperator ignores a row outside the
        // grid.
        ModifyOperator(m_frame->selectedRow());
    } else if (key == QLatin1String("Delete")) {
        const QString id = selectedId();
        if (id.isEmpty())
            return;
        m_strUserID = id;
        DeleteOperator(m_strUserID);
    } else if (key == QLatin1String("Print")) {
        PrintOperators();
    }
}

void frmUser::openEditor(short mode)
{
    m_intMode = mode;
    {
        // The inner block destroys the editor before the selection is set.
        frmUserEdit editor(*this);
        editor.ShowModal();
    }
    // After a save this is the saved id. After a cancelled "New" it is still the id handled
    // before, so that row is selected again; if no row has it, nothing stays selected.
    if (!m_frame->selectRowWhere(kIdCol, m_strUserID))
        spdUser->clearSelection();
}

void frmUser::ModifyOperator(int row)
{
    if (row < 1 || row > spdUser->maxRows())
        return;
    spdUser->selectRow(row);
    m_intMode = OperatorMode::Modify;
    // The id comes from the stored record, not from the grid's text, because the editor loads by
    // it.
    m_strUserID = m_rows.value(ListedOperator::Id, row - 1).toString();
    frmUserEdit editor(*this);
    editor.ShowModal();
}

QString frmUser::selectedId() const
{
    const int row = m_frame->selectedRow();
    return row > 0 ? m_rows.value(ListedOperator::Id, row - 1).toString() : QString();
}

void frmUser::DeleteOperator(const QString& id)
{
    // The editor refuses to create ROOT, so a deleted ROOT could never come back.
    if (id == kRootOperator) {
        ShowMessage(QStringLiteral("E不能删除ROOT用户！"));
        return;
    }
    if (!m_frame->askDelete(m_frame->selectedRow()))
        return;
    QString failure;
    OperatorDeleteResult deleted;
    {
        BusyPointer busy;
        // It must still be as the list shows it: one another workstation deleted or changed meanwhile is
        // left alone.
        deleted = DeleteOperatorAsShown(OperatorAsListed(m_rows, id), id, &failure);
    }
    // Any result but Failed leads to the reload below, so a row left alone because it had changed
    // or gone is shown as it is now. A failure keeps the list and logs the cause, while the
    // operator sees a general message.
    if (deleted == OperatorDeleteResult::Failed) {
        LIB_WriteLogFile(kCaption, QStringLiteral("删除用户%1失败：%2").arg(id, failure));
        ShowMessage(QStringLiteral("ECM003"));
        return;
    }
    subShowUserList();
}

void frmUser::PrintOperators()
{
    m_frame->printList(QStringLiteral("|") + kCaption);
}
