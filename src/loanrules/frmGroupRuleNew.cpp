#include "loanrules/frmGroupRuleNew.h"

#include "core/CodeListColumns.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/ResultShape.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "loanrules/frmGroupRule.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/LibText.h"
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

QStringList splitCodes(QString list)
{
    QStringList codes;
    while (!list.isEmpty())
        codes << PopToken(list, QStringLiteral(","));
    return codes;
}

} // namespace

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
    for (int tab = 0; tab < 2; ++tab) {
        const TabText& text = tabTexts()[size_t(tab)];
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

bool frmGroupRuleNew::Form_Load()
{
    BusyPointer busy;
    const bool modify = m_intMode == kModify;
    // The limit box holds the column's whole range.
    QHash<QString, NumberColumn> numbers;
    if (ReadNumberColumns(QStringLiteral("group_rule_comp"), numbers) < 0) {
        ShowDbError();
        return false;
    }
    m_limitColumn = numbers.value(QStringLiteral("max_lend_qty"), *NumberColumnOfType(QStringLiteral("INTEGER")));
    txtMaxLendQty->setMaxLength(m_limitColumn.boxLength());
    if (modify) {
        const QStringList keys { QStringLiteral("r_group_id"), QStringLiteral("redr_type_code_r"),
            QStringLiteral("circ_type_code_r") };
        const auto text = [](const QString& value) { return value.isNull() ? QVariant() : QVariant(value); };
        if (LoadRowAsStored(QStringLiteral("group_rule_comp"), keys.join(u',') + QStringLiteral(",max_lend_qty"),
                StoredRowCondition(keys, { text(m_strGroupId), text(m_strRedrTypeCode), text(m_strCircTypeCode) }),
                m_loaded)
            < 0) {
            ShowDbError();
            return false;
        }
    }
    // Ordered by id, so that both servers offer the branches in one order.
    ResultShape branches;
    gSql = QStringLiteral(" SELECT group_id,group_name FROM loca_group ORDER BY group_id ");
    if (LIB_DB_Select(gSql, branches) != 0) {
        ShowDbError();
        return false;
    }
    int chosen = 0;
    for (int k = 0; k < branches.recordCount(); ++k) {
        m_groupIds << branches.text(0, k);
        cmbGroupId->addItem(branches.text(1, k));
        if (modify && branches.text(0, k) == m_strGroupId)
            chosen = k;
    }
    ResultShape readerTypes;
    gSql = QStringLiteral(" SELECT redr_type_code,redr_type_name FROM reader_type "
                          " WHERE code_use_flag='1' ORDER BY redr_type_code ");
    if (LIB_DB_Select(gSql, readerTypes) != 0) {
        ShowDbError();
        return false;
    }
    ResultShape circTypes;
    gSql = QStringLiteral(" SELECT circ_type_code,circ_type_name FROM circ_type_code "
                          " WHERE code_use_flag='1' ORDER BY circ_type_code ");
    if (LIB_DB_Select(gSql, circTypes) != 0) {
        ShowDbError();
        return false;
    }
    setWindowTitle((modify ? QStringLiteral("修改") : QStringLiteral("新增")) + u'-' + kCaption);
    if (cmbGroupId->count() > 0)
        cmbGroupId->setCurrentIndex(chosen);
    loadPicker(kReaderTypes, readerTypes, modify ? m_strRedrTypeCode : QString());
    loadPicker(kCircTypes, circTypes, modify ? m_strCircTypeCode : QString());
    if (modify) {
        txtMaxLendQty->setText(m_loaded.found ? StoredNumberText(m_loaded.value(3)) : QString::number(m_intMaxLendQty));
        m_shownLimit = txtMaxLendQty->text();
        // Only the limit of a stored rule changes: its branch and lists are its key.
        SetFieldReadOnly(cmbGroupId, true);
        for (TwoListPicker* picker : pickers)
            picker->setReadOnly(true);
    }
    sstGroupRule->setCurrentIndex(kReaderTypes);
    return true;
}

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
    picker->setAllChecked(stored == QLatin1String("*"));
    picker->disableButtons();
}

