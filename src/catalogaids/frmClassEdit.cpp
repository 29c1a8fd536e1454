/*
 * Edits one book-number maximum in a modal dialog, either as a new row or as a change to a row
 * already read. The caller sets gClassEditMode, then runs Form_Load, then SetRowToChange for a
 * change only, then exec; Form_Load empties the lists, so the other order would lose the row's
 * key. Saving works by comparison: changedValues() sets the fields against the snapshot in
 * m_shown, and cmdOK_Click hands the difference to SaveMaximum. A successful save renews the
 * snapshot and leaves modify mode on, so one opening can write several times.
 */
#include "catalogaids/frmClassEdit.h"

#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/StorableText.h"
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

short gClassEditMode = kClassEditAdd;

namespace {

// These serve both as column numbers of a LoadedRow and as places in the list values() returns, so
// the two orders must stay the same.
constexpr int kDocType = MaximumValue::DocType;
constexpr int kScheme = MaximumValue::Scheme;
constexpr int kClass = MaximumValue::Class;
constexpr int kPrefix = MaximumValue::Prefix;
constexpr int kMax = MaximumValue::Max;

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
        cboDocType->addItem(gDocTypes.text(1, i), gDocTypes.text(0, i));
    cboCls->clear();
    for (int i = 0; i < gClassSchemes.recordCount(); ++i)
        cboCls->addItem(gClassSchemes.text(1, i), gClassSchemes.text(0, i));
    // Qt selects the first entry added to an empty combo box, so the choice is cleared here. An
    // add may then get its saved choice back; a change stays without one until SetRowToChange.
    cboCls->setCurrentIndex(-1);
    cboDocType->setCurrentIndex(-1);
    const bool modify = gClassEditMode == kClassEditModify;
    if (!modify) {
        LoadControlSetting(cboCls);
        LoadControlSetting(cboDocType);
    }
    // The key of a row being modified is shown, readable, but not open to change.
    for (QWidget* key : std::initializer_list<QWidget*> { txtPre, txtClass, cboDocType, cboCls })
        SetFieldReadOnly(key, modify);
    updateOkButton();
}

namespace {

// Chooses the entry of the code; a code the list does not offer is shown as it is stored, as an entry
// of its own.
void chooseStoredCode(QComboBox* list, const QString& code)
{
    // findData gives -1 for a code that is not offered. The added entry carries the code as its
    // data too, so values() returns what is stored: a code missing from a list of three becomes
    // entry 3.
    int entry = list->findData(code);
    if (entry < 0) {
        list->addItem(code, code);
        entry = list->count() - 1;
    }
    list->setCurrentIndex(entry);
}

} // namespace

void frmClassEdit::SetRowToChange(const LoadedRow& row)
{
    chooseStoredCode(cboDocType, row.value(kDocType).toString());
    chooseStoredCode(cboCls, row.value(kScheme).toString());
    ShowStoredText(txtClass, row.value(kClass).toString());
    txtPre->setText(QString()); // the prefix is never shown: it stays as stored
    ShowStoredText(txtMax, row.value(kMax).toString());
    m_strOldMaxNo = row.value(kMax).toString();
    m_loaded = row;
    // Taken last, and from the fields rather than the row, so a difference between the stored text
    // and the way a box shows it does not count as a change. The emptied prefix box matches its
    // own snapshot.
    m_shown = values();
}

QStringList frmClassEdit::values() const
{
    return { cboDocType->currentData().toString(), cboCls->currentData().toString(), txtClass->text(), txtPre->text(),
        txtMax->text() };
}

QList<int> frmClassEdit::changedValues() const
{
    const QStringList now = values();
    QList<int> changed;
    // An add takes all five places, 0 to 4. In a change, retyping the maximum 12 as 15 and nothing
    // else gives just place 4.
    for (int i = 0; i < now.size(); ++i)
        if (gClassEditMode != kClassEditModify || now[i] != m_shown.value(i))
            changed.append(i);
    return changed;
}

// What the operator typed is checked as it is stored, against its column in bytes (a Chinese
// character takes two): class number and maximum 20, the prefix 2.
bool frmClassEdit::entriesStorable()
{
    const QList<int> changed = changedValues();
    const struct
    {
        int value;
        LibText* box;
        const char* label;
        int bytes;
    } boxes[] = {
        { kClass, txtClass, "分类号", 20 },
        { kMax, txtMax, "最大号", 20 },
        { kPrefix, txtPre, "前缀", 2 },
    };
    for (const auto& b : boxes) {
        StorableTextRule rule;
        rule.maxBytes = b.bytes;
        // Only a value about to be written is tested, so stored text the operator left alone
        // cannot block a change. Eleven Chinese characters as class number make 22 bytes and
        // exceed the 20.
        if (changed.contains(b.value) && !BoxTextStorable(b.box, QString::fromUtf8(b.label), rule))
            return false;
    }
    return true;
}

void frmClassEdit::updateOkButton()
{
    cmdOK->setEnabled(!TrimBlanks(txtClass->text()).isEmpty() && !TrimBlanks(txtMax->text()).isEmpty()
        && cboDocType->currentIndex() >= 0 && cboCls->currentIndex() >= 0);
}

void frmClassEdit::cmdOK_Click()
{
    if (!cmdOK->isEnabled() || !entriesStorable())
        return;
    MaximumSave save;
    save.modify = gClassEditMode == kClassEditModify;
    save.values = values();
    save.changed = changedValues();
    save.docTypeName = cboDocType->currentText();
    save.schemeName = cboCls->currentText();
    bool reread = false;
    // m_loaded is the row to compare with and is not refreshed below: the next save depends on
    // SaveMaximum leaving the written row in it.
    const GuardedWrite written = SaveMaximum(save, m_loaded, &reread);
    // A refusal with reread set closes the dialog, and the maxima window then searches again. Any
    // other outcome short of Written leaves the dialog open.
    if (written == GuardedWrite::Refused && reread)
        reject();
    if (written != GuardedWrite::Written)
        return;
    // The dialog now holds the row just written: as for a change, only its maximum is open.
    if (gClassEditMode != kClassEditModify)
        for (QWidget* key : std::initializer_list<QWidget*> { txtPre, txtClass, cboDocType, cboCls })
            SetFieldReadOnly(key, true);
    // Switched only after the test above, which has to see that this was an add.
    gClassEditMode = kClassEditModify;
    m_shown = values();
    // The next edit turns OK on again through updateOkButton.
    cmdOK->setEnabled(false);
}

// QDialog ends through here on accept and reject alike, so the choices are saved even on a cancel,
// and after a change as well as an add. Form_Load restores them only for an add.
void frmClassEdit::done(int result)
{
    SaveControlSetting(cboCls);
    SaveControlSetting(cboDocType);
    QDialog::done(result);
}
