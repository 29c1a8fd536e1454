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

short gClassEditMode = 0;

const QStringList& MaximumColumns()
{
    static const QStringList columns { "doc_type_code", "cls_id", "cls_no", "class_prefix", "max_serial" };
    return columns;
}

namespace {

const QString kTable = QStringLiteral("max_class_serial");
constexpr int kDocType = 0;
constexpr int kScheme = 1;
constexpr int kClass = 2;
constexpr int kPrefix = 3;
constexpr int kMax = 4;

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

namespace {

// Chooses the entry of the code; a code the list does not offer is shown as it is stored, as an entry
// of its own.
void chooseStoredCode(QComboBox* list, const QString& code)
{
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
    for (int i = 0; i < now.size(); ++i)
        if (gClassEditMode != 1 || now[i] != m_shown.value(i))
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

QString frmClassEdit::SaveCall() const
{
    QStringList literals;
    for (const QString& value : values())
        literals.append(QuoteSqlText(value));
    return QStringLiteral("INSERT_max_class_serial ") + literals.join(QLatin1Char(','));
}

QString MaximumKeyCondition(const QStringList& key)
{
    return QStringLiteral("doc_type_code=") + QuoteSqlText(key.value(kDocType)) + QStringLiteral(" AND cls_id=")
        + QuoteSqlText(key.value(kScheme)) + QStringLiteral(" AND cls_no=") + QuoteSqlText(key.value(kClass));
}

// Under the lock of the write: a change needs the row as it was read (deleted or changed meanwhile:
// *reread, the window searches again); a key an add or a change takes must be free; a document type or
// scheme chosen here must still be stored.
short frmClassEdit::checkSave(WriteRefusal& refusal, bool* reread)
{
    const QStringList now = values();
    const QList<int> changed = changedValues();
    const QString what = QStringLiteral("分类号“%1”的最大号");
    if (gClassEditMode == 1) {
        if (RequireRowAsLoaded(m_loaded, what.arg(m_loaded.value(kClass).toString()), refusal) < 0)
            return -1;
        *reread = bool(refusal);
        if (refusal)
            return 0;
    }
    const struct
    {
        int value;
        const char* table;
        const char* column;
        QString named;
    } references[] = {
        { kDocType, "doc_type_code", "doc_type_code", QStringLiteral("文献类型“%1”").arg(cboDocType->currentText()) },
        { kScheme, "classifica_code", "cls_id", QStringLiteral("分类法“%1”").arg(cboCls->currentText()) },
    };
    for (const auto& r : references) {
        if (!changed.contains(r.value))
            continue;
        const QString condition = QString::fromLatin1(r.column) + QLatin1Char('=') + QuoteSqlText(now[r.value]);
        if (RequireRowStored(QString::fromLatin1(r.table), condition, r.named, refusal) < 0)
            return -1;
        if (refusal)
            return 0;
    }
    const bool keyChanged = changed.contains(kDocType) || changed.contains(kScheme) || changed.contains(kClass);
    if (!keyChanged)
        return 0;
    return RequireNoRow(kTable, MaximumKeyCondition(now),
        RefuseWith(QStringLiteral("E") + what.arg(now[kClass]) + QStringLiteral("已经存在。")), refusal);
}

// An add goes through the insert procedure; a change writes the values the operator changed, and no
// other, into the row of the key as stored. Either way the row is read back as written, inside the
// transaction, for the next change.
short frmClassEdit::writeSave()
{
    const QStringList now = values();
    const QList<int> changed = changedValues();
    if (gClassEditMode != 1) {
        gSql = SaveCall();
        if (LIB_DB_CallProc(gSql, 0) < 0)
            return -1;
    } else if (!changed.isEmpty()) {
        QStringList sets;
        for (const int i : changed)
            sets.append(MaximumColumns()[i] + QLatin1Char('=') + QuoteSqlText(now[i]));
        QStringList storedKey;
        for (int i = 0; i < 3; ++i)
            storedKey.append(m_loaded.value(i).toString());
        gSql = QStringLiteral("UPDATE max_class_serial SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ")
            + MaximumKeyCondition(storedKey);
        if (LIB_DB_Execute(gSql, 0) < 0)
            return -1;
    }
    return LoadRowAsStored(kTable, MaximumColumns().join(QLatin1Char(',')), MaximumKeyCondition(now), m_loaded);
}

void frmClassEdit::cmdOK_Click()
{
    if (!cmdOK->isEnabled() || !entriesStorable())
        return;
    bool reread = false;
    const GuardedWrite written = WriteChecked(
        [&](WriteRefusal& refusal) { return checkSave(refusal, &reread); }, [this] { return writeSave(); });
    if (written == GuardedWrite::Refused && reread)
        reject();
    if (written != GuardedWrite::Written)
        return;
    // The dialog now holds the row just written: as for a change, only its maximum is open.
    if (gClassEditMode != 1)
        for (QWidget* key : std::initializer_list<QWidget*> { txtPre, txtClass, cboDocType, cboCls })
            SetFieldReadOnly(key, true);
    gClassEditMode = 1;
    m_shown = values();
    cmdOK->setEnabled(false);
}

void frmClassEdit::done(int result)
{
    SaveControlSetting(cboCls);
    SaveControlSetting(cboDocType);
    QDialog::done(result);
}
