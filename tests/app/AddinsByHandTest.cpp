#include "ByHandSupport.h"

#include "AddinTestSupport.h"
#include "addins/cAddinsCollection.h"
#include "commands/MenuDispatch.h"
#include "core/WindowHelpers.h"
#include "platform/registry/cRegistry.h"
#include "platform/widgets/CommandBand.h"
#include "platform/widgets/CommandBar.h"
#include "shell/frmMain.h"
#include "support/MainWindowHands.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QStringList kToolbarKeys { QStringLiteral("New"), QStringLiteral("Copy"), QStringLiteral("Modify"),
    QStringLiteral("Delete"), QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Print"),
    QStringLiteral("Search"), QStringLiteral("Up"), QStringLiteral("Down") };

QString toolsAddin()
{
    QString commands;
    for (const QString& key : kToolbarKeys)
        commands += QStringLiteral(R"(<CommandItem id="%1" class="OstrelTest.Recorder" Shortcut="[Interface(Tb%1)]"/>)")
                        .arg(key);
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
    void TearDown() override
    {
        gAddins.Clear();
        SetRegistryFolder(QString());
    }
    // Places the add-in in the program's "addins" folder before the program starts.
    void placeAddin(TestDatabase& database)
    {
        SetRegistryFolder(registry.path());
        QDir().mkpath(database.folder().filePath(QStringLiteral("addins/tools")));
        ASSERT_TRUE(QFile::copy(TestComponentFile(), database.folder().filePath(QStringLiteral("addins/tools/test.so"))));
        database.folder().writeFile(QStringLiteral("addins/tools/addin.xml"), toolsAddin().toUtf8());
    }
    QTemporaryDir registry;
};

TEST_F(AddinsByHandTest, AnAddinPutInTheAddinsFolderAnswersItsMenuEntryAndToolbarButtons)
{
    ProgramByHand program([this](TestDatabase& database) { placeAddin(database); });
    frmMain* main = program.main();
    ASSERT_TRUE(main);
    EXPECT_EQ(ComponentCalls(), (QStringList { QStringLiteral("create Recorder"), QStringLiteral("Recorder.Start()") }));

    CommandBand* tools = main->cmdBar->bar(QStringLiteral("mnuTool"));
    ASSERT_TRUE(tools);
    ASSERT_GE(tools->indexOf(main->cmdBar->item(QStringLiteral("addinRun"))), 1);
    EXPECT_EQ(tools->items()[tools->indexOf(main->cmdBar->item(QStringLiteral("addinRun"))) - 1]->key(),
        QStringLiteral("mnuFindText"));
    ForgetComponentCalls();
    ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, QStringLiteral("addinRun"), MenuHand::Mouse));
    EXPECT_EQ(ComponentCalls(), QStringList { QStringLiteral("Recorder.Run(ROOT)") });

    // With no module window open, a toolbar button belongs to the add-ins.
    QString clickable;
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

TEST_F(AddinsByHandTest, TheUpgradeCommandStandsInNoBarAndStartsTheUpdater)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_TRUE(main);
    for (const CommandBand* bar : main->cmdBar->bars())
        EXPECT_EQ(bar->indexOf(main->cmdBar->item(QStringLiteral("mnuToolUpgrade"))), -1) << bar->key().toStdString();

    const QString record = program.database.folder().filePath(QStringLiteral("TMP/update.json"));
    qputenv("OSTREL_RECORD_FILE", record.toUtf8());
    SaveSetting(QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"), RecordArgsProgram());
    DispatchMenuCommand(*main, QStringLiteral("mnuToolUpgrade"));
    SaveSetting(QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"), QString());
    qunsetenv("OSTREL_RECORD_FILE");
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(written.readAll()).object();
    EXPECT_EQ(json.value(QStringLiteral("arguments")).toArray().toVariantList(),
        (QVariantList { QStringLiteral("ROOT"), QStringLiteral("editions=sys:3.5.0000") }));
    EXPECT_FALSE(json.value(QStringLiteral("hash")).toString().isEmpty());
}

} // namespace
