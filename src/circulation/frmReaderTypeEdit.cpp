#include "circulation/frmReaderTypeEdit.h"

#include "basecodes/CodeProposal.h"
#include "circulation/ReaderTypeRecord.h"
#include "circulation/frmReaderType.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/StorableText.h"
#include "core/StoredNumbers.h"
#include "core/SysParams.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/LibText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

const QString kCaption = QStringLiteral("读者类型管理");

// A text box's maxLength is its column's width: the characters it can hold, and the GBK bytes the
// save allows. A number box takes its mask and length from its column's type when the dialog loads.
struct BoxDef
{
    const char* label;
    const char* mask;
    int maxLength;
    const char* numberColumn; // the column of a number box
};

const BoxDef kBoxes[] = {
    { "读者类型代码：", "##", 2, nullptr },
    { "读者类型名称：", "", 30, nullptr },
    { "最大借阅册数：", "", 0, "max_lend_qty" },
    { "最大欠款额：", "", 0, "max_debt_amt" },
    { "最大预约(委托)册数：", "", 0, "max_preg_qty" },
    { "最大预约(委托)保留天数：", "", 0, "max_preg_days" },
    { "说明：", "", 255, nullptr },
};

// The select's columns of the four flags.
constexpr int kUseFlagColumn = 7;
constexpr int kCheckColumn = 8;
constexpr int kPregColumn = 9;
constexpr int kSuggestColumn = 10;

QString boxLabel(int box)
{
    return QString::fromUtf8(kBoxes[box].label).remove(QChar(u'：'));
}

bool IsReaderTypeCode(const QString& code)
{
    return code.size() == 2 && code[0] >= u'0' && code[0] <= u'9' && code[1] >= u'0' && code[1] <= u'9';
}

