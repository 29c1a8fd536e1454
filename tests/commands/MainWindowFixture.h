#pragma once

#include "shell/AddinFramework.h"
#include "shell/ModuleWindow.h"
#include "shell/frmMain.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QDialog>
#include <QMap>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A module window that records what the main window asks of it.
class RecordingModuleWindow : public ModuleWindow
{
public:
    RecordingModuleWindow(CloseHandler handler, int tabCount);

    void subOperate(const QString& key, short index) override;
    void TabClick(short previousTab) override;

    QStringList calls; // "key/index" for each subOperate
    QList<short> tabClicks; // the previous tab handed to each call of the tab-change handler
    int loads = 0;
    bool failLoad = false; // closes itself while loading, as a window whose data cannot be read
    bool unsavedAfterLoad = false; // switches Save and Cancel on while loading
    QTabWidget* tabs = nullptr;

protected:
    void Form_Load() override;
};

// The tool panel: records the groups it lists.
class RecordingToolPanel : public ToolPanelWindow
{
public:
    RecordingToolPanel();
    void AddList(short group) override;
    HeaderContainer* hcSysTool() const override { return m_header; }

    QList<short> groups;

private:
    HeaderContainer* m_header;
};

// A tool dialog that counts how often it was shown and closes itself at once.
class RecordingToolDialog : public QDialog
{
public:
    explicit RecordingToolDialog(const QString& name);
    int shown = 0;
    bool modalWithoutOwner = false;

protected:
    void showEvent(QShowEvent* event) override;
};

// The add-in framework as a test sees it: records every call, offers the themes it is given.
struct AddinCalls
{
    QStringList calls;
    QStringList installedThemes;
    QList<ExtensionPointData> extensions; // what the add-ins declare (the lookup is not recorded)
};
class RecordingAddins : public AddinFramework
{
public:
    explicit RecordingAddins(std::shared_ptr<AddinCalls> record);
    void LoadAddins(QWidget* mainForm, const QString& configFile, const QString& folder) override;
    void RunAddinInitShortcuts() override;
    void RunExtensionShortcut(const QString& path, const QString& itemType, const QString& key) override;
    QList<ExtensionPointData> ExtensionsUnder(const QString& path) const override;
    void ReleaseAddinAssemblies() override;
    void PurgeRemovedAddins() override;
    QStringList LoadThemes(int module, const QString& configFile, const QString& folder) override;
    void ApplyTheme(const QString& id) override;
    void ReleaseCollections() override;

private:
    std::shared_ptr<AddinCalls> m_record;
};

// A started program on a fresh SQLite database with LIB1 logged in (rights 6000 and 6001), the
// command bars installed, the add-in calls recorded, and module windows registered as test doubles.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void logIn(const QString& id, const QStringList& rights);
    // Loads the main window and shows it.
    frmMain& openMainWindow();

    // Registers a recording module window under the key; the window exists once it is first opened,
    // and configure sets it up before its first load.
    void registerModule(const QString& key,
        ModuleWindow::CloseHandler handler = ModuleWindow::CloseHandler::AsksWhenUnsaved, int tabCount = 0,
        std::function<void(RecordingModuleWindow&)> configure = {});
    RecordingModuleWindow* module(const QString& key) const { return m_modules.value(key); }
    void registerToolPanel();
    RecordingToolPanel* toolPanel() const { return m_panel; }
    // Registers a recording tool dialog; it exists once the tool is first launched.
    void registerToolDialog(const QString& toolKey);
    RecordingToolDialog* toolDialog(const QString& toolKey) const { return m_dialogs.value(toolKey); }

    // The Standard toolbar's buttons that are shown, in order.
    QStringList shownButtons() const;

    TestDatabase database;
    std::unique_ptr<frmMain> window;
    std::shared_ptr<AddinCalls> addins = std::make_shared<AddinCalls>();
    std::vector<int> exits;

private:
    QMap<QString, QPointer<RecordingModuleWindow>> m_modules;
    QPointer<RecordingToolPanel> m_panel;
    QMap<QString, QPointer<RecordingToolDialog>> m_dialogs;
};
