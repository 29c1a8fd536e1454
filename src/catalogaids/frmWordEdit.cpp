#include "catalogaids/frmWordEdit.h"

#include "catalogaids/CatalogAidRules.h"
#include "catalogaids/frmWord.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/LibText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("拼音词表管理");

// A refused insert whose reason is the serial number another workstation has just taken.
bool serialTaken(const ErrorRecord& error)
{
    return error.oraCode == 1 && error.description.toUpper().contains(QLatin1String("PK_WORD_LST"));
}

} // namespace

frmWordEdit::frmWordEdit(frmWord& word, QWidget* parent)
    : QDialog(parent ? parent : &word)
    , m_word(word)
{
    setObjectName(QStringLiteral("frmWordEdit"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    createControls();
}

void frmWordEdit::createControls()
{
    const QList<QPair<QString, int>> fields { { QStringLiteral("序    号："), 40 },
        { QStringLiteral("汉字词组："), 28 }, { QStringLiteral("拼    音："), 65 } };
    auto* grid = new QGridLayout;
    for (int i = 0; i < fields.size(); ++i) {
        auto* box = new LibText;
        box->setObjectName(QStringLiteral("txtWordEdit_%1").arg(i));
        box->setMaxLength(fields[i].second);
        txtWordEdit.append(box);
        grid->addWidget(new QLabel(fields[i].first), i, 0);
        grid->addWidget(box, i, 1);
    }
    // The serial number is never typed.
    SetFieldReadOnly(txtWordEdit[0], true);
    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOk"));
    cmdOk = okCancel.ok;
    cmdCancel = okCancel.cancel;
    connect(cmdOk, &QPushButton::clicked, this, &frmWordEdit::cmdOk_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(okCancel.row);
    setMinimumWidth(420);
}

void frmWordEdit::ShowModal()
{
    if (!Form_Load())
        return;
    CenterForm(this);
    exec();
}

// A failed select is reported and the dialog is not shown: without the serial number a new phrase
// would be stored under an empty one, and a change would write fields it never read.
bool frmWordEdit::Form_Load()
{
    BusyPointer busy;
    m_mode = m_word.intMode;
    if (m_mode == kChange) {
        setWindowTitle(kCaption + QStringLiteral("-修改"));
        ResultShape row;
        if (SelectOrReport(
                QStringLiteral("SELECT id,zw,py FROM word_lst WHERE id= ") + QuoteSqlText(m_word.strSerial), row)
            != 0)
            return false;
        if (row.recordCount() > 0) {
            for (int i = 0; i < 3; ++i)
                txtWordEdit[i]->setText(row.text(i, 0));
        }
        return true;
    }
    setWindowTitle(kCaption + QStringLiteral("-新增"));
    return proposeSerial();
}

bool frmWordEdit::proposeSerial()
{
    ResultShape largest;
    if (SelectOrReport(QStringLiteral("SELECT MAX(TO_NUMBER(id)) FROM word_lst"), largest) != 0)
        return false;
    txtWordEdit[0]->setText(NextWordSerial(largest.value(0, 0)));
    return true;
}

// Phrase and pinyin are checked as they are stored: lower-cased. A phrase that another workstation
// deleted before the dialog read it leaves the serial box empty, and nothing is saved under that.
bool frmWordEdit::entriesStorable()
{
    if (TrimBlanks(txtWordEdit[0]->text()).isEmpty()) {
        ShowMessage(QStringLiteral("E序号为空，不能保存！"));
        return false;
    }
    StorableTextRule lower;
    lower.form = StoredForm::Lower;
    return BoxTextStorable(txtWordEdit[1], QStringLiteral("汉字词组"), lower)
        && BoxTextStorable(txtWordEdit[2], QStringLiteral("拼音"), lower);
}

bool frmWordEdit::save(bool* gone)
{
    const QString serial = QuoteSqlText(txtWordEdit[0]->text());
    const QString phrase = QuoteSqlText(StoredFormOf(txtWordEdit[1]->text(), StoredForm::Lower));
    const QString pinyin = QuoteSqlText(StoredFormOf(txtWordEdit[2]->text(), StoredForm::Lower));
    gSql = m_mode == kChange ? QStringLiteral("UPDATE word_lst SET zw= ") + phrase + QStringLiteral(",py= ") + pinyin
            + QStringLiteral("WHERE id=") + serial
                             : QStringLiteral("INSERT INTO word_lst(id,zw,py) VALUES(") + serial + QLatin1Char(',')
            + phrase + QLatin1Char(',') + pinyin + QLatin1Char(')');
    if (m_mode == kChange) {
        // The update alone would change nothing and report success for a phrase another workstation
        // deleted meanwhile: under the lock of the write the row must still be stored.
        const QString update = gSql;
        const auto check = [&](WriteRefusal& refusal) -> short {
            const short status = RequireRowStored(QStringLiteral("word_lst"), QStringLiteral("id=") + serial,
                QStringLiteral("序号为%1的词组").arg(txtWordEdit[0]->text()), refusal);
            *gone = bool(refusal);
            return status;
        };
        return WriteChecked(check, [&] {
            gSql = update;
            return LIB_DB_Execute(gSql, 0);
        }) == GuardedWrite::Written;
    }
    LIB_DB_BeginTrans();
    if (LIB_DB_Execute(gSql, 0) != 0) {
        LIB_DB_Rollback();
        const ErrorRecord error = CurrentErrorRecord();
        ShowDbError();
        // Another workstation took the number: the next OK may succeed with the next free one.
        if (m_mode == kNew && serialTaken(error))
            proposeSerial();
        return false;
    }
    if (LIB_DB_CommitTrans() != 0) {
        ShowDbError();
        return false;
    }
    return true;
}

void frmWordEdit::cmdOk_Click()
{
    if (!entriesStorable())
        return;
    {
        BusyPointer busy;
        bool gone = false;
        if (!save(&gone)) {
            if (gone) {
                m_word.SearchWord(m_word.strInputWord);
                reject();
            }
            return;
        }
        if (m_mode == kChange)
            m_word.SearchWord(m_word.strInputWord);
    }
    if (m_mode == kChange) {
        accept();
        return;
    }
    txtWordEdit[0]->setText(WordSerialAfter(txtWordEdit[0]->text()));
    txtWordEdit[1]->clear();
    txtWordEdit[2]->clear();
    txtWordEdit[1]->setFocus();
}
