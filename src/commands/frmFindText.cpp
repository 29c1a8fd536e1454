/*
 * Runs the find dialog: it gathers the grids of the chosen area into a numbered list and walks
 * through them one match per click. Binding to an owner, losing the activation and hiding each
 * read the area again. A run is the state between the first match and the end of the area or
 * Cancel; m_running, m_lastFound, m_position and m_currentTarget carry it from click to click.
 * While a grid is searched its selection mode is remembered, and it is put back before the dialog
 * moves on.
 */
#include "commands/frmFindText.h"

#include "commands/FindWindowSource.h"
#include "core/MessagePrompt.h"
#include "core/TextHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QPointer<frmFindText>& singleDialog()
{
    // The QPointer turns null by itself when the dialog is deleted, by closing or along with its
    // owner, so the next ShowFindText creates a new one.
    static QPointer<frmFindText> dialog;
    return dialog;
}

bool isOpen(const QPointer<QWidget>& window)
{
    return window && window->isVisible();
}

// The grids among a window's controls, in the order of its controls.
QList<QWidget*> gridsOf(QWidget* window)
{
    QList<QWidget*> grids;
    for (QWidget* control : window->findChildren<QWidget*>())
        if (SearchGridKindOf(control) != SearchGridKind::None)
            grids.append(control);
    return grids;
}

} // namespace

frmFindText::frmFindText(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmFindText"));
    setWindowTitle(QStringLiteral("查找文本"));
    // The controls must exist before the connections and RefreshFindControls use their pointers.
    buildControls();
    connect(cmdFind, &QPushButton::clicked, this, &frmFindText::cmdFind_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFindText::cmdCancel_Click);
    connect(cmbValue, &QComboBox::editTextChanged, this, &frmFindText::cmbValue_Change);
    connect(cmbValue, &QComboBox::textActivated, this, &frmFindText::cmbValue_Change);
    RefreshFindControls();
}

frmFindText::~frmFindText() = default;

void frmFindText::buildControls()
{
    lblCaption = new QLabel(QStringLiteral("查找内容(&F)："), this);
    cmbValue = new QComboBox(this);
    cmbValue->setEditable(true);
    cmbValue->setInsertPolicy(QComboBox::NoInsert); // the history grows only as a run ends
    cmbValue->setMinimumWidth(2850 / 15);
    lblCaption->setBuddy(cmbValue);

    Frame1 = new QGroupBox(QStringLiteral("查找"), this);
    auto* areas = new QVBoxLayout(Frame1);
    const QString areaCaptions[]
        = { QStringLiteral("当前列表(&G)"), QStringLiteral("当前窗体(&W)"), QStringLiteral("所有窗体(&A)") };
    // Radio buttons with the same parent exclude each other, so the two group boxes keep the
    // choice of area and the choice of direction independent.
    for (int i = 0; i < 3; ++i)
        areas->addWidget(optSearch[i] = new QRadioButton(areaCaptions[i], Frame1));
    optSearch[0]->setChecked(true);

    Frame2 = new QGroupBox(QStringLiteral("方向"), this);
    auto* ways = new QHBoxLayout(Frame2);
    ways->addWidget(optWay[0] = new QRadioButton(QStringLiteral("向前"), Frame2));
    ways->addWidget(optWay[1] = new QRadioButton(QStringLiteral("向后"), Frame2));
    optWay[1]->setChecked(true);
    chkWhole = new QCheckBox(QStringLiteral("全字匹配(&O)"), this);
    chkCase = new QCheckBox(QStringLiteral("区分大小写(&S)"), this);

    cmdFind = new QPushButton(QStringLiteral("查找下一个(&N)"), this);
    cmdFind->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdHelp = new QPushButton(QStringLiteral("帮助(&H)"), this);

    // The three buttons share one width, with room around the longest caption: a button sized to
    // its bare text shows "查找下一个(N)" touching its edges in some styles and fonts.
    int buttonWidth = 0;
    for (QPushButton* button : { cmdFind, cmdCancel, cmdHelp }) {
        // The "&" only marks the shortcut letter and isn't drawn, so it is left out of the
        // measured width. A caption 90 pixels wide in a font 16 high asks for 90 + 2 * 16 = 122
        // pixels.
        const QString caption = button->text().remove(QLatin1Char('&'));
        const QFontMetrics metrics = button->fontMetrics();
        buttonWidth = std::max(
            { buttonWidth, button->sizeHint().width(), metrics.horizontalAdvance(caption) + 2 * metrics.height() });
    }
    for (QPushButton* button : { cmdFind, cmdCancel, cmdHelp })
        button->setMinimumWidth(buttonWidth);

    auto* searchText = new QHBoxLayout;
    searchText->addWidget(lblCaption);
    searchText->addWidget(cmbValue, 1);
    auto* options = new QVBoxLayout;
    options->addWidget(Frame2);
    options->addWidget(chkWhole);
    options->addWidget(chkCase);
    auto* choices = new QHBoxLayout;
    choices->addWidget(Frame1);
    choices->addLayout(options);
    auto* left = new QVBoxLayout;
    left->addLayout(searchText);
    left->addLayout(choices);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdFind);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    buttons->addWidget(cmdHelp);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

