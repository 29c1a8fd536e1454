#include "catalogaids/frmWordEdit.h"

#include "catalogaids/CatalogAidRules.h"
#include "catalogaids/frmWord.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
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
// The columns of word_lst, in bytes (a Chinese character takes two): each box takes as many characters.
constexpr int kSerialBytes = 40;
const QStringList kColumns { QStringLiteral("id"), QStringLiteral("zw"), QStringLiteral("py") };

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
    const QList<QPair<QString, int>> fields { { QStringLiteral("序    号："), kSerialBytes },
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
        // The phrase as stored: what the change compares under its lock, and the values it keeps.
        if (LoadRowAsStored(
                QStringLiteral("word_lst"), QStringLiteral("id,zw,py"), WordRowCondition(m_word.strSerial), m_loaded)
            < 0) {
            ShowDbError();
            return false;
        }
        for (int i = 0; i < 3 && m_loaded.found; ++i)
            ShowStoredText(txtWordEdit[i], m_loaded.value(i).toString());
        for (LibText* box : txtWordEdit)
            m_shown.append(box->text());
        return true;
    }
    setWindowTitle(kCaption + QStringLiteral("-新增"));
    return proposeSerial();
}

// The largest serial is worked out on its digits, whatever its length: through a floating-point number
// a serial beyond 2^53 would come back rounded, and one of twenty digits as a negative number.
bool frmWordEdit::proposeSerial()
{
    ResultShape largest;
    if (SelectOrReport(LargestWordSerialSql(), largest) != 0)
        return false;
    const QString next = NextWordSerial(largest.text(0, 0));
    txtWordEdit[0]->setText(next.size() <= kSerialBytes ? next : QString());
    return true;
}

bool frmWordEdit::changed(int box) const
{
    return m_mode != kChange || txtWordEdit[box]->text() != m_shown.value(box);
}

// Phrase and pinyin are checked as they are stored, lower-cased, against their columns in bytes; what
// a change leaves as it was is kept, as stored. A phrase that another workstation deleted before the
// dialog read it leaves the serial box empty, and nothing is saved under that.
bool frmWordEdit::entriesStorable()
{
    if (TrimBlanks(txtWordEdit[0]->text()).isEmpty()) {
        ShowMessage(QStringLiteral("E序号为空，不能保存！"));
        return false;
    }
    const QStringList labels { QStringLiteral("序号"), QStringLiteral("汉字词组"), QStringLiteral("拼音") };
    const int bytes[] = { kSerialBytes, 28, 65 };
    for (int box = 1; box < 3; ++box) {
        StorableTextRule lower;
        lower.form = StoredForm::Lower;
        lower.maxBytes = bytes[box];
        if (changed(box) && !BoxTextStorable(txtWordEdit[box], labels[box], lower))
            return false;
    }
    return true;
}

// The change writes the phrase or the pinyin the operator changed, lower-cased, into the row of the
// serial as stored; a value left alone is kept as stored.
QString frmWordEdit::writeStatement() const
{
    const auto stored
        = [this](int box) { return QuoteSqlText(StoredFormOf(txtWordEdit[box]->text(), StoredForm::Lower)); };
    if (m_mode != kChange)
        return QStringLiteral("INSERT INTO word_lst(id,zw,py) VALUES(%1,%2,%3)")
            .arg(QuoteSqlText(txtWordEdit[0]->text()), stored(1), stored(2));
    QStringList sets;
    for (int box = 1; box < 3; ++box)
        if (changed(box))
            sets.append(kColumns[box] + QStringLiteral("= ") + stored(box));
    if (sets.isEmpty())
        return QString();
    return QStringLiteral("UPDATE word_lst SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ")
        + WordRowCondition(m_loaded.value(0).toString());
}

// Decided under the lock of the write: a change needs the phrase as the dialog read it (another
// workstation's change or delete meanwhile is told, and nothing is written), a new phrase a serial
// number that no other workstation took since the dialog counted it. A taken number is told as such
// and the next free one offered; the table's key stays the last guard.
bool frmWordEdit::save(bool* gone)
{
    const QString shownSerial = txtWordEdit[0]->text();
    const bool change = m_mode == kChange;
    const QString write = writeStatement();
    bool taken = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        const short status = change
            ? RequireRowAsLoaded(m_loaded, WordDescription(m_word.strSerial), refusal)
            : RequireNoRow(QStringLiteral("word_lst"), WordRowCondition(shownSerial),
                RefuseWith(StoredElsewhereMessage(QStringLiteral("序号“%1”").arg(shownSerial))), refusal);
        (change ? *gone : taken) = bool(refusal);
        return status;
    };
    const auto writes = [&]() -> short {
        if (write.isEmpty())
            return 0;
        const short status = LIB_DB_Execute(write, 0);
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
    const QString next = WordSerialAfter(txtWordEdit[0]->text());
    txtWordEdit[0]->setText(next.size() <= kSerialBytes ? next : QString());
    txtWordEdit[1]->clear();
    txtWordEdit[2]->clear();
    txtWordEdit[1]->setFocus();
}
