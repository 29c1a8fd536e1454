#pragma once

#include "commands/FindWindowSource.h"

#include <QObject>
#include <QPointer>

class QWidget;
class frmMain;

// The main window's side of the find dialog: its open module window is the searched window, and
// the program's open windows, in the order they were opened, make the area "所有窗体(&A)". A window
// counts as opened each time it is shown by the program (a window shown again moves to the end) and
// leaves the list when it is hidden or closed; minimising and restoring change nothing. Module
// windows count as windows of their own, although they sit inside the main window.
class MainWindowFindSource : public QObject, public FindWindowSource
{
    Q_OBJECT

public:
    // Starts listening to the program's windows; the windows open already come first, in no
    // particular order.
    explicit MainWindowFindSource(frmMain& main);

    // The source of a main window, made at the first call.
    static MainWindowFindSource& of(frmMain& main);

    QWidget* activeModuleWindow() const override;
    QList<QWidget*> openWindows() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void opened(QWidget* window);
    void closed(QWidget* window);

    frmMain& m_main;
    QList<QPointer<QWidget>> m_windows;
};

// The main menu's "查找表格文本" (Ctrl+F): shows the find dialog over the main window, bound to it
// through its source. Any other owner is searched itself.
void ShowFindTextOverMainWindow(QWidget* owner);
