#include "locations/frmCloseDayEdit.h"

#include "core/ErrorReporter.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/StoppedJob.h"
#include "core/StorableText.h"
#include "core/SysParams.h"
#include "core/WindowHelpers.h"
#include "locations/LocationDetails.h"
#include "locations/OpenCloseRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("闭馆日");
constexpr int kRemarkBytes = 100; // close_day.remark

} // namespace

frmCloseDayEdit::frmCloseDayEdit(frmOpenClose& window)
    : QDialog(&window)
    , m_window(window)
{
    setObjectName(QStringLiteral("frmCloseDayEdit"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* fields = new QGridLayout;
    const char* const labels[] = { "闭馆起始日：", "闭馆截至日：", "延期天数：", "说    明：" };
    for (int i = 0; i < 4; ++i) {
        auto* box = new LibText;
        box->setObjectName(QStringLiteral("txtCloseDayEdit_%1").arg(i));
        txtCloseDayEdit << box;
        auto* label = new QLabel(QString::fromUtf8(labels[i]));
        label->setObjectName(QStringLiteral("lblCloseDayEdit_%1").arg(i));
        fields->addWidget(label, i, 0);
        fields->addWidget(box, i, 1);
    }
    txtCloseDayEdit[0]->setTextMask(QStringLiteral("####-##-##"));
    txtCloseDayEdit[1]->setTextMask(QStringLiteral("####-##-##"));
    txtCloseDayEdit[2]->setTextMask(QStringLiteral("##"));
    txtCloseDayEdit[3]->setMaxLength(kRemarkBytes);
    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOk"));
    cmdOk = okCancel.ok;
    cmdCancel = okCancel.cancel;
    cmdOk->setText(QStringLiteral("确认(&O)"));
    cmdCancel->setText(QStringLiteral("取消(&C)"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdOk, &QPushButton::clicked, this, &frmCloseDayEdit::cmdOk_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(okCancel.row);
    setMinimumWidth(320);
}

void frmCloseDayEdit::ShowModal()
{
    Form_Load();
    CenterForm(this);
    exec();
}

void frmCloseDayEdit::Form_Load()
{
    if (m_intMode == CloseDayMode::New) {
        setWindowTitle(kCaption + QStringLiteral("-新增"));
        for (LibText* box : txtCloseDayEdit)
            box->clear();
        return;
    }
    setWindowTitle(kCaption + QStringLiteral("-修改"));
    // The period as the grid read it: its values as stored, which a change compares and keeps.
    m_loaded = m_window.periodAsShown(m_window.spdCloseDay->activeRow());
    m_shown.clear();
    const QString values[] = { m_loaded.beginDay, m_loaded.endDay, m_loaded.extDays, m_loaded.remark };
    for (int i = 0; i < 4; ++i) {
        txtCloseDayEdit[i]->setText(values[i]);
        m_shown << txtCloseDayEdit[i]->text();
    }
}

QStringList frmCloseDayEdit::selectedCodes() const
{
    QStringList codes;
    for (int entry : m_window.selectedLocationEntries())
        codes << m_varloca2.codes.value(entry);
    return codes;
}

void frmCloseDayEdit::cmdOk_Click()
{
    CloseDayInput input { txtCloseDayEdit[0]->text(), txtCloseDayEdit[1]->text(), txtCloseDayEdit[2]->text(),
        txtCloseDayEdit[3]->text() };
    CloseDayEdits edits;
    if (m_intMode == CloseDayMode::Modify) {
        edits = CloseDayEdits { input.beginDay != m_shown.value(0), input.endDay != m_shown.value(1),
            input.extDays != m_shown.value(2), input.remark != m_shown.value(3) };
        // Nothing changed: nothing to write, whatever is stored.
        if (!edits.any()) {
            accept();
            return;
        }
    } else {
        edits = CloseDayEdits { true, true, true, true };
    }
    int days = 0;
    const QString fault = m_intMode == CloseDayMode::Modify ? CheckCloseDayChange(input, edits, &days)
                                                            : CheckCloseDayInput(input, &days);
    if (!fault.isEmpty()) {
        ShowMessage(fault);
        return;
    }
    StorableTextRule remark;
    remark.maxBytes = kRemarkBytes;
    if (edits.remark && !BoxTextStorable(txtCloseDayEdit[3], QStringLiteral("说明"), remark))
        return;
    if (edits.beginDay)
        txtCloseDayEdit[0]->setText(input.beginDay);
    if (edits.endDay)
        txtCloseDayEdit[1]->setText(input.endDay);
    const QStringList codes = selectedCodes();
    if (m_intMode == CloseDayMode::Modify) {
        if (!modifyPeriod(input, edits, days))
            return;
    } else {
        if (codes.isEmpty()) {
            ShowMessage(QStringLiteral("E馆藏地不能为空！"));
            return;
        }
        if (!addPeriods(input, days))
            return;
    }
    if (codes.size() == 1) {
        m_window.ShowSpread2();
        m_window.m_strBeginDay = input.beginDay;
    }
    if (m_intMode == CloseDayMode::New)
        ExtendLoansTemporarily(input.beginDay, input.endDay, days);
    accept();
}

// A new period for each selected location, all or none; the periods as written are kept for the
// extension. False when refused or failed (said so); a location gone closes the dialog with the list
// read again.
bool frmCloseDayEdit::addPeriods(const CloseDayInput& input, int days)
{
    CloseDayLocations chosen;
    for (int entry : m_window.selectedLocationEntries()) {
        chosen.codes << m_varloca2.codes.value(entry);
        chosen.names << m_varloca2.names.value(entry);
    }
    CloseDayAddResult added;
    {
        BusyPointer busy;
        added = AddClosingPeriods(chosen, input, days, m_added);
    }
    if (added == CloseDayAddResult::LocationGone) {
        reject();
        m_window.reloadCloseDayLocations();
    }
    return added == CloseDayAddResult::Added;
}

// The period is changed where the operator changed it. False when refused or failed (said so); a
// period deleted or changed meanwhile closes the dialog with the grid read again.
bool frmCloseDayEdit::modifyPeriod(const CloseDayInput& input, const CloseDayEdits& edits, int days)
{
    CloseDayModifyResult modified;
    {
        BusyPointer busy;
        modified = ModifyClosingPeriod(m_loaded, input, edits, days);
    }
    if (modified == CloseDayModifyResult::Gone) {
        m_window.ShowSpread2();
        reject();
    }
    return modified == CloseDayModifyResult::Modified;
}

// The loans falling due in the periods just stored are extended only while those periods are as they
// were written: one another workstation changed or deleted meanwhile (with its location, say) extends
// nothing, and the grid is read again.
void frmCloseDayEdit::ExtendLoansTemporarily(const QString& beginDay, const QString& endDay, int days)
{
    if (!CheckRight(QStringLiteral("4017"), 0, true))
        return;
    if (MsgBox(QStringLiteral(
                   "是否要对选定的馆藏地进行临时延期？如果选择否，则以后也可以在流通业务管理统计模块进行相同的操作。"),
            PromptButtons::YesNo, PromptIcon::Question, QStringLiteral("临时延期"), PromptAnswer::No)
        != PromptAnswer::Yes)
        return;
    LoanExtensionResult extended;
    {
        BusyPointer busy;
        extended = ExtendLoansOverPeriods(m_added, beginDay, endDay, days);
    }
    if (extended == LoanExtensionResult::PeriodChanged)
        m_window.ShowSpread2();
    if (extended == LoanExtensionResult::Extended)
        ShowMessage(QStringLiteral("ICM002"));
    if (extended == LoanExtensionResult::Failed) {
        // The locations are extended in one transaction: a failure extended none of them.
        JobWords words;
        words.verb = QStringLiteral("延期");
        words.unit = QStringLiteral("个");
        words.noun = QStringLiteral("馆藏地");
        words.closing = QStringLiteral("闭馆日已经保存；可以以后在流通业务管理统计模块进行临时延期。");
        ReportStoppedJob(StoppedJobText(
            QStringLiteral("临时延期"), FailureCause(), QString(), JobTally { 0, 0, 0, int(m_added.size()) }, words));
    }
}
