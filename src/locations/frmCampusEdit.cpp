/*
 * Adds a campus or changes a stored one. The caller sets the mode and code, calls Form_Load, and
 * goes on to ShowModal only when that returns true. Form_Load fills the boxes and remembers what
 * they show; OK compares them with that snapshot to flag the edited fields, then passes a
 * CampusEntry to SaveCampus. The outcome decides whether the dialog closes, stays open or refills
 * its location list. The owning frmCampus is reloaded after a successful save and when the campus
 * turns out to be gone.
 */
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

// The dialog keeps a reference to the campus window, which must outlive it; the window is also the
// Qt parent when none is given.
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
    setWindowTitle((m_intMode == CampusMode::New ? QStringLiteral("新增") : QStringLiteral("修改"))
        + QStringLiteral("-") + kCaption);
    if (m_intMode == CampusMode::Modify) {
        // Only a campus that was read can be changed: the save compares the row it read.
        StoredCampus& campus = m_loaded;
        const short status = LoadCampus(m_strCampusCode, campus);
        if (status < 0) {
            ShowDbError();
            return false;
        }
        // A read that worked but matched no row is not a database error, so it takes its own path
        // and reloads the editor.
        if (!campus.found) {
            campusVanished();
            return false;
        }
        txtCampusCode->setText(campus.code);
        txtCampusName->setText(campus.name);
        txtCampusRemark->setText(campus.remark);
        showTakeLocation(campus.takeLocation);
    }
    // Still -1 for a new campus or a stored NULL: the last entry, "<不使用>", is chosen. With three
    // locations the list has four entries, so index 3.
    if (cmbTakeLocation->currentIndex() < 0)
        cmbTakeLocation->setCurrentIndex(cmbTakeLocation->count() - 1);
    // The snapshot is read back from the widgets, not from the record, so a text the box itself
    // altered does not count as an edit.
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
    // This entry carries no data, so takeLocationCode returns a null QVariant for it.
    cmbTakeLocation->addItem(kNoLocation);
    // Adding to an empty combo box selects its first item; without this reset the first location
    // would pass for a choice.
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
        // Inserted at the front so that "<不使用>" stays last, where the count() - 1 fallback expects
        // it. The code is both label and data, so a save hands back the same value.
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
    const bool isNew = m_intMode == CampusMode::New;
    CampusEntry entry;
    entry.mode = m_intMode;
    // A new campus flags every field: an empty remark equals the empty snapshot and would
    // otherwise look unchanged.
    entry.nameChanged = isNew || txtCampusName->text() != m_shownName;
    entry.remarkChanged = isNew || txtCampusRemark->text() != m_shownRemark;
    entry.takeChanged = isNew || cmbTakeLocation->currentIndex() != m_shownTake;
    StorableTextRule nameRule;
    nameRule.form = StoredForm::Trimmed;
    // The limit is in bytes: a Chinese character takes two in GBK, so ten of them fill the name.
    nameRule.maxBytes = kNameBytes;
    StorableTextRule remarkRule = nameRule;
    remarkRule.maxBytes = kRemarkBytes;
    // Only changed texts are checked, so an old remark that breaks the rule does not block a new
    // name.
    if ((entry.nameChanged && !BoxTextStorable(txtCampusName, QStringLiteral("校区名称"), nameRule))
        || (entry.remarkChanged && !BoxTextStorable(txtCampusRemark, QStringLiteral("校区说明"), remarkRule)))
        return;
    // Form_Load does not set the code box for a new campus, so the caller must have filled it.
    entry.code = isNew ? txtCampusCode->text().trimmed() : m_strCampusCode;
    entry.name = name;
    entry.remark = storedText(txtCampusRemark->text());
    entry.takeLocation = takeLocationCode();
    entry.takeLocationName = cmbTakeLocation->currentText();
    entry.loaded = m_loaded.row;
    CampusSaveResult saved;
    {
        BusyPointer busy;
        saved = SaveCampus(entry);
    }
    // The dialog closes before the editor reloads, as there is no row left to change.
    if (saved == CampusSaveResult::Vanished) {
        reject();
        campusVanished();
        return;
    }
    if (saved == CampusSaveResult::LocationGone) {
        // The pick-up list shows the locations as they are now; the operator chooses again.
        ReloadCodeTable(CodeTable::Locations);
        // The selection returns to the location read at load, not the one just refused; the typed
        // name and remark stay.
        const QVariant stored = m_loaded.takeLocation;
        fillTakeLocations();
        showTakeLocation(stored);
        if (cmbTakeLocation->currentIndex() < 0)
            cmbTakeLocation->setCurrentIndex(cmbTakeLocation->count() - 1);
        // Refilling can shift positions, so the old index could flag an untouched location as
        // changed.
        m_shownTake = cmbTakeLocation->currentIndex();
        return;
    }
    if (saved != CampusSaveResult::Saved)
        return;
    m_campus.intInitForm();
    accept();
}