QString flag(const QCheckBox* box)
{
    return QuoteSqlText(box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// A stored value as the procedure takes it: every value travels as a text literal, NULL as NULL.
QString storedArgument(const QVariant& stored)
{
    if (stored.isNull())
        return QStringLiteral("NULL");
    return QuoteSqlText(stored.typeId() == QMetaType::QString ? stored.toString() : StoredNumberText(stored));
}

} // namespace

frmReaderTypeEdit::frmReaderTypeEdit(frmReaderType& list, QWidget* parent)
    : QDialog(parent ? parent : &list)
    , m_list(list)
{
    setObjectName(QStringLiteral("frmReaderTypeEdit"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    createControls();
}

void frmReaderTypeEdit::createControls()
{
    auto* grid = new QGridLayout;
    for (int i = 0; i < int(std::size(kBoxes)); ++i) {
        auto* box = new LibText;
        box->setObjectName(QStringLiteral("txtReaderType_%1").arg(i));
        if (*kBoxes[i].mask)
            box->setTextMask(QString::fromLatin1(kBoxes[i].mask));
        if (kBoxes[i].maxLength > 0)
            box->setMaxLength(kBoxes[i].maxLength);
        txtReaderType.append(box);
        grid->addWidget(new QLabel(QString::fromUtf8(kBoxes[i].label)), i, 0);
        grid->addWidget(box, i, 1, 1, 2);
    }
    const auto check = [](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    chkValidate = check("chkValidate", QStringLiteral("使用标志"));
    chkCheck = check("chkCheck", QStringLiteral("检查证件有效期"));
    chkPreg = check("chkPreg", QStringLiteral("允许强制预约"));
    chkSuggest = check("chkSuggest", QStringLiteral("允许荐购"));
    const int below = int(std::size(kBoxes));
    grid->addWidget(chkValidate, below, 1);
    grid->addWidget(chkCheck, below, 2);
    grid->addWidget(chkPreg, below + 1, 1);
    grid->addWidget(chkSuggest, below + 1, 2);

    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOk"));
    cmdOk = okCancel.ok;
    cmdCancel = okCancel.cancel;
    connect(cmdOk, &QPushButton::clicked, this, &frmReaderTypeEdit::cmdOk_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(okCancel.row);
    setMinimumWidth(420);
}

void frmReaderTypeEdit::ShowModal()
{
    if (!Form_Load())
        return;
    CenterForm(this);
    exec();
}

// Each number box holds its column's whole range: its mask takes as many digits as the column.
bool frmReaderTypeEdit::readNumberColumns()
{
    if (ReadNumberColumns(QStringLiteral("reader_type"), m_numberColumns) < 0) {
        ShowDbError();
        return false;
    }
    for (int i = 0; i < txtReaderType.size(); ++i) {
        if (!kBoxes[i].numberColumn)
            continue;
        const NumberColumn column = m_numberColumns.value(QString::fromLatin1(kBoxes[i].numberColumn));
        QString mask(column.integerDigits, u'#');
        if (column.decimals > 0)
            mask += u'.' + QString(column.decimals, u'#');
        txtReaderType[i]->setTextMask(mask);
        txtReaderType[i]->setMaxLength(column.boxLength());
    }
    return true;
}

bool frmReaderTypeEdit::Form_Load()
{
    BusyPointer busy;
    if (!readNumberColumns())
        return false;
    txtReaderType[0]->setText(m_list.m_strCode);
    if (m_list.m_intMode == frmReaderType::kModify) {
        if (LoadReaderType(m_list.m_strCode, m_loaded) < 0) {
            ShowDbError();
            return false;
        }
        fillFromRow();
        SetFieldReadOnly(txtReaderType[0], true);
        setWindowTitle(QStringLiteral("修改-") + kCaption);
    } else {
        chkCheck->setChecked(true);
        chkValidate->setChecked(true);
        setWindowTitle(QStringLiteral("新增-") + kCaption);
    }
    return true;
}

// A reader type deleted meanwhile leaves every box empty, the code box too, so OK is refused. Numbers
// show in plain digits, NULL as an empty box.
void frmReaderTypeEdit::fillFromRow()
{
    m_shown.clear();
    for (int i = 0; i < txtReaderType.size(); ++i) {
        const QVariant value = m_loaded.value(i);
        txtReaderType[i]->setText(value.typeId() == QMetaType::QString ? value.toString() : StoredNumberText(value));
        m_shown.append(txtReaderType[i]->text());
    }
    const auto ticked = [this](int col) { return m_loaded.value(col).toString() == QLatin1String("1"); };
    chkValidate->setChecked(ticked(kUseFlagColumn));
    chkCheck->setChecked(ticked(kCheckColumn));
    chkPreg->setChecked(ticked(kPregColumn));
    chkSuggest->setChecked(ticked(kSuggestColumn));
}

// A change sends a box the operator left as it showed as it is stored; what was typed goes trimmed,
// a number as the digits the checks read.
QString frmReaderTypeEdit::boxArgument(int box) const
{
    const bool modify = m_list.m_intMode == frmReaderType::kModify;
    if (modify && txtReaderType[box]->text() == m_shown.value(box))
        return storedArgument(m_loaded.value(box));
    if (kBoxes[box].numberColumn)
        return QuoteSqlText(m_numbers.value(box));
    return QuoteSqlText(TrimBlanks(txtReaderType[box]->text()));
}

QString frmReaderTypeEdit::flagArgument(const QCheckBox* box, int column) const
{
    const bool modify = m_list.m_intMode == frmReaderType::kModify;
    const QVariant stored = m_loaded.value(column);
    if (modify && box->isChecked() == (stored.toString() == QLatin1String("1")))
        return storedArgument(stored);
    return flag(box);
}

QString frmReaderTypeEdit::procedureCall() const
{
    const bool isNew = m_list.m_intMode != frmReaderType::kModify;
    QString call = isNew ? QStringLiteral(" insert_reader_type ") : QStringLiteral(" XT_reader_type ");
    // A change addresses the row by its code as read, whatever its shape (another client may have
    // stored " 3"); a new row by the code typed.
    call += (isNew ? QuoteSqlText(TrimBlanks(txtReaderType[0]->text())) : StoredValueSql(m_loaded.value(0)))
        + QLatin1Char(',') + boxArgument(1) + QLatin1Char(',') + flagArgument(chkPreg, kPregColumn) + QLatin1Char(',')
        + flagArgument(chkSuggest, kSuggestColumn) + QLatin1Char(',') + QStringLiteral(" NULL,")
        + flagArgument(chkCheck, kCheckColumn) + QLatin1Char(',') + boxArgument(2) + QLatin1Char(',') + boxArgument(3)
        + QLatin1Char(',') + boxArgument(4) + QLatin1Char(',') + boxArgument(5) + QLatin1Char(',')
        + flagArgument(chkValidate, kUseFlagColumn) + QLatin1Char(',') + boxArgument(6) + QLatin1Char(',');
    if (isNew)
        call += QuoteSqlText(GetSysInfo(1).toString()) + QLatin1Char(',') + QuoteSqlText(GetSysInfo(1).toString())
            + QLatin1Char(',');
    return call + QuoteSqlText(gOperator);
}

// The procedure's call as the boxes give it (SaveReaderType).
GuardedWrite frmReaderTypeEdit::callProcedure(bool* gone)
{
    ReaderTypeSave save;
    save.isNew = m_list.m_intMode != frmReaderType::kModify;
    save.code = TrimBlanks(txtReaderType[0]->text());
    save.duplicate = [this, code = save.code] {
        ShowMessage(QStringLiteral("E读者类型“%1”已经存在。").arg(code));
        txtReaderType[0]->setFocus();
    };
    save.loaded = m_loaded;
    save.call = procedureCall();
    return SaveReaderType(save, gone);
}

// The entries as the save sends them: trimmed, text within its column's GBK bytes, numbers within
// their columns. A new code is two digits, like every code this dialog proposes, so "3" can never
// stand beside "03". A change checks only what the operator changed: a value another client stored
// goes back as it was.
bool frmReaderTypeEdit::entriesStorable()
{
    if (TrimBlanks(txtReaderType[0]->text()).isEmpty()) {
        ShowMessage(QStringLiteral("E读者类型代码不能为空！"));
        return false;
    }
    const bool modify = m_list.m_intMode == frmReaderType::kModify;
    if (!modify && !IsReaderTypeCode(TrimBlanks(txtReaderType[0]->text()))) {
        ShowMessage(QStringLiteral("E读者类型代码必须是两位数字！"));
        txtReaderType[0]->setFocus();
        return false;
    }
    m_numbers.clear();
    for (int i = 1; i < txtReaderType.size(); ++i) {
        if (modify && txtReaderType[i]->text() == m_shown.value(i))
            continue;
        if (kBoxes[i].numberColumn) {
            const NumberColumn column = m_numberColumns.value(QString::fromLatin1(kBoxes[i].numberColumn));
            QString digits;
            if (!TypedNumberStorable(txtReaderType[i], boxLabel(i), WithoutSign(column), &digits))
                return false;
            m_numbers.insert(i, digits);
            continue;
        }
        StorableTextRule rule;
        rule.form = StoredForm::Trimmed;
        rule.maxBytes = kBoxes[i].maxLength;
        if (!BoxTextStorable(txtReaderType[i], boxLabel(i), rule))
            return false;
    }
    return true;
}

void frmReaderTypeEdit::cmdOk_Click()
{
    if (!entriesStorable())
        return;
    {
        BusyPointer busy;
        bool gone = false;
        switch (callProcedure(&gone)) {
        case GuardedWrite::Written:
            break;
        case GuardedWrite::Refused:
            if (m_list.m_intMode != frmReaderType::kModify)
                return;
            // Gone: nothing left to change. Changed: the dialog shows the row as it is now.
            m_list.intReaderType();
            if (gone || !Form_Load())
                reject();
            return;
        case GuardedWrite::Failed:
        case GuardedWrite::FailedClose:
            return;
        }
        if (m_list.intReaderType() == -1) {
            reject();
            return;
        }
        m_list.m_strCode = txtReaderType[0]->text();
    }
    if (m_list.m_intMode == frmReaderType::kModify) {
        accept();
        return;
    }
    readyForNext();
}

// The next code, the boxes empty and the default ticks; after "99" the code box is left empty for
// the operator, since a code has two digits.
void frmReaderTypeEdit::readyForNext()
{
    bool isNumber = false;
    const int code = TrimBlanks(txtReaderType[0]->text()).toInt(&isNumber);
    txtReaderType[0]->setText(
        isNumber && code >= 0 && code < 99 ? FormatCode(code + 1, QStringLiteral("00")) : QString());
    for (int i = 1; i < txtReaderType.size(); ++i)
        txtReaderType[i]->clear();
    chkCheck->setChecked(true);
    chkValidate->setChecked(true);
    chkPreg->setChecked(false);
    chkSuggest->setChecked(false);
    txtReaderType[1]->setFocus();
}
