#include "locations/frmCloseDayEdit.h"

#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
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
    for (int i = 0; i < 4; ++i) {
        txtCloseDayEdit[i]->setText(m_loaded.value(i + 1).toString());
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

// A new period for each selected location, all or none. Under the lock of location_lst (taken first,
// as in every write of the locations) each location must still be stored, or the period would hang on
// a code no location has; and under the lock of close_day none of them may have a period of the same
// begin day already, which the procedure would overwrite (one another workstation stored since the
// grid was read counts too). The periods are read back as written, for the extension. False when
// refused or failed (said so); a location gone closes the dialog with the list read again.
bool frmCloseDayEdit::addPeriods(const CloseDayInput& input, int days)
{
    const QList<int> entries = m_window.selectedLocationEntries();
    bool locationGone = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
            return -1;
        for (int entry : entries) {
            const QString code = m_varloca2.codes.value(entry);
            if (RequireRowStored(QStringLiteral("location_lst"), LocationCondition(code),
                    QStringLiteral("馆藏地“%1”").arg(m_varloca2.names.value(entry)), refusal)
                < 0)
                return -1;
            if (refusal) {
                locationGone = true;
                return 0;
            }
        }
        for (int entry : entries) {
            const QString code = m_varloca2.codes.value(entry);
            const QString message = entries.size() == 1
                ? QStringLiteral("E该馆藏地已有起始日为%1的闭馆日！").arg(input.beginDay)
                : QStringLiteral("E馆藏地“%1”已有起始日为%2的闭馆日！")
                      .arg(m_varloca2.names.value(entry), input.beginDay);
            if (RequireNoRow(
                    QStringLiteral("close_day"), CloseDayCondition(code, input.beginDay), RefuseWith(message), refusal)
                < 0)
                return -1;
            if (refusal)
                break;
        }
        return 0;
    };
    QStringList calls;
    for (int entry : entries)
        calls << CloseDayCall(m_varloca2.codes.value(entry), input, days);
    const auto writes = [&]() -> short {
        if (CallEach(calls) < 0)
            return -1;
        m_added.clear();
        for (int entry : entries) {
            LoadedRow period;
            if (LoadRowAsStored(QStringLiteral("close_day"), CloseDayColumns(),
                    CloseDayCondition(m_varloca2.codes.value(entry), input.beginDay), period)
                < 0)
                return -1;
            m_added << period;
        }
        return 0;
    };
    GuardedWrite written;
    {
        BusyPointer busy;
        written = WriteChecked(check, writes);
    }
    if (locationGone) {
        reject();
        m_window.reloadCloseDayLocations();
    }
    return written == GuardedWrite::Written;
}

// The period is changed where the operator changed it, by its key as stored, every other value kept.
// Under the lock of close_day (after location_lst's): the period this dialog was opened on must still be
// as read, and a new begin day must not be another period's. False when refused or failed (said so);
// a period deleted or changed meanwhile closes the dialog with the grid read again.
bool frmCloseDayEdit::modifyPeriod(const CloseDayInput& input, const CloseDayEdits& edits, int days)
{
    const QString location = m_loaded.value(0).toString();
    const QString oldBeginDay = m_loaded.value(1).toString();
    bool gone = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0 || LockTableForCheck(QStringLiteral("close_day")) < 0
            || RequireRowAsLoaded(m_loaded, QStringLiteral("起始日为%1的闭馆日").arg(oldBeginDay), refusal) < 0)
            return -1;
        gone = bool(refusal);
        if (gone || !edits.beginDay || input.beginDay == oldBeginDay)
            return 0;
        ResultShape found;
        if (LIB_DB_Select(QStringLiteral(" SELECT close_bgn_day FROM close_day WHERE ")
                    + CloseDayCondition(location, input.beginDay),
                found)
            < 0)
            return -1;
        if (found.recordCount() > 0)
            refusal
                = RefuseWith(QStringLiteral("E该馆藏地已有起始日为%1的闭馆日，不能修改为这一天！").arg(input.beginDay));
        return 0;
    };
    QStringList columns;
    QVariantList values;
    if (edits.beginDay) {
        columns << QStringLiteral("close_bgn_day");
        values << input.beginDay;
    }
    if (edits.endDay) {
        columns << QStringLiteral("close_end_day");
        values << input.endDay;
    }
    if (edits.extDays) {
        columns << QStringLiteral("ext_days");
        values << qlonglong(days);
    }
    if (edits.remark) {
        columns << QStringLiteral("remark");
        values << (input.remark.isEmpty() ? QVariant() : QVariant(input.remark));
    }
    GuardedWrite written;
    {
        BusyPointer busy;
        written = WriteChecked(check, [&] { return WriteChangedColumns(m_loaded, columns, values); });
    }
    if (gone) {
        m_window.ShowSpread2();
        reject();
    }
    return written == GuardedWrite::Written;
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
    const QString dueDay = NewDueDate(ReadCloseDay(endDay), days);
    QStringList calls;
    for (const LoadedRow& period : m_added)
        calls << LoanExtensionCall(beginDay, endDay, dueDay, period.value(0).toString());
    bool changed = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
            return -1;
        for (const LoadedRow& period : m_added) {
            if (RequireRowAsLoaded(period, QStringLiteral("起始日为%1的闭馆日").arg(beginDay), refusal) < 0)
                return -1;
            if (refusal) {
                changed = true;
                break;
            }
        }
        return 0;
    };
    GuardedWrite written;
    {
        BusyPointer busy;
        written = WriteChecked(check, [&] { return CallEach(calls); });
    }
    if (changed)
        m_window.ShowSpread2();
    if (written == GuardedWrite::Written)
        ShowMessage(QStringLiteral("ICM002"));
}
