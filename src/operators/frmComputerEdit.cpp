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
constexpr int kNameLength = 64;
constexpr int kIpLength = 45;
// The server's error for a violated unique key.
constexpr int kUniqueKeyViolated = 1;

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
    const ResultShape& locations = m_computer.m_varLoca;
    for (int k = 0; k < locations.recordCount(); ++k)
        cboLoca->addItem(locations.text(1, k), locations.text(0, k));
    cboLoca->setCurrentIndex(-1);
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
    if (TrimBlanks(txtName->text()).isEmpty()) {
        ShowMessage(QStringLiteral("E计算机名称不能为空！"));
        return;
    }
    if (cboLoca->currentIndex() < 0) {
        ShowMessage(QStringLiteral("E馆藏地不能为空！"));
        return;
    }
    StorableTextRule name;
    name.form = StoredForm::TrimmedUpper;
    if (!BoxTextStorable(txtName, QStringLiteral("计算机名称"), name)
        || !BoxTextStorable(txtIp, QStringLiteral("IP 地址")))
        return;
    const short mode = m_computer.m_intMode;
    {
        BusyPointer busy;
        // A change addresses the workstation by its name as stored, whatever its shape.
        const QString name = mode == frmComputer::kNew ? TrimBlanks(txtName->text()).toUpper() : txtName->text();
        txtName->setText(name);
        bool gone = false;
        if (!save(name, &gone)) {
            if (gone) {
                m_computer.Form_Load();
                reject();
            }
            return;
        }
        m_computer.Form_Load();
        m_computer.m_strName = name;
    }
    if (mode != frmComputer::kNew) {
        accept();
        return;
    }
    txtName->clear();
    cboLoca->setCurrentIndex(-1);
    txtIp->clear();
    txtName->setFocus();
}

bool frmComputerEdit::save(const QString& name, bool* gone)
{
    const short mode = m_computer.m_intMode;
    if (mode != frmComputer::kNew && mode != frmComputer::kModify)
        return true;
    const QString quotedName = QuoteSqlText(name);
    const QString call = QStringLiteral("XT_loca_comp_lst ") + QuoteSqlText(cboLoca->currentData().toString())
        + QStringLiteral(",") + quotedName + QStringLiteral(",") + QuoteSqlText(txtIp->text());
    if (mode == frmComputer::kModify) {
        // The procedure inserts a workstation it does not find: one deleted meanwhile must stay deleted.
        const auto check = [&](WriteRefusal& refusal) -> short {
            const short status = RequireRowStored(QStringLiteral("loca_comp_lst"),
                QStringLiteral("comp_name=") + quotedName, QStringLiteral("计算机“%1”").arg(name), refusal);
            *gone = bool(refusal);
            return status;
        };
        const GuardedWrite written = WriteChecked(check, [&] {
            gSql = call;
            return LIB_DB_CallProc(gSql, 0);
        });
        if (written == GuardedWrite::FailedClose)
            reject();
        return written == GuardedWrite::Written;
    }
    LIB_DB_BeginTrans();
    if (mode == frmComputer::kNew) {
        // The login finds a workstation whatever the letter case, so no name may be there twice in
        // two cases.
        gSql = QStringLiteral("SELECT comp_name FROM loca_comp_lst WHERE upper(comp_name)=") + quotedName;
        gResult = LIB_DB_Select(gSql, gRs);
        if (gResult != 0) {
            failSave();
            return false;
        }
        if (gRs.recordCount() > 0) {
            LIB_DB_CommitTrans();
            ShowMessage(QStringLiteral("EXT101"));
            return false;
        }
        // Only inserted: a workstation that registered the name meanwhile keeps its row.
        gSql = call + QStringLiteral(",'1'");
        if (LIB_DB_CallProc(gSql, 0) != 0) {
            if (gOraCode != kUniqueKeyViolated) {
                failSave();
                return false;
            }
            // Another workstation registered the name since the check: told as the check tells it.
            LIB_DB_Rollback();
            ClearErrorRecord();
            ShowMessage(QStringLiteral("EXT101"));
            return false;
        }
        // A system operator may hold a grant of the name left from earlier: only the missing ones.
        gSql = QStringLiteral(" INSERT INTO user_comp_lst(wkr_no,comp_name) ") + QStringLiteral(" SELECT wkr_no,")
            + quotedName
            + QStringLiteral(" FROM lib_worker WHERE instr(code1,'6')>0 "
                             " AND NOT EXISTS (SELECT 1 FROM user_comp_lst g WHERE g.wkr_no=lib_worker.wkr_no"
                             " AND g.comp_name=")
            + quotedName + QStringLiteral(")");
        if (LIB_DB_Execute(gSql, 0) != 0) {
            failSave();
            return false;
        }
    }
    if (LIB_DB_CommitTrans() != 0) {
        failSave();
        return false;
    }
    return true;
}

void frmComputerEdit::failSave()
{
    LIB_DB_Rollback();
    if (ShowDbError())
        reject();
}
