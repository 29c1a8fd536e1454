#include "catalogaids/frmPressEdit.h"

#include "basecodes/CodeLists.h"
#include "catalogaids/frmPress.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/LibText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

const QString kCaption = QStringLiteral("出版社管理");
constexpr int kDateBox = 10;
constexpr int kCountryCol = 11; // the country's place among the fourteen values
constexpr int kValueCount = 14;

struct FieldDef
{
    const char* label;
    int maxLength;
};

// The thirteen text fields in their order; the country list stands between the date and the area. A
// box takes as many characters as its column holds bytes: the column counts a Chinese character as two.
const FieldDef kFields[] = {
    { "出版社代码：", 10 },
    { "出版社名称：", 50 },
    { "出 版 地：", 50 },
    { "邮政编码：", 10 },
    { "电    话：", 20 },
    { "传    真：", 20 },
    { "FTP     ：", 50 },
    { "URL     ：", 50 },
    { "EMail   ：", 50 },
    { "联系地址：", 50 },
    { "注册日期：", 10 },
    { "地区代码：", 10 },
    { "说    明：", 255 },
};

// The text box of value i of the fourteen; -1 for the country.
int boxOfValue(int i)
{
    return i < kCountryCol ? i : (i == kCountryCol ? -1 : i - 1);
}

} // namespace

