/*
 * Shows the loan rules in a wide read-only grid and starts their creation, copying, change and
 * deletion. subRuleEdit loads the rules twice over: m_rules keeps the values as stored, while the
 * grid gets readable texts. Grid row n and record n - 1 of m_rules are the same rule, and
 * DeleteLoanRule relies on that to find the stored row behind the highlight. Adding and changing
 * are left to frmRuleEditNew, which receives the rule's code.
 */
#include "loanrules/frmRuleEdit.h"

#include "commands/ListWindowFrame.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/StoredNumbers.h"
#include "core/WindowHelpers.h"
#include "loanrules/LoanRuleChecks.h"
#include "loanrules/LoanRuleRecord.h"
#include "loanrules/LoanRuleWrites.h"
#include "loanrules/frmRuleEditNew.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/FrozenColumns.h"
#include "platform/widgets/HelpPanel.h"

using namespace loanrules;

namespace {

const QString kCaption = QStringLiteral("借阅规则管理");

// Columns 7, 8 and 33 are the yes/no fields: reservation allowed, renewal allowed and the use
// flag. The constructor and the loading loop both ask here, so cell type and content agree.
bool isCheckColumn(int col)
{
    return col == 7 || col == 8 || col == 33;
}

} // namespace

frmRuleEdit::frmRuleEdit(QWidget* parent)
    : ModuleWindow(CloseHandler::Consents, parent)
    , m_frame(new ListWindowFrame(*this, kCaption, QStringLiteral("RuleEdit")))
{
    setObjectName(QStringLiteral("frmRuleEdit"));
    hcRuleEdit = m_frame->header();
    spdRuleEdit = m_frame->grid();
    picHelp = m_frame->helpPanel();
    // Captions and widths are matched by position, 33 of each. Columns 15, 17 and 27 to 30 are
    // given width 0 but keep their place, because loading takes the field number from the column
    // number.
    m_frame->setColumns(
        { QStringLiteral("借阅规则代码"), QStringLiteral("借阅规则名称"), QStringLiteral("计时单位"),
            QStringLiteral("正常借期"), QStringLiteral("限借册数"), QStringLiteral("本地最大册数"),
            QStringLiteral("允许预约"), QStringLiteral("允许续借"), QStringLiteral("最大续借次数"),
            QStringLiteral("到期提前续借天数"), QStringLiteral("首次续借时间"), QStringLiteral("附加续借时间"),
            QStringLiteral("预约(委托)到书保留天数"), QStringLiteral("最小使用天数"),
            QStringLiteral("到期前免催还天数"), QStringLiteral("催还后允许再使用天数"), QStringLiteral("允许过期次数"),
            QStringLiteral("首次催还通知时间"), QStringLiteral("二次催还通知时间"), QStringLiteral("三次催还通知时间"),
            QStringLiteral("免罚宽限期"), QStringLiteral("首期罚款天数"), QStringLiteral("首期罚款单价"),
            QStringLiteral("其他罚款单价"), QStringLiteral("技术处理费"), QStringLiteral("人工服务费"),
            QStringLiteral("首次催还通知文号"), QStringLiteral("二次催还通知文号"), QStringLiteral("三次催还通知文号"),
            QStringLiteral("预约通知文号"), QStringLiteral("保留本数"), QStringLiteral("续借起始日"),
            QStringLiteral("使用标志") },
        { 11.58, 19.25, 6.87, 4.37, 4.37, 5.87, 4.25, 4.12, 5.5, 7.25, 5.75, 5.87, 9.83, 5.87, 0, 9.33, 0, 6.87, 7.25,
            7.62, 5.87, 5.87, 5.62, 5.87, 8.33, 8.33, 0, 0, 0, 0, 3.87, 8.83, 4.37 });
    spdRuleEdit->setColumnWidth(0, 4.62);
    for (int col = 1; col <= kColumns; ++col) {
        if (isCheckColumn(col))
            spdRuleEdit->setColumnType(col, GridCellType::CheckBox);
        spdRuleEdit->setColumnLocked(col, true);
    }
    // The rules' thirty columns pass any window's width: a rule's code and name stay in view.
    KeepColumnsInView(*spdRuleEdit, 2);
    m_frame->setRowCommands({ QStringLiteral("Copy"), QStringLiteral("Modify"), QStringLiteral("Delete") });
    connect(m_frame, &ListWindowFrame::rowDoubleClicked, this, &frmRuleEdit::ModifyLoanRule);
}

void frmRuleEdit::Form_Load()
{
    BusyPointer busy;
    subRuleEdit();
    ShowRuleEditHelp();
}

