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

// Decided under the lock of the write: a change needs the phrase it read still stored (the update
// alone would change nothing and report success for a phrase another workstation deleted meanwhile),
// a new phrase a serial number that no other workstation took since the dialog counted it. A taken
// number is told as such and the next free one offered; the table's key stays the last guard.
bool frmWordEdit::save(bool* gone)
{
    const QString shownSerial = txtWordEdit[0]->text();
    const QString serial = QuoteSqlText(shownSerial);
    const QString phrase = QuoteSqlText(StoredFormOf(txtWordEdit[1]->text(), StoredForm::Lower));
    const QString pinyin = QuoteSqlText(StoredFormOf(txtWordEdit[2]->text(), StoredForm::Lower));
    const bool change = m_mode == kChange;
    const QString write = change
        ? QStringLiteral("UPDATE word_lst SET zw= %1,py= %2WHERE id=%3").arg(phrase, pinyin, serial)
        : QStringLiteral("INSERT INTO word_lst(id,zw,py) VALUES(%1,%2,%3)").arg(serial, phrase, pinyin);
    const QString row = QStringLiteral("id=") + serial;
    bool taken = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        const short status = change
            ? RequireRowStored(
                QStringLiteral("word_lst"), row, QStringLiteral("序号为%1的词组").arg(shownSerial), refusal)
            : RequireNoRow(QStringLiteral("word_lst"), row,
                RefuseWith(StoredElsewhereMessage(QStringLiteral("序号“%1”").arg(shownSerial))), refusal);
        (change ? *gone : taken) = bool(refusal);
        return status;
    };
    const auto writes = [&] {
        gSql = write;
        const short status = LIB_DB_Execute(gSql, 0);
        if (status < 0 && !change)
            taken = serialTaken(CurrentErrorRecord());
        return status;
    };
    const bool written = WriteChecked(check, writes) == GuardedWrite::Written;
    if (taken)
        proposeSerial();
    return written;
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