frmPressEdit::frmPressEdit(frmPress& press, QWidget* parent)
    : QDialog(parent ? parent : &press)
    , m_press(press)
{
    setObjectName(QStringLiteral("frmPressEdit"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    createControls();
}

void frmPressEdit::createControls()
{
    fraPress = new QGroupBox(this);
    fraPress->setObjectName(QStringLiteral("fraPress"));
    auto* grid = new QGridLayout(fraPress);
    cmbCountry = new QComboBox;
    cmbCountry->setObjectName(QStringLiteral("cmbCountry"));
    int line = 0;
    for (int i = 0; i < int(std::size(kFields)); ++i) {
        auto* box = new LibText;
        box->setObjectName(QStringLiteral("txtPress_%1").arg(i));
        box->setMaxLength(kFields[i].maxLength);
        if (i == kDateBox)
            box->setTextMask(QStringLiteral("####-##-##"));
        txtPress.append(box);
        grid->addWidget(new QLabel(QString::fromUtf8(kFields[i].label)), line, 0);
        grid->addWidget(box, line++, 1);
        if (i == kDateBox) {
            grid->addWidget(new QLabel(QStringLiteral("国别代码：")), line, 0);
            grid->addWidget(cmbCountry, line++, 1);
        }
    }
    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOK"));
    cmdOK = okCancel.ok;
    cmdCancel = okCancel.cancel;
    connect(cmdOK, &QPushButton::clicked, this, &frmPressEdit::cmdOK_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraPress);
    layout->addLayout(okCancel.row);
    setMinimumWidth(460);
}

void frmPressEdit::ShowModal()
{
    if (!Form_Load())
        return;
    CenterForm(this);
    exec();
}

// The countries in use, ordered by code; each entry holds its code.
bool frmPressEdit::loadCountries()
{
    QList<CodeAndName> countries;
    gResult = LoadCountriesInUse(countries);
    if (gResult != 0) {
        ShowDbError();
        return false;
    }
    cmbCountry->clear();
    for (const CodeAndName& country : std::as_const(countries))
        cmbCountry->addItem(country.name, country.code);
    return true;
}

bool frmPressEdit::Form_Load()
{
    BusyPointer busy;
    if (!loadCountries())
        return false;
    if (s_Code_DealType == kChange) {
        m_modeWord = QStringLiteral("修改");
        fillFromList();
    } else {
        m_modeWord = QStringLiteral("新增");
        emptyFields();
    }
    m_shown = values();
    setWindowTitle(kCaption + QStringLiteral("- ") + m_modeWord);
    return true;
}

// The publisher as the register read it: the key as stored, with its blanks, the other values as a
// select reads text (a value left alone is never written back, so the stored one stays byte for byte).
// A country the list does not offer (none in use by that code, a code in lower case, no country at
// all) is shown as stored and kept unless another is chosen.
void frmPressEdit::fillFromList()
{
    for (int i = 0; i < kValueCount; ++i) {
        const QVariant value = s_loaded.value(i);
        if (const int box = boxOfValue(i); box >= 0)
            ShowStoredText(txtPress[box], i < 2 ? value.toString() : SelectedCellText(value));
    }
    const QVariant country = s_loaded.value(kCountryCol);
    int entry = -1;
    for (int i = 0; i < cmbCountry->count() && entry < 0; ++i)
        if (!country.isNull() && cmbCountry->itemData(i).toString() == country.toString())
            entry = i;
    if (entry < 0 && !country.isNull() && !country.toString().isEmpty()) {
        cmbCountry->addItem(country.toString(), country.toString());
        entry = cmbCountry->count() - 1;
    }
    cmbCountry->setCurrentIndex(entry);
}

void frmPressEdit::emptyFields()
{
    for (LibText* box : txtPress)
        box->clear();
    cmbCountry->setCurrentIndex(-1);
}

QStringList frmPressEdit::values() const
{
    QStringList list;
    for (int i = 0; i < kValueCount; ++i) {
        const int box = boxOfValue(i);
        list.append(box >= 0 ? txtPress[box]->text() : cmbCountry->currentData().toString());
    }
    return list;
}

QList<int> frmPressEdit::changedValues() const
{
    const QStringList now = values();
    QList<int> changed;
    for (int i = 0; i < kValueCount; ++i)
        if (s_Code_DealType != kChange || now[i] != m_shown.value(i))
            changed.append(i);
    return changed;
}

// What the operator gave is checked, as it is stored; a value left as the register read it is kept,
// whatever another client stored there.
bool frmPressEdit::requiredValuesGiven()
{
    const QList<int> changed = changedValues();
    if (changed.contains(0) && TrimBlanks(txtPress[0]->text()).isEmpty()) {
        ShowMessage(QStringLiteral("E出版社代码不能为空！"));
        return false;
    }
    if (changed.contains(1) && TrimBlanks(txtPress[1]->text()).isEmpty()) {
        ShowMessage(QStringLiteral("E出版社名称不能为空！"));
        return false;
    }
    if (changed.contains(kCountryCol) && cmbCountry->currentIndex() < 0) {
        ShowMessage(QStringLiteral("E国别代码不能为空"));
        return false;
    }
    // The date box takes every state of typing over a part; what is saved is a whole date or none.
    if (changed.contains(kDateBox) && !txtPress[kDateBox]->holdsDateOrNothing()) {
        ShowMessage(QStringLiteral("E注册日期不是有效日期"));
        txtPress[kDateBox]->setFocus();
        return false;
    }
    for (const int i : changed) {
        const int box = boxOfValue(i);
        if (box < 0)
            continue;
        const QString label = QString::fromUtf8(kFields[box].label).remove(QChar(u'：')).remove(QLatin1Char(' '));
        StorableTextRule rule;
        rule.maxBytes = kFields[box].maxLength;
        if (!BoxTextStorable(txtPress[box], label, rule))
            return false;
    }
    return true;
}

// A value left as the register read it is never written, whatever another client stored there since.
PublisherSaveResult frmPressEdit::save()
{
    PublisherEntry entry;
    entry.isNew = s_Code_DealType != kChange;
    entry.values = values();
    entry.changed = changedValues();
    entry.countryName = cmbCountry->currentText();
    entry.storedKey = s_storedKey;
    entry.loaded = s_loaded;
    return SavePublisher(entry);
}

void frmPressEdit::cmdOK_Click()
{
    if (!requiredValuesGiven())
        return;
    {
        BusyPointer busy;
        switch (save()) {
        case PublisherSaveResult::Saved:
            break;
        case PublisherSaveResult::Vanished:
            m_press.Form_Load();
            reject();
            return;
        case PublisherSaveResult::CountryGone:
            // The list offers the countries in use now; the operator chooses again.
            if (!loadCountries())
                reject();
            return;
        case PublisherSaveResult::Registered:
            txtPress[0]->setFocus();
            return;
        case PublisherSaveResult::Failed:
            return;
        }
        m_press.Form_Load();
        m_press.m_strCode = txtPress[0]->text();
    }
    if (s_Code_DealType == kChange) {
        accept();
        return;
    }
    emptyFields();
    m_shown = values();
    txtPress[0]->setFocus();
}
