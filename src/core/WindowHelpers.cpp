/*
 * Handles the wait cursor and wait box, centres windows, keeps control values between runs and
 * arranges the focus of dialogs. Work that needs a window's final state waits for its show event:
 * CentreOnShow acts once and then removes itself, while BoxesFirst acts at each show. Both are
 * children of the window they watch and end with it. Control values are filed under the window's
 * and the control's object names, so a renamed window or control no longer finds its stored value.
 */
#include "core/WindowHelpers.h"

#include "core/DialogFocus.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kAboveCentre = 270; // twips

// One pointer shared by SetWaitMsgWindow and UnloadWaitMsg, handed out by reference so that both
// change the same one. QPointer turns null by itself when the box is destroyed elsewhere.
QPointer<QWidget>& waitMsgWindow()
{
    static QPointer<QWidget> box;
    return box;
}

// Cursor and window calls need a QGuiApplication. Under a plain QCoreApplication, or with no
// application object, the cast gives null and the callers do nothing.
bool hasGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The list index of a control that has one.
std::optional<int> listIndexOf(const QWidget* control)
{
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentIndex();
    if (auto* list = qobject_cast<const QListWidget*>(control))
        return list->currentRow();
    return std::nullopt;
}

// Refuses a text that is no number or an index outside the list and leaves the control as it was.
// -1 is allowed: it means no selection.
bool setListIndex(QWidget* control, const QString& text)
{
    bool isNumber = false;
    const int index = text.toInt(&isNumber);
    if (!isNumber)
        return false;
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (index < -1 || index >= combo->count())
            return false;
        combo->setCurrentIndex(index);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        if (index < -1 || index >= list->count())
            return false;
        list->setCurrentRow(index);
        return true;
    }
    return false;
}

// The value of a control that has one: a check box's state (0, 1, 2), an option button's
// True/False, a number box's or slider's number.
std::optional<QString> valueOf(const QWidget* control)
{
    if (auto* check = qobject_cast<const QCheckBox*>(control)) {
        switch (check->checkState()) {
        case Qt::Checked:
            return QStringLiteral("1");
        case Qt::PartiallyChecked:
            return QStringLiteral("2");
        case Qt::Unchecked:
            break;
        }
        return QStringLiteral("0");
    }
    if (auto* option = qobject_cast<const QRadioButton*>(control))
        return option->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    if (auto* spin = qobject_cast<const QSpinBox*>(control))
        return QString::number(spin->value());
    if (auto* slider = qobject_cast<const QAbstractSlider*>(control))
        return QString::number(slider->value());
    return std::nullopt;
}

// Refuses a number outside the range instead of leaving it to the control, which would clamp it:
// 150 for a box that ends at 100 keeps the box's present value.
bool setNumber(int value, int minimum, int maximum, const std::function<void(int)>& set)
{
    if (value < minimum || value > maximum)
        return false;
    set(value);
    return true;
}

bool setValue(QWidget* control, const QString& text)
{
    // Option buttons come before the number test because their saved text, "True" or "False", is
    // no number. "-1" counts as true and "0" as false.
    if (auto* option = qobject_cast<QRadioButton*>(control)) {
        const QString t = text.toLower();
        if (t != QLatin1String("true") && t != QLatin1String("false") && t != QLatin1String("-1")
            && t != QLatin1String("0"))
            return false;
        option->setChecked(t == QLatin1String("true") || t == QLatin1String("-1"));
        return true;
    }
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (!isNumber)
        return false;
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        // The order follows the numbers valueOf writes, not Qt's own, where PartiallyChecked is 1
        // and Checked is 2. The range 0 to 2 passed below also keeps the index inside this array.
        static const Qt::CheckState states[] = { Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked };
        return setNumber(number, 0, 2, [check](int n) { check->setCheckState(states[n]); });
    }
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return setNumber(number, spin->minimum(), spin->maximum(), [spin](int n) { spin->setValue(n); });
    if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        return setNumber(number, slider->minimum(), slider->maximum(), [slider](int n) { slider->setValue(n); });
    return false;
}

