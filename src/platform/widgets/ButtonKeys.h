#pragma once

class QAbstractButton;
class QAction;
class QKeySequence;

// A button that never takes its dialog's default while it has the focus (a picker's arrows, a panel's own
// 确定, a 取消 beside the 确认 that keeps the default) still answers Enter and Return itself: with the focus
// on it the key presses it, as Space does, and never the dialog's default button. Qt hands Enter on a
// button that is not auto-default to the dialog, which presses its default: every button of a dialog that
// turns auto-default off does it through here, and so does every tool button of a dialog (a "…" beside a
// box), which Qt never lets take the key. Enter on a button that is off presses nothing.
void PressOnEnterWithoutDefault(QAbstractButton* button);

// A tool bar's command that no key reaches otherwise (its button takes no focus) gets a key of its window:
// the key runs it while the command is enabled, from wherever the focus is in the window, and the button's
// tip names the key.
void GiveCommandKey(QAction* command, const QKeySequence& key);
