/*
 * Runs one modal dialog in two modes, taken from the list window's m_intMode. For a new computer
 * the boxes start empty; for a change, showWorkstation has to fill them before ShowModal. The OK
 * handler compares the boxes with what was shown, checks the texts, packs a WorkstationEntry and
 * hands it to a save function, whose result endOf reduces to the dialog's next step. The location
 * choices are copied from the list window's m_varLoca, so the list must be read again before
 * fillLocations when they have to be current.
 */
#include "operators/frmComputerEdit.h"

#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "operators/frmComputer.h"
#include "platform/widgets/LibText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("计算机管理");
// Host names are longer than the fifteen characters of old computer names; an IPv6 address takes 45.
// Both are the columns' widths in GBK bytes.
constexpr int kNameLength = 64;
constexpr int kIpLength = 45;

} // namespace

// The list window is held by reference and read during construction, so it must outlive the dialog
// and have its mode set beforehand. The controls must exist before Form_Load fills and locks them.
frmComputerEdit::frmComputerEdit(frmComputer& computer, QWidget* parent)
    : QDialog(parent ? parent : &computer)
    , m_computer(computer)
{
    setObjectName(QStringLiteral("frmComputerEdit"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    createControls();
    Form_Load();
}

void frmComputerEdit::createControls()
{
    txtName = new LibText;
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(kNameLength);
    cboLoca = new QComboBox;
    cboLoca->setObjectName(QStringLiteral("cboLoca"));
    cboLoca->setEditable(false);
    txtIp = new LibText;
    txtIp->setObjectName(QStringLiteral("txtIp"));
    txtIp->setMaxLength(kIpLength);
    // The order here fixes the indexes in lblCompProp, not the order on screen: the grid below
    // puts index 2 in its top row, then 0 and 1.
    for (const QString& caption :
        { QStringLiteral("所属馆藏地："), QStringLiteral("IP 地址："), QStringLiteral("计算机名称：") }) {
        auto* label = new QLabel(caption);
        label->setObjectName(QStringLiteral("lblCompProp_%1").arg(lblCompProp.size()));
        lblCompProp.append(label);
    }
    auto* fields = new QGridLayout;
    fields->addWidget(lblCompProp[2], 0, 0);
    fields->addWidget(txtName, 0, 1);
    fields->addWidget(lblCompProp[0], 1, 0);
    fields->addWidget(cboLoca, 1, 1);
    fields->addWidget(lblCompProp[1], 2, 0);
    fields->addWidget(txtIp, 2, 1);
    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOK"));
    cmdOK = okCancel.ok;
    cmdCancel = okCancel.cancel;
    connect(cmdOK, &QPushButton::clicked, this, &frmComputerEdit::cmdOK_Click);
    connect(txtName, &QLineEdit::editingFinished, this, &frmComputerEdit::normaliseName);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(okCancel.row);
    setMinimumWidth(360);
}

void frmComputerEdit::Form_Load()
{
    BusyPointer busy;
    fillLocations();
    if (m_computer.m_intMode == frmComputer::kNew)
        setWindowTitle(kCaption + QStringLiteral("-新增"));
    else if (m_computer.m_intMode == frmComputer::kModify)
        setWindowTitle(kCaption + QStringLiteral("-修改"));
    // Every mode but the new one locks the name, so an unexpected mode gets a locked box too;
    // cmdOK_Click then refuses to save in it.
    if (m_computer.m_intMode != frmComputer::kNew) {
        txtName->setReadOnly(true);
        QPalette palette = txtName->palette();
        palette.setColor(QPalette::Base, QColor(192, 192, 192));
        txtName->setPalette(palette);
    }
}

// The locations as the list last read them, each with its code as stored; none chosen.
void frmComputerEdit::fillLocations()
{
    cboLoca->clear();
    // The column comes before the record in these calls: column 1 is the name shown, column 0 the
    // code that chooseLocation searches for.
    const ResultShape& locations = m_computer.m_varLoca;
    for (int k = 0; k < locations.recordCount(); ++k)
        cboLoca->addItem(locations.text(1, k), locations.value(0, k).toString());
    // A combo box selects the first item added to it when empty; -1 undoes that, so a location is
    // never taken without a choice.
    cboLoca->setCurrentIndex(-1);
}

// A stored location the list does not offer (a code no location has) is shown by its code and kept.
void frmComputerEdit::chooseLocation(const QVariant& stored)
{
    // A workstation stored without a location leaves the index at -1. That is also the index
    // remembered as shown, so its address can be changed without a location being demanded.
    if (stored.isNull())
        return;
    int index = cboLoca->findData(stored.toString());
    if (index < 0) {
        // Inserting at 0 moves the other entries down by one, so an index remembered before this
        // call would point at the wrong location.
        index = 0;
        cboLoca->insertItem(index, stored.toString(), stored.toString());
    }
    cboLoca->setCurrentIndex(index);
}

void frmComputerEdit::showWorkstation(const LoadedRow& shown)
{
    m_loaded = shown;
    txtName->setText(shown.value(1).toString());
    chooseLocation(shown.value(0));
    txtIp->setText(shown.value(2).toString());
    // Both values are read back from the controls, not from the row: if a box altered the text it
    // was given, an untouched box still counts as unchanged.
    m_shownLocation = cboLoca->currentIndex();
    m_shownIp = txtIp->text();
}

void frmComputerEdit::ShowModal()
{
    CenterForm(this);
    txtName->setFocus();
    exec();
}

// The login compares computer names trimmed and without regard to case; they are kept upper case.
void frmComputerEdit::normaliseName()
{
    // A locked name is the key of a stored row and must stay exactly as stored, whatever its case
    // or blanks.
    if (!txtName->isReadOnly())
        txtName->setText(TrimBlanks(txtName->text()).toUpper());
}

void frmComputerEdit::cmdOK_Click()
{
    const short mode = m_computer.m_intMode;
    if (mode != frmComputer::kNew && mode != frmComputer::kModify)
        return;
    const bool isNew = mode == frmComputer::kNew;
    // A change writes what the operator changed; a location or an address left as shown stays as stored.
    const bool locationChanged = isNew || cboLoca->currentIndex() != m_shownLocation;
    const bool ipChanged = isNew || txtIp->text() != m_shownIp;
    if (isNew && TrimBlanks(txtName->text()).isEmpty()) {
        ShowMessage(QStringLiteral("E计算机名称不能为空！"));
        return;
    }
    if (locationChanged && cboLoca->currentIndex() < 0) {
        ShowMessage(QStringLiteral("E馆藏地不能为空！"));
        return;
    }
    // The box limits characters, this rule limits bytes: 40 Chinese characters pass the box's
    // limit of 64 but need 80 bytes in GBK.
    StorableTextRule name;
    name.form = StoredForm::TrimmedUpper;
    name.maxBytes = kNameLength;
    StorableTextRule ip;
    ip.maxBytes = kIpLength;
    if ((isNew && !BoxTextStorable(txtName, QStringLiteral("计算机名称"), name))
        || (ipChanged && !BoxTextStorable(txtIp, QStringLiteral("IP 地址"), ip)))
        return;
    // With nothing changed the dialog closes without a write and without reading the list again.
    if (!isNew && !locationChanged && !ipChanged) {
        accept();
        return;
    }
    WorkstationEntry entry;
    entry.location = cboLoca->currentData().toString();
    entry.locationName = cboLoca->currentText();
    entry.ip = txtIp->text();
    entry.locationChanged = locationChanged;
    entry.ipChanged = ipChanged;
    entry.loaded = m_loaded;
    SaveEnd end = SaveEnd::Failed;
    QString saved;
    {
        BusyPointer busy;
        if (isNew) {
            // OK does not rely on editingFinished having run, so the name is put in its stored
            // form here; box, entry and list then all carry the same text.
            saved = TrimBlanks(txtName->text()).toUpper();
            txtName->setText(saved);
            entry.name = saved;
            end = endOf(SaveNewWorkstation(entry));
        } else {
            saved = m_loaded.value(1).toString();
            end = endOf(SaveWorkstationChange(entry));
        }
    }
    switch (end) {
    case SaveEnd::Saved:
        break;
    case SaveEnd::Reload:
        // Nothing is left to change as shown: the list shows the workstations as they are now.
        m_computer.Form_Load();
        reject();
        return;
    case SaveEnd::LocationGone:
        // The locations as they are now; the operator chooses again.
        m_computer.Form_Load();
        // This copies m_varLoca, so it has to follow the list's reload. Clearing the box also
        // drops any entry chooseLocation had inserted.
        fillLocations();
        if (!isNew)
            chooseLocation(m_loaded.value(0));
        // Indexes from before the refill may now mean other locations, so the comparison value is
        // taken anew from the refilled box.
        m_shownLocation = isNew ? -1 : cboLoca->currentIndex();
        return;
    case SaveEnd::Close:
        reject();
        return;
    case SaveEnd::Failed:
        return;
    }
    m_computer.Form_Load();
    // Set after the reload, so the list is left with the saved name whatever the reload does to
    // this member.
    m_computer.m_strName = saved;
    if (!isNew) {
        accept();
        return;
    }
    // A new computer leaves the dialog open with empty boxes, ready for the next one.
    txtName->clear();
    cboLoca->setCurrentIndex(-1);
    txtIp->clear();
    txtName->setFocus();
}

// Refused and Failed both keep the dialog open with its boxes untouched. There is no default
// label, so a compiler can warn when a result is added but not handled.
frmComputerEdit::SaveEnd frmComputerEdit::endOf(WorkstationSaveResult result)
{
    switch (result) {
    case WorkstationSaveResult::Saved:
        return SaveEnd::Saved;
    case WorkstationSaveResult::Vanished:
        return SaveEnd::Reload;
    case WorkstationSaveResult::LocationGone:
        return SaveEnd::LocationGone;
    case WorkstationSaveResult::FailedClose:
        return SaveEnd::Close;
    case WorkstationSaveResult::Refused:
    case WorkstationSaveResult::Failed:
        break;
    }
    return SaveEnd::Failed;
}
