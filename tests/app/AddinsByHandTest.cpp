/*
 * Drives the whole program through add-in and theme packages and checks what an operator would see
 * of them. Packages reach the program in two ways: the callback that ProgramByHand runs before the
 * start writes them into the program folder, or a zip is installed through a manager window. A
 * restart is played by ending one ProgramByHand and building another, with the files carried over
 * by the test. Calls into the test component are read from one recorded list, which has to be
 * emptied before an action whose calls are compared.
 */
#include "ByHandSupport.h"

#include "AddinTestSupport.h"
#include "addins/cAddinsCollection.h"
#include "addins/cThemesCollection.h"
#include "addins/frmAddinManager.h"
#include "addins/frmThemeManager.h"
#include "commands/MenuDispatch.h"
#include "core/WindowHelpers.h"
#include "platform/registry/cRegistry.h"
#include "platform/widgets/CommandBand.h"
#include "platform/widgets/CommandBar.h"
#include "shell/frmMain.h"
#include "support/MainWindowHands.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Used twice: toolsAddin() declares one command for each key, and the first test tries the buttons
// in this order.
const QStringList kToolbarKeys { QStringLiteral("New"), QStringLiteral("Copy"), QStringLiteral("Modify"),
    QStringLiteral("Delete"), QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Print"),
    QStringLiteral("Search"), QStringLiteral("Up"), QStringLiteral("Down") };

// Builds the add-in description. QString::arg() replaces only a percent sign followed by a digit,
// so %frmMain%, %MainMenu% and %C001% stay in the text for the program to resolve.
QString toolsAddin()
{
    QString commands;
    // The key fills both places of %1: "New" gives the id "New" and the call Interface(TbNew),
    // which the component records as "Recorder.TbNew()".
    for (const QString& key : kToolbarKeys)
        commands += QStringLiteral(R"(<CommandItem id="%1" class="OstrelTest.Recorder" Shortcut="[Interface(Tb%1)]"/>)")
                        .arg(key);
    // The raw string needs the delimiter xml because a label contains a closing bracket followed
    // by a quote, which would end a plain raw string.
    return QStringLiteral(R"xml(<addin id="tools" name="馆藏工具">
        <Runtime><Import assembly="test.so" class="OstrelTest.Recorder"/></Runtime>
        <Initialize><Process shortcut="[Interface(Start)]" class="OstrelTest.Recorder"/></Initialize>
        <Extension path="%frmMain%\%MainMenu%\mnuTool">
          <MenuItem id="addinRun" label="运行插件(&amp;R)" insertafter="mnuFindText" class="OstrelTest.Recorder"
                    Shortcut="[Interface(Run,%C001%)]"/>
        </Extension>
        <Extension path="%frmMain%\%Toolbar%\Standard">%1</Extension></addin>)xml")
        .arg(commands);
}

class AddinsByHandTest : public ::testing::Test
{
protected:
    void SetUp() override { ForgetComponentCalls(); }
    // Runs after the test body, so the ProgramByHand objects are already gone. The add-in list and
    // the registry folder are global and outlive them; the folder must also stop naming the
    // temporary directory before the fixture deletes it.
    void TearDown() override
    {
        gAddins.Clear();
        SetRegistryFolder(QString());
    }
    // Places the add-in in the program's "addins" folder before the program starts.
    void placeAddin(TestDatabase& database)
    {
        // The registry folder is set first because this runs ahead of the start, so the program
        // already reads its settings from the test's own directory.
        SetRegistryFolder(registry.path());
        QDir().mkpath(database.folder().filePath(QStringLiteral("addins/tools")));
        // QFile::copy() does not create folders, hence mkpath() above. A failed assertion leaves
        // only this helper: addin.xml is then not written and the test itself goes on.
        ASSERT_TRUE(
            QFile::copy(TestComponentFile(), database.folder().filePath(QStringLiteral("addins/tools/test.so"))));
        database.folder().writeFile(QStringLiteral("addins/tools/addin.xml"), toolsAddin().toUtf8());
    }
    // Each test gets its own fixture object and so its own directory, which is deleted with it.
    QTemporaryDir registry;
};