QString sectionOf(const QWidget* control)
{
    return control->window()->objectName();
}

} // namespace

QString ApplicationTitle()
{
    return QStringLiteral("系统管理");
}

void SetWaitCursor()
{
    if (!hasGui())
        return;
    // Changes the cursor on top of the override stack rather than pushing another, so repeated
    // calls do not pile up.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void RestoreDefaultCursor()
{
    if (!hasGui())
        return;
    // Empties the whole override stack, including cursors that other code has pushed.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// The sizes must be in twips, because the lift above the centre is. A window of 9000 on a screen
// of 16200 leaves (16200 - 9000) / 2 = 3600 above it; less 270 that is 3330, or 222 pixels instead
// of 240.
QPoint CenterFormPosition(int screenWidth, int screenHeight, int windowWidth, int windowHeight, bool atTop)
{
    const int left = (screenWidth - windowWidth) / 2;
    if (atTop)
        return QPoint(left, 0);
    const int free = (screenHeight - windowHeight) / 2;
    // With 270 or less to spare the window is centred exactly, as the lift would push it to or
    // past the upper edge.
    return QPoint(left, free > kAboveCentre ? free - kAboveCentre : free);
}

namespace {

// The window a window opens over: its owner's window, else the program's main window while it is
// shown; none for the windows of the start-up.
QWidget* windowToCentreOn(const QWidget* window)
{
    if (QWidget* owner = window->parentWidget(); owner && owner->window()->isVisible())
        return owner->window();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->inherits("QMainWindow") && top->isVisible())
            return top;
    return nullptr;
}

// The frame the window system will draw around the window: its own once it has one, else the one
// of the window it opens over.
QMargins frameMargins(const QWidget* window, const QWidget* reference)
{
    // The two rectangles are equal as long as the window has no frame. Without a reference window
    // the margins then come out as zero.
    const QWidget* framed = window->frameGeometry() != window->geometry() || !reference ? window : reference;
    const QRect frame = framed->frameGeometry();
    const QRect inner = framed->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
        frame.bottom() - inner.bottom());
}

void placeCentred(QWidget* window, bool atTop)
{
    QWidget* reference = windowToCentreOn(window);
    QScreen* screen = reference ? reference->screen() : window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins margins = frameMargins(window, reference);
    const QSize frame = window->size().grownBy(margins);
    // A window larger than the screen shrinks to it as far as it can.
    const QSize room = available.size().shrunkBy(margins);
    // The minimum size is applied last and wins, so a window can remain larger than the screen.
    if (frame.width() > available.width() || frame.height() > available.height())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    // Taken again because the resize above may have changed it.
    const QSize size = window->size().grownBy(margins);
    const QRect area = reference ? reference->frameGeometry() : available;
    // Passes false even for atTop: the position is relative to the area, while the top edge meant
    // is that of the screen, set below.
    const QPoint twips = CenterFormPosition(area.width() * kTwipsPerPixel, area.height() * kTwipsPerPixel,
        size.width() * kTwipsPerPixel, size.height() * kTwipsPerPixel, false);
    QPoint place = area.topLeft() + twips / kTwipsPerPixel;
    if (atTop)
        place.setY(available.top());
    // Wholly on the screen: the right and bottom edges first, so that a window larger than the
    // screen keeps its title bar and its left edge in view.
    place.setX(std::max(std::min(place.x(), available.right() + 1 - size.width()), available.left()));
    // bottom() is top + height - 1, hence the + 1. On a screen 1040 high that starts at 0, a
    // window of 800 placed at 400 moves up to 1039 + 1 - 800 = 240.
    place.setY(std::max(std::min(place.y(), available.bottom() + 1 - size.height()), available.top()));
    window->move(place);
}

// Centres its window once, when the window is first shown and its size is known.
class CentreOnShow : public QObject
{
public:
    // The object name by which CenterForm finds a centring that is still pending.
    static constexpr const char* kName = "ostrelCentreOnShow";

    CentreOnShow(QWidget* window, bool atTop)
        : QObject(window)
        , m_atTop(atTop)
    {
        setObjectName(QString::fromLatin1(kName));
        window->installEventFilter(this);
    }
    void setAtTop(bool atTop) { m_atTop = atTop; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* window = static_cast<QWidget*>(parent());
            // The filter goes first, so that a later show leaves the window where the operator has
            // moved it.
            window->removeEventFilter(this);
            placeCentred(window, m_atTop);
            // The object is still inside its own event filter, so it must not be deleted at once.
            deleteLater();
        }
        // The event always goes on to the window; the filter only uses the moment.
        return false;
    }

private:
    bool m_atTop;
};

} // namespace

