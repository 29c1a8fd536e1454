#include "locations/frmCampusEdit.h"

#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/WindowHelpers.h"
#include "locations/LocationDetails.h"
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
// campus.campus_name and campus_remark, in GBK bytes.
constexpr int kNameBytes = 20;
constexpr int kRemarkBytes = 100;

// A typed text as the campus table stores it: trimmed, NULL when nothing is left.
QVariant storedText(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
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
    txtCampusName->setMaxLength(kNameBytes);
    txtCampusRemark->setObjectName(QStringLiteral("txtCampusRemark"));
    txtCampusRemark->setMaxLength(kRemarkBytes);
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
    fillTakeLocations();
    setWindowTitle((m_intMode == 0 ? QStringLiteral("新增") : QStringLiteral("修改")) + QStringLiteral("-") + kCaption);
    if (m_intMode == 1) {
        // Only a campus that was read can be changed: the save compares the row it read.
        if (LoadRowAsStored(QStringLiteral("campus"), CampusColumns(), CampusCondition(m_strCampusCode), m_loaded)
            < 0) {
            ShowDbError();
            return false;
        }
        if (!m_loaded.found) {
            campusVanished();
            return false;
        }
        txtCampusCode->setText(m_loaded.value(0).toString());
        txtCampusName->setText(m_loaded.value(1).toString());
        txtCampusRemark->setText(m_loaded.value(2).toString());
        showTakeLocation(m_loaded.value(3));
    }
    if (cmbTakeLocation->currentIndex() < 0)
        cmbTakeLocation->setCurrentIndex(cmbTakeLocation->count() - 1);
    m_shownName = txtCampusName->text();
    m_shownRemark = txtCampusRemark->text();
    m_shownTake = cmbTakeLocation->currentIndex();
    return true;
}

// The cached locations, each with its code, and "<不使用>" (no location) last.
void frmCampusEdit::fillTakeLocations()
{
    cmbTakeLocation->clear();
    for (int i = 0; i < gLocations.recordCount(); ++i)
        cmbTakeLocation->addItem(gLocations.text(1, i), gLocations.text(0, i));
    cmbTakeLocation->addItem(kNoLocation);
    cmbTakeLocation->setCurrentIndex(-1);
}

// A stored pick-up location the list does not offer (a code no location has, or one stored in
// another form) is shown by its code and kept.
void frmCampusEdit::showTakeLocation(const QVariant& stored)
{
    if (stored.isNull())
        return;
    const QString code = stored.toString();
    int index = cmbTakeLocation->findData(code);
    if (index < 0) {
        index = 0;
        cmbTakeLocation->insertItem(index, code, code);
    }
    cmbTakeLocation->setCurrentIndex(index);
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

QVariant frmCampusEdit::takeLocationCode() const
{
    return cmbTakeLocation->currentData();
}

void frmCampusEdit::cmdOK_Click()
{
    const QString name = txtCampusName->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("E校区名称不能为空！"));
        return;
    }
    const bool isNew = m_intMode == 0;
    CampusChange change;
    change.name = isNew || txtCampusName->text() != m_shownName;
    change.remark = isNew || txtCampusRemark->text() != m_shownRemark;
    change.take = isNew || cmbTakeLocation->currentIndex() != m_shownTake;
    StorableTextRule nameRule;
    nameRule.form = StoredForm::Trimmed;
    nameRule.maxBytes = kNameBytes;
    StorableTextRule remarkRule = nameRule;
    remarkRule.maxBytes = kRemarkBytes;
    if ((change.name && !BoxTextStorable(txtCampusName, QStringLiteral("校区名称"), nameRule))
        || (change.remark && !BoxTextStorable(txtCampusRemark, QStringLiteral("校区说明"), remarkRule)))
        return;
    const QString code = isNew ? txtCampusCode->text().trimmed() : m_strCampusCode;
    CampusRefusal refused = CampusRefusal::None;
    bool written = false;
    {
        BusyPointer busy;
        written = writeCampus(code, change, &refused);
    }
    if (refused == CampusRefusal::Reload) {
        reject();
        campusVanished();
        return;
    }
    if (refused == CampusRefusal::LocationGone) {
        // The pick-up list shows the locations as they are now; the operator chooses again.
        ReloadCodeTable(CodeTable::Locations);
        const QVariant stored = m_loaded.value(3);
        fillTakeLocations();
        showTakeLocation(stored);
        if (cmbTakeLocation->currentIndex() < 0)
            cmbTakeLocation->setCurrentIndex(cmbTakeLocation->count() - 1);
        m_shownTake = cmbTakeLocation->currentIndex();
        return;
    }
    if (!written)
        return;
    m_campus.intInitForm();
    accept();
}