void frmRuleEdit::subOperate(const QString& key, short)
{
    if (key == QLatin1String("New"))
        NewLoanRule(frmRuleEditNew::kNew);
    else if (key == QLatin1String("Copy"))
        NewLoanRule(frmRuleEditNew::kCopy);
    else if (key == QLatin1String("Modify"))
        ModifyLoanRule(m_frame->selectedRow());
    else if (key == QLatin1String("Delete"))
        DeleteLoanRule();
    else if (key == QLatin1String("Print"))
        m_frame->printList(QStringLiteral("|") + kCaption);
}

// On a failed read the grid and m_rules stay as they were, and the window closes if ShowDbError
// asks for it.
void frmRuleEdit::subRuleEdit()
{
    ResultShape stored;
    if (loanrules::LoadLoanRules(stored) != 0) {
        if (ShowDbError())
            close();
        return;
    }
    // Codes and texts as stored, numbers in plain digits, NULL as nothing.
    m_rules = stored;
    const ResultShape rules = StoredValuesAsTexts(stored);
    // Has to be taken before the grid is emptied; highlightAfterReload uses it once the new rows
    // are in.
    const ListHighlight before = m_frame->highlightBeforeReload();
    spdRuleEdit->setRedraw(false);
    spdRuleEdit->setMaxRows(0);
    spdRuleEdit->setMaxRows(rules.recordCount());
    for (int k = 0; k < rules.recordCount(); ++k) {
        for (int col = 1; col <= kColumns; ++col) {
            // Grid columns and rows count from 1, fields and records from 0: column 3 of grid row
            // 1 shows field 2 of record 0.
            const QString value = rules.text(col - 1, k);
            // Time unit and renewal start are turned from stored values into words. A check box is
            // ticked for "1" alone, so NULL, which arrives as an empty text, leaves it clear.
            if (col == kTimeUnitCol)
                spdRuleEdit->setText(k + 1, col, TimeUnitText(value));
            else if (col == kRenewCalcCol)
                spdRuleEdit->setText(k + 1, col, RenewCalcText(value));
            else if (isCheckColumn(col))
                spdRuleEdit->setChecked(k + 1, col, value == QLatin1String("1"));
            else
                spdRuleEdit->setText(k + 1, col, value);
        }
    }
    spdRuleEdit->setRedraw(true);
    spdRuleEdit->widenColumnsToFit();
    // The row commands follow the highlight.
    m_frame->highlightAfterReload(before);
    SetButtonEnabled(QStringLiteral("New"), true);
    m_frame->updateRowButtons();
}

void frmRuleEdit::ShowRuleEditHelp()
{
    picHelp->setText(QStringLiteral("用于定义该读者类型，在当前馆藏地，借阅所属图书流通类型书刊的细则。"));
}

// A copy needs a highlighted row to copy from and does nothing without one; a new rule starts with
// no code.
void frmRuleEdit::NewLoanRule(short dealType)
{
    QString code;
    if (dealType == frmRuleEditNew::kCopy) {
        const int row = m_frame->selectedRow();
        if (row < 1)
            return;
        code = spdRuleEdit->text(row, kCodeCol);
    }
    QString saved;
    {
        frmRuleEditNew dialog(dealType, code, this, this);
        dialog.ShowModal();
        // The code is copied out because the dialog is destroyed at the end of this block, before
        // the list moves its highlight to the saved rule.
        saved = dialog.strRuleNo;
    }
    m_frame->selectRowWhere(kCodeCol, saved);
}

void frmRuleEdit::ModifyLoanRule(int row)
{
    // selectedRow gives 0 when no row is highlighted, and a double click may name the header row;
    // both end here.
    if (row < 1 || row > spdRuleEdit->maxRows())
        return;
    spdRuleEdit->selectRow(row);
    frmRuleEditNew dialog(frmRuleEditNew::kModify, spdRuleEdit->text(row, kCodeCol), this, this);
    dialog.ShowModal();
}

void frmRuleEdit::DeleteLoanRule()
{
    const int row = m_frame->selectedRow();
    if (row < 1 || row > m_rules.recordCount())
        return;
    // Taken from the stored values instead of the grid text, so the check uses the code exactly as
    // the table holds it.
    const QString code = m_rules.value(0, row - 1).toString();
    const std::optional<bool> used = RuleInUse(code);
    if (!used)
        return; // reported: no rule is deleted on the strength of a check that failed
    // Asked before the confirmation, so the operator is not made to confirm a delete that a rule
    // in use would rule out.
    if (*used) {
        ShowMessage(QStringLiteral("ELT701"));
        return;
    }
    if (!m_frame->askDelete(row))
        return;
    BusyPointer busy;
    // Asked again under the lock of the delete: a combination or loan another workstation stored
    // while the question was open keeps the rule. The rule itself is deleted as the list showed it.
    const GuardedWrite written = loanrules::DeleteLoanRule(m_rules, row - 1);
    if (written == GuardedWrite::FailedClose) {
        close();
        return;
    }
    // The list is read again after a refused or failed delete as well as a successful one, so it
    // shows what is stored now.
    subRuleEdit();
}
