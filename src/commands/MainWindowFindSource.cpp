/*
 * Keeps the list of open program windows, in opening order, that the find dialog searches. An
 * event filter on the application sees the widgets' show and hide events, and opened and closed
 * update the list from them. openWindows returns a filtered copy, so an entry whose window is gone
 * or hidden is not handed out. One object serves a main window: of finds it among the window's
 * children or creates it there.
 */
#include "commands/MainWindowFindSource.h"

#include "commands/frmFindText.h"
#include "shell/ModuleWindow.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QEvent>

namespace {

// Windows the operator works in: module windows and the program's top-level windows and dialogs,
// not menus, tool tips or the splash window.
bool isProgramWindow(const QWidget* widget)
{
    // Module windows sit inside the main window, so the isWindow test below would reject them.
    if (qobject_cast<const ModuleWindow*>(widget))
        return true;
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

} // namespace

MainWindowFindSource::MainWindowFindSource(frmMain& main)
    : QObject(&main)
    , m_main(main)
{
    // of() finds the object by this name; without it each call would create another source and
    // another event filter.
    setObjectName(QStringLiteral("MainWindowFindSource"));
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && isProgramWindow(window))
            opened(window);
    if (QWidget* module = activeModuleWindow())
        opened(module);
    qApp->installEventFilter(this);
}

MainWindowFindSource& MainWindowFindSource::of(frmMain& main)
{
    auto* source
        = main.findChild<MainWindowFindSource*>(QStringLiteral("MainWindowFindSource"), Qt::FindDirectChildrenOnly);
    return source ? *source : *new MainWindowFindSource(main);
}

QWidget* MainWindowFindSource::activeModuleWindow() const
{
    ModuleWindow* window = m_main.ActiveChildForm();
    return window && window->isOpen() ? window : nullptr;
}

QList<QWidget*> MainWindowFindSource::openWindows() const
{
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : m_windows)
        if (window && window->isVisible())
            windows.append(window);
    return windows;
}

// Only the program's own showing and hiding count: the window system's (minimising, restoring)
// does not change the order.
bool MainWindowFindSource::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && !event->spontaneous() && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isProgramWindow(widget)) {
            if (type == QEvent::Show)
                opened(widget);
            else
                closed(widget);
        }
    }
    // The filter only watches: returning true would keep the event from its widget.
    return false;
}

void MainWindowFindSource::opened(QWidget* window)
{
    // Removing first keeps one entry per window and moves it to the end: with A, B, C listed,
    // showing B again gives A, C, B.
    closed(window);
    m_windows.append(window);
}

void MainWindowFindSource::closed(QWidget* window)
{
    // Pointers cleared by destroyed windows go out in the same pass.
    m_windows.removeIf([window](const QPointer<QWidget>& kept) { return !kept || kept == window; });
}

void ShowFindTextOverMainWindow(QWidget* owner)
{
    auto* main = qobject_cast<frmMain*>(owner);
    frmFindText::ShowFindText(owner, main ? &MainWindowFindSource::of(*main) : nullptr);
}
