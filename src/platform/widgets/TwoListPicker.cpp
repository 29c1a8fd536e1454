/*
 * Lets the operator divide entries between two list widgets and reads the result back as codes and
 * names. The list items are the only store of the entries, so row order is the order returned.
 * Buttons, double-clicks and Enter lead to the same two move slots, while the event filter watches
 * clicks and keys to decide when buttons turn on. Two states act across the methods: the read-only
 * flag and the "all" box together open or close the lists, and a flag per list tells Enter whether
 * the operator placed the focus frame.
 */
#include "platform/widgets/TwoListPicker.h"

#include "platform/widgets/ButtonKeys.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kCodeRole = Qt::UserRole;

QPushButton* pictureButton(QStyle::StandardPixmap picture)
{
    auto* button = new QPushButton;
    button->setIcon(button->style()->standardIcon(picture));
    PressOnEnterWithoutDefault(button);
    // Nothing is selected at the start, so there is nothing to move; listClicked and
    // followOrderRule turn the buttons on later.
    button->setEnabled(false);
    return button;
}

QListWidget* pickerList()
{
    auto* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting would rearrange entries as they are inserted, and neither the end position of a move
    // nor the place chosen by swapCurrent would hold.
    list->setSortingEnabled(false);
    return list;
}

bool isEnterKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool hasSelection(const QListWidget* list)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            return true;
    return false;
}

} // namespace

TwoListPicker::TwoListPicker(QWidget* parent)
    : QWidget(parent)
    , lblUse(new QLabel)
    , lstUse(pickerList())
    , lblNoUse(new QLabel)
    , lstNoUse(pickerList())
    , cmdUse(pictureButton(QStyle::SP_ArrowLeft))
    , cmdNoUse(pictureButton(QStyle::SP_ArrowRight))
    , cmdUp(pictureButton(QStyle::SP_ArrowUp))
    , cmdDown(pictureButton(QStyle::SP_ArrowDown))
    , chkAll(new QCheckBox)
{
    // Gives the children their plain names at once, so a dialog with a single picker need not call
    // this itself.
    setNameSuffix(QString());
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : { cmdUse, cmdNoUse, cmdUp, cmdDown })
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(lblUse, 0, 0);
    grid->addWidget(lblNoUse, 0, 2);
    grid->addWidget(lstUse, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(lstNoUse, 1, 2);
    grid->addWidget(chkAll, 2, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    setOrderButtonsShown(false);

    connect(cmdUse, &QPushButton::clicked, this, &TwoListPicker::moveToUsed);
    connect(cmdNoUse, &QPushButton::clicked, this, &TwoListPicker::moveToUnused);
    connect(cmdUp, &QPushButton::clicked, this, &TwoListPicker::moveUp);
    connect(cmdDown, &QPushButton::clicked, this, &TwoListPicker::moveDown);
    connect(lstNoUse, &QListWidget::itemDoubleClicked, this, &TwoListPicker::moveToUsed);
    connect(lstUse, &QListWidget::itemDoubleClicked, this, &TwoListPicker::moveToUnused);
    // clicked comes from the operator alone, not from setChecked, so a dialog that sets the box by
    // code gets no allClicked.
    connect(chkAll, &QCheckBox::clicked, this, [this](bool checked) {
        applyListStates();
        emit allClicked(checked);
    });
    for (QListWidget* list : { lstUse, lstNoUse }) {
        // Mouse events of a list arrive at its viewport and key events at the list itself, so the
        // filter has to sit on both.
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
    }
}

void TwoListPicker::setCaptions(const QString& used, const QString& unused, const QString& all)
{
    lblUse->setText(used);
    lblNoUse->setText(unused);
    chkAll->setText(all);
}

void TwoListPicker::setNameSuffix(const QString& suffix)
{
    const std::pair<QWidget*, const char*> children[] = {
        { lblUse, "lblUse" },
        { lstUse, "lstUse" },
        { lblNoUse, "lblNoUse" },
        { lstNoUse, "lstNoUse" },
        { cmdUse, "cmdUse" },
        { cmdNoUse, "cmdNoUse" },
        { cmdUp, "cmdUp" },
        { cmdDown, "cmdDown" },
        { chkAll, "chkAll" },
    };
    for (const auto& [child, name] : children)
        child->setObjectName(QString::fromLatin1(name) + suffix);
}

void TwoListPicker::setOrderButtonsShown(bool shown)
{
    cmdUp->setVisible(shown);
    cmdDown->setVisible(shown);
}

void TwoListPicker::clearEntries()
{
    lstUse->clear();
    lstNoUse->clear();
    // The cleared lists hold no selection, so a button left enabled would have nothing to move.
    disableButtons();
}

// The code travels inside the item, so a move between lists or a change of order needs no second
// table kept in step. Loading through here emits no listsChanged.
void TwoListPicker::addEntry(QListWidget* list, const QString& code, const QString& name)
{
    auto* item = new QListWidgetItem(name);
    item->setData(kCodeRole, code);
    list->addItem(item);
}

void TwoListPicker::addUsed(const QString& code, const QString& name)
{
    addEntry(lstUse, code, name);
}

void TwoListPicker::addUnused(const QString& code, const QString& name)
{
    addEntry(lstNoUse, code, name);
}

void TwoListPicker::disableButtons()
{
    for (QPushButton* button : { cmdUse, cmdNoUse, cmdUp, cmdDown })
        button->setEnabled(false);
}

QList<PickerEntry> TwoListPicker::entries(const QListWidget* list)
{
    QList<PickerEntry> all;
    for (int row = 0; row < list->count(); ++row)
        all.append({ list->item(row)->data(kCodeRole).toString(), list->item(row)->text() });
    return all;
}

QList<PickerEntry> TwoListPicker::usedEntries() const
{
    return entries(lstUse);
}

QList<PickerEntry> TwoListPicker::unusedEntries() const
{
    return entries(lstNoUse);
}

namespace {

QStringList codesOf(const QList<PickerEntry>& entries)
{
    QStringList codes;
    for (const PickerEntry& entry : entries)
        codes.append(entry.code);
    return codes;
}

QStringList namesOf(const QList<PickerEntry>& entries)
{
    QStringList names;
    for (const PickerEntry& entry : entries)
        names.append(entry.name);
    return names;
}

} // namespace

QStringList TwoListPicker::usedCodes() const
{
    return codesOf(usedEntries());
}

QStringList TwoListPicker::usedNames() const
{
    return namesOf(usedEntries());
}

QStringList TwoListPicker::unusedCodes() const
{
    return codesOf(unusedEntries());
}

QStringList TwoListPicker::unusedNames() const
{
    return namesOf(unusedEntries());
}

bool TwoListPicker::allChecked() const
{
    return chkAll->isChecked();
}

void TwoListPicker::setAllChecked(bool checked)
{
    chkAll->setChecked(checked);
    // setChecked does not emit clicked, so the handler connected in the constructor does not run
    // and the lists must be updated here.
    applyListStates();
}

void TwoListPicker::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    chkAll->setEnabled(!readOnly);
    // Leaving the read-only state does not turn the buttons back on; the next click or key in a
    // list does that through listClicked.
    if (readOnly)
        disableButtons();
    applyListStates();
}

