#include "loanrules/frmGroupRule.h"

#include "commands/ListWindowFrame.h"
#include "core/CodeListColumns.h"
#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/StoredNumbers.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "loanrules/GroupRuleRecord.h"
#include "loanrules/RulePrint.h"
#include "loanrules/frmGroupRuleNew.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HelpPanel.h"

#include <cmath>

using namespace loanrules;

namespace {

const QString kCaption = QStringLiteral("虚拟分馆规则管理");

} // namespace

frmGroupRule::frmGroupRule(QWidget* parent)
    : ModuleWindow(CloseHandler::Consents, parent)
    , m_frame(new ListWindowFrame(*this, kCaption, QStringLiteral("GroupRule")))
{
    setObjectName(QStringLiteral("frmGroupRule"));
    hcGroupRule = m_frame->header();
    spdGroupRule = m_frame->grid();
    picHelp = m_frame->helpPanel();
    m_frame->setColumns({ QStringLiteral("虚拟分馆"), QStringLiteral("读者类型"), QStringLiteral("流通类型"),
                            QStringLiteral("最大借阅册数"), QStringLiteral("<R_GROUP_ID>") },
        { 19.87, 34.75, 34.5, 9.83, 0 });
    for (int col = 1; col <= kGroupIdCol; ++col)
        spdGroupRule->setColumnLocked(col, true);

    spdGroupRulePrint = new DataGrid(this);
    spdGroupRulePrint->setObjectName(QStringLiteral("spdGroupRulePrint"));
    spdGroupRulePrint->setColumnCaptions({ QStringLiteral("虚拟分馆"), QStringLiteral("读者类型"),
        QStringLiteral("流通类型"), QStringLiteral("最大借阅册数") });
    spdGroupRulePrint->setColumnWidth(4, 10.5);
    spdGroupRulePrint->hide();

    // A branch has a rule per reader and circulation types.
    m_frame->setKeyColumns({ kGroupIdCol, kReaderTypesCol, kCircTypesCol });
    m_frame->setNameColumns({ kBranchNameCol, kReaderTypesCol, kCircTypesCol });
    connect(m_frame, &ListWindowFrame::rowDoubleClicked, this, &frmGroupRule::ModifyGroupRule);
}

void frmGroupRule::Form_Load()
{
    BusyPointer busy;
    ResultShape rules;
    if (LoadGroupRules(rules) != 0) {
        if (ShowDbError())
            close();
        return;
    }
    m_stored = rules;
    m_rules = StoredValuesAsTexts(rules);
    m_frame->fill(m_rules, kGroupIdCol);
    // The row commands follow the highlight.
    SetButtonEnabled(QStringLiteral("New"), true);
    m_frame->updateRowButtons();
    ShowGroupRuleHelp();
}

void frmGroupRule::subOperate(const QString& key, short)
{
    if (key == QLatin1String("New")) {
        frmGroupRuleNew dialog(*this);
        dialog.m_intMode = frmGroupRuleNew::kNew;
        dialog.ShowModal();
    } else if (key == QLatin1String("Modify")) {
        ModifyGroupRule(m_frame->selectedRow());
    } else if (key == QLatin1String("Delete")) {
        if (m_frame->selectedRow() < 1 || !m_frame->askDelete(m_frame->selectedRow()))
            return;
        DeleteGroupRule();
    } else if (key == QLatin1String("Print")) {
        PrintGroupRules();
    }
}

void frmGroupRule::ShowGroupRuleHelp()
{
    picHelp->setText(QStringLiteral("虚拟分馆规则是按照虚拟分馆，读者类型两者进行匹配。\r\n"
                                    "读者类型允许设定多个值。\r\n"
                                    "*号表示全部。"));
}

void frmGroupRule::ModifyGroupRule(int row)
{
    if (row < 1 || row > spdGroupRule->maxRows())
        return;
    spdGroupRule->selectRow(row);
    frmGroupRuleNew dialog(*this);
    dialog.m_intMode = frmGroupRuleNew::kModify;
    // The key as stored (a NULL list stays a null text), which the dialog reads its rule by.
    dialog.m_strGroupId = m_stored.value(kGroupIdCol - 1, row - 1).toString();
    dialog.m_strRedrTypeCode = m_stored.value(kReaderTypesCol - 1, row - 1).toString();
    dialog.m_strCircTypeCode = m_stored.value(kCircTypesCol - 1, row - 1).toString();
    dialog.m_intMaxLendQty = int(std::lround(LeadingNumber(spdGroupRule->text(row, kLimitCol))));
    dialog.ShowModal();
}

// The rule deleted is the row the list read, addressed by its texts as stored; one another
// workstation changed or deleted meanwhile is refused and the list read again.
void frmGroupRule::DeleteGroupRule()
{
    const int row = m_frame->selectedRow();
    if (row < 1 || row > m_stored.recordCount())
        return;
    BusyPointer busy;
    const GuardedWrite deleted = ::DeleteGroupRule(GroupRuleAsListed(m_stored, row - 1));
    if (deleted == GuardedWrite::FailedClose) {
        close();
        return;
    }
    if (deleted == GuardedWrite::Written || deleted == GuardedWrite::Refused)
        Form_Load();
}

void frmGroupRule::PrintGroupRules()
{
    // The caches are read again whole, each with the columns its other readers expect; only the
    // types in use have names, so a list naming another type prints its code.
    if (!ReloadNameCaches({ CodeTable::ReaderTypes, CodeTable::CircTypes }))
        return;
    FillNamedRows(*spdGroupRulePrint, m_rules, { nullptr, GetReaderTypeName, GetCircTypeName, nullptr });
    m_frame->printGrid(*spdGroupRulePrint, QStringLiteral("|") + kCaption);
}
