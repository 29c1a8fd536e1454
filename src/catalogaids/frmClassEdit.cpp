#include "catalogaids/frmClassEdit.h"

#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/LibText.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

short gClassEditMode = 0;

namespace {

// Leaving the box puts its text in upper case.
class UpperOnLeave : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            if (auto* box = qobject_cast<LibText*>(watched))
                box->setText(box->text().toUpper());
        return false;
    }
};

} // namespace

frmClassEdit::frmClassEdit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClassEdit"));
    setWindowTitle(QStringLiteral("分类号种次号管理"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    createControls();
}

void frmClassEdit::createControls()
{
    cboCls = new QComboBox;
    cboCls->setObjectName(QStringLiteral("cboCls"));
    cboDocType = new QComboBox;
    cboDocType->setObjectName(QStringLiteral("cboDocType"));
    auto* upper = new UpperOnLeave(this);
    const auto box = [upper](const char* name, int maxLength) {
        auto* text = new LibText;
        text->setObjectName(QString::fromLatin1(name));
        text->setMaxLength(maxLength);
        text->installEventFilter(upper);
        return text;
    };
    txtClass = box("txtClass", 20);
    txtMax = box("txtMax", 20);
    txtPre = box("txtPre", 2);
    lblPre = new QLabel(QStringLiteral("前    缀："));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("分类法标识：")), 0, 0);
    grid->addWidget(cboCls, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("文献类型：")), 1, 0);
    grid->addWidget(cboDocType, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("分 类 号：")), 2, 0);
    grid->addWidget(txtClass, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("最 大 号：")), 3, 0);
    grid->addWidget(txtMax, 3, 1);
    grid->addWidget(lblPre, 4, 0);
    grid->addWidget(txtPre, 4, 1);
    // The prefix is never filled here.
    lblPre->hide();
    txtPre->hide();
    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOK"));
    cmdOK = okCancel.ok;
    cmdCancel = okCancel.cancel;
    connect(cmdOK, &QPushButton::clicked, this, &frmClassEdit::cmdOK_Click);
    for (LibText* text : { txtClass, txtMax, txtPre })
        connect(text, &QLineEdit::textChanged, this, &frmClassEdit::updateOkButton);
    for (QComboBox* list : { cboCls, cboDocType })
        connect(list, &QComboBox::currentIndexChanged, this, &frmClassEdit::updateOkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(okCancel.row);
}

void frmClassEdit::Form_Load()
{
    cboDocType->clear();
    for (int i = 0; i < gDocTypes.recordCount(); ++i)
        cboDocType->addItem(gDocTypes.text(1, i));
    cboCls->clear();
    for (int i = 0; i < gClassSchemes.recordCount(); ++i)
        cboCls->addItem(gClassSchemes.text(1, i));
    cboCls->setCurrentIndex(-1);
    cboDocType->setCurrentIndex(-1);
    const bool modify = gClassEditMode == 1;
    if (!modify) {
        LoadControlSetting(cboCls);
        LoadControlSetting(cboDocType);
    }
    // The key of a row being modified is shown, readable, but not open to change.
    for (QWidget* key : std::initializer_list<QWidget*> { txtPre, txtClass, cboDocType, cboCls })
        SetFieldReadOnly(key, modify);
    updateOkButton();
}

void frmClassEdit::updateOkButton()
{
    cmdOK->setEnabled(!TrimBlanks(txtClass->text()).isEmpty() && !TrimBlanks(txtMax->text()).isEmpty()
        && cboDocType->currentIndex() >= 0 && cboCls->currentIndex() >= 0);
}

QString frmClassEdit::SaveCall() const
{
    QStringList values { gDocTypes.text(0, cboDocType->currentIndex()), gClassSchemes.text(0, cboCls->currentIndex()),
        txtClass->text(), txtPre->text() };
    if (gClassEditMode == 1)
        values.append(m_strOldMaxNo);
    values.append(txtMax->text());
    QStringList literals;
    for (const QString& value : values)
        literals.append(QuoteSqlText(value));
    return (gClassEditMode == 1 ? QStringLiteral("UPDATE01_max_class_serial ")
                                : QStringLiteral("INSERT_max_class_serial "))
        + literals.join(QLatin1Char(','));
}

// Decided under the lock of the write: a change needs its row still stored (a row another
// workstation deleted meanwhile is told as such, and the list behind the dialog is searched again),
// an add a key no row holds (told as a duplicate; the table's key stays the last guard).
void frmClassEdit::cmdOK_Click()
{
    if (!cmdOK->isEnabled())
        return;
    const QString call = SaveCall();
    const QString row = QStringLiteral("doc_type_code=") + QuoteSqlText(gDocTypes.text(0, cboDocType->currentIndex()))
        + QStringLiteral(" AND cls_id=") + QuoteSqlText(gClassSchemes.text(0, cboCls->currentIndex()))
        + QStringLiteral(" AND cls_no=") + QuoteSqlText(txtClass->text());
    const QString what = QStringLiteral("分类号“%1”的最大号").arg(txtClass->text());
    const bool add = gClassEditMode != 1;
    const auto check = [&](WriteRefusal& refusal) {
        if (add)
            return RequireNoRow(QStringLiteral("max_class_serial"), row,
                RefuseWith(QStringLiteral("E") + what + QStringLiteral("已经存在。")), refusal);
        return RequireRowStored(QStringLiteral("max_class_serial"), row, what, refusal);
    };
    const GuardedWrite written = WriteChecked(check, [&] {
        gSql = call;
        return LIB_DB_CallProc(gSql, 0);
    });
    if (written == GuardedWrite::Refused && !add)
        reject();
    if (written != GuardedWrite::Written)
        return;
    gClassEditMode = 1;
    cmdOK->setEnabled(false);
}

void frmClassEdit::done(int result)
{
    SaveControlSetting(cboCls);
    SaveControlSetting(cboDocType);
    QDialog::done(result);
}
