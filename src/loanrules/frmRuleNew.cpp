/*
 * Runs the modal dialog in which an operator builds or changes one rule combination: a loan rule,
 * four code lists and a remark. The constructor builds the controls and fills them from
 * gRuleLists, the choices on offer, and gRuleCompRow, the row shared with the calling list, so
 * these must be filled before the dialog is created. OK makes its checks first, then writes the
 * result into gRuleCompRow and has the list store it. In gRuleCompRow slot 0 is the rule code,
 * slots 1 to 4 are the lists of pairs 0 to 3, and slot 5 is the remark.
 */
#include "loanrules/frmRuleNew.h"

#include "core/LocationNames.h"
#include "core/MessagePrompt.h"
#include "core/StorableText.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "loanrules/LoanRuleRecord.h"
#include "loanrules/frmRule.h"
#include "loanrules/frmRuleEditNew.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/TabKeys.h"
#include "platform/widgets/TwoListPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace loanrules;

namespace {

const QString kCaption = QStringLiteral("规则组合管理");
// Grid columns count from 1, while the fields of a record count from 0. The number must equal that
// of the captions in ruleGridCaptions(), and the load asks gRuleLists[4] for one value per column.
constexpr int kGridColumns = 33;
constexpr int kTimeUnitCol = 3;
constexpr int kRenewCalcCol = 32;

struct PairText
{
    QString tab;
    QString all;
    QString empty; // the refusal of OK while nothing is chosen; none for the departments
};

// Indexed by pair number, so the entries must stay in the order kLocations to kDepartments.
const std::array<PairText, 4>& pairTexts()
{
    static const std::array<PairText, 4> texts { {
        { QStringLiteral(" 馆藏地 "), QStringLiteral("所有馆藏地"), QStringLiteral("馆藏地不能为空。") },
        { QStringLiteral("流通类型"), QStringLiteral("所有流通类型"), QStringLiteral("流通类型不能为空。") },
        { QStringLiteral("读者类型"), QStringLiteral("所有读者类型"), QStringLiteral("读者类型不能为空。") },
        { QStringLiteral("系别"), QStringLiteral("所有系别"), QString() },
    } };
    return texts;
}

// The position of a caption is its column: caption 3 stands over kTimeUnitCol and caption 32 over
// kRenewCalcCol. Captions 27 to 30, the notice document numbers, belong to the columns
// LoadLoanRuleChoices() hides, so an insertion here means moving those numbers too.
QStringList ruleGridCaptions()
{
    return { QStringLiteral("借阅规则代码"), QStringLiteral("借阅规则名称"), QStringLiteral("计时单位"),
        QStringLiteral("正常借期"), QStringLiteral("限借册数"), QStringLiteral("本地最大册数"),
        QStringLiteral("允许预约"), QStringLiteral("允许续借"), QStringLiteral("最大续借次数"),
        QStringLiteral("到期提前续借天数"), QStringLiteral("首次续借时间"), QStringLiteral("附加续借时间"),
        QStringLiteral("预约到书保留天数"), QStringLiteral("最小使用天数"), QStringLiteral("到期前免催还天数"),
        QStringLiteral("催还后允许再使用天数"), QStringLiteral("允许过期次数"), QStringLiteral("首次催还通知时间"),
        QStringLiteral("二次催还通知时间"), QStringLiteral("三次催还通知时间"), QStringLiteral("免罚宽限期"),
        QStringLiteral("首期罚款天数"), QStringLiteral("首期罚款单价"), QStringLiteral("其他罚款单价"),
        QStringLiteral("技术处理费"), QStringLiteral("人工服务费"), QStringLiteral("首次催还通知文号"),
        QStringLiteral("二次催还通知文号"), QStringLiteral("三次催还通知文号"), QStringLiteral("预约通知文号"),
        QStringLiteral("保留本数"), QStringLiteral("续借起始日"), QStringLiteral("使用标志") };
}

} // namespace