void TwoListPicker::applyListStates()
{
    // Worked out from both conditions each time, so the order in which the read-only flag and the
    // box are set does not matter: clearing the box of a read-only picker leaves the lists closed.
    const bool open = !m_readOnly && !chkAll->isChecked();
    lstUse->setEnabled(open);
    lstNoUse->setEnabled(open);
}

// Walks the source from the top: each selected entry goes to the end of the target, and the walk
// looks again at the position it left, which the next entry has taken.
void TwoListPicker::moveSelected(QListWidget* from, QListWidget* to)
{
    // With A, B, C and the last two selected, A is passed at row 0, B is taken at row 1, C slides
    // into row 1 and is taken too, and the walk ends as the count has fallen to 1. Advancing after
    // a take would skip C.
    int row = 0;
    while (row < from->count()) {
        QListWidgetItem* item = from->item(row);
        if (!item->isSelected()) {
            ++row;
            continue;
        }
        // takeItem hands the item over to the caller and addItem gives it to the target list, so
        // the same object, with its code, changes owner without a copy.
        item = from->takeItem(row);
        item->setSelected(false);
        to->addItem(item);
        item->setSelected(false);
    }
}

void TwoListPicker::moveToUsed()
{
    // The slot is public and can be called while the buttons are disabled, so the read-only rule
    // is checked here as well.
    if (m_readOnly)
        return;
    moveSelected(lstNoUse, lstUse);
    forgetFocusFrames();
    cmdUse->setEnabled(false);
    emit listsChanged();
}

void TwoListPicker::moveToUnused()
{
    if (m_readOnly)
        return;
    moveSelected(lstUse, lstNoUse);
    forgetFocusFrames();
    cmdNoUse->setEnabled(false);
    // The entries that were selected on the left have gone, so the order buttons wait for the next
    // click there to be judged anew.
    cmdUp->setEnabled(false);
    cmdDown->setEnabled(false);
    emit listsChanged();
}

void TwoListPicker::moveUp()
{
    swapCurrent(-1);
}

void TwoListPicker::moveDown()
{
    swapCurrent(1);
}