void CenterForm(QWidget* window, short top)
{
    if (!window || !hasGui())
        return;
    // A visible window already has its size and sends no show event to wait for, so it is placed
    // at once.
    if (window->isVisible()) {
        placeCentred(window, top != 0);
        return;
    }
    // A second call before the show changes the pending object instead of adding another. The cast
    // relies on no other direct child of the window bearing this name.
    if (QObject* pending
        = window->findChild<QObject*>(QString::fromLatin1(CentreOnShow::kName), Qt::FindDirectChildrenOnly))
        static_cast<CentreOnShow*>(pending)->setAtTop(top != 0);
    else
        new CentreOnShow(window, top != 0);
}

void CloseOnEscape(QWidget* window)
{
    if (!window)
        return;
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

bool CloseWindow(QWidget* window)
{
    // False for a null window as well as for one whose close event was refused.
    return window && window->close();
}

void SetWaitMsgWindow(QWidget* waitBox)
{
    waitMsgWindow() = waitBox;
}

void UnloadWaitMsg()
{
    QPointer<QWidget>& box = waitMsgWindow();
    if (!box)
        return;
    QWidget* widget = box;
    CloseWindow(widget);
    // Cleared at once, since deleteLater() leaves the widget alive until the event loop runs; a
    // further call then finds nothing to unload.
    box = nullptr;
    widget->deleteLater();
}

void SaveSetting(const QString& application, const QString& section, const QString& key, const QString& value)
{
    // The INI file lies in the user's own settings, named after the application in the
    // organisation's folder. The object lives for this call alone, and its destructor writes the
    // change out.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ostrel"), application);
    settings.setValue(section + u'/' + key, value);
}

QString GetSetting(const QString& application, const QString& section, const QString& key, const QString& defaultValue)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ostrel"), application);
    return settings.value(section + u'/' + key, defaultValue).toString();
}

void SaveControlSetting(QWidget* control)
{
    if (!control)
        return;
    // A control has an index or a value, not both, so at most one of the two writes happens. Any
    // other kind of control saves nothing.
    if (const auto index = listIndexOf(control))
        SaveSetting(ApplicationTitle(), sectionOf(control), control->objectName(), QString::number(*index));
    if (const auto value = valueOf(control))
        SaveSetting(ApplicationTitle(), sectionOf(control), control->objectName(), *value);
}

void LoadControlSetting(QWidget* control)
{
    if (!control)
        return;
    // A control that was never saved is given "0": the first entry of a list, an unchecked box, or
    // the number 0 where its range allows it.
    const QString stored
        = GetSetting(ApplicationTitle(), sectionOf(control), control->objectName(), QStringLiteral("0"));
    // Both setters are tried, and each ignores the kinds of control it does not know. A stored
    // index past the end of a list that has since become shorter is refused, and the selection
    // stays.
    setListIndex(control, stored);
    setValue(control, stored);
}

namespace {

// QWidget has no read-only state of its own, so each family of boxes is asked separately;
// QAbstractSpinBox covers the date and time boxes too. Other widgets count as changeable.
bool isReadOnlyBox(const QWidget* w)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return spin->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w))
        return text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->isReadOnly();
    return false;
}

// Puts the buttons last in the dialog's Tab order and the focus in its first box, at each show.
class BoxesFirst : public QObject
{
public:
    BoxesFirst(QDialog* dialog, const QList<QWidget*>& buttons)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        // Kept as guarded pointers, so a button deleted before a later show is passed over.
        for (QWidget* b : buttons)
            m_buttons.append(b);
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show)
            arrange();
        return false;
    }

