#include "circulation/frmReaderType.h"

#include "basecodes/CodeProposal.h"
#include "circulation/ReaderTypeRecord.h"
#include "circulation/frmReaderTypeEdit.h"
#include "commands/ListWindowFrame.h"
#include "commands/frmNewPrint.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/StoredNumbers.h"
#include "core/SysParams.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/FrozenColumns.h"
#include "platform/widgets/HelpPanel.h"

#include <QLabel>

namespace {

const QString kCaption = QStringLiteral("读者类型管理");
constexpr int kCodeCol = 1;
constexpr int kDebtCol = 4;
constexpr int kFirstFlagCol = 8;
constexpr int kListCols = 11; // the select's twelfth column, redr_attr_3, is never shown

} // namespace

frmReaderType::frmReaderType(QWidget* parent)
    : ModuleWindow(CloseHandler::Consents, parent)
    , m_frame(new ListWindowFrame(*this, kCaption, QStringLiteral("ReaderType")))
{
    setObjectName(QStringLiteral("frmReaderType"));
    hcReaderType = m_frame->header();
    spdReaderType = m_frame->grid();
    picHelp = m_frame->helpPanel();
    m_frame->setColumns(
        { QStringLiteral("读者类型代码"), QStringLiteral("读者类型名称"), QStringLiteral("最大借阅册数"),
            QStringLiteral("最大欠款额"), QStringLiteral("最大预约(委托)册数"),
            QStringLiteral("最大预约(委托)保留天数"), QStringLiteral("说明"), QStringLiteral("使用标志"),
            QStringLiteral("检查证件有效期"), QStringLiteral("允许强制预约"), QStringLiteral("允许荐购") },
        { 10, 16, 10, 10, 14, 18, 20, 8, 12, 10, 8 });
    spdReaderType->setColumnMaxLength(2, 30);
    spdReaderType->setColumnNumberFormat(3, 0, 0, 999999);
    spdReaderType->setColumnNumberFormat(kDebtCol, 2, 0, 99999999.99);
    spdReaderType->setColumnNumberFormat(5, 0, 0, 999999);
    spdReaderType->setColumnNumberFormat(6, 0, 0, 999999);
    for (int col = kFirstFlagCol; col <= kListCols; ++col)
        spdReaderType->setColumnType(col, GridCellType::CheckBox);
    // The list is wider than the window on a small screen: its code and name stay in view.
    KeepColumnsInView(*spdReaderType, 2);
    connect(m_frame, &ListWindowFrame::rowDoubleClicked, this, &frmReaderType::ModifyReaderType);
}

void frmReaderType::Form_Load()
{
    if (intReaderType() == -1) {
        close();
        return;
    }
    picHelp->setText(QStringLiteral("指图书馆读者的一种分类，用于读者在流通过程中的权限控制，\r\n"
                                    "如本科生、硕士研究生、教师等。"));
}

void frmReaderType::subOperate(const QString& key, short)
{
    if (key == QLatin1String("New"))
        NewReaderType();
    else if (key == QLatin1String("Modify"))
        ModifyReaderType(m_frame->selectedRow());
    else if (key == QLatin1String("Delete"))
        DeleteReaderType();
    else if (key == QLatin1String("Print"))
        PrintReaderTypes();
}

short frmReaderType::intReaderType()
{
    BusyPointer busy;
    // The rows as stored: codes with their blanks address the rows, numbers show in plain digits and
    // NULL as nothing.
    ResultShape rows;
    gResult = LoadReaderTypes(rows);
    if (gResult != 0) {
        ShowDbError();
        return 0;
    }
    m_readerTypes = rows;
    m_frame->fill(StoredValuesAsTexts(m_readerTypes), kListCols);
    // The amounts show two decimals whatever the backend answers; a flag ticks for "1" only.
    for (int row = 1; row <= spdReaderType->maxRows(); ++row) {
        spdReaderType->setText(row, kDebtCol, StoredNumberText(m_readerTypes.value(kDebtCol - 1, row - 1), 2));
        for (int col = kFirstFlagCol; col <= kListCols; ++col)
            spdReaderType->setChecked(row, col, spdReaderType->text(row, col) == QLatin1String("1"));
    }
    m_frame->showLoadedButtons();
    return 0;
}

void frmReaderType::GetNextReaderTypeCode()
{
    QStringList codes;
    for (int row = 1; row <= spdReaderType->maxRows(); ++row)
        codes.append(spdReaderType->text(row, kCodeCol));
    // A full list gives a code of three digits, which "New" refuses, saying why.
    m_strCode = ProposeNextCode(codes, QStringLiteral("00"), CodeCountRule::ZeroOnly).value_or(QStringLiteral("100"));
}

void frmReaderType::NewReaderType()
{
    m_intMode = kNew;
    GetNextReaderTypeCode();
    if (m_strCode.size() > 2) {
        ShowMessage(QStringLiteral("E读者类型代码00～99都已使用，不能再新增读者类型。"));
        return;
    }
    {
        frmReaderTypeEdit dialog(*this);
        dialog.ShowModal();
    }
    // The code saved last; with nothing saved it is the proposal, which no row holds, and the
    // selection stays as it was.
    m_frame->selectRowWhere(kCodeCol, m_strCode);
}

void frmReaderType::ModifyReaderType(int row)
{
    if (row < 1 || row > spdReaderType->maxRows())
        return;
    m_intMode = kModify;
    m_strCode = spdReaderType->text(row, kCodeCol);
    frmReaderTypeEdit dialog(*this);
    dialog.ShowModal();
}

void frmReaderType::DeleteReaderType()
{
    const int row = m_frame->selectedRow();
    if (row < 1)
        return;
    if (!m_frame->askDelete(row))
        return;
    BusyPointer busy;
    // The row as the list read it (DeleteReaderType).
    const GuardedWrite deleted = ::DeleteReaderType(m_readerTypes, row - 1);
    if (deleted == GuardedWrite::Written || deleted == GuardedWrite::Refused)
        intReaderType();
}

void frmReaderType::PrintReaderTypes()
{
    PrintListGrid(this, *spdReaderType, QStringLiteral("|读者类型管理"));
}
