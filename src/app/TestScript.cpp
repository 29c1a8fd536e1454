/*
 * Reads a list of steps from the file named in the environment and plays them against the live
 * widgets. A timer asks again and again whether the current step can act; once it can, the step is
 * logged, the position moves on and the action is posted to the event loop. The free functions
 * find widgets and actions by object name and send them key and mouse events. Widgets can vanish
 * between the look and the action, so what is carried across is held in a QPointer and tested
 * again before use.
 */
#include "app/TestScript.h"

#include "core/LibDb.h"

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace {

constexpr int kTickMs = 20;
// The limit holds for one step, not for the whole script: m_waited restarts whenever a step is
// done.
constexpr int kStepWaitMs = 60000;
constexpr int kTimedOut = 97;

void say(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
    // Flushed at once, as output to a pipe is buffered and a test that reads it would otherwise
    // see the lines late, or lose them if the process dies.
    std::fflush(stream);
}

QWidget* visibleWidget(const QString& name)
{
    // Hidden widgets of the same name are passed over, so a closed window that still exists does
    // not satisfy a step.
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

bool focusIn(const QString& name)
{
    // Walks up the parents, so naming a compound box counts as focused when the focus is in an
    // editor inside it.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->objectName() == name)
            return true;
    return false;
}

// The enabled action of that key; one shown in a visible menu or bar first.
QAction* enabledAction(const QString& name)
{
    // Keeps the first enabled match as a fallback, for an action that no visible widget shows,
    // such as one in a menu that is not open.
    QAction* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QAction* action : top->findChildren<QAction*>(name)) {
            if (!action->isEnabled())
                continue;
            for (QObject* shown : action->associatedObjects()) {
                auto* widget = qobject_cast<QWidget*>(shown);
                if (widget && widget->isVisible())
                    return action;
            }
            if (!found)
                found = action;
        }
    }
    return found;
}

// The key that types the character on a plain keyboard, as the key code a key press carries.
Qt::Key keyOf(QChar c)
{
    // Letters take the code of their capital, as Qt's key codes do: both 'a' and 'A' give 0x41,
    // Key_A. Punctuation and characters beyond ASCII give Key_unknown, and the event's text alone
    // carries them.
    if (c == u' ')
        return Qt::Key_Space;
    if (c.unicode() < 128 && c.isLetterOrNumber())
        return Qt::Key(c.toUpper().unicode());
    return Qt::Key_unknown;
}

void sendKey(QWidget* to, QKeyCombination key, const QString& text)
{
    // sendEvent runs the handlers before it returns, and a key press may close and delete its own
    // widget. The release is then left out.
    QPointer<QWidget> target(to);
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
    QCoreApplication::sendEvent(target, &press);
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text);
    QCoreApplication::sendEvent(target, &release);
}

void clickWidget(QWidget* widget)
{
    // Buttons go through click(), which needs no position and emits the same signals as a user's
    // click. Other widgets get a press and a release at their centre.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->click();
        return;
    }
    // A click gives the focus to a box that takes it, as the window system's click does.
    if (widget->focusPolicy() & Qt::ClickFocus)
        widget->setFocus(Qt::MouseFocusReason);
    // The press may delete the widget, so the release is sent only while it still exists.
    QPointer<QWidget> target(widget);
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    if (!target)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

QMessageBox::StandardButton buttonNamed(const QString& name)
{
    if (name == QLatin1String("Cancel"))
        return QMessageBox::Cancel;
    if (name == QLatin1String("Yes"))
        return QMessageBox::Yes;
    if (name == QLatin1String("No"))
        return QMessageBox::No;
    // Every other name, "Ok" included, means the Ok button.
    return QMessageBox::Ok;
}