private:
    // Widgets inside a button count as part of it, so they are not taken for boxes.
    bool isButtonPart(const QWidget* w) const
    {
        for (const QPointer<QWidget>& b : m_buttons)
            if (b && (w == b || b->isAncestorOf(w)))
                return true;
        return false;
    }

    void arrange()
    {
        // The first and the last widget of the chain that are not one of the buttons: the buttons
        // follow the last.
        QWidget* first = nullptr;
        // The focus chain is a ring through the dialog, so reaching the dialog again means that
        // every widget was seen.
        for (QWidget* w = m_dialog->nextInFocusChain(); w && w != m_dialog; w = w->nextInFocusChain()) {
            if (w->focusPolicy() != Qt::NoFocus && !isButtonPart(w) && m_dialog->isAncestorOf(w)) {
                first = w;
                break;
            }
        }
        QWidget* last = nullptr;
        for (QWidget* w = m_dialog->previousInFocusChain(); w && w != m_dialog; w = w->previousInFocusChain()) {
            if (w->focusPolicy() != Qt::NoFocus && !isButtonPart(w) && m_dialog->isAncestorOf(w)) {
                last = w;
                break;
            }
        }
        if (first && last) {
            QWidget* before = last;
            for (const QPointer<QWidget>& b : m_buttons) {
                // setTabOrder() ignores a widget that takes no focus, so such a button must not
                // become the one the next button follows.
                if (!b || b->focusPolicy() == Qt::NoFocus)
                    continue;
                // Qt does not move the chain's first widget to its end in one step: it goes behind
                // the first box first.
                if (m_dialog->nextInFocusChain() == b)
                    QWidget::setTabOrder(first, b);
                // Each button goes behind the one before it, which gives last box, first button,
                // second button, in the order of the list.
                QWidget::setTabOrder(before, b);
                before = b;
            }
        }
        // A box the dialog chose itself before it showed is kept.
        QWidget* chosen = m_dialog->focusWidget();
        if (chosen && IsChangeableBox(chosen, m_dialog))
            return;
        if (QWidget* box = FirstChangeableBox(m_dialog))
            box->setFocus(Qt::OtherFocusReason); // no select-all: a key typed by mistake keeps the value
    }

    QDialog* m_dialog;
    QList<QPointer<QWidget>> m_buttons;
};

} // namespace

// isVisibleTo() also answers for a window not yet shown, where isVisible() would be false for
// every box. Check boxes and option buttons do count; push buttons, tool buttons, tabs and
// read-only boxes do not.
bool IsChangeableBox(const QWidget* w, const QWidget* window)
{
    return window->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window)
        && !qobject_cast<const QPushButton*>(w) && !qobject_cast<const QToolButton*>(w)
        && !qobject_cast<const QTabBar*>(w) && !qobject_cast<const QTabWidget*>(w) && !isReadOnlyBox(w);
}

// Follows the Tab order, not the layout, so the answer changes when the order does. Null when the
// window has no such box.
QWidget* FirstChangeableBox(QWidget* window)
{
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (IsChangeableBox(w, window))
            return w;
    return nullptr;
}

void FocusBoxesFirst(QDialog* dialog, const QList<QWidget*>& buttons)
{
    // Not a leak: the object makes itself a child of the dialog, which deletes it.
    new BoxesFirst(dialog, buttons);
}

// The buttons come after the dialog's boxes in the Tab order and the dialog opens with the focus in its
// first box: they are made before the boxes, and would otherwise come first.
OkCancelButtons MakeOkCancelButtons(QDialog* dialog, const QString& okName)
{
    auto* ok = new QPushButton(QStringLiteral("确认(&O)"), dialog);
    ok->setObjectName(okName);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Only the cancel button is connected here; what the confirm button does is left to the
    // caller.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The row has no parent yet: it belongs to the caller until it is added to the dialog's
    // layout.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    FocusBoxesFirst(dialog, { ok, cancel });
    return { ok, cancel, row };
}
