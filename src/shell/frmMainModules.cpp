// The main window's module slot: the openers of the module windows and of the tool panel, the
// single module window, and the tool launchers.
#include "core/SysParams.h"
#include "platform/widgets/HeaderContainer.h"
#include "shell/MainWindowTables.h"
#include "shell/ModuleWindow.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"

#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

const QString kNoModule = QStringLiteral("Nothing");

} // namespace

void frmMain::RunCommand(const MainCommand& command)
{
    switch (command.kind) {
    case MainCommand::Kind::Module:
        OpenModule(command.target);
        break;
    case MainCommand::Kind::ModuleTab:
        OpenModuleTab(command.target, command.number);
        break;
    case MainCommand::Kind::ToolGroup:
        OpenToolGroup(command.number);
        break;
    case MainCommand::Kind::Tool:
        LaunchTool(command.target);
        break;
    case MainCommand::Kind::None:
        break;
    }
}

bool frmMain::OpenModule(const QString& moduleKey)
{
    const ModuleOpener* opener = FindModuleOpener(moduleKey);
    if (!opener || !IsModuleWindowRegistered(moduleKey))
        return false;
    if (!CheckRight(opener->right, 0, true))
        return false;
    ModuleWindow* window = SharedModuleWindow(moduleKey);
    if (!window)
        return false;
    switch (ShowChildForm(window)) {
    case ChildOpening::Shown:
        SetModuleToolbar(moduleKey);
        clearQuickSearchBox(opener->search);
        return true;
    case ChildOpening::ClosedWhileLoading:
        SetModuleToolbar(kNoModule);
        return false;
    case ChildOpening::Refused:
        break;
    }
    return false;
}

void frmMain::clearQuickSearchBox(QuickSearch search)
{
    if (search == QuickSearch::Publisher)
        txtInputPress->clear();
    else if (search == QuickSearch::Word)
        txtInputWord->clear();
}

// Since the opener always closes and loads the window again, the tab shown before is the one the
// freshly loaded window shows.
void frmMain::OpenModuleTab(const QString& moduleKey, int tab)
{
    if (!OpenModule(moduleKey))
        return;
    ModuleWindow* window = m_activeChildForm;
    QTabWidget* tabs = window->tabControl();
    if (!tabs)
        return;
    const int previous = tabs->currentIndex();
    {
        const QSignalBlocker quiet(tabs);
        tabs->setCurrentIndex(tab);
    }
    const ModuleOpener* module = FindModuleOpener(moduleKey);
    if (module && module->tabsCallHandler)
        window->TabClick(short(previous));
}

void frmMain::OpenToolGroup(int group)
{
    const ToolGroup* row = FindToolGroup(group);
    ToolPanelWindow* panel = row ? SharedToolPanel() : nullptr;
    if (!panel)
        return;
    const ChildOpening opening = ShowChildForm(panel);
    if (opening == ChildOpening::Refused)
        return;
    SetModuleToolbar(kNoModule);
    if (opening == ChildOpening::ClosedWhileLoading)
        return;
    panel->AddList(short(group));
    panel->setWindowTitle(row->caption);
    if (HeaderContainer* header = panel->hcSysTool())
        header->setCaption(row->caption);
}

// Closes the current module window (which may refuse), then loads and shows the new one. The
// current window is closed even when it is the one to show, so the opening reloads it.
frmMain::ChildOpening frmMain::ShowChildForm(ModuleWindow* window)
{
    if (m_activeChildForm) {
        m_closingChild = true;
        m_activeChildForm->close();
        m_closingChild = false;
        if (!bolUnload)
            return ChildOpening::Refused;
    }
    QMdiSubWindow* frame = subWindowFor(window);
    if (!window->load())
        return ChildOpening::ClosedWhileLoading;
    window->show();
    frame->showMaximized();
    frame->raise();
    mdiClient->setActiveSubWindow(frame);
    m_activeChildForm = window;
    return ChildOpening::Shown;
}

// The frame of a module window in the client area: maximised, without a title bar or control box,
// kept when the window closes.
QMdiSubWindow* frmMain::subWindowFor(ModuleWindow* window)
{
    for (QMdiSubWindow* frame : mdiClient->subWindowList())
        if (frame->widget() == window)
            return frame;
    auto* frame = new QMdiSubWindow(nullptr, Qt::FramelessWindowHint);
    frame->setWidget(window);
    frame->setSystemMenu(nullptr);
    mdiClient->addSubWindow(frame);
    // The frame goes with its window: an empty frame left maximised in the client area would take
    // the place of the next module window as soon as the client area is activated (a click on the
    // side bar does that), leaving a blank work area over a window that still holds edits.
    connect(window, &ModuleWindow::closed, frame, &QWidget::hide);
    connect(window, &ModuleWindow::closed, this, [this, window] { childClosed(window); });
    return frame;
}

// A module window that closed itself leaves the toolbar nothing to serve.
void frmMain::childClosed(ModuleWindow* window)
{
    if (m_closingChild || window->isLoading() || window != m_activeChildForm)
        return;
    SetModuleToolbar(kNoModule);
}

// The current module window stays open behind the tool, and the toolbar keeps its module key.
void frmMain::LaunchTool(const QString& toolKey)
{
    const ToolLauncher* tool = FindToolLauncher(toolKey);
    if (!tool || !IsToolRegistered(toolKey))
        return;
    if (!tool->right.isEmpty() && !CheckRight(tool->right, 0, true))
        return;
    if (!SharedWizardSteps(toolKey).isEmpty()) {
        runWizard(toolKey);
        return;
    }
    if (QDialog* dialog = SharedToolDialog(toolKey))
        dialog->exec();
}

// Every step is loaded; the first shows modal and the steps lead on from one to the next. When the
// first step returns, the steps still open are hidden. The steps are windows of the main window, so
// they stay above it and out of the task bar.
void frmMain::runWizard(const QString& toolKey)
{
    QList<QPointer<QDialog>> steps;
    for (QDialog* step : SharedWizardSteps(toolKey)) {
        if (step && step->parentWidget() != this)
            step->setParent(this, step->windowFlags());
        steps.append(step);
    }
    if (steps.isEmpty() || !steps.first())
        return;
    steps.first()->exec();
    for (int i = 1; i < steps.size(); ++i)
        if (steps[i] && steps[i]->isVisible())
            steps[i]->hide();
}
