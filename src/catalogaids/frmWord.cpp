/*
 * Runs the phrase list window: subOperate turns a command key into a search, a dialog or a delete,
 * and SearchWord is the one place that fills the grid. It keeps the same result in m_found, so
 * grid row n is row n - 1 there, and change and delete take the stored serial from it. The dialog
 * reads intMode and strSerial from this window while it loads, so both are set before ShowModal.
 */
#include "catalogaids/frmWord.h"

#include "catalogaids/WordRecord.h"
#include "catalogaids/frmWordEdit.h"
#include "commands/ListWindowFrame.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "shell/frmMain.h"

#include <QLineEdit>

namespace {

const QString kCaption = QStringLiteral("拼音词表管理");
constexpr int kSerialCol = 1;
constexpr int kColumns = 3;

} // namespace

frmWord::frmWord(QWidget* parent)
    : ModuleWindow(CloseHandler::Consents, parent)
    , m_frame(new ListWindowFrame(*this, kCaption, QStringLiteral("Word")))
{
    setObjectName(QStringLiteral("frmWord"));
    hcWord = m_frame->header();
    spdWord = m_frame->grid();
    picHelp = m_frame->helpPanel();
    m_frame->setColumns({ QStringLiteral("序号"), QStringLiteral("汉字词组"), QStringLiteral("拼音") }, { 13, 35, 53 });
    connect(m_frame, &ListWindowFrame::rowDoubleClicked, this, &frmWord::ModifyWord);
}

void frmWord::Form_Load()
{
    spdWord->setMaxRows(0);
    strInputWord.clear();
    m_frame->showLoadedButtons();
    picHelp->setText(QStringLiteral("用于在编目模块中自动生成汉语拼音。"));
}

void frmWord::subOperate(const QString& key, short)
{
    if (key == QLatin1String("New")) {
        NewWord();
    } else if (key == QLatin1String("Modify")) {
        ModifyWord(m_frame->selectedRow());
    } else if (key == QLatin1String("Delete")) {
        DeleteWord();
    } else if (key == QLatin1String("Search")) {
        // A blank search keeps the last real one, which a later delete or change repeats.
        const QString text = MainForm() ? MainForm()->txtInputWord->text().toLower() : QString();
        if (!TrimBlanks(text).isEmpty()) {
            strInputWord = text;
            spdWord->setMaxRows(0); // a new search starts on its first row, a repeated one where it was
        }
        // A blank text is passed on as well, because SearchWord is what answers it with ESC901.
        SearchWord(text);
    }
}

void frmWord::focusSearchText()
{
    if (frmMain* main = MainForm())
        main->txtInputWord->setFocus();
}

void frmWord::SearchWord(const QString& text)
{
    if (TrimBlanks(text).isEmpty()) {
        ShowMessage(QStringLiteral("ESC901"));
        focusSearchText();
        return;
    }
    ResultShape words;
    gResult = FindPhrases(text, words);
    if (gResult != 0) {
        ShowDbError();
        return;
    }
    // Replaced only after a successful select: after a failed one the old rows stay in both
    // m_found and the grid, and the two still match.
    m_found = words;
    m_frame->fill(AsSelected(m_found), kColumns);
    m_frame->updateRowButtons();
}

void frmWord::NewWord()
{
    intMode = frmWordEdit::kNew;
    frmWordEdit dialog(*this);
    dialog.ShowModal();
}

void frmWord::ModifyWord(int row)
{
    if (row < 1 || row > spdWord->maxRows())
        return;
    intMode = frmWordEdit::kChange;
    spdWord->selectRow(row);
    strSerial = storedSerial(row);
    {
        frmWordEdit dialog(*this);
        dialog.ShowModal();
    }
    // A save in the dialog repeats the search and refills the grid, so the row number may by now
    // belong to another phrase; the row is found again by its serial.
    m_frame->selectRowWhere(kSerialCol, SelectedCellText(strSerial));
}

void frmWord::DeleteWord()
{
    const int row = m_frame->selectedRow();
    if (row < 1)
        return;
    if (!m_frame->askDelete(row))
        return;
    BusyPointer busy;
    // Decided under the row's lock: a phrase another workstation deleted or changed since the search
    // listed it is not deleted, and the search runs again.
    strSerial = storedSerial(row);
    const GuardedWrite deleted = DeletePhrase(m_found, row - 1);
    // Repeats strInputWord and not the text in the search box, which may have been edited since
    // without a search. Any other result leaves the list as it is.
    if (deleted == GuardedWrite::Written || deleted == GuardedWrite::Refused)
        SearchWord(strInputWord);
}

QString frmWord::storedSerial(int row) const
{
    // Grid rows and columns count from 1, those of m_found from 0: grid row 3 reads column 0 of
    // row 2.
    return m_found.text(kSerialCol - 1, row - 1);
}
