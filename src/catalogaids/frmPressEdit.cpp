#include "catalogaids/frmPressEdit.h"

#include "catalogaids/CatalogAidRules.h"
#include "catalogaids/frmPress.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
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
    if (SelectOrReport(QStringLiteral("SELECT country_code.country_code,country_code.country_name FROM country_code "
                                      "WHERE country_code.code_use_flag=")
                + QuoteSqlText(QStringLiteral("1")) + QStringLiteral(" ORDER BY country_code.country_code"),
            m_countries)
        != 0)
        return false;
    cmbCountry->clear();
    for (int i = 0; i < m_countries.recordCount(); ++i)
        cmbCountry->addItem(m_countries.text(1, i), m_countries.text(0, i));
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

// The change writes the values the operator changed, and only those, into the row of the key as
// stored; an emptied value is stored as one blank, as the register stores every empty value.
QString frmPressEdit::updateStatement(const QList<int>& changed) const
{
    const QStringList now = values();
    QStringList sets;
    for (const int i : changed)
        sets.append(
            PressColumns()[i] + QLatin1Char('=') + QuoteSqlText(now[i].isEmpty() ? QStringLiteral(" ") : now[i]));
    return QStringLiteral("UPDATE press SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ")
        + PressKeyCondition(s_storedKey.code, s_storedKey.name);
}

// Decided under the lock of the write: a change needs the publisher still as the register read it
// (deleted or changed meanwhile: *reread, the register is read again); a new publisher, or a change to
// another code and name, needs that key free (told as the register tells a duplicate); a country
// chosen here must still be one in use.
bool frmPressEdit::save(bool* reread, bool* countryGone)
{
    const bool change = s_Code_DealType == kChange;
    const QString code = txtPress[0]->text();
    const QString name = txtPress[1]->text();
    const QList<int> changed = changedValues();
    const QString country = cmbCountry->currentData().toString();
    const QString countryName = cmbCountry->currentText();
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (change) {
            if (RequireRowAsLoaded(s_loaded, PressDescription(s_storedKey.code, s_storedKey.name), refusal) < 0)
                return -1;
            *reread = bool(refusal);
            if (refusal)
                return 0;
        }
        if (changed.contains(kCountryCol)
            && RequireRowStored(QStringLiteral("country_code"),
                   QStringLiteral("country_code=") + QuoteSqlText(country) + QStringLiteral(" AND code_use_flag='1'"),
                   QStringLiteral("国别“%1”").arg(countryName), refusal)
                < 0)
            return -1;
        *countryGone = bool(refusal);
        if (refusal || (change && code == s_storedKey.code && name == s_storedKey.name))
            return 0;
        const WriteRefusal registered = [this] {
            ShowMessage(QStringLiteral("ESC110"));
            txtPress[0]->setFocus();
        };
        return RequireNoRow(QStringLiteral("press"), PressKeyCondition(code, name), registered, refusal);
    };
    const QString write
        = change ? (changed.isEmpty() ? QString() : updateStatement(changed)) : InsertPressCall(values());
    return WriteChecked(check, [&]() -> short {
        if (write.isEmpty())
            return 0;
        return change ? LIB_DB_Execute(write, 0) : LIB_DB_CallProc(write, 1);
    }) == GuardedWrite::Written;
}

void frmPressEdit::cmdOK_Click()
{
    if (!requiredValuesGiven())
        return;
    {
        BusyPointer busy;
        bool reread = false;
        bool countryGone = false;
        if (!save(&reread, &countryGone)) {
            if (reread) {
                m_press.Form_Load();
                reject();
            } else if (countryGone) {
                // The list offers the countries in use now; the operator chooses again.
                if (!loadCountries())
                    reject();
            }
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
