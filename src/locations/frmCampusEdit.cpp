#include "locations/frmCampusEdit.h"

#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/WindowHelpers.h"
#include "locations/frmCampus.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/LibText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("校区管理");
const QString kNoLocation = QStringLiteral("<不使用>");

QString campusRowSql(const QString& code)
{
    return QStringLiteral(" SELECT campus_code,campus_name,campus_remark,take_location FROM campus WHERE campus_code=")
        + QuoteSqlText(code);
}

} // namespace

frmCampusEdit::frmCampusEdit(frmCampus& campus, QWidget* parent)
    : QDialog(parent ? parent : &campus)
    , txtCampusCode(new LibText(this))
    , txtCampusName(new LibText(this))
    , txtCampusRemark(new LibText(this))
    , cmbTakeLocation(new QComboBox(this))
    , m_campus(campus)
{
    setObjectName(QStringLiteral("frmCampusEdit"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    txtCampusCode->setObjectName(QStringLiteral("txtCampusCode"));
    txtCampusCode->setTextMask(QStringLiteral("##"));
    SetFieldReadOnly(txtCampusCode, true);
    txtCampusName->setObjectName(QStringLiteral("txtCampusName"));
    txtCampusName->setMaxLength(20);
    txtCampusRemark->setObjectName(QStringLiteral("txtCampusRemark"));
    txtCampusRemark->setMaxLength(100);
    cmbTakeLocation->setObjectName(QStringLiteral("cmbTakeLocation"));
    cmbTakeLocation->setEditable(false);
    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOK"));
    cmdOK = okCancel.ok;
    cmdCancel = okCancel.cancel;
    connect(cmdOK, &QPushButton::clicked, this, &frmCampusEdit::cmdOK_Click);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("校区代码："), txtCampusCode);
    form->addRow(QStringLiteral("校区名称："), txtCampusName);
    form->addRow(QStringLiteral("校区说明："), txtCampusRemark);
    form->addRow(QStringLiteral("取书地："), cmbTakeLocation);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancel.row);
}

bool frmCampusEdit::Form_Load()
{
    cmbTakeLocation->clear();
    for (int i = 0; i < gLocations.recordCount(); ++i)
        cmbTakeLocation->addItem(gLocations.text(1, i));
    cmbTakeLocation->addItem(kNoLocation);
    cmbTakeLocation->setCurrentIndex(-1);
    setWindowTitle((m_intMode == 0 ? QStringLiteral("新增") : QStringLiteral("修改")) + QStringLiteral("-") + kCaption);
    if (m_intMode == 1) {
        // Only a campus that was read can be changed: the save rewrites its locations by its code.
        ResultShape row;
        if (SelectOrReport(campusRowSql(m_strCampusCode), row) < 0)
            return false;
        if (row.recordCount() == 0) {
            campusVanished();
            return false;
        }
        txtCampusCode->setText(row.text(0, 0));
        txtCampusName->setText(row.text(1, 0));
        txtCampusRemark->setText(row.text(2, 0));
        cmbTakeLocation->setCurrentIndex(FindCodeIndex(gLocations, row.text(3, 0)));
    }
    if (cmbTakeLocation->currentIndex() < 0)
        cmbTakeLocation->setCurrentIndex(cmbTakeLocation->count() - 1);
    return true;
}

void frmCampusEdit::ShowModal()
{
    CenterForm(this);
    exec();
}

// Another workstation deleted the campus: the editor shows its campuses as they are now.
void frmCampusEdit::campusVanished()
{
    m_campus.intInitForm();
}

QString frmCampusEdit::takeLocationCode() const
{
    const int index = cmbTakeLocation->currentIndex();
    if (index < 0 || index > cmbTakeLocation->count() - 2 || index >= gLocations.recordCount())
        return QString();
    return gLocations.text(0, index);
}

void frmCampusEdit::cmdOK_Click()
{
    const QString name = txtCampusName->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("E校区名称不能为空！"));
        return;
    }
    StorableTextRule trimmed;
    trimmed.form = StoredForm::Trimmed;
    if (!BoxTextStorable(txtCampusName, QStringLiteral("校区名称"), trimmed)
        || !BoxTextStorable(txtCampusRemark, QStringLiteral("校区说明"), trimmed))
        return;
    const QString code = txtCampusCode->text().trimmed();
    const QString remark = txtCampusRemark->text().trimmed();
    bool vanished = false;
    {
        BusyPointer busy;
        if (!writeCampus(code, name, remark, &vanished))
            return;
    }
    if (vanished) {
        reject();
        campusVanished();
        return;
    }
    m_campus.intInitForm();
    accept();
}

// The writes of OK in one transaction; false after a failure (reported, or refused) with nothing
// written. A campus gone since the dialog opened is left alone (*vanished, said so). The checks run
// under the lock of the campus table, so that no other workstation takes the code or the name, or
// deletes the campus, before the commit: locations name their campus by its name, and two campuses
// of one name would leave them ambiguous.
bool frmCampusEdit::writeCampus(const QString& code, const QString& name, const QString& remark, bool* vanished)
{
    const QString take = takeLocationCode();
    const QString takeValue = take.isEmpty() ? QStringLiteral("NULL") : QuoteSqlText(take);
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("campus")) < 0)
            return -1;
        ResultShape found;
        gSql = QStringLiteral(" SELECT campus_code FROM campus WHERE campus_code=") + QuoteSqlText(code);
        if (LIB_DB_Select(gSql, found) < 0)
            return -1;
        if (m_intMode == 0 && found.recordCount() > 0) {
            refusal = RefuseWith(QStringLiteral("E校区代码已经存在！"));
            return 0;
        }
        if (m_intMode != 0 && found.recordCount() == 0) {
            *vanished = true;
            refusal = RefuseWith(DeletedElsewhereMessage(QStringLiteral("校区“%1”").arg(code)));
            return 0;
        }
        gSql = QStringLiteral(" SELECT campus_code FROM campus WHERE campus_name=") + QuoteSqlText(name)
            + QStringLiteral(" AND campus_code<>") + QuoteSqlText(code);
        if (LIB_DB_Select(gSql, found) < 0)
            return -1;
        if (found.recordCount() > 0)
            refusal = RefuseWith(QStringLiteral("E校区名称已经存在！"));
        return 0;
    };
    QStringList writes;
    if (m_intMode == 0) {
        writes << QStringLiteral(" INSERT INTO campus(campus_code,campus_name,campus_remark,take_location) VALUES( ")
                + QuoteSqlText(code) + QStringLiteral(",") + QuoteSqlText(name) + QStringLiteral(",")
                + QuoteSqlText(remark) + QStringLiteral(",") + takeValue + QStringLiteral(")");
    } else {
        writes << QStringLiteral(" UPDATE campus SET ") + QStringLiteral(" campus_name=") + QuoteSqlText(name)
                + QStringLiteral(",") + QStringLiteral(" campus_remark=") + QuoteSqlText(remark)
                + QStringLiteral(" ,take_location=") + takeValue + QStringLiteral(" WHERE campus_code=")
                + QuoteSqlText(code);
        writes << QStringLiteral(" UPDATE location_lst SET ") + QStringLiteral(" location_dept=") + QuoteSqlText(name)
                + QStringLiteral(" WHERE location_property=") + QuoteSqlText(code);
    }
    const GuardedWrite written = WriteChecked(check, [&] { return ExecuteEach(writes); });
    return written == GuardedWrite::Written || (written == GuardedWrite::Refused && *vanished);
}
