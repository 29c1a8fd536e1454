/*
 * Builds the main window's frame and carries it from loading to closing. ShowMainForm constructs
 * it, then Form_Load fills the command bars, navigation, add-ins and theme, relying on the
 * controls the constructor made. Closing runs from closeEvent through QueryUnload, which may
 * refuse, to Form_Unload, which saves the style and closes the database. The active module key and
 * the active child window are shared with the module openers, and a new login checks both against
 * the new operator's rights.
 */
#include "shell/frmMain.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/LockWaitWord.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "core/SysParams.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/CommandBar.h"
#include "shell/AddinFramework.h"
#include "shell/MainWindowTables.h"
#include "shell/ModuleWindow.h"
#include "shell/OperatorLogin.h"
#include "shell/ProgramArt.h"
#include "shell/ShellHooks.h"
#include "shell/frmSysLogo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QStatusBar>
#include <QVBoxLayout>

#include <exception>

namespace {

// Twips per pixel at 96 dpi; sizes given in twips are divided by it.
constexpr int kTwips = 15;
// The smallest window, 4000 by 2000 twips.
constexpr int kMinimumWidth = (4000 + kTwips - 1) / kTwips;
// Adding 14 before the division rounds up: 4000 twips give 267 pixels and 2000 give 134, so the
// minimum is never below the twip size.
constexpr int kMinimumHeight = (2000 + kTwips - 1) / kTwips;

const QString kCaption = QStringLiteral("Varnel文献信息服务系统Ostrel3.5 - 系统管理");
const QString kSettingsSection = QStringLiteral("Settings");
const QString kStyleIdKey = QStringLiteral("StyleID");
const QString kDefaultStyleId = QStringLiteral("DefaultTheme");

frmMain* s_mainForm = nullptr;

} // namespace

frmMain* MainForm()
{
    return s_mainForm;
}

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kCaption);
    setWindowIcon(ProgramWindowIcon());
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    createTopArea();
    createLeftArea();
    mdiClient = new QMdiArea;
    mdiClient->setObjectName(QStringLiteral("mdiClient"));
    auto* centre = new QWidget;
    auto* layout = new QHBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picMainLeft);
    layout->addWidget(mdiClient, 1);
    setCentralWidget(centre);
    createStatusBar();
    // Set last, so MainForm() does not return this window while its controls are still being
    // built.
    s_mainForm = this;
}

frmMain::~frmMain()
{
    // Only the window that MainForm() returns clears the pointer. The lock-wait display is
    // detached here because the status bar is destroyed later, with the window's children.
    if (s_mainForm == this) {
        s_mainForm = nullptr;
        ShowLockWaitsOn(nullptr);
    }
}

