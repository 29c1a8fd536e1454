#pragma once

#include "shell/ModuleWindow.h"

#include <QMainWindow>
#include <QPointer>

class CommandBar;
class NavigationTree;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class SideBar;
struct MainCommand;
enum class QuickSearch;

// The program's main window: the menu bar and the toolbars at the top, the navigation side bar on
// the left, the status bar (library name and operator) at the bottom, and the client area, which
// shows at most one module window at a time. A successful first login loads and shows it
// (ShowMainForm); it closes after the operator confirms QCM000.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load handler: command bars, side bar, add-ins, theme, the empty toolbar, the status bar.
    void Form_Load();

    // Consent of the last close of a module window: every module window's close handler sets it.
    bool bolUnload = true;

    // The module key the toolbar serves: empty before the first SetModuleToolbar, "Nothing" while no
    // module window (or the tool panel) is open.
    const QString& ActiveModuleKey() const { return m_activeModuleKey; }
    // Stores the key and shows its toolbar.
    void SetModuleToolbar(const QString& moduleKey);
    // The module window shown last; nullptr before the first opening.
    ModuleWindow* ActiveChildForm() const { return m_activeChildForm; }

    // The openers: each checks the module's right, closes the current module window (which may
    // refuse) and shows the module's window. A module or tool that no window is registered for is
    // not offered: its opener does nothing and says nothing. True when the module's window is now
    // open as the module window.
    bool OpenModule(const QString& moduleKey);
    // Opens the module and selects a tab of its window, then runs the window's tab-change handler.
    void OpenModuleTab(const QString& moduleKey, int tab);
    // Shows the tool panel with a tool group (1 to 3).
    void OpenToolGroup(int group);
    // Launches a tool as a modal dialog after its right check; the module window stays as it is.
    void LaunchTool(const QString& toolKey);
    void RunCommand(const MainCommand& command);

    // The commands of the menu's window and help entries and of the system menu.
    void ToggleToolbar();
    void ToggleStatusBar();
    void ToggleExplorer();
    void ShowAbout();
    void ReLogin();
    void QuitSystem();
    void ShowHelpContents();

    // Panel 1 of the status bar.
    QString StatusPanelText() const;

    // The window's controls. The command folder fills the three command bars; the quick-search boxes
    // sit in the Standard toolbar's holder.
    QWidget* picMainTop;
    CommandBar* cmdBar; // the main menu
    CommandBar* tbToolbar; // the Standard toolbar
    CommandBar* tbBlack; // the empty toolbar
    QLabel* imgSplit;
    QComboBox* cmbSearchPress;
    QLineEdit* txtInputPress;
    QLabel* lblWord;
    QLineEdit* txtInputWord;
    QWidget* picMainLeft;
    SideBar* sbLeft;
    QWidget* picBaseSet;
    QWidget* picLtSet;
    QWidget* picTools;
    NavigationTree* tvBaseSet;
    NavigationTree* tvRecycleParam;
    NavigationTree* tvTools;
    QStatusBar* sbStatusBar;
    QMdiArea* mdiClient;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class ChildOpening
    {
        Shown,
        Refused, // the current module window kept its unsaved changes
        ClosedWhileLoading, // the new window could not load its data
    };

    void createTopArea();
    void createQuickSearchControls();
    void createLeftArea();
    void createStatusBar();
    void BuildNavigation();
    void showStatusPanel();
    void applyTheme();

    ChildOpening ShowChildForm(ModuleWindow* window);
    QMdiSubWindow* subWindowFor(ModuleWindow* window);
    void childClosed(ModuleWindow* window);
    void clearQuickSearchBox(QuickSearch search);
    void runWizard(const QString& toolKey);
    // Closes the module window when the operator now logged in lacks its right; false when the
    // window kept its unsaved edits.
    bool closeWindowWithoutRight();

    void navigationClicked(const QString& groupKey, const QString& nodeKey, bool doubleClick);

    bool QueryUnload();
    bool closeOtherWindows();
    void Form_Unload();

    QWidget* m_toolbarRow;
    QLabel* m_statusPanel;
    QString m_activeModuleKey;
    QPointer<ModuleWindow> m_activeChildForm;
    bool m_closingChild = false; // the main window itself is closing the module window
};

// The main window while one exists, else nullptr. Module windows reach its bolUnload and toolbar here.
frmMain* MainForm();

// Loads the main window, shows it maximised and makes it delete itself when it closes; false when
// loading failed (the failure is then the run-time error, for ShowDbError).
bool ShowMainForm();
