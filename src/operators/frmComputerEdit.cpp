#include "operators/frmComputerEdit.h"

#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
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
    const ResultShape& locations = m_computer.m_varLoca;
    for (int k = 0; k < locations.recordCount(); ++k)
        cboLoca->addItem(locations.text(1, k), locations.value(0, k).toString());
    cboLoca->setCurrentIndex(-1);
}

// A stored location the list does not offer (a code no location has) is shown by its code and kept.
void frmComputerEdit::chooseLocation(const QVariant& stored)
{
    if (stored.isNull())
        return;
    int index = cboLoca->findData(stored.toString());
    if (index < 0) {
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
    StorableTextRule name;
    name.form = StoredForm::TrimmedUpper;
    name.maxBytes = kNameLength;
    StorableTextRule ip;
    ip.maxBytes = kIpLength;
    if ((isNew && !BoxTextStorable(txtName, QStringLiteral("计算机名称"), name))
        || (ipChanged && !BoxTextStorable(txtIp, QStringLiteral("IP 地址"), ip)))
        return;
    if (!isNew && !locationChanged && !ipChanged) {
        accept();
        return;
    }
    SaveEnd end = SaveEnd::Failed;
    QString saved;
    {
        BusyPointer busy;
        if (isNew) {
            saved = TrimBlanks(txtName->text()).toUpper();
            txtName->setText(saved);
            end = saveNew(saved);
        } else {
            saved = m_loaded.value(1).toString();
            end = saveChange(locationChanged, ipChanged);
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
        fillLocations();
        if (!isNew)
            chooseLocation(m_loaded.value(0));
        m_shownLocation = isNew ? -1 : cboLoca->currentIndex();
        return;
    case SaveEnd::Close:
        reject();
        return;
    case SaveEnd::Failed:
        return;
    }
    m_computer.Form_Load();
    m_computer.m_strName = saved;
    if (!isNew) {
        accept();
        return;
    }
    txtName->clear();
    cboLoca->setCurrentIndex(-1);
    txtIp->clear();
    txtName->setFocus();
}

// The location chosen must still be stored, under the lock of location_lst that every write of the
// locations takes first, so that a location delete and this save never wait for each other.
short frmComputerEdit::requireLocationStored(WriteRefusal& refusal, bool* gone)
{
    const QString code = cboLoca->currentData().toString();
    if (RequireRowStored(QStringLiteral("location_lst"), QStringLiteral("location=") + QuoteSqlText(code),
            QStringLiteral("馆藏地“%1”").arg(cboLoca->currentText()), refusal)
        < 0)
        return -1;
    *gone = bool(refusal);
    return 0;
}

frmComputerEdit::SaveEnd frmComputerEdit::endOf(GuardedWrite written, bool locationGone, bool reload)
{
    switch (written) {
    case GuardedWrite::Written:
        return SaveEnd::Saved;
    case GuardedWrite::Refused:
        return locationGone ? SaveEnd::LocationGone : reload ? SaveEnd::Reload : SaveEnd::Failed;
    case GuardedWrite::FailedClose:
        return SaveEnd::Close;
    case GuardedWrite::Failed:
        break;
    }
    return SaveEnd::Failed;
}

// A new workstation, granted at once to every system operator in the same transaction. The login
// finds a workstation whatever the letter case, so no name may be there twice in two cases; the check
// runs under the lock of the registry, so that a name another workstation registers meanwhile counts.
frmComputerEdit::SaveEnd frmComputerEdit::saveNew(const QString& name)
{
    const QString quotedName = QuoteSqlText(name);
    bool locationGone = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0 || requireLocationStored(refusal, &locationGone) < 0)
            return -1;
        if (refusal)
            return 0;
        return RequireNoRow(QStringLiteral("loca_comp_lst"), QStringLiteral("upper(comp_name)=") + quotedName,
            RefuseWith(QStringLiteral("EXT101")), refusal);
    };
    const auto writes = [&]() -> short {
        gSql = QStringLiteral("XT_loca_comp_lst ") + QuoteSqlText(cboLoca->currentData().toString())
            + QStringLiteral(",") + quotedName + QStringLiteral(",") + QuoteSqlText(txtIp->text())
            + QStringLiteral(",'1'");
        if (LIB_DB_CallProc(gSql, 0) < 0)
            return -1;
        // A system operator may hold a grant of the name left from earlier: only the missing ones.
        gSql = QStringLiteral(" INSERT INTO user_comp_lst(wkr_no,comp_name) ") + QStringLiteral(" SELECT wkr_no,")
            + quotedName
            + QStringLiteral(" FROM lib_worker WHERE instr(code1,'6')>0 "
                             " AND NOT EXISTS (SELECT 1 FROM user_comp_lst g WHERE g.wkr_no=lib_worker.wkr_no"
                             " AND g.comp_name=")
            + quotedName + QStringLiteral(")");
        return LIB_DB_Execute(gSql, 0);
    };
    const GuardedWrite written = WriteChecked(check, writes);
    return endOf(written, locationGone, false);
}

// A change of the workstation the list showed, by its name as stored: under its row's lock it must
// still be as shown (the procedure would insert one deleted meanwhile); only what the operator changed
// is written.
frmComputerEdit::SaveEnd frmComputerEdit::saveChange(bool locationChanged, bool ipChanged)
{
    bool locationGone = false;
    bool reload = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
            return -1;
        if (locationChanged && requireLocationStored(refusal, &locationGone) < 0)
            return -1;
        if (refusal)
            return 0;
        const short status
            = RequireRowAsLoaded(m_loaded, QStringLiteral("计算机“%1”").arg(m_loaded.value(1).toString()), refusal);
        reload = bool(refusal);
        return status;
    };
    QStringList columns;
    QVariantList values;
    if (locationChanged) {
        columns << QStringLiteral("location");
        values << cboLoca->currentData().toString();
    }
    if (ipChanged) {
        columns << QStringLiteral("comp_ip");
        values << (txtIp->text().isEmpty() ? QVariant() : QVariant(txtIp->text()));
    }
    const GuardedWrite written = WriteChecked(check, [&] { return WriteChangedColumns(m_loaded, columns, values); });
    return endOf(written, locationGone, reload);
}