frmRuleNew::frmRuleNew(frmRule& list)
    : QDialog(&list)
    , m_list(list)
{
    setObjectName(QStringLiteral("frmRuleNew"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    createControls();
    Form_Load();
}

void frmRuleNew::createControls()
{
    sstRule = new QTabWidget;
    sstRule->setObjectName(QStringLiteral("sstRule"));
    ChangeTabsByKeysFromDialog(*sstRule, *this);
    spdRuleNew = new DataGrid;
    spdRuleNew->setObjectName(QStringLiteral("spdRuleNew"));
    spdRuleNew->setMode(GridMode::SingleRow);
    spdRuleNew->setColumnCaptions(ruleGridCaptions());
    spdRuleNew->setColumnWidth(1, 11.58);
    spdRuleNew->setColumnWidth(2, 19.25);
    for (int col = 3; col <= kGridColumns; ++col)
        spdRuleNew->setColumnWidth(col, 6.5);
    for (int col = 1; col <= kGridColumns; ++col)
        spdRuleNew->setColumnLocked(col, true);
    connect(spdRuleNew, &DataGrid::cellClicked, this, &frmRuleNew::spdRuleNew_Click);
    connect(spdRuleNew, &DataGrid::cellDoubleClicked, this, &frmRuleNew::spdRuleNew_DblClick);
    spdRuleNew->setEmptyText(QStringLiteral("还没有借阅规则：请先在“借阅规则管理”中新增借阅规则，再组合。"));
    sstRule->addTab(spdRuleNew, QStringLiteral("借阅规则"));
    for (int pair = 0; pair < 4; ++pair) {
        auto* picker = new TwoListPicker;
        picker->setObjectName(QStringLiteral("picker_%1").arg(pair));
        picker->setNameSuffix(QStringLiteral("_%1").arg(pair));
        picker->setCaptions(QStringLiteral("已使用"), QStringLiteral("未使用"), pairTexts()[size_t(pair)].all);
        pickers[size_t(pair)] = picker;
        connect(picker, &TwoListPicker::listsChanged, this, [this, pair] { m_pairChanged[size_t(pair)] = true; });
        connect(picker, &TwoListPicker::allClicked, this, [this, pair] { m_pairChanged[size_t(pair)] = true; });
        if (pair == 0) {
            // The locations offered are the circulation locations: none until the circulation order
            // holds one, and the page says so.
            lblNoCirculationLocations = NewNoCirculationLocationsLabel();
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("fraLocations"));
            auto* layout = new QVBoxLayout(page);
            layout->addWidget(lblNoCirculationLocations);
            layout->addWidget(picker, 1);
            sstRule->addTab(page, pairTexts()[size_t(pair)].tab);
        } else {
            sstRule->addTab(picker, pairTexts()[size_t(pair)].tab);
        }
    }

    lblTitle = new QLabel(QStringLiteral("说明："));
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    txtRemark = new QLineEdit;
    txtRemark->setObjectName(QStringLiteral("txtRemark"));
    // The box counts characters, not bytes: 127 Chinese characters take 254 GBK bytes and fit,
    // while 128 take 256 and are left to the check in cmdOk_Click().
    txtRemark->setMaxLength(255); // rule_comp.remark, whose width a save checks in GBK bytes
    lblTitle->setBuddy(txtRemark);
    auto* remark = new QHBoxLayout;
    remark->addWidget(lblTitle);
    remark->addWidget(txtRemark, 1);

    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOk"));
    cmdOk = okCancel.ok;
    cmdCancel = okCancel.cancel;
    cmdOk->setText(QStringLiteral("确认(&O)"));
    cmdCancel->setText(QStringLiteral("取消(&C)"));
    connect(cmdOk, &QPushButton::clicked, this, &frmRuleNew::cmdOk_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sstRule, 1);
    layout->addLayout(remark);
    layout->addLayout(okCancel.row);
    resize(720, 480);
}

void frmRuleNew::Form_Load()
{
    BusyPointer busy;
    LoadLoanRuleChoices();
    LoadCodeListChoices();
    // Reset after the pickers are filled, so that a change signalled by the filling itself does
    // not count as the operator's. A Modify would otherwise rebuild a stored list nobody touched.
    m_pairChanged = {};
    if (m_list.m_intMode == frmRule::kModify) {
        setWindowTitle(QStringLiteral("修改-") + kCaption);
        txtRemark->setText(gRuleCompRow[5]);
    } else {
        setWindowTitle(QStringLiteral("新增-") + kCaption);
    }
    sstRule->setCurrentIndex(0);
}

void frmRuleNew::ShowModal()
{
    CenterForm(this);
    exec();
}

// Copies the loan rules into the grid, record k to row k + 1, and then highlights one. A Modify
// starts on the row whose code equals the stored one, or on none if that rule is not offered,
// which cmdOk_Click() takes as keeping the stored rule.
void frmRuleNew::LoadLoanRuleChoices()
{
    const ResultShape& rules = gRuleLists[4];
    const bool modify = m_list.m_intMode == frmRule::kModify;
    spdRuleNew->setRedraw(false);
    spdRuleNew->setMaxRows(0);
    spdRuleNew->setMaxRows(rules.recordCount());
    int selected = 0;
    for (int k = 0; k < rules.recordCount(); ++k) {
        for (int col = 1; col <= kGridColumns; ++col) {
            const QString value = rules.text(col - 1, k);
            QString shown = value;
            // Two columns hold codes that are shown as words: D as days, H as hours, and 0 or 1
            // for renewal counted from the current day or from the due day. Another value shows as
            // blank.
            if (col == kTimeUnitCol)
                shown = value == QLatin1String("D") ? QStringLiteral("天")
                    : value == QLatin1String("H")   ? QStringLiteral("小时")
                                                    : QString();
            else if (col == kRenewCalcCol)
                shown = value == QLatin1String("0") ? QStringLiteral("当前日算起")
                    : value == QLatin1String("1")   ? QStringLiteral("期满日算起")
                                                    : QString();
            spdRuleNew->setText(k + 1, col, shown);
        }
        // Zero means no match yet, so the first match wins: a match at k = 2 selects row 3.
        if (selected == 0 && rules.text(0, k) == gRuleCompRow[0])
            selected = k + 1;
    }
    spdRuleNew->setRedraw(true);
    for (int col = 27; col <= 30; ++col)
        spdRuleNew->setColumnHidden(col, true);
    spdRuleNew->widenColumnsToFit();
    // A new combination starts on the first rule, whatever gRuleCompRow may still hold from
    // another row.
    if (!modify)
        selected = rules.recordCount() > 0 ? 1 : 0;
    if (selected > 0)
        spdRuleNew->selectRow(selected);
    else
        spdRuleNew->clearSelection();
}

// Deals each entry of gRuleLists[pair] into the used or unused box, by whether its code is in the
// stored list. A new combination has no stored list, so all its entries start unused.
void frmRuleNew::LoadCodeListChoices()
{
    const bool modify = m_list.m_intMode == frmRule::kModify;
    for (int pair = 0; pair < 4; ++pair) {
        TwoListPicker* picker = pickers[size_t(pair)];
        const ResultShape& entries = gRuleLists[size_t(pair)];
        QStringList stored;
        if (modify) {
            // PopToken() takes the codes off this copy one at a time, so gRuleCompRow stays
            // intact: "A,B" puts A and B into stored. A stored "*" matches no ordinary code; the
            // entries then stay unused and the all box is checked below.
            QString list = gRuleCompRow[size_t(pair + 1)];
            while (!list.isEmpty())
                stored << PopToken(list, QStringLiteral(","));
        }
        picker->clearEntries();
        for (int k = 0; k < entries.recordCount(); ++k) {
            const QString code = entries.text(0, k);
            if (stored.contains(code))
                picker->addUsed(code, entries.text(1, k));
            else
                picker->addUnused(code, entries.text(1, k));
        }
        picker->setAllChecked(modify && gRuleCompRow[size_t(pair + 1)] == QLatin1String("*"));
        picker->disableButtons();
    }
    lblNoCirculationLocations->setVisible(gRuleLists[0].recordCount() == 0);
}

// With A, B and C on offer and A and B used, the result is "A,B"; with all three used it is "*"
// for reader types but "A,B,C" for departments. A picker with nothing on offer would also give
// "*", so the check for an empty choice in cmdOk_Click() has to run first.
QString frmRuleNew::chosenCodes(int pair) const
{
    const TwoListPicker* picker = pickers[size_t(pair)];
    if (picker->allChecked())
        return QStringLiteral("*");
    // Every location, circulation type or reader type chosen is "all" of them; every department
    // stays the list of their codes.
    if (pair != kDepartments && picker->unusedCodes().isEmpty())
        return QStringLiteral("*");
    return picker->usedCodes().join(u',');
}

// Validates everything before the first assignment to gRuleCompRow, so a refused OK leaves the row
// as loaded and the dialog open. The checks run in the order lists, rule, remark, and the first
// failure ends the attempt.
void frmRuleNew::cmdOk_Click()
{
    const bool modify = m_list.m_intMode == frmRule::kModify;
    // kDepartments is 3, so pairs 0 to 2 are checked; departments may be left empty and are then
    // stored as an empty list.
    for (int pair = 0; pair < kDepartments; ++pair) {
        const TwoListPicker* picker = pickers[size_t(pair)];
        // A Modify keeps the stored list of a pair left alone, codes the boxes no longer offer included.
        const bool kept = modify && !m_pairChanged[size_t(pair)] && !gRuleCompRow[size_t(pair + 1)].isEmpty();
        if (!kept && !picker->allChecked() && picker->usedCodes().isEmpty()) {
            MsgBox(pairTexts()[size_t(pair)].empty, PromptButtons::Ok, PromptIcon::Warning, windowTitle());
            return;
        }
    }
    // The code comes from the grid, not from gRuleLists, because a sort may have changed which
    // record a row shows.
    const QList<int> selected = spdRuleNew->selectedRows();
    QString rule;
    if (!selected.isEmpty()) {
        rule = spdRuleNew->text(selected.first(), 1);
        // The stored rule chosen again keeps its code as stored.
        if (modify && TrimBlanks(gRuleCompRow[0]) == rule)
            rule = gRuleCompRow[0];
    } else if (modify) {
        rule = gRuleCompRow[0]; // the stored rule, no longer in use, stays
    } else {
        MsgBox(QStringLiteral("借阅规则不能为空。"), PromptButtons::Ok, PromptIcon::Warning, windowTitle());
        return;
    }
    // An unchanged remark skips the check and the trimming, so an old text that would not pass now
    // does not block a change elsewhere.
    const bool remarkKept = modify && txtRemark->text() == gRuleCompRow[5];
    StorableTextRule trimmed;
    trimmed.form = StoredForm::Trimmed;
    trimmed.maxBytes = txtRemark->maxLength();
    if (!remarkKept && !BoxTextStorable(txtRemark, QStringLiteral("说明"), trimmed))
        return;
    {
        BusyPointer busy;
        gRuleCompRow[0] = rule;
        for (int pair = 0; pair < 4; ++pair)
            if (!modify || m_pairChanged[size_t(pair)])
                gRuleCompRow[size_t(pair + 1)] = chosenCodes(pair);
        if (!remarkKept)
            gRuleCompRow[5] = TrimBlanks(txtRemark->text());
        // The new row goes in after the current one, so the list's position moves on by one before
        // the row is written: from 4 to 5, for instance.
        if (m_list.m_intMode == frmRule::kNew) {
            m_list.NewRule();
            ++m_list.intCurPosi;
        }
        m_list.WriteEditedRow(gRuleCompRow);
        m_list.SaveRule(); // reports its own failure; the grid keeps the row for the next save
    }
    accept();
}

// Row 0 is the caption line, since data starts at row 1. Only the code and name columns sort,
// always ascending; a click elsewhere changes nothing here.
void frmRuleNew::spdRuleNew_Click(int row, int col)
{
    if (spdRuleNew->maxRows() == 0)
        return;
    if (row == 0 && (col == 1 || col == 2))
        spdRuleNew->sortRows(col, Qt::AscendingOrder);
}

void frmRuleNew::spdRuleNew_DblClick(int row, int)
{
    // The highlighted rule only, the one OK takes: the focus frame alone marks none.
    if (row < 1 || row != spdRuleNew->highlightedRow())
        return;
    // The dialog is opened in its modify mode, so it has to be made read-only before it is shown.
    frmRuleEditNew view(frmRuleEditNew::kModify, spdRuleNew->text(row, 1), nullptr, this);
    view.MakeReadOnlyView();
    view.ShowModal();
}
