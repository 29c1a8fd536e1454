#pragma once

#include <QApplication>
#include <QDialog>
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