TEST_F(AddinsByHandTest, AnAddinPutInTheAddinsFolderAnswersItsMenuEntryAndToolbarButtons)
{
    ProgramByHand program([this](TestDatabase& database) { placeAddin(database); });
    frmMain* main = program.main();
    ASSERT_TRUE(main);
    // The whole list is compared, so the start must create the component once, call Start once and
    // do nothing else with it.
    EXPECT_EQ(
        ComponentCalls(), (QStringList { QStringLiteral("create Recorder"), QStringLiteral("Recorder.Start()") }));

    CommandBand* tools = main->cmdBar->bar(QStringLiteral("mnuTool"));
    ASSERT_TRUE(tools);
    // At least 1, because the next check reads the entry just before this one; a missing entry,
    // with index -1, fails here too.
    ASSERT_GE(tools->indexOf(main->cmdBar->item(QStringLiteral("addinRun"))), 1);
    EXPECT_EQ(tools->items()[tools->indexOf(main->cmdBar->item(QStringLiteral("addinRun"))) - 1]->key(),
        QStringLiteral("mnuFindText"));
    ForgetComponentCalls();
    ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, QStringLiteral("addinRun"), MenuHand::Mouse));
    // The %C001% of the description arrives in the component as ROOT, the operator logged in.
    EXPECT_EQ(ComponentCalls(), QStringList { QStringLiteral("Recorder.Run(ROOT)") });

    // With no module window open, a toolbar button belongs to the add-ins.
    QString clickable;
    // Takes the first button that is enabled, visible and has a widget to click. When there is
    // none, clickable stays empty and the toolbar check is left out.
    for (const QString& key : kToolbarKeys) {
        const CommandItem* button = main->tbToolbar->item(key);
        if (button && button->isEnabled() && button->isVisible() && main->tbToolbar->widgetForItem(key)) {
            clickable = key;
            break;
        }
    }
    if (!clickable.isEmpty()) {
        ForgetComponentCalls();
        ClickToolbarButton(clickable);
        EXPECT_EQ(ComponentCalls(), QStringList { QStringLiteral("Recorder.Tb%1()").arg(clickable) });
    }
    EXPECT_EQ(program.messages.count(), 0) << program.messages.texts().join(u'\n').toStdString();
}

// The command is in no bar, so there is nothing to click and the test dispatches it by its key.
TEST_F(AddinsByHandTest, TheUpgradeCommandStandsInNoBarAndStartsTheUpdater)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_TRUE(main);
    for (const CommandBand* bar : main->cmdBar->bars())
        EXPECT_EQ(bar->indexOf(main->cmdBar->item(QStringLiteral("mnuToolUpgrade"))), -1) << bar->key().toStdString();

    const QString record = program.database->folder().filePath(QStringLiteral("TMP/update.json"));
    // Set before the dispatch, since a started process receives the environment as it is at that
    // moment.
    qputenv("OSTREL_RECORD_FILE", record.toUtf8());
    SaveSetting(
        QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"), RecordArgsProgram());
    DispatchMenuCommand(*main, QStringLiteral("mnuToolUpgrade"));
    SaveSetting(QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"), QString());
    qunsetenv("OSTREL_RECORD_FILE");
    // Read without waiting, so the record has to be complete by the time DispatchMenuCommand()
    // returns.
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(written.readAll()).object();
    // Number and order of the arguments both count: the operator first, then the editions.
    EXPECT_EQ(json.value(QStringLiteral("arguments")).toArray().toVariantList(),
        (QVariantList { QStringLiteral("ROOT"), QStringLiteral("editions=sys:3.5.0000") }));
    EXPECT_FALSE(json.value(QStringLiteral("hash")).toString().isEmpty());
}

// Chooses the menu entry with the mouse, then searches the top-level windows for a visible one of
// the wanted type. Hidden managers are passed over, and nullptr comes back when none is found, so
// callers assert the result.
template <typename Window> Window* openManager(frmMain& main, const char* menuKey)
{
    EXPECT_TRUE(ChooseMenuCommand(*main.cmdBar, QLatin1String(menuKey), MenuHand::Mouse)) << menuKey;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* manager = qobject_cast<Window*>(window); manager && manager->isVisible())
            return manager;
    return nullptr;
}

