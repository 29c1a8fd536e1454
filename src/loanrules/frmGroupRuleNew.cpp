/*
 * Runs one visit to the rule dialog, from reading its data to storing the result. The list window
 * sets the mode and key members first; ShowModal then has Form_Load read the limit column, the
 * rule being changed and the choices, and opens the dialog once these reads have succeeded. OK
 * turns the controls into a GroupRuleSave through chosenCodes and limitValue and passes it to
 * SaveGroupRule, whose outcome decides whether the dialog closes. m_loaded and m_shownLimit carry
 * the rule from loading to saving and have to be renewed together.
 */
#include "loanrules/frmGroupRuleNew.h"

#include "core/CodeListColumns.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/ResultShape.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "loanrules/GroupRuleRecord.h"
#include "loanrules/frmGroupRule.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/TabKeys.h"
#include "platform/widgets/TwoListPicker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kCaption = QStringLiteral("虚拟分馆规则管理");

struct TabText
{
    QString tab;
    QString used;
    QString unused;
    QString all;
    QString empty; // the refusal of OK while nothing is chosen
};

// Entry 0 holds the reader types and entry 1 the circulation types; kReaderTypes and kCircTypes
// index it, so the order must follow them.
const std::array<TabText, 2>& tabTexts()
{
    static const std::array<TabText, 2> texts { {
        { QStringLiteral("读者类型"), QStringLiteral("已使用读者类型："), QStringLiteral("未使用读者类型："),
            QStringLiteral("所有读者类型"), QStringLiteral("读者类型不能为空。") },
        { QStringLiteral("流通类型"), QStringLiteral("已使用流通类型："), QStringLiteral("未使用流通类型："),
            QStringLiteral("所有流通类型"), QStringLiteral("流通类型不能为空。") },
    } };
    return texts;
}

// Takes the list by value because PopToken removes each code from its front; the loop ends once
// nothing is left. "01,02" gives 01 and 02, an empty list gives no codes.
QStringList splitCodes(QString list)
{
    QStringList codes;
    while (!list.isEmpty())
        codes << PopToken(list, QStringLiteral(","));
    return codes;
}

} // namespace

