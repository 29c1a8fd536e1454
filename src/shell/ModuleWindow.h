#pragma once

#include <QPointer>
#include <QTabWidget>
#include <QWidget>

class HeaderContainer;

// A module window: one of the editors that the main window shows, one at a time, maximised in its
// client area. Each is one shared object for the whole run, created on first use (WindowRegistry.h).
// The main window loads it at every opening, which runs Form_Load, and closes it when another
// module is opened or the program ends; closing hides the window and keeps the object, so Form_Load
// sets everything the window shows and values kept elsewhere survive from one opening to the next.
//
// The contract with the main window's Standard toolbar:
// - the main window shows and hides the buttons by module key; a module window never changes their
//   Visible state;
// - the window sets the Enabled state of the buttons it uses while it loads, and switches them as its
//   content changes (SetButtonEnabled);
// - an enabled "Cancel" means the window holds unsaved changes: an editor switches Save and Cancel on
//   with the first change and off after a save or a discard;
// - a click on a shown button reaches subOperate with the button's key and the index 0;
// - the close handler (chosen in the constructor) answers the main window's close: it sets the main
//   window's bolUnload to true, and a window that asks about unsaved changes refuses on the answer
//   Cancel to WCM003, setting bolUnload to false.
class ModuleWindow : public QWidget
{
    Q_OBJECT

public:
    enum class CloseHandler
    {
        None, // closes without a word and leaves bolUnload as it is
        Consents, // sets bolUnload to true and closes
        AsksWhenUnsaved, // sets bolUnload to true; while "Cancel" is enabled asks WCM003, Cancel refuses
    };

    explicit ModuleWindow(CloseHandler handler, QWidget* parent = nullptr);

    // A command of the toolbar ("New", "Save" ...) or of the location and campus pop-up menus. The
    // toolbar passes the index 0; only the location and campus windows read it. Keys the window does
    // not handle are ignored.
    virtual void subOperate(const QString& key, short index = 0) = 0;

    // The tab strip that the main menu and the side bar select (none by default), and the window's
    // tab-change handler, which they call afterwards with the tab shown before. A window connects
    // its own handler to the strip's currentChanged: the main window selects a tab with that signal
    // blocked, so the handler runs once.
    QTabWidget* tabControl() const { return m_tabs; }
    virtual void TabClick(short previousTab);

    // Runs the load handler; false when the window closed itself while loading.
    bool load();
    // Loaded and not closed since.
    bool isOpen() const { return m_open; }
    bool isLoading() const { return m_loading; }

    // The Standard toolbar's buttons of the main window; nothing happens without a main window.
    static void SetButtonEnabled(const QString& key, bool enabled);
    static bool ButtonEnabled(const QString& key);
    // True while the window holds unsaved changes ("Cancel" enabled).
    static bool HasUnsavedChanges();
    // An editor's Save and Cancel together: on with its first change, off after a save or a discard.
    static void SetSaveAndCancel(bool enabled);

signals:
    // The window has closed, whoever closed it.
    void closed();

protected:
    // The load handler: fills the controls and sets the buttons. A window whose data cannot be read
    // reports it and calls close(), which ends the opening.
    virtual void Form_Load();
    // The window's tab control, whose tabs change by Ctrl+Tab and Ctrl+PageDown wherever the focus is in
    // its pages.
    void setTabControl(QTabWidget* tabs);

    void closeEvent(QCloseEvent* event) override;

private:
    // The close handler; true when the window consents to close.
    bool consentsToClose();

    CloseHandler m_handler;
    QPointer<QTabWidget> m_tabs;
    bool m_loading = false;
    bool m_closedWhileLoading = false;
    bool m_open = false;
};

// The tool panel: the module window that lists the tools of one group (module key "Nothing").
class ToolPanelWindow : public ModuleWindow
{
    Q_OBJECT

public:
    explicit ToolPanelWindow(QWidget* parent = nullptr);

    // Lists the tools of the group (1 MARC tools, 2 maintenance tools, 3 other tools); a double click
    // on a tool calls frmMain::LaunchTool (ToolOfPanelItem gives the tool of an item).
    virtual void AddList(short group) = 0;
    // The captioned container of the panel, whose caption the main window sets.
    virtual HeaderContainer* hcSysTool() const = 0;

    // The panel takes no toolbar command.
    void subOperate(const QString& key, short index = 0) override;
};
