#include "locations/frmCloseDayEdit.h"

#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/SysParams.h"
#include "core/WindowHelpers.h"
#include "locations/OpenCloseRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("闭馆日");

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
    txtCloseDayEdit[3]->setMaxLength(100);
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
    if (m_intMode == 0) {
        setWindowTitle(kCaption + QStringLiteral("-新增"));
        for (LibText* box : txtCloseDayEdit)
            box->clear();
        return;
    }
    setWindowTitle(kCaption + QStringLiteral("-修改"));
    const DataGrid& grid = *m_window.spdCloseDay;
    const int row = grid.activeRow();
    for (int i = 0; i < 4; ++i)
        txtCloseDayEdit[i]->setText(grid.text(row, i + 1));
    m_oldBeginDay = grid.text(row, 1);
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
    int days = 0;
    const QString fault = CheckCloseDayInput(input, &days);
    if (!fault.isEmpty()) {
        ShowMessage(fault);
        return;
    }
    if (!BoxTextStorable(txtCloseDayEdit[3], QStringLiteral("说明")))
        return;
    txtCloseDayEdit[0]->setText(input.beginDay);
    txtCloseDayEdit[1]->setText(input.endDay);
    const QStringList codes = selectedCodes();
    if (m_intMode == 1) {
        if (!modifyPeriod(input, days))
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
    if (m_intMode == 0)
        ExtendLoansTemporarily(input.beginDay, input.endDay, days);
    accept();
}

// A new period for each selected location, all or none. The procedure would overwrite a period of
// the same begin day, so under the lock of close_day none of the locations may have one already (a
// period another workstation stored since the grid was read counts too). False when refused or failed
// (said so).
bool frmCloseDayEdit::addPeriods(const CloseDayInput& input, int days)
{
    const QList<int> entries = m_window.selectedLocationEntries();
    const auto check = [&](WriteRefusal& refusal) -> short {
        for (int entry : entries) {
            const QString code = m_varloca2.codes.value(entry);
            const QString message = entries.size() == 1
                ? QStringLiteral("E该馆藏地已有起始日为%1的闭馆日！").arg(input.beginDay)
                : QStringLiteral("E馆藏地“%1”已有起始日为%2的闭馆日！")
                      .arg(m_varloca2.names.value(entry), input.beginDay);
            if (RequireNoRow(QStringLiteral("close_day"),
                    QStringLiteral("location=") + QuoteSqlText(code) + QStringLiteral(" AND close_bgn_day=")
                        + QuoteSqlText(input.beginDay),
                    RefuseWith(message), refusal)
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
    BusyPointer busy;
    return WriteChecked(check, [&] { return CallEach(calls); }) == GuardedWrite::Written;
}

// The period is rewritten under its new begin day. Under the lock of close_day: the period this
// dialog was opened on must still be stored, and a new begin day must not be another period's, whose
// row the procedure would overwrite. False when refused or failed (said so); a period deleted
// meanwhile closes the dialog with the grid read again.
bool frmCloseDayEdit::modifyPeriod(const CloseDayInput& input, int days)
{
    const QString location = m_varloca2.codes.value(m_window.currentLocationEntry());
    const QString where
        = QStringLiteral(" WHERE location=") + QuoteSqlText(location) + QStringLiteral(" AND close_bgn_day=");
    bool gone = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("close_day")) < 0)
            return -1;
        ResultShape found;
        gSql = QStringLiteral(" SELECT close_bgn_day FROM close_day") + where + QuoteSqlText(m_oldBeginDay);
        if (LIB_DB_Select(gSql, found) < 0)
            return -1;
        if (found.recordCount() == 0) {
            gone = true;
            refusal = RefuseWith(DeletedElsewhereMessage(QStringLiteral("起始日为%1的闭馆日").arg(m_oldBeginDay)));
            return 0;
        }
        if (input.beginDay == m_oldBeginDay)
            return 0;
        gSql = QStringLiteral(" SELECT close_bgn_day FROM close_day") + where + QuoteSqlText(input.beginDay);
        if (LIB_DB_Select(gSql, found) < 0)
            return -1;
        if (found.recordCount() > 0)
            refusal
                = RefuseWith(QStringLiteral("E该馆藏地已有起始日为%1的闭馆日，不能修改为这一天！").arg(input.beginDay));
        return 0;
    };
    const auto writes = [&] {
        gSql = DeleteCloseDaySql(CloseDayDelete::BeginDayOfLocation, location, m_oldBeginDay);
        if (LIB_DB_Execute(gSql, 0) < 0)
            return short(-1);
        gSql = CloseDayCall(location, input, days);
        return LIB_DB_CallProc(gSql, 0);
    };
    GuardedWrite written;
    {
        BusyPointer busy;
        written = WriteChecked(check, writes);
    }
    if (gone) {
        m_window.ShowSpread2();
        reject();
    }
    return written == GuardedWrite::Written;
}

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
    for (const QString& code : selectedCodes())
        calls << LoanExtensionCall(beginDay, endDay, dueDay, code);
    {
        BusyPointer busy;
        if (WriteOrReport([&] { return CallEach(calls); }) != 0)
            return;
    }
    ShowMessage(QStringLiteral("ICM002"));
}
