#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Plays the operator at the next modal dialog a window shows: once the dialog of the given class is
// up, `play` runs with it (clicks, typing, answers through ScriptedMessages) and ends by closing it,
// so the window's exec() returns. A dialog of another class, none at all, or one left open fails
// the test (the dialog is then rejected, so no test waits on it).
//
//   PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) { ...; dialog.cmdCancel->click(); });
//   window->subOperate("New");
template <class Dialog> void PlayNextDialog(std::function<void(Dialog&)> play)
{
    QTimer::singleShot(0, [play = std::move(play)] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "the expected dialog is not shown";
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        play(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog->reject();
        }
    });
}

// The same for a dialog that comes up only after the way to it has run event loops of its own (the
// popups of a menu): `play` runs once a dialog of the class is the active modal window, looked for
// every 10 ms for five seconds of event processing; a dialog that never comes fails the test.
template <class Dialog> void PlayDialogWhenShown(std::function<void(Dialog&)> play, int lookups = 500)
{
    QTimer::singleShot(10, [play = std::move(play), lookups]() mutable {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (lookups > 0)
                PlayDialogWhenShown<Dialog>(std::move(play), lookups - 1);
            else
                ADD_FAILURE() << "the expected dialog is not shown";
            return;
        }
        play(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog->reject();
        }
    });
}

// After a step that may open a dialog later (a queued call, a timer of the window's), waits until the timer
// that watches for dialogs has looked `turns` more times: each look comes after the events posted before
// it, so a dialog the step opened has come up and been seen by then, however slow the machine. False when
// the watch stopped looking (a cap of a minute).
inline bool WaitForWatchTurns(QTimer& watch, int turns = 3)
{
    int looks = 0;
    const QMetaObject::Connection counting = QObject::connect(&watch, &QTimer::timeout, [&looks] { ++looks; });
    const bool looked = QTest::qWaitFor([&looks, turns] { return looks >= turns; }, 60000);
    QObject::disconnect(counting);
    return looked;
}