std::optional<QString> frmGroupRuleNew::limitValue()
{
    if (m_intMode == kModify && m_loaded.found && txtMaxLendQty->text() == m_shownLimit)
        return StoredValueSql(m_loaded.value(3));
    QString digits;
    if (!TypedNumberStorable(txtMaxLendQty, QStringLiteral("最大借阅册数"), m_limitColumn, &digits))
        return std::nullopt;
    return digits.isEmpty() ? QStringLiteral("0") : digits; // an empty field saves 0
}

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
        if (branch < 0 || branch >= m_groupIds.size()) {
            MsgBox(QStringLiteral("虚拟分馆不能为空。"), PromptButtons::Ok, PromptIcon::Warning, windowTitle());
            return;
        }
    }
    // A change is matched by the key the list handed over, the texts as stored: lists rebuilt from
    // the boxes would miss a rule stored in another order or naming a type no longer in use.
    const QString groupId = modify ? m_strGroupId : m_groupIds.value(cmbGroupId->currentIndex());
    const QString readers = modify ? m_strRedrTypeCode : chosenCodes(kReaderTypes);
    const QString circTypes = modify ? m_strCircTypeCode : chosenCodes(kCircTypes);
    const std::optional<QString> limit = limitValue();
    if (!limit)
        return;
    const QString where = modify
        ? QStringLiteral(" WHERE ") + m_loaded.condition
        : QStringLiteral(" WHERE r_group_id=") + QuoteSqlText(groupId) + QStringLiteral(" AND redr_type_code_r=")
            + QuoteSqlText(readers) + QStringLiteral(" AND circ_type_code_r=") + QuoteSqlText(circTypes);

    BusyPointer busy;
    // Two workstations adding one rule to a branch at once would each count before the other's row is
    // stored, and the branch would end with two limits. Every write of a branch's rules locks the
    // branch's row first and counts under that lock.
    bool gone = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (RequireRowStored(QStringLiteral("loca_group"), QStringLiteral("group_id=") + QuoteSqlText(groupId),
                QStringLiteral("虚拟分馆“%1”").arg(cmbGroupId->currentText()), refusal)
            < 0)
            return -1;
        gone = bool(refusal);
        if (gone)
            return 0;
        if (modify) {
            // The rule as the dialog read it: a limit another workstation set meanwhile is not
            // written over.
            const int found = m_loaded.found ? LockRowsForCheck(m_loaded.table, m_loaded.condition) : 0;
            if (found < 0)
                return -1;
            if (found == 0) {
                gone = true;
                refusal = RefuseWith(DeletedElsewhereMessage(QStringLiteral("该规则")));
                return 0;
            }
            return RequireRowAsLoaded(m_loaded, QStringLiteral("该规则"), refusal);
        }
        if (LockTableForCheck(QStringLiteral("group_rule_comp")) < 0)
            return -1;
        ResultShape count;
        gSql = QStringLiteral(" SELECT count(*) FROM group_rule_comp ") + where;
        if (LIB_DB_Select(gSql, count) != 0)
            return -1;
        if (LeadingNumber(count.text(0, 0)) > 0) {
            refusal = [this] {
                MsgBox(QStringLiteral("该规则已经存在。"), PromptButtons::Ok, PromptIcon::Warning, windowTitle());
            };
            return 0;
        }
        // The circulation types the new rule names are still stored, and stay until the commit.
        return RequireCodesStored(QStringLiteral("circ_type_code"), QStringLiteral("circ_type_code"),
            CodeListCodes(circTypes), QStringLiteral("流通类型"), refusal);
    };
    const auto write = [&] {
        if (modify)
            gSql = QStringLiteral(" UPDATE group_rule_comp SET ") + QStringLiteral(" max_lend_qty=") + *limit + where;
        else
            gSql = QStringLiteral(
                       " INSERT INTO group_rule_comp(r_group_id,redr_type_code_r,circ_type_code_r,max_lend_qty) "
                       "VALUES( ")
                + QuoteSqlText(groupId) + u',' + QuoteSqlText(readers) + u',' + QuoteSqlText(circTypes) + u',' + *limit
                + u')';
        return LIB_DB_Execute(gSql, 0);
    };
    const GuardedWrite written = WriteChecked(check, write);
    if (written == GuardedWrite::Refused && modify) {
        // Gone: nothing to change. Changed: the limit as it is now. The list shows what is stored.
        m_list.Form_Load();
        if (gone || !m_loaded.found
            || LoadRowAsStored(m_loaded.table, m_loaded.columns, m_loaded.condition, m_loaded) < 0 || !m_loaded.found) {
            reject();
            return;
        }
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
    if (written != GuardedWrite::Written)
        return;
    m_list.Form_Load();
    accept();
}
