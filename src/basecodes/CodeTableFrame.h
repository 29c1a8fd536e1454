#pragma once

#include "basecodes/CodeGrid.h"
#include "basecodes/CodeTableDef.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class DataGrid;
class HelpPanel;
class ModuleWindow;
class QTabWidget;

// The frame of a code-table editor: a tab control with one code-table grid and help panel per tab,
// served through the main toolbar. It carries out the commands New, Delete, Save and Cancel on the
// current tab, asks before edits are dropped (Cancel, a tab switch), and keeps the toolbar's
// buttons in step; the enabled "Cancel" is the only mark of unsaved edits.
//
// Several workstations edit one table: Save writes only the rows this grid added or changed since
// they were loaded, and refuses (naming the code, reloading the grid, writing nothing) when a
// changed row was changed or deleted by another workstation meanwhile, or an added row's code was
// stored by one. Delete writes at once. The base code editor
// and the circulation code editor each add their tables and forward their window's commands and
// tab changes here.
//
// A window may also add a page it fills itself (addPage). The frame reloads it through the page's
// loader (Cancel after WCM001, edits dropped at a tab switch) and hands "Save" to the page's saver;
// "New" and "Delete" do nothing there. The window learns of each visit through tabShown.
class CodeTableFrame : public QObject
{
    Q_OBJECT

public:
    // The frame fills the tab control and closes the window when a reload fails.
    CodeTableFrame(ModuleWindow& window, QTabWidget& tabs);

    // Adds a tab with the table's grid over its help panel; returns the tab's index.
    int addTable(const CodeTableDef& def);
    // Adds a tab of the window's own; returns its index. Its loader returns 0, or -1 to close; its
    // saver (may be empty) carries out "Save" and keeps the toolbar in step itself.
    int addPage(const QString& caption, QWidget* page, std::function<short()> loader, std::function<void()> saver = {});

    int tabCount() const { return int(m_tabs.size()); }
    const CodeTableDef* table(int tab) const; // nullptr for a page
    DataGrid* grid(int tab) const; // nullptr for a page
    HelpPanel* helpPanel(int tab) const; // nullptr for a page

    // The opening: the first tab, every tab loaded in the order given (a failure that closes the
    // window stops it: false), "New" on, "Delete" by the first tab, "Save" and "Cancel" off, the help
    // texts shown.
    bool open(const QList<int>& loadOrder);

    // A toolbar command on the current tab ("New", "Delete", "Save", "Cancel"; others are ignored).
    void subOperate(const QString& key);
    // The tab-change handler: previousTab is the tab shown before. Runs on every change of the tab
    // control; the main window calls it too after it selected a tab with the control's signals off.
    void tabClicked(int previousTab);

    // Loads a tab: 0, also after a failed select (reported); -1 when the window must close.
    short loadTab(int tab);
    // Asks WCM001 (unless noAsk) and loads the tab again; a load that fails closes the window.
    void ReloadCodeTab(int tab, bool noAsk);
    // "Delete" on exactly when the tab's table rows can be deleted here and its grid has rows.
    void UpdateDeleteButton(int tab);
    // Whether the tab's table is served now (the book-number groups only while gClassGroup).
    bool isServed(int tab) const;

signals:
    // A tab change stands (after any question about the tab left), just before "Delete" is set for
    // the tab shown. returning: the operator kept the edits of the tab left and it is shown again,
    // which is no new visit of that tab.
    void tabShown(int tab, bool returning);

private:
    struct Tab
    {
        std::optional<CodeTableDef> def;
        QPointer<DataGrid> grid;
        QPointer<HelpPanel> help;
        std::function<short()> loader;
        int storedRows = 0; // the grid's first rows that the table held at the last load or save
        QList<StoredCodeRow> loaded; // those rows as the table held them, every value as stored
        QList<QStringList> shown; // and as the grid showed them then
        std::function<void()> saver; // pages only
    };

    short loadTable(int tab);
    void pageCommand(int tab, const QString& key);
    void newRow(int tab);
    void deleteRow(int tab);
    void save(int tab);
    // The rows a save writes: the new ones and the stored ones the operator changed.
    QList<int> changedRows(int tab) const;
    bool cellsStorable(int tab, const QList<int>& rows);
    QString rowCall(int tab, int row) const;
    short checkRowsUnchanged(int tab, const QList<int>& rows, std::function<void()>& refusal);
    void rememberStoredRows(int tab, const QList<int>& rows, const QList<StoredCodeRow>& stored);
    void refreshCache(int tab);
    void markEdited(int tab);
    void closeWindow();

    ModuleWindow& m_window;
    QTabWidget& m_tabControl;
    QList<Tab> m_tabs;
    int m_shownTab = 0; // the tab the handler last saw, handed on as the previous tab
    bool m_returning = false; // going back to a tab whose edits the operator kept
};
