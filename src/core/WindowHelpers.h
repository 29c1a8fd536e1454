#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

// Window placement and closing, the screen's mouse pointer, and the per-user settings store.

// The application title: the name under which the settings store keeps the program's values, and
// the title of a plain message box that names none of its own.
QString ApplicationTitle();

// The screen's mouse pointer, one state for the whole program: the hourglass while work runs, the
// default arrow otherwise.
void SetWaitCursor();
void RestoreDefaultCursor();
// The hourglass for the lifetime of the object: the default arrow comes back at every way out.
class BusyPointer
{
public:
    BusyPointer() { SetWaitCursor(); }
    ~BusyPointer() { RestoreDefaultCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Where CenterForm puts a window, in twips: centred across, and 270 twips above the centre when
// the free height allows it (at the top when atTop is set).
QPoint CenterFormPosition(int screenWidth, int screenHeight, int windowWidth, int windowHeight, bool atTop);
// Centres the window over the window it opens over (its owner's window, else the shown main window,
// else the screen), by that rule, and keeps it wholly on the screen, shrinking a window larger than
// the screen as far as it allows; a non-zero top puts it at the top of the screen. A window not yet
// shown is placed when it is shown, once its size is known. Failures are ignored.
void CenterForm(QWidget* window, short top = 0);

// The Escape key closes the window (as it closes a dialog), wherever its focus is.
void CloseOnEscape(QWidget* window);

// Closes the window; when it closed, the caller's reference is cleared. Returns whether it closed.
bool CloseWindow(QWidget* window);
template <class Window> void UnloadForm(Window*& window)
{
    if (window && CloseWindow(window))
        window = nullptr;
}
template <class Window> void UnloadForm(QPointer<Window>& window)
{
    if (window && CloseWindow(window))
        window = nullptr;
}

// The start-up wait box: the start-up registers it, UnloadWaitMsg closes and releases it (nothing
// happens when none was shown).
void SetWaitMsgWindow(QWidget* waitBox);
void UnloadWaitMsg();

// The settings store: a value by application, section and key.
void SaveSetting(const QString& application, const QString& section, const QString& key, const QString& value);
QString GetSetting(
    const QString& application, const QString& section, const QString& key, const QString& defaultValue = QString());

// Remembers a control's list index (a combo box, a list) and then its value (a check box, an option
// button, a spin box or slider) under the window's and the control's object names.
void SaveControlSetting(QWidget* control);
// Gives the control its remembered list index ("0" when never saved) and then its value; a value
// the control cannot take (an index out of range) is skipped.
void LoadControlSetting(QWidget* control);

// The OK and Cancel buttons of a modal editor, right-aligned in their row: OK, named okName, is the
// default button; Cancel rejects the dialog. The caller connects OK and places the row.
struct OkCancelButtons
{
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;
};
OkCancelButtons MakeOkCancelButtons(QDialog* dialog, const QString& okName);
