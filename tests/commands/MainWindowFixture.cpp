/*
 * Supplies the recording doubles and the common start and end of the main window tests. SetUp
 * starts the program on the test database, turns program exits into recorded codes and installs
 * the real commands beside a recording add-in framework. A test then registers factories for the
 * windows it needs, opens the main window and drives it; each factory leaves a guarded pointer in
 * the fixture, through which the test reads what its double logged. TearDown destroys the main
 * window first and then empties the global hooks, so that nothing carries over into the next test.
 */
#include "MainWindowFixture.h"

#include "commands/MainWindowCommands.h"
#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/HeaderContainer.h"
#include "shell/OperatorLogin.h"
#include "shell/ShellHooks.h"
#include "shell/WindowRegistry.h"
#include "support/ModuleWindowTest.h"

#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

RecordingModuleWindow::RecordingModuleWindow(CloseHandler handler, int tabCount)
    : ModuleWindow(handler)
{
    if (tabCount == 0)
        return;
    tabs = new QTabWidget(this);
    // The tabs go in before currentChanged is connected, because the first addTab moves the index
    // from -1 to 0 and would otherwise be logged as a tab click.
    for (int i = 0; i < tabCount; ++i)
        tabs->addTab(new QWidget, QStringLiteral("tab %1").arg(i));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    setTabControl(tabs);
    // The window's own handler, as a real window connects it.
    connect(tabs, &QTabWidget::currentChanged, this, [this] { TabClick(-1); });
}

void RecordingModuleWindow::subOperate(const QString& key, short index)
{
    calls << QStringLiteral("%1/%2").arg(key).arg(index);
}

// A logged -1 comes from the tab control's own signal, another value from a direct caller. A test
// that expects exactly { 0 } therefore also fails when the signal gets through as well.
void RecordingModuleWindow::TabClick(short previousTab)
{
    tabClicks << previousTab;
}

void RecordingModuleWindow::Form_Load()
{
    ++loads;
    if (tabs) {
        // On a reload the tab may stand at 4; going back to 0 unblocked would log a -1 that no
        // operator caused.
        const QSignalBlocker quiet(tabs);
        tabs->setCurrentIndex(0);
    }
    // Both buttons are written on every load, so a reload with the flag off also clears the
    // unsaved state a test had set.
    SetButtonEnabled(QStringLiteral("Save"), unsavedAfterLoad);
    SetButtonEnabled(QStringLiteral("Cancel"), unsavedAfterLoad);
    if (failLoad)
        close();
}

RecordingToolPanel::RecordingToolPanel()
    : m_header(new HeaderContainer(QString(), this))
{
}

void RecordingToolPanel::AddList(short group)
{
    groups << group;
}

RecordingToolDialog::RecordingToolDialog(const QString& name)
{
    setObjectName(name);
}

void RecordingToolDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ++shown;
    modalWithoutOwner = isModal() && !parent();
    // The accept waits for the event loop, so the dialog finishes showing first and a modal launch
    // then returns by itself instead of blocking the test.
    QTimer::singleShot(0, this, &QDialog::accept);
}

RecordingAddins::RecordingAddins(std::shared_ptr<AddinCalls> record)
    : m_record(std::move(record))
{
}

void RecordingAddins::LoadAddins(QWidget* mainForm, const QString& configFile, const QString& folder)
{
    m_record->calls << QStringLiteral("LoadAddins %1 %2 %3").arg(mainForm->objectName(), configFile, folder);
}

void RecordingAddins::RunAddinInitShortcuts()
{
    m_record->calls << QStringLiteral("RunAddinInitShortcuts");
}

void RecordingAddins::RunExtensionShortcut(const QString& path, const QString& itemType, const QString& key)
{
    m_record->calls << QStringLiteral("RunExtensionShortcut %1 %2 %3").arg(path, itemType, key);
}

QList<ExtensionPointData> RecordingAddins::ExtensionsUnder(const QString& path) const
{
    QList<ExtensionPointData> found;
    for (const ExtensionPointData& extension : m_record->extensions)
        if (ExtensionPathLiesUnder(extension.path, path))
            found.append(extension);
    return found;
}

void RecordingAddins::ReleaseAddinAssemblies()
{
    m_record->calls << QStringLiteral("ReleaseAddinAssemblies");
}

void RecordingAddins::PurgeRemovedAddins()
{
    m_record->calls << QStringLiteral("PurgeRemovedAddins");
}

QStringList RecordingAddins::LoadThemes(int module, const QString& configFile, const QString& folder)
{
    // The int overload fills %1, the lowest marker, and the two-string overload then fills %2 and
    // %3 together.
    m_record->calls << QStringLiteral("LoadThemes %1 %2 %3").arg(module).arg(configFile, folder);
    return m_record->installedThemes;
}

void RecordingAddins::ApplyTheme(const QString& id)
{
    m_record->calls << QStringLiteral("ApplyTheme %1").arg(id);
}

void RecordingAddins::ReleaseCollections()
{
    m_record->calls << QStringLiteral("ReleaseCollections");
}

void MainWindowTest::SetUp()
{
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    ASSERT_TRUE(database.startProgram()) << gErrDesc.toStdString();
    SetExitHandler([this](int code) { exits.push_back(code); });
    ClearWindowRegistry();
    InstallMainWindowCommands();
    InstallAddinFramework(std::make_unique<RecordingAddins>(addins));
    logIn(QStringLiteral("LIB1"), { QStringLiteral("6000"), QStringLiteral("6001") });
}

void MainWindowTest::TearDown()
{
    window.reset();
    ClearWindowRegistry();
    InstallAddinFramework(nullptr);
    SetMainWindowCommandSteps({});
    // The handler from SetUp captures this fixture and must not outlive it; its replacement
    // captures nothing and reports a stray exit as a failure.
    SetExitHandler([](int) { ADD_FAILURE() << "the program ended outside a test"; });
    MakeSessionCurrent(OperatorSessionData());
}

void MainWindowTest::logIn(const QString& id, const QStringList& rights)
{
    LogInTestOperator(id, rights);
}

frmMain& MainWindowTest::openMainWindow()
{
    // On a second call in one test the new window is built before the assignment destroys the old
    // one, and references returned earlier then dangle.
    window = std::make_unique<frmMain>();
    window->Form_Load();
    window->resize(1000, 700);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *window;
}

void MainWindowTest::registerModule(const QString& key, ModuleWindow::CloseHandler handler, int tabCount,
    std::function<void(RecordingModuleWindow&)> configure)
{
    RegisterModuleWindow(key, [this, key, handler, tabCount, configure] {
        auto* w = new RecordingModuleWindow(handler, tabCount);
        w->setObjectName(key);
        if (configure)
            configure(*w);
        m_modules[key] = w;
        return w;
    });
}

void MainWindowTest::registerToolPanel()
{
    RegisterToolPanel([this] {
        m_panel = new RecordingToolPanel;
        return m_panel.data();
    });
}

void MainWindowTest::registerToolDialog(const QString& toolKey)
{
    RegisterToolDialog(toolKey, [this, toolKey] {
        auto* dialog = new RecordingToolDialog(toolKey);
        m_dialogs[toolKey] = dialog;
        return dialog;
    });
}

QStringList MainWindowTest::shownButtons() const
{
    QStringList shown;
    // This asks the action and not its widget, so the answer does not depend on whether the
    // toolbar itself is on screen.
    for (QAction* action : window->tbToolbar->strip()->actions())
        if (action->isVisible())
            shown << action->objectName();
    return shown;
}
