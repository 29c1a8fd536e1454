#include "catalogaids/frmWordEdit.h"

#include "catalogaids/CatalogAidRules.h"
#include "catalogaids/WordRecord.h"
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
        StoredPhrase stored;
        const short status = LoadPhrase(m_word.strSerial, stored);
        m_loaded = stored.row;
        if (status < 0) {
            ShowDbError();
            return false;
        }
        if (stored.found) {
            ShowStoredText(txtWordEdit[0], stored.serial);
            ShowStoredText(txtWordEdit[1], stored.phrase);
            ShowStoredText(txtWordEdit[2], stored.pinyin);
        }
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
    QString largest;
    gResult = LoadLargestPhraseSerial(largest);
    if (gResult != 0) {
        ShowDbError();
        return false;
    }
    const QString next = NextWordSerial(largest);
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

// Phrase and pinyin are stored lower-cased; a change writes only what the operator changed.
PhraseSaveResult frmWordEdit::save()
{
    PhraseEntry entry;
    entry.isNew = m_mode != kChange;
    entry.serial = entry.isNew ? txtWordEdit[0]->text() : m_word.strSerial;
    entry.phrase = StoredFormOf(txtWordEdit[1]->text(), StoredForm::Lower);
    entry.pinyin = StoredFormOf(txtWordEdit[2]->text(), StoredForm::Lower);
    entry.phraseChanged = changed(1);
    entry.pinyinChanged = changed(2);
    entry.loaded = m_loaded;
    const PhraseSaveResult saved = SavePhrase(entry);
    if (saved == PhraseSaveResult::SerialTaken)
        proposeSerial();
    return saved;
}

void frmWordEdit::cmdOk_Click()
{
    if (!entriesStorable())
        return;
    {
        BusyPointer busy;
        const PhraseSaveResult saved = save();
        if (saved == PhraseSaveResult::Vanished) {
            m_word.SearchWord(m_word.strInputWord);
            reject();
        }
        if (saved != PhraseSaveResult::Saved)
            return;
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
