#include "catalogaids/frmPressEdit.h"

#include "catalogaids/CatalogAidRules.h"
#include "catalogaids/frmPress.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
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

struct FieldDef
{
    const char* label;
    int maxLength;
};

// The thirteen text fields in their order; the country list stands between the date and the area.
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

// The countries in use, ordered by code.
bool frmPressEdit::Form_Load()
{
    BusyPointer busy;
    if (SelectOrReport(QStringLiteral("SELECT country_code.country_code,country_code.country_name FROM country_code "
                                      "WHERE country_code.code_use_flag=")
                + QuoteSqlText(QStringLiteral("1")) + QStringLiteral(" ORDER BY country_code.country_code"),
            m_countries)
        != 0)
        return false;
    cmbCountry->clear();
    for (int i = 0; i < m_countries.recordCount(); ++i)
        cmbCountry->addItem(m_countries.text(1, i));
    if (s_Code_DealType == kChange) {
        m_modeWord = QStringLiteral("修改");
        fillFromList();
    } else {
        m_modeWord = QStringLiteral("新增");
        emptyFields();
    }
    setWindowTitle(kCaption + QStringLiteral("- ") + m_modeWord);
    return true;
}

void frmPressEdit::fillFromList()
{
    const int record = s_PressIndex - 1;
    for (int i = 0; i <= kDateBox; ++i)
        txtPress[i]->setText(s_varPress.text(i, record));
    // The key as stored, so that an untouched key is written back as it was.
    txtPress[0]->setText(s_storedKey.code);
    txtPress[1]->setText(s_storedKey.name);
    cmbCountry->setCurrentIndex(m_countries.findRow(0, s_varPress.text(kCountryCol, record)));
    txtPress[11]->setText(s_varPress.text(12, record));
    txtPress[12]->setText(s_varPress.text(13, record));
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
    for (int i = 0; i <= kDateBox; ++i)
        list.append(txtPress[i]->text());
    const int country = cmbCountry->currentIndex();
    list.append(country >= 0 ? m_countries.text(0, country) : QString());
    list.append(txtPress[11]->text());
    list.append(txtPress[12]->text());
    return list;
}

bool frmPressEdit::requiredValuesGiven()
{
    if (TrimBlanks(txtPress[0]->text()).isEmpty()) {
        ShowMessage(QStringLiteral("E出版社代码不能为空！"));
        return false;
    }
    if (TrimBlanks(txtPress[1]->text()).isEmpty()) {
        ShowMessage(QStringLiteral("E出版社名称不能为空！"));
        return false;
    }
    if (cmbCountry->currentIndex() < 0) {
        ShowMessage(QStringLiteral("E国别代码不能为空"));
        return false;
    }
    for (int i = 0; i < int(std::size(kFields)); ++i) {
        const QString label = QString::fromUtf8(kFields[i].label).remove(QChar(u'：')).remove(QLatin1Char(' '));
        if (!BoxTextStorable(txtPress[i], label))
            return false;
    }
    return true;
}

namespace {

// The key of a publisher, code and name as typed, blanks included.
QString pressKeyCondition(const QString& code, const QString& name)
{
    return QStringLiteral("press_code=") + QuoteSqlText(code) + QStringLiteral(" AND press_name=") + QuoteSqlText(name);
}

} // namespace

// Every empty value goes to the procedure as one blank (mode 1). Under the lock of the write: a new
// publisher, or a change to another code and name, needs that key free (told as the register tells a
// duplicate), and a change needs the publisher it read still stored. *gone when it was deleted.
bool frmPressEdit::callProcedure(bool* gone)
{
    const bool change = s_Code_DealType == kChange;
    const QString code = txtPress[0]->text();
    const QString name = txtPress[1]->text();
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (change) {
            const QString stored = pressKeyCondition(s_storedKey.code, s_storedKey.name);
            if (RequireRowStored(QStringLiteral("press"), stored,
                    QStringLiteral("出版社“%1 %2”").arg(s_storedKey.code, s_storedKey.name), refusal)
                < 0)
                return -1;
            *gone = bool(refusal);
            if (refusal || (code == s_storedKey.code && name == s_storedKey.name))
                return 0;
        }
        const WriteRefusal registered = [this] {
            ShowMessage(QStringLiteral("ESC110"));
            txtPress[0]->setFocus();
        };
        return RequireNoRow(QStringLiteral("press"), pressKeyCondition(code, name), registered, refusal);
    };
    const QString call
        = change ? UpdatePressCall(values(), s_storedKey.code, s_storedKey.name) : InsertPressCall(values());
    return WriteChecked(check, [&] {
        gSql = call;
        return LIB_DB_CallProc(gSql, 1);
    }) == GuardedWrite::Written;
}

void frmPressEdit::cmdOK_Click()
{
    if (!requiredValuesGiven())
        return;
    {
        BusyPointer busy;
        bool gone = false;
        if (!callProcedure(&gone)) {
            if (gone) {
                m_press.Form_Load();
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
    txtPress[0]->setFocus();
}
