/*
 * Exercises the points at which the program calls into its add-ins: start shortcuts, toolbar
 * commands, the purge of removed add-ins, and the start of the live updater. The add-in tests fill
 * gAddins from written folders and read the recorded component calls. The updater tests use a
 * helper program in place of the updater: it writes its arguments, hash and environment to a JSON
 * file whose path it gets through an environment variable. That program runs on its own, so a test
 * has to wait for the file before judging a run.
 */
#include "AddinTestSupport.h"

#include "addins/AddinHooks.h"
#include "addins/cAddinsCollection.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "core/WindowHelpers.h"
#include "platform/components/Components.h"
#include "platform/db/Connection.h"
#include "shell/WindowRegistry.h"
#include "support/FileProbes.h"
#include "support/ScriptedFileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace {

using HooksTest = AddinTest;

// The id also ends the name of the start method, so add-in "a" is started with Starta. The
// MenuItem has the same id as the CommandItem but another method, which would show up in the
// record if the element's name were ignored. The percent signs of the path survive arg(), since
// only those followed by a digit are places to fill.
QString addinAnswering(const QString& id, const QString& className, const QString& method)
{
    return QStringLiteral(R"(<addin id="%1"><Runtime><Import assembly="test.so" class="%2"/></Runtime>
        <Initialize><Process shortcut="[Interface(Start%1)]" class="%2"/></Initialize>
        <Extension path="%frmMain%\%Toolbar%\Standard">
          <CommandItem id="NEW" class="%2" Shortcut="[Interface(%3)]"/>
          <MenuItem id="NEW" class="%2" Shortcut="[Interface(NotThis)]"/>
        </Extension></addin>)")
        .arg(id, className, method);
}

