#pragma once

#include <QList>

class QDialog;
class QWidget;

// Where the keyboard starts in an editor dialog. MakeOkCancelButtons sets it up for its buttons.

// Each time the dialog shows: the buttons go last in its Tab order, in the order given, and the focus
// goes to its first box that can be changed (visible, enabled, not read-only, no button or tab),
// so that what is typed at once goes into a box and Enter does not take the proposed values unseen. A
// box the dialog gave the focus to before it showed keeps it.
void FocusBoxesFirst(QDialog* dialog, const QList<QWidget*>& buttons);
// A box of the window that can be changed, as above.
bool IsChangeableBox(const QWidget* w, const QWidget* window);
// The first box of the window's Tab order that can be changed; nullptr when none.
QWidget* FirstChangeableBox(QWidget* window);