// The writes of OK in one transaction; false after a failure (reported) or a refusal (said so, and
// *refused says what the dialog does next) with nothing written. The lock of location_lst comes first,
// as in every write of locations and campuses, then the campus table's, so that no other workstation
// takes the code or the name, deletes or changes the campus, or deletes its pick-up location before
// the commit: locations name their campus by its name, and two campuses of one name would leave them
// ambiguous. A change writes only what the operator changed: the name goes to the campus's locations
// too.
bool frmCampusEdit::writeCampus(const QString& code, const CampusChange& change, CampusRefusal* refused)
{
    const QString name = txtCampusName->text().trimmed();
    const QVariant remark = storedText(txtCampusRemark->text());
    const QVariant take = takeLocationCode();
    const bool isNew = m_intMode == 0;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0 || LockTableForCheck(QStringLiteral("campus")) < 0)
            return -1;
        if (isNew) {
            ResultShape found;
            gSql = QStringLiteral(" SELECT campus_code FROM campus WHERE ") + CampusCondition(code);
            if (LIB_DB_SelectAsStored(gSql, found) < 0)
                return -1;
            if (found.recordCount() > 0) {
                refusal = RefuseWith(QStringLiteral("E校区代码已经存在！"));
                return 0;
            }
        } else {
            if (RequireRowAsLoaded(m_loaded, QStringLiteral("校区“%1”").arg(code), refusal) < 0)
                return -1;
            if (refusal) {
                *refused = CampusRefusal::Reload;
                return 0;
            }
        }
        if (change.name) {
            ResultShape found;
            gSql = QStringLiteral(" SELECT campus_code FROM campus WHERE campus_name=") + QuoteSqlText(name)
                + QStringLiteral(" AND campus_code<>") + QuoteSqlText(code);
            if (LIB_DB_Select(gSql, found) < 0)
                return -1;
            if (found.recordCount() > 0) {
                refusal = RefuseWith(QStringLiteral("E校区名称已经存在！"));
                return 0;
            }
        }
        if (change.take && !take.isNull()) {
            const QString location = take.toString();
            if (RequireRowStored(QStringLiteral("location_lst"), LocationCondition(location),
                    QStringLiteral("馆藏地“%1”").arg(cmbTakeLocation->currentText()), refusal)
                < 0)
                return -1;
            if (refusal)
                *refused = CampusRefusal::LocationGone;
        }
        return 0;
    };
    const auto writes = [&]() -> short {
        if (isNew) {
            gSql = QStringLiteral(
                "INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) VALUES (?, ?, ?, ?)");
            return LIB_DB_ExecuteArgs(gSql, { code, name, remark, take });
        }
        QStringList columns;
        QVariantList values;
        if (change.name) {
            columns << QStringLiteral("campus_name");
            values << name;
        }
        if (change.remark) {
            columns << QStringLiteral("campus_remark");
            values << remark;
        }
        if (change.take) {
            columns << QStringLiteral("take_location");
            values << take;
        }
        if (WriteChangedColumns(m_loaded, columns, values) < 0)
            return -1;
        if (!change.name)
            return 0;
        gSql = QStringLiteral(" UPDATE location_lst SET location_dept=") + QuoteSqlText(name)
            + QStringLiteral(" WHERE location_property=") + QuoteSqlText(code);
        return LIB_DB_Execute(gSql, 0);
    };
    return WriteChecked(check, writes) == GuardedWrite::Written;
}