TEST_F(HooksTest, EveryAddinThatAnswersAToolbarIdRunsInOrder)
{
    writeAddin(QStringLiteral("a"),
        addinAnswering(QStringLiteral("a"), QStringLiteral("OstrelTest.Recorder"), QStringLiteral("New")),
        QStringLiteral("test.so"));
    writeAddin(QStringLiteral("b"),
        addinAnswering(QStringLiteral("b"), QStringLiteral("OstrelTest.Counter"), QStringLiteral("Count")),
        QStringLiteral("test.so"));
    gAddins.LoadAddins(addinsFolder());
    // Loading has already created the component objects. Forgetting those entries leaves only the
    // method calls for the comparisons below.
    ForgetComponentCalls();

    RunAddinInitShortcuts();
    EXPECT_EQ(
        ComponentCalls(), (QStringList { QStringLiteral("Recorder.Starta()"), QStringLiteral("Counter.Startb()") }));
    ForgetComponentCalls();
    // Element name and id are given in lower case and still match CommandItem and NEW. Both
    // add-ins answer, in folder order, so the first match does not end the search.
    RunExtensionShortcut(
        QStringLiteral("%frmMain%\\%Toolbar%\\Standard"), QStringLiteral("commanditem"), QStringLiteral("new"));
    EXPECT_EQ(ComponentCalls(), (QStringList { QStringLiteral("Recorder.New()"), QStringLiteral("Counter.Count()") }));
    ForgetComponentCalls();
    RunExtensionShortcut(
        QStringLiteral("%frmMain%\\%Toolbar%\\Standard"), QStringLiteral("CommandItem"), QStringLiteral("Save"));
    EXPECT_TRUE(ComponentCalls().isEmpty());

    // The definitions are still loaded after this, but their objects are gone. A shortcut must
    // then do nothing and raise no box.
    ReleaseAddinAssemblies();
    RunExtensionShortcut(
        QStringLiteral("%frmMain%\\%Toolbar%\\Standard"), QStringLiteral("CommandItem"), QStringLiteral("NEW"));
    EXPECT_TRUE(ComponentCalls().isEmpty());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(HooksTest, ThePurgeRemovesTheMarkedAddinsAndTheirFolders)
{
    for (const char* id : { "one", "two", "three" })
        writeAddin(QString::fromLatin1(id),
            addinAnswering(QString::fromLatin1(id), QStringLiteral("OstrelTest.Recorder"), QStringLiteral("New")),
            QStringLiteral("test.so"));
    // All three add-ins are loaded with their components, so the purge has to deal with folders
    // whose library was in use.
    gAddins.LoadAddins(addinsFolder());
    ASSERT_EQ(gAddins.Addins().size(), 3);
    // Status 2 is the mark that the purge looks for; "two" keeps the status it got from loading.
    gAddins.addin(QStringLiteral("one"))->Status = 2;
    gAddins.addin(QStringLiteral("three"))->Status = 2;

    // Installed during the run (header only, no components), then removed.
    const QString fresh = writeAddin(QStringLiteral("fresh"), QStringLiteral("<addin id=\"fresh\"/>"));
    auto installed = std::make_shared<cAddin>();
    ASSERT_EQ(installed->Initialize(fresh + QStringLiteral("/addin.xml"), false), 0);
    installed->Status = 2;
    gAddins.add(installed);
    // The test gives up its own reference here, as it does for the stray add-in below, so it does
    // not keep a removed add-in alive during the purge.
    installed.reset();

    // A removed add-in whose folder is not inside the add-ins folder keeps its folder.
    auto stray = std::make_shared<cAddin>();
    stray->ID = QStringLiteral("stray");
    // The path lies in the program folder but beside the add-ins folder.
    stray->AddinPath = program.filePath(QStringLiteral("CFG"));
    stray->Status = 2;
    gAddins.add(stray);
    stray.reset();

    // The component objects are released before the purge deletes the folders that hold their
    // library.
    ReleaseAddinAssemblies();
    PurgeRemovedAddins();
    // All four marked add-ins leave the collection, the stray one included, although its folder
    // stays on disk.
    ASSERT_EQ(gAddins.Addins().size(), 1);
    EXPECT_EQ(gAddins.Addins().first()->ID, QStringLiteral("two"));
    EXPECT_EQ(QDir(addinsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList { QStringLiteral("two") });
    EXPECT_TRUE(QFileInfo::exists(program.filePath(QStringLiteral("CFG"))));
    EXPECT_EQ(messages.count(), 0);
}

// Sets up an operator and the path of the helper's record file. The path is built from the program
// folder of the base class, which is constructed before this class's members.
class LiveUpdateTest : public AddinTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so that the environment below is laid over a fresh registry
        // and an empty collection. TearDown runs the other way round and calls the base last.
        AddinTest::SetUp();
        qputenv("OSTREL_RECORD_FILE", record.toUtf8());
        gOperator = QStringLiteral("LIB1");
        gOperatorPwd = QStringLiteral("stored-hash");
    }
    void TearDown() override
    {
        qunsetenv("OSTREL_RECORD_FILE");
        SaveSetting(QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"), QString());
        gOperatorPwd.clear();
        AddinTest::TearDown();
    }
    // An empty answer means that no updater has been chosen or kept.
    QString storedUpdater() const
    {
        return GetSetting(QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"));
    }
    // The argument list must be exactly the operator and the edition entry. The hash is recorded
    // separately, so it would break the first comparison if it were passed on the command line.
    void expectUpdaterRan()
    {
        const QJsonObject written = waitForRecord(record);
        EXPECT_EQ(written.value(QStringLiteral("arguments")).toArray().toVariantList(),
            (QVariantList { QStringLiteral("LIB1"), QStringLiteral("editions=sys:3.5.0000") }));
        EXPECT_EQ(written.value(QStringLiteral("hash")).toString(), QStringLiteral("stored-hash"));
    }
    const QString record = program.filePath(QStringLiteral("TMP/update.json"));
};

TEST_F(LiveUpdateTest, AStoredUpdaterRunsWithoutAQuestion)
{
    // With a program already stored under this setting, the update starts at once and no box is
    // shown.
    SaveSetting(
        QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"), RecordArgsProgram());
    RunLiveUpdate(QStringLiteral("sys"), nullptr);
    EXPECT_EQ(messages.count(), 0);
    expectUpdaterRan();
}

// The updater gets the operator's hash it needs, and none of the passwords the program's environment holds.
TEST_F(LiveUpdateTest, TheUpdaterGetsNoPasswordInItsEnvironment)
{
    SaveSetting(
        QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"), RecordArgsProgram());
    // Every value begins with "Secret-", so a single filter finds a leaked password even if it
    // were passed on under another variable name.
    const char* secrets[] = { "OSTREL_DB_PASSWORD", "OSTREL_ROOT_PASSWORD", "PGPASSWORD" };
    for (const char* name : secrets)
        qputenv(name, QByteArray("Secret-") + name);
    RunLiveUpdate(QStringLiteral("sys"), nullptr);
    // The variables are removed before anything is checked, so they cannot reach a later test.
    for (const char* name : secrets)
        qunsetenv(name);
    const QJsonObject written = waitForRecord(record);
    EXPECT_EQ(written.value(QStringLiteral("hash")).toString(), QStringLiteral("stored-hash"));
    const QStringList environment = written.value(QStringLiteral("environment")).toVariant().toStringList();
    // An empty list would make the next check pass without proving anything.
    EXPECT_FALSE(environment.isEmpty());
    EXPECT_EQ(environment.filter(QStringLiteral("Secret-")), QStringList());
}

// An updater others can change is not run: the box names it and what to do.
TEST_F(LiveUpdateTest, AnUpdaterOthersCanChangeIsNotRun)
{
    // A copy is used, because the test changes permissions and the helper program itself is shared
    // with other tests.
    const QString updater = program.filePath(QStringLiteral("LiveUpdate"));
    ASSERT_TRUE(QFile::copy(RecordArgsProgram(), updater));
    SaveSetting(QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"), updater);
    // Write access for the group and for everyone else is tried separately, and either alone must
    // stop the run.
    for (const auto others : { QFileDevice::WriteGroup, QFileDevice::WriteOther }) {
        ASSERT_TRUE(QFile::setPermissions(updater, QFile::permissions(updater) | others));
        messages.clearShown();
        RunLiveUpdate(QStringLiteral("sys"), nullptr);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.contains(updater)) << messages.last().text.toStdString();
        EXPECT_TRUE(messages.last().text.contains(QLatin1String("chmod go-w"))) << messages.last().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(record));
        // The bit is taken away again, so that the next pass has only its own bit set.
        ASSERT_TRUE(QFile::setPermissions(updater, QFile::permissions(updater) & ~others));
    }
    messages.clearShown();
    // The same file now runs with nothing changed but its mode, which shows that the mode alone
    // caused the refusals.
    RunLiveUpdate(QStringLiteral("sys"), nullptr);
    EXPECT_EQ(messages.count(), 0);
    expectUpdaterRan();
}

TEST_F(LiveUpdateTest, AMissingUpdaterIsAskedForAndTheChoiceKept)
{
    ScriptedFileDialogs dialogs;
    // The answers for the file box and the question are queued beforehand, since the command asks
    // for both before it returns.
    dialogs.answerOpen(RecordArgsProgram());
    messages.answer(PromptAnswer::Yes);
    // The menu command goes through the installed framework, so this test also covers the link
    // from the menu entry to the updater.
    InstallAddinFramework();
    RunMenuCommand(QStringLiteral("mnuToolUpgrade"), nullptr);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("没有找到默认的智能升级程序，是否选择新的升级程序文件？"));
    EXPECT_EQ(messages.last().buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(messages.last().icon, PromptIcon::Question);
    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_EQ(dialogs.requests().first().title, QStringLiteral("选择升级执行程序"));
    EXPECT_EQ(dialogs.requests().first().folder, gPaths.value(PathIndex::Program));
    // The chosen program is kept in the settings, where a later update finds it without asking.
    EXPECT_EQ(storedUpdater(), RecordArgsProgram());
    expectUpdaterRan();
    InstallAddinFramework(nullptr);
}

TEST_F(LiveUpdateTest, NoOrACancelledChoiceRunsNothing)
{
    ScriptedFileDialogs dialogs;
    dialogs.answerOpen(QString());
    // The first run gets Yes and then an empty file choice, and the second gets No. Neither may
    // start or store anything.
    messages.answer({ PromptAnswer::Yes, PromptAnswer::No });
    RunLiveUpdate(QStringLiteral("sys"), nullptr);
    RunLiveUpdate(QStringLiteral("sys"), nullptr);
    // One question a run: cancelling the file box adds no box, and since nothing was stored the
    // second run has to ask again.
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(storedUpdater(), QString());
    EXPECT_FALSE(QFileInfo::exists(record));
}

// Running a program reads its file: one of the database's files, by any spelling, is never run as the
// updater, neither chosen in the file box (and then not kept) nor named by the settings.
TEST_F(LiveUpdateTest, TheDatabasesFilesAreNeverTheUpdater)
{
    // The connection stays open during the whole loop, so the files are refused while the database
    // is in use.
    QString error;
    const auto conn = OpenOneRowDatabase(program.path(), QStringLiteral("lib.db"), &error);
    ASSERT_TRUE(conn) << error.toStdString();
    InstallAddinFramework();
    // The database file itself and the two side files that SQLite keeps in WAL mode. The detours
    // through ./ and TMP/../ make sure that paths are compared after they are resolved and not as
    // plain text.
    for (const QString& file :
        { program.filePath(QStringLiteral("lib.db")), program.filePath(QStringLiteral("./lib.db-wal")),
            program.filePath(QStringLiteral("TMP/../lib.db-shm")) }) {
        SCOPED_TRACE(file.toStdString());
        // Chosen in the file box.
        SaveSetting(QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"), QString());
        // Both the boxes and the stored setting are cleared, as the second half of the previous
        // pass left its own behind.
        messages.clearShown();
        ScriptedFileDialogs dialogs;
        dialogs.answerOpen(file);
        messages.answer(PromptAnswer::Yes);
        RunMenuCommand(QStringLiteral("mnuToolUpgrade"), nullptr);
        // The first box is the question and the second the refusal, which has to mention the
        // database.
        ASSERT_EQ(messages.count(), 2);
        EXPECT_TRUE(messages.last().text.contains(QStringLiteral("数据库"))) << messages.last().text.toStdString();
        EXPECT_EQ(storedUpdater(), QString());
        // Named by the settings.
        SaveSetting(QStringLiteral("系统管理"), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"), file);
        messages.clearShown();
        RunMenuCommand(QStringLiteral("mnuToolUpgrade"), nullptr);
        // A stored path leads straight to the refusal, without the question.
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.contains(QStringLiteral("数据库"))) << messages.last().text.toStdString();
    }
    InstallAddinFramework(nullptr);
    // Checked once after all the runs: if any of them had started the helper, its record could be
    // here.
    EXPECT_FALSE(QFileInfo::exists(record));
    db::RowSet rows;
    ASSERT_TRUE(conn->query(QStringLiteral("PRAGMA integrity_check"), rows));
    EXPECT_EQ(rows.rows.value(0).value(0).toString(), QStringLiteral("ok"));
}

} // namespace