frmFindText* frmFindText::instance()
{
    return singleDialog();
}

frmFindText* frmFindText::ShowFindText(QWidget* owner, FindWindowSource* windows)
{
    frmFindText* dialog = singleDialog();
    if (!dialog) {
        dialog = new frmFindText(owner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        singleDialog() = dialog;
    } else if (owner && dialog->parentWidget() != owner) {
        // The flags are passed along because setParent without them would turn the dialog into a
        // child embedded in the owner. Reparenting also hides the widget, so show() has to follow.
        dialog->setParent(owner, dialog->windowFlags());
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->SetFindOwner(owner, windows);
    return dialog;
}

void frmFindText::SetFindOwner(QWidget* owner, FindWindowSource* windows)
{
    if (!owner)
        return;
    m_otherWindows.clear();
    m_owner = owner;
    m_windows = windows ? windows : dynamic_cast<FindWindowSource*>(owner);
    if (m_windows) {
        // A snapshot taken at binding: windows opened later are not in it until the next binding,
        // and windows disabled at this moment are left out.
        for (QWidget* window : m_windows->openWindows())
            if (window && window->isEnabled() && window != this && window != owner)
                m_otherWindows.append(window);
    }
    CollectFindTargets();
    RefreshFindControls();
}

// Asks the source at each call, so the answer follows the active module window; it can be null,
// which CollectFindTargets checks.
QWidget* frmFindText::searchedWindow() const
{
    if (!m_owner)
        return nullptr;
    return m_windows ? m_windows->activeModuleWindow() : m_owner.data();
}

void frmFindText::CollectFindTargets()
{
    // Forgets the remembered grid and its mode, so a mode still to be put back has to be restored
    // before this point.
    m_currentGrid = nullptr;
    m_savedMode = -1;
    m_targets.clear();
    m_currentTarget = 0;
    if (!m_owner)
        return;
    QWidget* searched = searchedWindow();
    QList<QWidget*> found;
    if (optSearch[0]->isChecked() && searched && searched->focusWidget()) {
        found.append(GridOfControl(searched->focusWidget()));
    } else if (optSearch[1]->isChecked() && searched) {
        found = gridsOf(searched);
    } else if (optSearch[2]->isChecked()) {
        // Windows closed or hidden since the binding are dropped for good here; showing one again
        // doesn't bring it back before the next binding.
        m_otherWindows.removeIf([](const QPointer<QWidget>& window) { return !isOpen(window); });
        for (const QPointer<QWidget>& window : m_otherWindows)
            found += gridsOf(window);
    }
    for (QWidget* target : found)
        m_targets.append(target);
    // Numbering starts at 1, as 0 tells cmdFind_Click that there is nothing to search.
    if (!m_targets.isEmpty())
        m_currentTarget = 1;
}

void frmFindText::RefreshFindControls()
{
    cmdFind->setEnabled(false);
    optSearch[0]->setEnabled(false);
    optSearch[1]->setEnabled(false);
    if (!m_owner)
        return;
    optSearch[2]->setEnabled(m_windows != nullptr);
    cmdFind->setEnabled(true);
    optSearch[0]->setEnabled(true);
    optSearch[1]->setEnabled(true);
}

// A control destroyed since the area was read comes out as null in its place.
QList<QWidget*> frmFindText::targets() const
{
    QList<QWidget*> controls;
    for (const QPointer<QWidget>& target : m_targets)
        controls.append(target);
    return controls;
}

QStringList frmFindText::history() const
{
    QStringList texts;
    for (int i = 0; i < cmbValue->count(); ++i)
        texts.append(cmbValue->itemText(i));
    return texts;
}

void frmFindText::AddSearchHistory(const QString& text)
{
    if (text.isEmpty() || history().contains(text))
        return;
    // Adding the first item to an empty combo box selects it and overwrites the edit text, so the
    // typed text is saved and put back.
    const QString typed = cmbValue->currentText();
    cmbValue->addItem(text);
    cmbValue->setEditText(typed);
}

void frmFindText::cmbValue_Change(const QString& text)
{
    cmdFind->setEnabled(!TrimBlanks(text).isEmpty());
}

void frmFindText::restoreCurrentGrid()
{
    // Null when no grid is being searched or the grid has been destroyed; then there is nothing to
    // put back.
    if (m_currentGrid)
        RestoreGridSelectMode(m_currentGrid, m_savedMode);
}

void frmFindText::cmdFind_Click()
{
    const QString text = TrimBlanks(cmbValue->currentText());
    const FindDirection direction = optWay[0]->isChecked() ? FindDirection::Backward : FindDirection::Forward;
    // The start must be settled before m_running is cleared below: a changed text then still
    // continues from the last match, but counts as a new run, so areaSearched reports "not found"
    // if it has no match.
    FindStart start = optWay[1]->isChecked() ? FindStart::FirstCell : FindStart::LastCell;
    if (m_running)
        start = FindStart::Continue;
    if (m_running && text != m_lastFound) { // a changed text goes on from where the last one was found
        AddSearchHistory(text);
        m_running = false;
    }
    if (m_currentTarget == 0)
        return;
    if (!searchFrom(m_currentTarget, text, start, direction))
        areaSearched();
}

bool frmFindText::searchFrom(int first, const QString& text, FindStart start, FindDirection direction)
{
    // Grids after the first are entered at the end the direction comes from. With three targets
    // and a last match in the second, a forward search continues in grid 2 and then takes grid 3
    // from its first cell; grid 1 is not visited again.
    const FindStart fresh = direction == FindDirection::Forward ? FindStart::FirstCell : FindStart::LastCell;
    for (int i = first; i <= m_targets.size(); ++i) {
        // The grid just left gets its selection mode back before m_currentGrid and m_savedMode are
        // overwritten with those of the next one.
        restoreCurrentGrid();
        m_currentGrid = m_targets[i - 1];
        m_savedMode = GetGridSelectMode(m_currentGrid);
        if (FindInGrid(m_currentGrid, text, i == first ? start : fresh, direction, chkWhole->isChecked(),
                chkCase->isChecked(), m_position)) {
            // On a match the grid is not restored, so the next click can go on in it; restoring
            // waits until the search moves on or the dialog loses the activation.
            m_currentTarget = i;
            m_lastFound = text;
            m_running = true;
            return true;
        }
    }
    return false;
}

void frmFindText::areaSearched()
{
    restoreCurrentGrid();
    // The wording depends on m_running: true means that this text was found at least once and the
    // area is now exhausted. The reset therefore comes after the message.
    MsgBox(m_running ? QStringLiteral("已搜索指定区域！") : QStringLiteral("未找到搜索文本！"), PromptButtons::Ok,
        PromptIcon::Warning, QStringLiteral("提示"));
    m_lastFound.clear();
    m_position = {};
    m_running = false;
    m_currentTarget = 1;
}

void frmFindText::cmdCancel_Click()
{
    if (m_running) {
        AddSearchHistory(TrimBlanks(cmbValue->currentText()));
        m_running = false;
    }
    // Hiding leads through hideEvent to lostActivation, which restores the grid, so this needs no
    // restore of its own.
    hide();
}

void frmFindText::reject()
{
    cmdCancel_Click();
}

void frmFindText::lostActivation()
{
    // Restoring comes first because CollectFindTargets clears the grid and mode it relies on. A
    // second call in a row, as when hiding also takes the activation away, finds no grid and
    // restores nothing.
    restoreCurrentGrid();
    CollectFindTargets();
    RefreshFindControls();
}

void frmFindText::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange is sent for gaining the activation as well, so only the losing side is let
    // through.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        lostActivation();
}

void frmFindText::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    lostActivation();
}