// Builds the controls but reads no data: the mode and the key are assigned to the public members
// after construction, so loading has to wait for ShowModal.
frmGroupRuleNew::frmGroupRuleNew(frmGroupRule& list)
    : QDialog(&list)
    , m_list(list)
{
    setObjectName(QStringLiteral("frmGroupRuleNew"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    createControls();
}

void frmGroupRuleNew::createControls()
{
    cmbGroupId = new QComboBox;
    cmbGroupId->setObjectName(QStringLiteral("cmbGroupId"));
    cmbGroupId->setEditable(false);
    txtMaxLendQty = new LibText;
    txtMaxLendQty->setObjectName(QStringLiteral("txtMaxLendQty"));
    txtMaxLendQty->setTextMode(LibText::TextMode::Digits);
    auto* lblGroup = new QLabel(QStringLiteral("虚拟分馆："));
    lblGroup->setObjectName(QStringLiteral("lblTitle_0"));
    lblGroup->setBuddy(cmbGroupId);
    auto* lblQty = new QLabel(QStringLiteral("最大借阅册数："));
    lblQty->setObjectName(QStringLiteral("lblTitle_1"));
    lblQty->setBuddy(txtMaxLendQty);
    auto* fields = new QGridLayout;
    fields->addWidget(lblGroup, 0, 0);
    fields->addWidget(cmbGroupId, 0, 1);
    fields->addWidget(lblQty, 0, 2);
    fields->addWidget(txtMaxLendQty, 0, 3);

    sstGroupRule = new QTabWidget;
    sstGroupRule->setObjectName(QStringLiteral("sstGroupRule"));
    ChangeTabsByKeysFromDialog(*sstGroupRule, *this);
    for (int tab = 0; tab < 2; ++tab) {
        const TabText& text = tabTexts()[size_t(tab)];
        // The tab number is also the index into pickers and tabTexts and the suffix of the object
        // names, so all of these have to keep the same order.
        auto* picker = new TwoListPicker;
        picker->setObjectName(QStringLiteral("fraBack_%1").arg(tab));
        picker->setNameSuffix(QStringLiteral("_%1").arg(tab));
        picker->setCaptions(text.used, text.unused, text.all);
        pickers[size_t(tab)] = picker;
        sstGroupRule->addTab(picker, text.tab);
    }

    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOK"));
    cmdOK = okCancel.ok;
    cmdCancel = okCancel.cancel;
    cmdOK->setText(QStringLiteral("确认(&O)"));
    cmdCancel->setText(QStringLiteral("取消(&C)"));
    connect(cmdOK, &QPushButton::clicked, this, &frmGroupRuleNew::cmdOK_Click);

    // The fields, their labels and the tab widget were created without a parent; installing this
    // layout on the dialog makes it their owner.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(sstGroupRule, 1);
    layout->addLayout(okCancel.row);
    resize(600, 420);
}

// A dialog whose lists could not be read is not shown: it would save what it never read.
void frmGroupRuleNew::ShowModal()
{
    if (!Form_Load())
        return;
    CenterForm(this);
    exec();
}

// The reads come before the lists are filled, and a failure in one of them ends the load with
// false, which keeps ShowModal from opening the dialog.
bool frmGroupRuleNew::Form_Load()
{
    BusyPointer busy;
    const bool modify = m_intMode == kModify;
    // The limit box holds the column's whole range.
    if (LoadGroupRuleLimitColumn(m_limitColumn) < 0) {
        ShowDbError();
        return false;
    }
    txtMaxLendQty->setMaxLength(m_limitColumn.boxLength());
    // A negative result is a failed read. A rule that no longer exists is not an error here:
    // m_loaded.found is then false and loading goes on.
    if (modify && LoadGroupRule({ m_strGroupId, m_strRedrTypeCode, m_strCircTypeCode }, m_loaded) < 0) {
        ShowDbError();
        return false;
    }
    GroupRuleChoices choices;
    if (!LoadGroupRuleChoices(choices))
        return false;
    const ResultShape& branches = choices.branches;
    int chosen = 0;
    for (int k = 0; k < branches.recordCount(); ++k) {
        // Ids and combo entries are added in step, so that cmdOK_Click can use the combo's current
        // index to look up the id. Neither is emptied first, so a dialog object is meant to be
        // loaded once.
        m_groupIds << branches.text(0, k);
        cmbGroupId->addItem(branches.text(1, k));
        if (modify && branches.text(0, k) == m_strGroupId)
            chosen = k;
    }
    setWindowTitle((modify ? QStringLiteral("修改") : QStringLiteral("新增")) + u'-' + kCaption);
    if (cmbGroupId->count() > 0)
        cmbGroupId->setCurrentIndex(chosen);
    loadPicker(kReaderTypes, choices.readerTypes, modify ? m_strRedrTypeCode : QString());
    loadPicker(kCircTypes, choices.circTypes, modify ? m_strCircTypeCode : QString());
    if (modify) {
        // Field 3 of the loaded row is the limit. When the row was not found, the limit handed
        // over by the list is shown instead.
        txtMaxLendQty->setText(m_loaded.found ? StoredNumberText(m_loaded.value(3)) : QString::number(m_intMaxLendQty));
        // Read back from the box, because limitValue compares it with the box's own text later to
        // tell whether the limit was changed.
        m_shownLimit = txtMaxLendQty->text();
        // Only the limit of a stored rule changes: its branch and lists are its key.
        SetFieldReadOnly(cmbGroupId, true);
        for (TwoListPicker* picker : pickers)
            picker->setReadOnly(true);
    }
    sstGroupRule->setCurrentIndex(kReaderTypes);
    return true;
}

// Walks the types that exist now, not the stored codes: with types 01, 02 and 03 and "01,03"
// stored, 01 and 03 become used and 02 unused. For a new rule the stored text is empty and all
// types start unused.
void frmGroupRuleNew::loadPicker(int tab, const ResultShape& types, const QString& stored)
{
    TwoListPicker* picker = pickers[size_t(tab)];
    const QStringList codes = splitCodes(stored);
    picker->clearEntries();
    for (int k = 0; k < types.recordCount(); ++k) {
        const QString code = types.text(0, k);
        if (codes.contains(code))
            picker->addUsed(code, types.text(1, k));
        else
            picker->addUnused(code, types.text(1, k));
    }
    // "*" stands for the whole set and is not a type's code, so the loop leaves the types unused
    // and this check box alone carries the meaning.
    picker->setAllChecked(stored == QLatin1String("*"));
    picker->disableButtons();
}

std::optional<QVariant> frmGroupRuleNew::limitValue()
{
    // The texts are compared, so typing the shown number again also counts as unchanged and
    // returns the stored value, not the digits.
    if (m_intMode == kModify && m_loaded.found && txtMaxLendQty->text() == m_shownLimit)
        return m_loaded.value(3);
    QString digits;
    if (!TypedNumberStorable(txtMaxLendQty, QStringLiteral("最大借阅册数"), WithoutSign(m_limitColumn), &digits))
        return std::nullopt;
    return QVariant(digits.isEmpty() ? QStringLiteral("0") : digits); // an empty field saves 0
}

// The check box wins over the used list. Otherwise the codes are joined in the picker's order, and
// that order matters because the joined text becomes part of the rule's key.
QString frmGroupRuleNew::chosenCodes(int tab) const
{
    const TwoListPicker* picker = pickers[size_t(tab)];
    if (picker->allChecked())
        return QStringLiteral("*");
    return picker->usedCodes().join(u',');
}

void frmGroupRuleNew::cmdOK_Click()
{
    const bool modify = m_intMode == kModify;
    // These checks concern a new rule only; for a change the branch and both lists are read-only
    // and the key comes from the list window.
    if (!modify) {
        for (int tab : { kReaderTypes, kCircTypes }) {
            const TwoListPicker* picker = pickers[size_t(tab)];
            if (!picker->allChecked() && picker->usedCodes().isEmpty()) {
                MsgBox(tabTexts()[size_t(tab)].empty, PromptButtons::Ok, PromptIcon::Warning, windowTitle());
                return;
            }
        }
        // A rule needs an existing branch.
        const int branch = cmbGroupId->currentIndex();
        // An empty combo box has the current index -1, so this also catches the case of no
        // branches at all.
        if (branch < 0 || branch >= m_groupIds.size()) {
            MsgBox(QStringLiteral("虚拟分馆不能为空。"), PromptButtons::Ok, PromptIcon::Warning, windowTitle());
            return;
        }
    }
    // A change is matched by the key the list handed over, the texts as stored: lists rebuilt from
    // the boxes would miss a rule stored in another order or naming a type no longer in use.
    GroupRuleSave save;
    save.modify = modify;
    save.key = modify ? GroupRuleKey { m_strGroupId, m_strRedrTypeCode, m_strCircTypeCode }
                      : GroupRuleKey { m_groupIds.value(cmbGroupId->currentIndex()), chosenCodes(kReaderTypes),
                            chosenCodes(kCircTypes) };
    save.loaded = m_loaded;
    const std::optional<QVariant> limit = limitValue();
    if (!limit)
        return;
    save.limit = *limit;
    save.branchName = cmbGroupId->currentText();
    save.title = windowTitle();

    BusyPointer busy;
    bool gone = false;
    const GuardedWrite written = SaveGroupRule(save, &gone);
    if (written == GuardedWrite::Refused && modify) {
        // Gone: nothing to change. Changed: the limit as it is now. The list shows what is stored.
        m_list.Form_Load();
        // The tests run from left to right: the rule is read again only if it was not reported
        // gone and had been found before. If it cannot be shown afresh, the dialog closes.
        if (gone || !m_loaded.found
            || LoadGroupRule({ m_strGroupId, m_strRedrTypeCode, m_strCircTypeCode }, m_loaded) < 0 || !m_loaded.found) {
            reject();
            return;
        }
        // The typed limit is dropped on purpose. If 5 was shown, 8 typed and 10 stored elsewhere
        // meanwhile, the box now shows 10, nothing has been saved, and the next OK is measured
        // against the fresh row.
        txtMaxLendQty->setText(StoredNumberText(m_loaded.value(3)));
        m_shownLimit = txtMaxLendQty->text();
        return;
    }
    if (written == GuardedWrite::Refused && gone) {
        // Nothing to change, and the list shows what is stored now.
        m_list.Form_Load();
        reject();
        return;
    }
    // After any other outcome than a completed write the dialog stays open with its entries, so
    // that the operator can try again or cancel.
    if (written != GuardedWrite::Written)
        return;
    m_list.Form_Load();
    accept();
}