// Clicks the widget the toolbar made for the button's action. Answers to a file dialog or question
// that the click raises must be queued beforehand.
void clickManagerButton(PackageManagerWindow& window, const char* key)
{
    QTest::mouseClick(window.tbStandard->widgetForAction(window.button(QLatin1String(key))), Qt::LeftButton);
}

// Closes the main window as the operator does, answering the exit question.
void closeProgram(ProgramByHand& program)
{
    // Queued first because the question comes up inside close(), which returns false if the window
    // refuses to close.
    program.messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(program.main()->close());
}

// With "green" and "0,128,0" the theme gets the id green, the name 主题green and the window colour
// QColor(0, 128, 0) that the test looks for. The two-argument arg() fills both markers in one
// pass.
QByteArray themeFile(const char* id, const char* colour)
{
    return QStringLiteral(R"(<theme id="%1" name="主题%1"><Form id="frmMain"><FormTheme><ApplyParam>
        <Property><Name>BackColor</Name><Type>RGBColor</Type><Value>%2</Value></Property>
        </ApplyParam></FormTheme></Form></theme>)")
        .arg(QLatin1String(id), QLatin1String(colour))
        .toUtf8();
}

// Follows one package through install, restart, use and removal. The installed add-in is checked
// in a second program, and its folder must last until the main window closes.
TEST_F(AddinsByHandTest, AnInstalledAddinWorksAfterARestartAndIsGoneAfterItsRemoval)
{
    const QString addinXml = QStringLiteral(R"xml(<addin id="pkg" name="打包插件">
        <Runtime><Import assembly="test.so" class="OstrelTest.Recorder"/></Runtime>
        <Extension path="%frmMain%\%MainMenu%\mnuTool">
          <MenuItem id="pkgRun" label="打包插件(&amp;P)" class="OstrelTest.Recorder" Shortcut="[Interface(Packed)]"/>
        </Extension></addin>)xml");
    QFile component(TestComponentFile());
    ASSERT_TRUE(component.open(QIODevice::ReadOnly));
    const QByteArray library = component.readAll();
    QTemporaryDir packages;
    const QString package = packages.filePath(QStringLiteral("tools.qpz"));
    ZipBuilder zip(package);
    zip.add(QStringLiteral("pkg/addin.xml"), addinXml.toUtf8()).add(QStringLiteral("pkg/test.so"), library);
    ASSERT_TRUE(zip.close());
    SetRegistryFolder(registry.path());

    // Declared outside the block so that the file's content outlives the first program and its
    // database object.
    QByteArray installedXml;
    {
        // The block ends the first program before the second is built. The hooks and the window
        // registry are shared, so a later destructor would clear them under the running program.
        ProgramByHand program;
        ASSERT_TRUE(program.main());
        frmAddinManager* manager = openManager<frmAddinManager>(*program.main(), "mnuToolAddins");
        ASSERT_TRUE(manager);
        ScriptedFileDialogs dialogs;
        dialogs.answerOpen(package);
        program.messages.answer(PromptAnswer::Ok);
        clickManagerButton(*manager, "Install");
        EXPECT_EQ(manager->lblDesc->text(), QStringLiteral("此插件将在您下次运行 [系统管理] 时启用"));
        const QString installed = program.database->folder().filePath(QStringLiteral("addins/pkg/addin.xml"));
        QFile file(installed);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Read back from the disk instead of reusing addinXml, so the second start loads what the
        // manager really wrote.
        installedXml = file.readAll();
        EXPECT_TRUE(QFileInfo::exists(program.database->folder().filePath(QStringLiteral("addins/pkg/test.so"))));
        closeProgram(program);
    }

    // The next start: the folder the manager wrote is loaded.
    QString folder;
    // The second program has a fresh folder, so the installed files are placed there again.
    // Capturing by reference works because the callback runs inside the constructor.
    ProgramByHand program([&](TestDatabase& database) {
        QDir().mkpath(database.folder().filePath(QStringLiteral("addins/pkg")));
        database.folder().writeFile(QStringLiteral("addins/pkg/addin.xml"), installedXml);
        database.folder().writeFile(QStringLiteral("addins/pkg/test.so"), library);
        folder = database.folder().filePath(QStringLiteral("addins/pkg"));
    });
    ASSERT_TRUE(program.main());
    ForgetComponentCalls();
    ASSERT_TRUE(ChooseMenuCommand(*program.main()->cmdBar, QStringLiteral("pkgRun"), MenuHand::Mouse));
    EXPECT_EQ(ComponentCalls(), QStringList { QStringLiteral("Recorder.Packed()") });

    frmAddinManager* manager = openManager<frmAddinManager>(*program.main(), "mnuToolAddins");
    ASSERT_TRUE(manager);
    program.messages.answer(PromptAnswer::Ok);
    clickManagerButton(*manager, "UnInstall");
    // Removal is only announced here: the folder still exists after the click and is gone once the
    // main window has closed.
    EXPECT_EQ(manager->lblDesc->text(), QStringLiteral("此插件将在您关闭 [系统管理] 时卸载"));
    EXPECT_TRUE(QFileInfo::exists(folder));
    closeProgram(program);
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Only the package's own folder may go; its parent, addins, stays.
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(folder).path()));
}

