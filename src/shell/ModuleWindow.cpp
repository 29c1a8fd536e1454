/*
 * Takes a module window through opening and closing, and reads and switches the main window's
 * toolbar buttons for it. load() runs Form_Load between flags that closeEvent reads and sets, so a
 * close during loading turns into a false result. closeEvent lets consentsToClose decide, which
 * takes the enabled Cancel button as the sign of unsaved changes; the button state is therefore
 * data as well as display.
 */
#include "shell/ModuleWindow.h"

#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/TabKeys.h"
#include "shell/frmMain.h"

#include <QCloseEvent>

ModuleWindow::ModuleWindow(CloseHandler handler, QWidget* parent)
    : QWidget(parent)
    , m_handler(handler)
{
}

void ModuleWindow::TabClick(short) { }

void ModuleWindow::setTabControl(QTabWidget* tabs)
{
    m_tabs = tabs;
    if (tabs)
        ChangeTabsByKeysFromPages(*tabs);
}

void ModuleWindow::Form_Load() { }

bool ModuleWindow::load()
{
    m_loading = true;
    m_closedWhileLoading = false;
    // Must be set before Form_Load: closeEvent returns early for a window that is not open, so a
    // close during loading would go unrecorded and load() would return true.
    m_open = true;
    Form_Load();
    m_loading = false;
    if (m_closedWhileLoading)
        m_open = false;
    return !m_closedWhileLoading;
}

void ModuleWindow::closeEvent(QCloseEvent* event)
{
    if (!m_open) { // closing a window that is closed does nothing
        event->accept();
        return;
    }
    if (!consentsToClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_loading)
        m_closedWhileLoading = true;
    m_open = false;
    emit closed();
}

bool ModuleWindow::consentsToClose()
{
    if (m_handler == CloseHandler::None)
        return true;
    frmMain* main = MainForm();
    if (main)
        main->bolUnload = true;
    // A window that could not load its data holds no changes to lose.
    if (m_handler == CloseHandler::Consents || m_loading || !HasUnsavedChanges())
        return true;
    // Any answer but Cancel lets the window close, and bolUnload keeps the true set above.
    if (ShowMessage(QStringLiteral("WCM003")) != PromptAnswer::Cancel)
        return true;
    if (main)
        main->bolUnload = false;
    return false;
}

void ModuleWindow::SetButtonEnabled(const QString& key, bool enabled)
{
    if (frmMain* main = MainForm())
        if (CommandItem* button = main->tbToolbar->item(key))
            button->setEnabled(enabled);
}

bool ModuleWindow::ButtonEnabled(const QString& key)
{
    frmMain* main = MainForm();
    // With no main window or no such button the answer is false, so the window then closes without
    // asking.
    const CommandItem* button = main ? main->tbToolbar->item(key) : nullptr;
    return button && button->isEnabled();
}

bool ModuleWindow::HasUnsavedChanges()
{
    return ButtonEnabled(QStringLiteral("Cancel"));
}

void ModuleWindow::SetSaveAndCancel(bool enabled)
{
    SetButtonEnabled(QStringLiteral("Save"), enabled);
    SetButtonEnabled(QStringLiteral("Cancel"), enabled);
}

ToolPanelWindow::ToolPanelWindow(QWidget* parent)
    : ModuleWindow(CloseHandler::Consents, parent)
{
}

void ToolPanelWindow::subOperate(const QString&, short) { }