// Runs the steps from the event loop: each tick looks whether the current step can act, and its action
// is posted to the loop, so that a modal box the action opens leaves the ticks running for the next step.
class ScriptRunner : public QObject
{
public:
    // The application object is the parent and deletes the runner, so the QApplication must exist
    // before one is made.
    explicit ScriptRunner(QStringList steps)
        : QObject(QCoreApplication::instance())
        , m_steps(std::move(steps))
    {
        connect(&m_ticks, &QTimer::timeout, this, &ScriptRunner::tick);
        m_ticks.start(kTickMs);
        m_waited.start();
    }

private:
    void tick()
    {
        // At the end of the script the ticks stop, but the program runs on; a script that should
        // end it needs a step that does so.
        if (m_next >= m_steps.size()) {
            m_ticks.stop();
            return;
        }
        const QString line = m_steps[m_next];
        // Splits at the first blank only: "type ab cd" gives the verb "type" and the argument "ab
        // cd".
        const qsizetype blank = line.indexOf(u' ');
        const QString verb = blank < 0 ? line : line.left(blank);
        const QString argument = blank < 0 ? QString() : line.mid(blank + 1);
        std::function<void()> action;
        if (!ready(verb, argument, &action)) {
            if (m_waited.elapsed() > kStepWaitMs) {
                // Stopped before ExitSystem, so that no further tick reports the same step again
                // if the exit runs the event loop.
                m_ticks.stop();
                say(stderr, QStringLiteral("script: step %1 timed out: %2").arg(m_next + 1).arg(line));
                ExitSystem(kTimedOut);
            }
            return;
        }
        say(stdout, QStringLiteral("step %1: %2").arg(m_next + 1).arg(line));
        // Moves on before the action runs: an action that opens a modal box does not return until
        // the box closes, and meanwhile the ticks must already look at the next step.
        ++m_next;
        m_waited.restart();
        if (action)
            QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
    }

    // Whether the step can act now, and what it does.
    bool ready(const QString& verb, const QString& argument, std::function<void()>* action)
    {
        // Has no action of its own: the step is done once the focus is there. It does not set the
        // focus, it only raises the window.
        if (verb == QLatin1String("focus")) {
            if (focusIn(argument))
                return true;
            // The window the box is in comes to the front, as a person's click on it brings it.
            if (QWidget* widget = visibleWidget(argument); widget && !widget->isActiveWindow())
                widget->activateWindow();
            return false;
        }
        if (verb == QLatin1String("window"))
            return visibleWidget(argument) != nullptr;
        if (verb == QLatin1String("type") || verb == QLatin1String("key")) {
            QPointer<QWidget> focus = QApplication::focusWidget();
            if (!focus)
                return false;
            if (verb == QLatin1String("type")) {
                *action = [focus, argument] {
                    // The focus is taken once for the whole text. If a character moves the focus,
                    // the rest still goes to the first widget, and if that widget is deleted the
                    // rest is dropped.
                    for (const QChar c : argument)
                        if (focus)
                            sendKey(focus, QKeyCombination(keyOf(c)), QString(c));
                };
            } else {
                // A sequence such as "Ctrl+A, Delete" holds several key combinations, sent in
                // order and without text.
                const QKeySequence keys = QKeySequence::fromString(argument);
                *action = [focus, keys] {
                    for (int i = 0; i < keys.count() && focus; ++i)
                        sendKey(focus, keys[i], QString());
                };
            }
            return true;
        }
        if (verb == QLatin1String("click")) {
            // A disabled widget counts as not ready, so the step waits until the program enables
            // it.
            QPointer<QWidget> widget = visibleWidget(argument);
            if (!widget || !widget->isEnabled())
                return false;
            *action = [widget] {
                if (widget)
                    clickWidget(widget);
            };
            return true;
        }
        if (verb == QLatin1String("command")) {
            QPointer<QAction> command = enabledAction(argument);
            if (!command)
                return false;
            *action = [command] {
                if (command)
                    command->trigger();
            };
            return true;
        }
        if (verb == QLatin1String("answer")) {
            // A box that lacks the named button keeps the step waiting, just as no box does.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QPointer<QAbstractButton> button = box ? box->button(buttonNamed(argument)) : nullptr;
            if (!box || !box->isVisible() || !button)
                return false;
            // Written only after the checks above, so once per answer even though ready() runs at
            // each tick. It comes before the line that reports the step.
            say(stdout, QStringLiteral("message: ") + box->text().replace(u'\n', u' '));
            *action = [button] {
                if (button)
                    button->click();
            };
            return true;
        }
        // An unknown verb is never ready, so the script goes no further and ends in the time-out.
        say(stderr, QStringLiteral("script: unknown step: ") + verb);
        return false;
    }

    QStringList m_steps;
    qsizetype m_next = 0;
    QTimer m_ticks;
    QElapsedTimer m_waited;
};

} // namespace

void StartTestScriptFromEnvironment()
{
    const QString path = qEnvironmentVariable("OSTREL_TEST_SCRIPT");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(stderr, QStringLiteral("script: cannot read ") + path);
        return;
    }
    QStringList steps;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Blanks at both ends are cut, which also removes the carriage return of a Windows line
        // end. A "type" step therefore cannot end in a blank.
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            steps << line;
    }
    // Not kept here: the runner belongs to the application object and starts its own timer.
    new ScriptRunner(steps);
}
