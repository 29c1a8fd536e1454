/*
 * Shows the registered computers in a grid and carries out the commands on them. Form_Load fills
 * the grid from m_rows in the same order, so grid row r is row r - 1 of m_rows; changes and
 * deletes rely on this to hand over the row as it was shown. Commands arrive through subOperate,
 * while a double click goes straight to ModifyWorkstation. The dialog receives this window and
 * finds its mode and the locations in the public members.
 */
#include "operators/frmComputer.h"

#include "commands/ListWindowFrame.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LocationNames.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "operators/OperatorRecord.h"
#include "operators/WorkstationRecord.h"
#include "operators/frmComputerEdit.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"

#include <QComboBox>

namespace {

const QString kCaption = QStringLiteral("计算机管理");

} // namespace

frmComputer::frmComputer(QWidget* parent)
    : ModuleWindow(CloseHandler::Consents, parent)
    , m_frame(new ListWindowFrame(*this, kCaption, QStringLiteral("Computer")))
{
    setObjectName(QStringLiteral("frmComputer"));
    hcComputer = m_frame->header();
    spdComputer = m_frame->grid();
    picHelp = m_frame->helpPanel();
    // The width of 0 hides the fourth column, which carries the location code.
    m_frame->setColumns({ QStringLiteral("计算机名称"), QStringLiteral("所属馆藏地"), QStringLiteral("IP地址"),
                            QStringLiteral("<LOCATION>") },
        { 26.25, 26.62, 46.85, 0 });
    connect(m_frame, &ListWindowFrame::rowDoubleClicked, this, &frmComputer::ModifyWorkstation);
}

void frmComputer::subOperate(const QString& key, short)
{
    if (key == QLatin1String("New"))
        NewWorkstation();
    else if (key == QLatin1String("Modify"))
        ModifyWorkstation(selectedRow());
    else if (key == QLatin1String("Delete"))
        DeleteWorkstation();
    else if (key == QLatin1String("Print"))
        PrintWorkstations();
}

void frmComputer::Form_Load()
{
    BusyPointer busy;
    // As stored: a name addresses its workstation exactly, and a change compares the row it showed.
    ResultShape rows;
    ResultShape locations;
    // Both lists are read into locals first, so a failure of either leaves m_rows and m_varLoca in
    // step with the grid still on show.
    if (LoadWorkstationList(rows) != 0 || LoadEveryLocation(locations) != 0) {
        if (ShowDbError())
            close();
        return;
    }
    m_rows = rows;
    m_varLoca = locations;
    QStringList locationNames;
    for (int k = 0; k < m_rows.recordCount(); ++k) {
        // A workstation whose location code is not among the locations is still listed, with an
        // empty location name.
        const int location = m_varLoca.findRow(0, m_rows.text(0, k));
        locationNames << (location >= 0 ? m_varLoca.text(1, location) : QString());
    }
    // Taken before the rows are cleared below, because the old selection goes with them.
    const ListHighlight before = m_frame->highlightBeforeReload();
    spdComputer->setRedraw(false);
    spdComputer->setMaxRows(0);
    spdComputer->setMaxRows(m_rows.recordCount());
    for (int k = 0; k < m_rows.recordCount(); ++k) {
        // Grid rows count from 1 and m_rows from 0, so the first record, k = 0, lands in row 1.
        spdComputer->setText(k + 1, kNameCol, m_rows.text(1, k));
        spdComputer->setText(k + 1, kLocationNameCol, locationNames[k]);
        spdComputer->setText(k + 1, kIpCol, m_rows.text(2, k));
        spdComputer->setText(k + 1, kLocationCol, m_rows.text(0, k));
    }
    spdComputer->setRedraw(true);
    m_frame->highlightAfterReload(before);
    SetButtonEnabled(QStringLiteral("New"), true);
    m_frame->updateRowButtons();
    ShowWorkstationHelp();
}

void frmComputer::ShowWorkstationHelp()
{
    picHelp->setText(QStringLiteral("指图书馆工作人员所使用的计算机属性。用于控制工作人员使用系统的权限。"));
}

int frmComputer::selectedRow() const
{
    return m_frame->selectedRow();
}

void frmComputer::NewWorkstation()
{
    m_intMode = kNew;
    {
        frmComputerEdit dialog(*this);
        dialog.ShowModal();
    }
    // Each save has already reloaded the grid, so the search sees the new row. If no row bears the
    // name, nothing stays selected.
    if (!m_frame->selectRowWhere(kNameCol, m_strName))
        spdComputer->clearSelection();
}

void frmComputer::ModifyWorkstation(int row)
{
    // Also covers the command with nothing selected, where selectedRow gives 0.
    if (row < 1 || row > spdComputer->maxRows())
        return;
    spdComputer->selectRow(row);
    m_intMode = kModify;
    frmComputerEdit dialog(*this);
    dialog.showWorkstation(WorkstationAsListed(m_rows, row - 1));
    dialog.ShowModal();
}

void frmComputer::DeleteWorkstation()
{
    const int row = selectedRow();
    if (row < 1)
        return;
    if (!m_frame->askDelete(row))
        return;
    // The inner block ends the busy pointer before the window closes or reloads.
    GuardedWrite written;
    {
        BusyPointer busy;
        // The workstation as the list showed it, by its name as stored: "PC1 " is not "PC1".
        written = DeleteWorkstationAsShown(WorkstationAsListed(m_rows, row - 1));
    }
    if (written == GuardedWrite::FailedClose) {
        close();
        return;
    }
    // A refused delete reloads too, since the row shown no longer matches the stored one; after a
    // failure the list stays as it is.
    if (written != GuardedWrite::Failed)
        Form_Load();
}

void frmComputer::PrintWorkstations()
{
    m_frame->printList(QStringLiteral("|") + kCaption);
}
