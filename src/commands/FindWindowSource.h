#pragma once

#include <QList>

class QWidget;

// What the find dialog needs to know of the program's main window: the module window the operator
// works in, and the program's open windows. The main window implements it (or a small adapter over
// it does) and hands it to the dialog together with itself.
class FindWindowSource
{
public:
    virtual ~FindWindowSource() = default;
    // The main window's active module window; nullptr when none is open.
    virtual QWidget* activeModuleWindow() const = 0;
    // Every open window of the program, in the order they were opened. The main window and the
    // find dialog may be among them: the dialog leaves them out itself, and disabled windows too.
    virtual QList<QWidget*> openWindows() const = 0;
};