// The menu bar, and under it the Standard toolbar or the empty toolbar.
void frmMain::createTopArea()
{
    picMainTop = new QWidget;
    picMainTop->setObjectName(QStringLiteral("picMainTop"));
    auto* top = new QVBoxLayout(picMainTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    cmdBar = new CommandBar(CommandBar::Kind::MenuBar);
    cmdBar->setObjectName(QStringLiteral("cmdBar"));
    top->addWidget(cmdBar);
    m_toolbarRow = new QWidget;
    auto* row = new QHBoxLayout(m_toolbarRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    tbToolbar = new CommandBar(CommandBar::Kind::ToolBar);
    tbToolbar->setObjectName(QStringLiteral("tbToolbar"));
    tbBlack = new CommandBar(CommandBar::Kind::ToolBar);
    tbBlack->setObjectName(QStringLiteral("tbBlack"));
    row->addWidget(tbToolbar);
    row->addWidget(tbBlack);
    top->addWidget(m_toolbarRow);
    // Leaves the empty toolbar as the one visible in the row until a module's toolbar is shown.
    tbToolbar->hide();
    createQuickSearchControls();
    setMenuWidget(picMainTop);
}

// The quick-search boxes of the publisher and word modules, hidden until a module shows them.
void frmMain::createQuickSearchControls()
{
    imgSplit = new QLabel(tbToolbar);
    imgSplit->setObjectName(QStringLiteral("imgSplit"));
    // 60 by 20 pixels.
    imgSplit->setFixedSize(900 / kTwips, 300 / kTwips);
    cmbSearchPress = new QComboBox(tbToolbar);
    cmbSearchPress->setObjectName(QStringLiteral("cmbSearchPress"));
    cmbSearchPress->addItems({ QStringLiteral("出版社代码"), QStringLiteral("出版社名称") });
    cmbSearchPress->setFixedWidth(1600 / kTwips);
    txtInputPress = new QLineEdit(tbToolbar);
    txtInputPress->setObjectName(QStringLiteral("txtInputPress"));
    txtInputPress->setMaxLength(50);
    txtInputPress->setFixedWidth(1800 / kTwips);
    lblWord = new QLabel(QStringLiteral("汉字词组："), tbToolbar);
    lblWord->setObjectName(QStringLiteral("lblWord"));
    lblWord->setFixedWidth(900 / kTwips);
    txtInputWord = new QLineEdit(tbToolbar);
    txtInputWord->setObjectName(QStringLiteral("txtInputWord"));
    txtInputWord->setMaxLength(28);
    txtInputWord->setFixedWidth(2100 / kTwips);
    // Hiding the toolbar alone would not be enough: its children would appear with it as soon as
    // it is shown.
    for (QWidget* control :
        { static_cast<QWidget*>(imgSplit), static_cast<QWidget*>(cmbSearchPress), static_cast<QWidget*>(txtInputPress),
            static_cast<QWidget*>(lblWord), static_cast<QWidget*>(txtInputWord) })
        control->hide();
}

void frmMain::createStatusBar()
{
    sbStatusBar = statusBar();
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    m_statusPanel = new QLabel;
    m_statusPanel->setObjectName(QStringLiteral("sbStatusPanel1"));
    m_statusPanel->setContentsMargins(4, 0, 4, 0);
    sbStatusBar->addWidget(m_statusPanel, 1);
    // A save that waits for another workstation says so while it waits.
    ShowLockWaitsOn(sbStatusBar);
}

void frmMain::Form_Load()
{
    bolUnload = true;
    // Read before applyTheme, which takes this id as the preferred theme.
    gStyleID = GetSetting(ApplicationTitle(), kSettingsSection, kStyleIdKey, kDefaultStyleId);
    if (CommandSteps().buildCommandBars)
        CommandSteps().buildCommandBars(*this);
    BuildNavigation();
    const QString programFolder = gPaths.value(PathIndex::Program);
    Addins().LoadAddins(this, QStringLiteral("addin.xml"), programFolder + QStringLiteral("addins"));
    Addins().RunAddinInitShortcuts();
    // Runs after the command bars are built and the add-ins are loaded, since it joins the menu
    // items of the one into the other.
    if (CommandSteps().mergeAddinMenus)
        CommandSteps().mergeAddinMenus(*this);
    applyTheme();
    SetModuleToolbar(QStringLiteral("Nothing"));
    showStatusPanel();
}

// The installed theme of the stored id, else the first installed theme; with none nothing is
// applied and the stored id stays.
void frmMain::applyTheme()
{
    const QStringList themes = Addins().LoadThemes(
        kThemeModule, QStringLiteral("theme.xml"), gPaths.value(PathIndex::Program) + QStringLiteral("themes"));
    const QString chosen = ChooseTheme(themes, gStyleID);
    if (chosen.isEmpty())
        return;
    // Records the theme really applied, so Form_Unload saves that id and not one that is no longer
    // installed.
    gStyleID = chosen;
    Addins().ApplyTheme(chosen);
}

void frmMain::showStatusPanel()
{
    m_statusPanel->setText(GetSysPara(1).toString() + QStringLiteral(" - ") + gOperator);
}

QString frmMain::StatusPanelText() const
{
    return m_statusPanel->text();
}

void frmMain::SetModuleToolbar(const QString& moduleKey)
{
    // Stored before the step runs, so the step already sees the new key through ActiveModuleKey().
    // The key is kept even when no step is set.
    m_activeModuleKey = moduleKey;
    if (CommandSteps().showModuleToolbar)
        CommandSteps().showModuleToolbar(*this, moduleKey);
}

void frmMain::ToggleToolbar()
{
    // The check mark decides, so the item must be switched before this call. Without the item, as
    // when no command bars were built, the row stays as it is.
    if (const CommandItem* item = cmdBar->item(QStringLiteral("mnuViewToolbar")))
        m_toolbarRow->setVisible(item->isChecked());
}

void frmMain::ToggleStatusBar()
{
    if (const CommandItem* item = cmdBar->item(QStringLiteral("mnuViewStatusBar")))
        sbStatusBar->setVisible(item->isChecked());
}

void frmMain::ToggleExplorer()
{
    if (const CommandItem* item = cmdBar->item(QStringLiteral("mnuViewExplorer")))
        picMainLeft->setVisible(item->isChecked());
}

// The login window in its About layout, beside the main window; it closes when it loses the focus.
void frmMain::ShowAbout()
{
    auto* about = new frmSysLogo(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->SetMode(QStringLiteral("关于"));
    about->show();
    about->activateWindow();
}

// A modal login renews the session; the main window and its module window stay as they are.
void frmMain::ReLogin()
{
    frmSysLogo logo(this);
    logo.SetMode(QStringLiteral("登录"));
    logo.m_bReLogin = true;
    logo.ShowStatus(QStringLiteral("用户重新登录"));
    // Copied before the dialog runs, because a successful login replaces the current session and
    // the earlier one may have to be restored.
    const OperatorSessionData before = CurrentOperatorSession();
    logo.exec();
    if (!gDialogOK)
        return;
    // The module window was opened under the right of the operator before; the new operator keeps
    // it only with that right. A window whose unsaved edits the operator keeps (WCM003 answered
    // Cancel) keeps the operator who made them too: no window stays open without its right.
    if (!closeWindowWithoutRight())
        MakeSessionCurrent(before);
    showStatusPanel();
}

bool frmMain::closeWindowWithoutRight()
{
    // No open module window means there is nothing to give up, which counts as success.
    if (!m_activeChildForm || !m_activeChildForm->isOpen())
        return true;
    const ModuleOpener* opener = FindModuleOpener(m_activeModuleKey);
    // A key without an opener row, or a row that names no right, needs no check and keeps its
    // window.
    if (!opener || opener->right.isEmpty() || CheckRight(opener->right, 0, false))
        return true;
    // m_closingChild stays false here, so childClosed switches the toolbar to "Nothing" once the
    // window has closed.
    m_activeChildForm->close();
    return !m_activeChildForm->isOpen();
}

// Closing asks QCM000 first; the database's close step runs only once the window has closed.
void frmMain::QuitSystem()
{
    close();
}

void frmMain::ShowHelpContents()
{
    MsgBox(QStringLiteral("无法显示帮助目录，该工程没有相关联的帮助。"), PromptButtons::Ok, PromptIcon::Information,
        windowTitle());
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Nothing is saved or released until every window has agreed; a refusal leaves the program as
    // usable as before.
    if (!QueryUnload()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

bool frmMain::QueryUnload()
{
    gResult = ShowMessage(QStringLiteral("QCM000"));
    // Cancel is the one answer that stops the close here; any other goes on to the open windows.
    if (gResult == PromptAnswer::Cancel)
        return false;
    return closeOtherWindows();
}

// The module window first, then every other open window; one that refuses keeps the program open.
bool frmMain::closeOtherWindows()
{
    if (m_activeChildForm && m_activeChildForm->isOpen()) {
        // Tells childClosed to leave the toolbar alone during this close. It is reset before the
        // result is tested, so a refusal does not leave it set.
        m_closingChild = true;
        const bool closed = m_activeChildForm->close();
        m_closingChild = false;
        if (!closed)
            return false;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Hidden windows are not asked. The loop stops at the first refusal: if the second of
        // three refuses, the first is already closed and the third is untouched.
        if (window != this && window->isVisible() && !window->close())
            return false;
    }
    return true;
}

void frmMain::Form_Unload()
{
    SaveSetting(ApplicationTitle(), kSettingsSection, kStyleIdKey, gStyleID);
    Addins().ReleaseAddinAssemblies();
    Addins().PurgeRemovedAddins();
    Addins().ReleaseCollections();
    // The database is closed last. A failure is reported but does not keep the window open, since
    // closeEvent accepts the event afterwards.
    if (LIB_DB_Close() < 0)
        ShowDbError();
}

bool ShowMainForm()
{
    // Declared outside the try block so the handler can delete a window whose loading failed. It
    // is still null when the constructor itself threw, and deleting null does nothing.
    frmMain* window = nullptr;
    try {
        window = new frmMain;
        // The window frees itself on closing, so no caller owns the pointer; MainForm() is the way
        // to reach it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->Form_Load();
        window->showMaximized();
        return true;
    } catch (const std::exception& e) {
        // The destructor also clears the pointer behind MainForm(), so no half-loaded window can
        // be reached after the failure.
        delete window;
        SetRuntimeError(RuntimeErr::Internal, QString::fromLocal8Bit(e.what()), QStringLiteral("frmMain.Form_Load"));
        return false;
    }
}