TEST_F(AddinsByHandTest, AnInstalledThemeIsAppliedAtOnceAndAgainAtTheNextStart)
{
    QTemporaryDir packages;
    const QString package = packages.filePath(QStringLiteral("green.qtz"));
    ZipBuilder zip(package);
    // Spelled in capitals, as a packer on a system whose file names ignore letter case may write it.
    zip.add(QStringLiteral("qzui.ostrel.sys.green.1/THEME.XML"), themeFile("green", "0,128,0"));
    ASSERT_TRUE(zip.close());
    // Shared by both starts, so the blue theme is present each time and green has to win against
    // it.
    const auto placeBlue = [](TestDatabase& database) {
        database.folder().writeFile(
            QStringLiteral("themes/qzui.ostrel.sys.blue.1/theme.xml"), themeFile("blue", "0,0,255"));
    };
    {
        ProgramByHand program(placeBlue);
        ASSERT_TRUE(program.main());
        EXPECT_EQ(program.main()->palette().color(QPalette::Window), QColor(0, 0, 255));
        frmThemeManager* manager = openManager<frmThemeManager>(*program.main(), "mnuToolTheme");
        ASSERT_TRUE(manager);
        // The suffix after the name marks the theme in use; it moves to green once that is
        // applied.
        EXPECT_EQ(manager->tvTree->topLevelItem(0)->text(0), QStringLiteral("主题blue(当前应用主题)"));
        ScriptedFileDialogs dialogs;
        dialogs.answerOpen(package);
        program.messages.answer(PromptAnswer::Ok);
        clickManagerButton(*manager, "Install");
        // Install only adds the theme to the list; the colour is checked after Apply, in the same
        // run.
        clickManagerButton(*manager, "Apply");
        EXPECT_EQ(program.main()->palette().color(QPalette::Window), QColor(0, 128, 0));
        // With no current item the left side is an empty string and the comparison fails, so a
        // selection is required as well.
        EXPECT_EQ(manager->tvTree->currentItem() ? manager->tvTree->topLevelItem(1)->text(0) : QString(),
            QStringLiteral("主题green(当前应用主题)"));
        closeProgram(program);
    }
    EXPECT_EQ(GetSetting(QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("StyleID"), QString()),
        QStringLiteral("green"));
    // Both themes lie in the folder at this start, so the saved StyleID "green" decides which one
    // colours the window.
    ProgramByHand program([&](TestDatabase& database) {
        placeBlue(database);
        database.folder().writeFile(
            QStringLiteral("themes/qzui.ostrel.sys.green.1/THEME.XML"), themeFile("green", "0,128,0"));
    });
    ASSERT_TRUE(program.main());
    EXPECT_EQ(program.main()->palette().color(QPalette::Window), QColor(0, 128, 0));
    closeProgram(program);
    // The setting outlives the program object; left at green it could reach a later start that
    // uses the same registry folder.
    SaveSetting(QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("StyleID"), QString());
}

} // namespace
