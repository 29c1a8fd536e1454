#include "circulation/frmReaderTypeEdit.h"

#include "basecodes/CodeProposal.h"
#include "circulation/frmReaderType.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/StorableText.h"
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

struct BoxDef
{
    const char* label;
    const char* mask;
    int maxLength;
};

const BoxDef kBoxes[] = {
    { "读者类型代码：", "##", 2 },
    { "读者类型名称：", "", 30 },
    { "最大借阅册数：", "######", 6 },
    { "最大欠款额：", "########.##", 10 },
    { "最大预约(委托)册数：", "######", 6 },
    { "最大预约(委托)保留天数：", "######", 6 },
    { "说明：", "", 255 },
};

bool IsReaderTypeCode(const QString& code)
{
    return code.size() == 2 && code[0] >= u'0' && code[0] <= u'9' && code[1] >= u'0' && code[1] <= u'9';
}

QString flag(const QCheckBox* box)
{
    return QuoteSqlText(box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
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

bool frmReaderTypeEdit::Form_Load()
{
    BusyPointer busy;
    txtReaderType[0]->setText(m_list.m_strCode);
    if (m_list.m_intMode == frmReaderType::kModify) {
        gSql = QStringLiteral("SELECT redr_type_code,redr_type_name,max_lend_qty,max_debt_amt,max_preg_qty,"
                              "max_preg_days,remark,code_use_flag,chk_validity_period,redr_attr_1,redr_attr_2,"
                              "redr_attr_3 FROM reader_type WHERE redr_type_code= ")
            + QuoteSqlText(m_list.m_strCode);
        if (SelectOrReport(gSql, m_row) != 0)
            return false;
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

// A reader type deleted meanwhile leaves every box empty, the code box too, so OK is refused.
void frmReaderTypeEdit::fillFromRow()
{
    const bool found = m_row.recordCount() > 0;
    for (int i = 0; i < txtReaderType.size(); ++i)
        txtReaderType[i]->setText(found ? m_row.text(i, 0) : QString());
    const auto ticked = [this, found](int col) { return found && m_row.text(col, 0) == QLatin1String("1"); };
    chkValidate->setChecked(ticked(7));
    chkCheck->setChecked(ticked(8));
    chkPreg->setChecked(ticked(9));
    chkSuggest->setChecked(ticked(10));
}

QString frmReaderTypeEdit::procedureCall() const
{
    const auto box = [this](int i) { return QuoteSqlText(TrimBlanks(txtReaderType[i]->text())); };
    const bool isNew = m_list.m_intMode != frmReaderType::kModify;
    QString call = isNew ? QStringLiteral(" insert_reader_type ") : QStringLiteral(" XT_reader_type ");
    // A change addresses the row by its code as read, whatever its shape (another client may have
    // stored " 3"); a new row by the code typed.
    call += (isNew ? box(0) : QuoteSqlText(m_row.text(0, 0))) + QLatin1Char(',') + box(1) + QLatin1Char(',')
        + flag(chkPreg) + QLatin1Char(',') + flag(chkSuggest) + QLatin1Char(',') + QStringLiteral(" NULL,")
        + flag(chkCheck) + QLatin1Char(',') + box(2) + QLatin1Char(',') + box(3) + QLatin1Char(',') + box(4)
        + QLatin1Char(',') + box(5) + QLatin1Char(',') + flag(chkValidate) + QLatin1Char(',') + box(6)
        + QLatin1Char(',');
    if (isNew)
        call += QuoteSqlText(GetSysInfo(1).toString()) + QLatin1Char(',') + QuoteSqlText(GetSysInfo(1).toString())
            + QLatin1Char(',');
    return call + QuoteSqlText(gOperator);
}

// Decided under the lock of the write, so that another workstation's save cannot come between: a
// change needs the row it read still stored (a reader type deleted meanwhile is told as such, not as
// a failed statement), a new reader type a code no row holds (told as a duplicate; the table's key
// stays the last guard).
bool frmReaderTypeEdit::callProcedure(bool* gone)
{
    const QString call = procedureCall();
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (m_list.m_intMode != frmReaderType::kModify) {
            const QString code = TrimBlanks(txtReaderType[0]->text());
            const WriteRefusal duplicate = [this, code] {
                ShowMessage(QStringLiteral("E读者类型“%1”已经存在。").arg(code));
                txtReaderType[0]->setFocus();
            };
            return RequireNoRow(QStringLiteral("reader_type"), QStringLiteral("redr_type_code=") + QuoteSqlText(code),
                duplicate, refusal);
        }
        const QString code = m_row.text(0, 0);
        const short status = RequireRowStored(QStringLiteral("reader_type"),
            QStringLiteral("redr_type_code=") + QuoteSqlText(code), QStringLiteral("读者类型“%1”").arg(code), refusal);
        *gone = bool(refusal);
        return status;
    };
    return WriteChecked(check, [&] {
        gSql = call;
        return LIB_DB_CallProc(gSql, 0);
    }) == GuardedWrite::Written;
}

// The entries as the save sends them: trimmed. A new code is two digits, like every code this
// dialog proposes, so "3" can never stand beside "03".
bool frmReaderTypeEdit::entriesStorable()
{
    if (TrimBlanks(txtReaderType[0]->text()).isEmpty()) {
        ShowMessage(QStringLiteral("E读者类型代码不能为空！"));
        return false;
    }
    if (m_list.m_intMode != frmReaderType::kModify && !IsReaderTypeCode(TrimBlanks(txtReaderType[0]->text()))) {
        ShowMessage(QStringLiteral("E读者类型代码必须是两位数字！"));
        txtReaderType[0]->setFocus();
        return false;
    }
    StorableTextRule trimmed;
    trimmed.form = StoredForm::Trimmed;
    for (int i = 1; i < txtReaderType.size(); ++i) {
        const QString label = QString::fromUtf8(kBoxes[i].label).remove(QChar(u'：'));
        if (!BoxTextStorable(txtReaderType[i], label, trimmed))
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
        if (!callProcedure(&gone)) {
            if (gone) {
                m_list.intReaderType();
                reject();
            }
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
