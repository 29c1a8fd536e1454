/*
 * Gives buttons and commands keys of their own. For a button, a filter object owned by it handles
 * the two events of one Enter stroke in turn: it accepts the ShortcutOverride, which makes Qt
 * deliver the stroke as a key press, and then turns that press into a click. For a command, it
 * sets a window-wide shortcut and names it in the tool tip.
 */
#include "platform/widgets/ButtonKeys.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>

namespace {

bool isPlainEnter(const QKeyEvent* key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, which is masked out; Ctrl+Enter keeps a
    // modifier and does not count.
    return enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class EnterPresses : public QObject
{
public:
    explicit EnterPresses(QAbstractButton* button)
        : QObject(button)
        , m_button(button)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A key reaches a button only while the button has the focus.
        if (watched != m_button)
            return false;
        if (event->type() == QEvent::ShortcutOverride && isPlainEnter(static_cast<QKeyEvent*>(event))) {
            // The key comes to the button as a key press: no shortcut of the window takes it first.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && isPlainEnter(static_cast<QKeyEvent*>(event))) {
            if (m_button->isEnabled())
                m_button->click();
            // Consumed even when the button is disabled, or the press would go on to the dialog.
            return true;
        }
        return false;
    }

private:
    QAbstractButton* m_button;
};

} // namespace

void PressOnEnterWithoutDefault(QAbstractButton* button)
{
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setAutoDefault(false);
    button->installEventFilter(new EnterPresses(button));
}

void GiveCommandKey(QAction* command, const QKeySequence& key)
{
    command->setShortcut(key);
    command->setShortcutContext(Qt::WindowShortcut);
    // "Print" with Ctrl+P becomes "Print (Ctrl+P)". A second call would build on that result and
    // add another key, so call this once for a command.
    const QString tip = command->toolTip().isEmpty() ? command->text() : command->toolTip();
    command->setToolTip(QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
}