// The current entry of the left list changes places with its neighbour and stays current and
// selected in its new place.
void TwoListPicker::swapCurrent(int step)
{
    const int row = lstUse->currentRow();
    const int target = row + step;
    // Stops at either end and when there is no current entry: in a list of 3, row 2 with step 1
    // gives target 3 and nothing happens, nor is listsChanged emitted.
    if (m_readOnly || row < 0 || target < 0 || target >= lstUse->count())
        return;
    QListWidgetItem* item = lstUse->takeItem(row);
    // The target needs no correction after the take, in either direction: with A, B, C and row 0
    // moving down, B and C remain and A goes in at 1, giving B, A, C.
    lstUse->insertItem(target, item);
    // Taking out the current item makes the list pick another current entry, so the selection is
    // cleared before the moved one is made current again.
    lstUse->clearSelection();
    lstUse->setCurrentItem(item);
    item->setSelected(true);
    followOrderRule();
    emit listsChanged();
}

// Judges by the current row, so it has to run after every change of row that swapCurrent makes: in
// a list of 3, row 0 allows only down, row 1 both and row 2 only up. With no current entry (row
// -1) both are off.
void TwoListPicker::followOrderRule()
{
    const int row = lstUse->currentRow();
    const bool single = lstUse->selectedItems().size() < 2;
    cmdUp->setEnabled(row > 0 && single);
    cmdDown->setEnabled(row >= 0 && row < lstUse->count() - 1 && single);
}

// A move leaves each list's focus frame where the list put it, on an entry nobody chose (the focus
// goes on into a list when the button it was on turns off).
void TwoListPicker::forgetFocusFrames()
{
    m_framePlaced[0] = m_framePlaced[1] = false;
}

// Returns a reference so the event filter can set the flag through it; slot 0 belongs to the left
// list, slot 1 to the right.
bool& TwoListPicker::framePlaced(const QListWidget* list)
{
    return m_framePlaced[list == lstUse ? 0 : 1];
}

// Enter (or Return) on an entry of a list moves it, as a double-click does: the key stays with the
// picker, never the dialog's default button. Where the operator's arrows or click left the focus frame on
// an entry with none selected, that entry is the one moved; a frame the list put there itself moves
// nothing.
bool TwoListPicker::enterMoves(QListWidget* list, const QKeyEvent* key)
{
    // Enter on the number pad carries KeypadModifier, so that one is masked out; Enter with Ctrl,
    // Shift or Alt is left to the normal handling. A false result means the key goes on, true that
    // it is used up.
    if (!isEnterKey(key) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || m_readOnly
        || !list->isEnabled())
        return false;
    if (!hasSelection(list)) {
        // A list with no entry to move (an empty 已使用 list) keeps the key too: Enter there presses nothing.
        QListWidgetItem* current = list->currentItem();
        if (!current || !framePlaced(list))
            return true;
        // moveSelected looks only at selected items, so the framed entry must be selected first.
        current->setSelected(true);
    }
    if (list == lstNoUse)
        moveToUsed();
    else
        moveToUnused();
    return true;
}

// Turns the move button on but not off again; a click that clears the selection leaves it enabled,
// and pressing it then moves nothing.
void TwoListPicker::listClicked(QListWidget* list)
{
    if (m_readOnly)
        return;
    if (hasSelection(list))
        (list == lstUse ? cmdNoUse : cmdUse)->setEnabled(true);
    if (list == lstUse)
        followOrderRule();
}

bool TwoListPicker::eventFilter(QObject* watched, QEvent* event)
{
    for (QListWidget* list : { lstUse, lstNoUse }) {
        const bool press = event->type() == QEvent::MouseButtonPress && watched == list->viewport();
        // Enter is left out because it does not place the frame: counting it would set the flag
        // just before enterMoves reads it, and an entry framed by the list itself would be moved.
        const bool key
            = event->type() == QEvent::KeyPress && watched == list && !isEnterKey(static_cast<QKeyEvent*>(event));
        if (press || key)
            framePlaced(list) = true;
    }
    if (event->type() == QEvent::KeyPress && (watched == lstUse || watched == lstNoUse)
        && enterMoves(static_cast<QListWidget*>(watched), static_cast<QKeyEvent*>(event)))
        return true;
    // The filter sees a press before the list has acted on it, so the buttons are judged at the
    // release, when the selection made by the press is in place.
    const bool clickEnd = event->type() == QEvent::MouseButtonRelease;
    const bool keyEnd = event->type() == QEvent::KeyRelease;
    if (clickEnd || keyEnd) {
        for (QListWidget* list : { lstUse, lstNoUse })
            if ((clickEnd && watched == list->viewport()) || (keyEnd && watched == list))
                listClicked(list);
    }
    return QWidget::eventFilter(watched, event);
}
