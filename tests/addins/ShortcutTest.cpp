/*
 * Drives shortcut texts such as [Interface(Open)] and [Program(path,x)] through gAddins and checks
 * what arrives at the other end. For components that is the list of recorded calls; for programs
 * it is the JSON file a helper writes with its arguments and environment. The fixtures install and
 * load one add-in with two classes, then empty the call list. Placeholders draw on global
 * variables, so these have to be set before the shortcut runs.
 */
#include "AddinTestSupport.h"

#include "addins/cAddinsCollection.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "platform/registry/cRegistry.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QWidget>

namespace {

// Both classes come from one library, so the file must be installed under the name in the assembly
// attribute, test.so.
const QString kTwoClasses = QStringLiteral(R"(<addin id="tools"><Runtime>
    <Import assembly="test.so" class="OstrelTest.Recorder"/><Import assembly="test.so" class="OstrelTest.Counter"/>
    </Runtime></addin>)");

class ShortcutTest : public AddinTest
{
protected:
    void SetUp() override
    {
        AddinTest::SetUp();
        writeAddin(QStringLiteral("tools"), kTwoClasses, QStringLiteral("test.so"));
        gAddins.LoadAddins(addinsFolder());
        // The factory records "create ..." entries in the same list as method calls. Emptying it
        // after loading lets the tests compare whole lists of method calls.
        ForgetComponentCalls();
        gOperator = QStringLiteral("LIB1");
        gOperatorPwd = QStringLiteral("stored-hash");
        gDbPassword = QStringLiteral("db-secret");
    }
    void TearDown() override
    {
        gOperatorPwd.clear();
        gDbPassword.clear();
        AddinTest::TearDown();
    }
};

TEST_F(ShortcutTest, InterfaceShortcutsCallTheMethodWithTheirExpandedArguments)
{
    QWidget main;
    auto* grid = new QLabel(&main);
    grid->setObjectName(QStringLiteral("grid1"));
    gAddins.MainForm = &main;
    const QString folder = gPaths.value(PathIndex::Program);
    // An argument counts only if it is exactly a placeholder: Hello, or %C001% after a space,
    // arrives empty. It still keeps its place, so (Open,,%A001%) gives <> and then the folder.
    // Five arguments are the most a call takes; with six nothing is called.
    const struct
    {
        const char* shortcut;
        QString call; // "" when nothing is called
    } cases[] = {
        { "[Interface(Open)]", QStringLiteral("Recorder.Open()") },
        { "[Interface()]", QString() },
        { "[Interface Open]", QString() },
        { "[Other(Open)]", QString() },
        { "]Interface(Open)[", QString() },
        { "[interface(Open,%c001%)]", QStringLiteral("Recorder.Open(LIB1)") },
        { "[Interface(Open, %C001%)]", QStringLiteral("Recorder.Open(<>)") },
        { "[Interface(Open,Hello)]", QStringLiteral("Recorder.Open(<>)") },
        { "[Interface(Open,,%A001%)]", QStringLiteral("Recorder.Open(<>|%1)").arg(folder) },
        { "[Interface(Open,%object%grid1,%OBJECT%GRID1,%OBJECT%none)]", QStringLiteral("Recorder.Open(<>|@grid1|<>)") },
        { "run [Interface(Open,%D001%,%E001%)] now", QStringLiteral("Recorder.Open(3.5.0|OSTREL 3.5)") },
        { "[Interface(Open,%B004%,%C002%)]", QStringLiteral("Recorder.Open(db-secret|stored-hash)") },
        { "[Interface(Open,1,2,3,4,5)]", QStringLiteral("Recorder.Open(<>|<>|<>|<>|<>)") },
        { "[Interface(Open,1,2,3,4,5,6)]", QString() },
    };
    for (const auto& c : cases) {
        ForgetComponentCalls();
        gAddins.ExcuteExtenShortcut(QStringLiteral("ostreltest.recorder"), QString::fromUtf8(c.shortcut));
        EXPECT_EQ(ComponentCalls(), c.call.isEmpty() ? QStringList() : QStringList { c.call }) << c.shortcut;
    }
    ForgetComponentCalls();
    // An unknown class is passed over without a call or a message, so only Counter's entry is in
    // the list below.
    gAddins.ExcuteExtenShortcut(QStringLiteral("OstrelTest.Nothing"), QStringLiteral("[Interface(Open)]"));
    gAddins.ExcuteExtenShortcut(QStringLiteral("OstrelTest.Counter"), QStringLiteral("[Interface(Count)]"));
    EXPECT_EQ(ComponentCalls(), QStringList { QStringLiteral("Counter.Count()") });
    EXPECT_EQ(messages.count(), 0);

    // The global must not keep pointing at the local widget once the test returns. Without a main
    // form %OBJECT% gives the number 0, whereas an unknown name on an existing form gave an empty
    // value above.
    gAddins.MainForm = nullptr;
    EXPECT_EQ(gAddins.ExpandShortcutArgument(QStringLiteral("%OBJECT%grid1"), false), QVariant(0));
}

TEST_F(ShortcutTest, AFailingMethodIsReportedAndArgumentsComeBackChanged)
{
    gAddins.ExcuteExtenShortcut(QStringLiteral("OstrelTest.Recorder"), QStringLiteral("[Interface(Fail)]"));
    EXPECT_EQ(messages.argumentCodes(), QStringList { QStringLiteral("ECM206") }); // the failure is in the log
    ASSERT_FALSE(TodaysLogLines().isEmpty());
    EXPECT_TRUE(TodaysLogLines().last().contains(QStringLiteral("测试组件的方法失败")))
        << TodaysLogLines().last().toStdString();

    auto recorder = gAddins.Addins().first()->GetAssemblyByKey(QStringLiteral("OstrelTest.Recorder"));
    // The first element is not handed to the method: the component changes its own args[0], and
    // the change comes back in argv[1].
    QVariantList argv { QVariant(), QStringLiteral("before") };
    recorder->CallProcessByName(QStringLiteral("Change"), argv);
    EXPECT_EQ(argv.value(1), QVariant(QStringLiteral("changed")));

    // The second Release must be harmless on an assembly whose object is already gone.
    recorder->Release();
    recorder->Release();
    ForgetComponentCalls();
    recorder->CallProcessByName(QStringLiteral("Open"), argv); // no object: nothing, silently
    EXPECT_TRUE(ComponentCalls().isEmpty());
    // Still the one message from Fail above; the call without an object added none.
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(ShortcutTest, ProgramsGetEachArgumentApartAndNoSecret)
{
    const QString record = program.filePath(QStringLiteral("TMP/args.json"));
    qputenv("OSTREL_RECORD_FILE", record.toUtf8());
    // A password written into the DSN by hand, in a URI of two hosts, stays inside the program too.
    gDbName = QStringLiteral("postgresql://lib:s3cr%3Aet%40x@h1:5432,h2:5432/libdb");
    // Eight arguments follow the program's path, and each blank one keeps its place. %B004% and
    // %C002% gave a component the real password and hash, but a program gets empty strings. In
    // %B002% only the password goes: lib:s3cr%3Aet%40x@h1 becomes lib@h1, and both hosts stay.
    gAddins.ExcuteExtenShortcut(QString(),
        QStringLiteral("[Program(%1,%A001%,,a b;c,%B004%,%C002%,%C001%,%OBJECT%x,%B002%)]").arg(RecordArgsProgram()));
    const QJsonObject written = waitForRecord(record);
    gDbName.clear();
    EXPECT_EQ(written.value(QStringLiteral("arguments")).toArray().toVariantList(),
        (QVariantList { gPaths.value(PathIndex::Program), QString(), QString(), QString(), QString(),
            QStringLiteral("LIB1"), QString(), QStringLiteral("postgresql://lib@h1:5432,h2:5432/libdb") }));
    EXPECT_EQ(messages.count(), 0);

    // A "key=value" string naming an IPv6 address with its zone reaches the program as a URI libpq reads.
    QFile::remove(record);
    // The zone's % has to be written %25 inside a URI and the address needs brackets, so
    // fe80::1%eth0 becomes [fe80::1%25eth0]. With no user given, nothing stands before the host.
    gDbName = QStringLiteral("host=fe80::1%eth0 port=5433 dbname=lib password=Geheim99");
    gAddins.ExcuteExtenShortcut(QString(), QStringLiteral("[Program(%1,%B002%)]").arg(RecordArgsProgram()));
    const QJsonObject zoned = waitForRecord(record);
    qunsetenv("OSTREL_RECORD_FILE");
    gDbName.clear();
    EXPECT_EQ(zoned.value(QStringLiteral("arguments")).toArray().toVariantList(),
        (QVariantList { QStringLiteral("postgresql://[fe80::1%25eth0]:5433/lib") }));

    gAddins.ExcuteExtenShortcut(
        QString(), QStringLiteral("[Program(%1)]").arg(program.filePath(QStringLiteral("none"))));
    // The whole list is compared, so this also shows that the two successful starts gave no
    // message.
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("外部调用执行失败！") });
    EXPECT_EQ(messages.last().title, QStringLiteral("错误提示"));
}

// The passwords the program's own environment may hold (left by whoever ran the database tool, or read
// by libpq) do not reach a program it starts, as the system shows that program's environment to others.
TEST_F(ShortcutTest, ProgramsGetNoPasswordInTheirEnvironment)
{
    const QString record = program.filePath(QStringLiteral("TMP/args.json"));
    qputenv("OSTREL_RECORD_FILE", record.toUtf8());
    const char* secrets[] = { "OSTREL_DB_PASSWORD", "OSTREL_ROOT_PASSWORD", "PGPASSWORD" };
    // Each value starts with "Secret-", so one filter on the recorded environment finds a leaked
    // password under whatever variable name.
    for (const char* name : secrets)
        qputenv(name, QByteArray("Secret-") + name);
    gAddins.ExcuteExtenShortcut(QString(), QStringLiteral("[Program(%1,x)]").arg(RecordArgsProgram()));
    const QJsonObject written = waitForRecord(record);
    for (const char* name : secrets)
        qunsetenv(name);
    qunsetenv("OSTREL_RECORD_FILE");
    const QStringList environment = written.value(QStringLiteral("environment")).toVariant().toStringList();
    // Proves that the environment was really recorded; an empty list would pass the next check
    // without showing anything.
    EXPECT_TRUE(environment.contains(QStringLiteral("OSTREL_RECORD_FILE=") + record));
    EXPECT_EQ(environment.filter(QStringLiteral("Secret-")), QStringList());
    EXPECT_EQ(messages.count(), 0);
}

// The placeholders that read the open database: the database object itself and system parameters.
class DatabasePlaceholderTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip inside the base SetUp only leaves that function, so without this check the steps
        // below would run with no database prepared.
        if (IsSkipped())
            return;
        ASSERT_TRUE(database->startProgram()) << gErrDesc.toStdString();
        SetRegistryFolder(registry.path());
        // QFile::copy does not create folders, so the add-in's folder has to exist first.
        QDir().mkpath(database->folder().filePath(QStringLiteral("addins/tools")));
        QFile::copy(TestComponentFile(), database->folder().filePath(QStringLiteral("addins/tools/test.so")));
        database->folder().writeFile(QStringLiteral("addins/tools/addin.xml"), kTwoClasses.toUtf8());
        gAddins.ConfigFile = QStringLiteral("addin.xml");
        gAddins.LoadAddins(database->folder().filePath(QStringLiteral("addins")));
        ForgetComponentCalls();
    }
    void TearDown() override
    {
        gAddins.Clear();
        SetRegistryFolder(QString());
        BackendTest::TearDown();
    }
    QTemporaryDir registry;
    ScriptedMessages messages;
};

TEST_P(DatabasePlaceholderTest, ComponentsGetTheOpenDatabaseAndTheLibraryName)
{
    ASSERT_TRUE(gOraDatabase);
    ASSERT_EQ(LIB_DB_Execute(
                  QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '城市图书馆' WHERE sys_para_code = '01'")),
        0);
    // Run after the UPDATE so that %D003% gives the new library name and not a value read earlier.
    ASSERT_EQ(InitBaseData(), 0);
    gAddins.ExcuteExtenShortcut(
        QStringLiteral("OstrelTest.Recorder"), QStringLiteral("[Interface(Open,%B001%,%D003%,%D004%)]"));
    // describe() in the component writes @database for the database object. %D004% has no value
    // here and arrives empty.
    EXPECT_EQ(ComponentCalls(), QStringList { QStringLiteral("Recorder.Open(@database|城市图书馆|<>)") });
    EXPECT_EQ(messages.count(), 0);
}

OSTREL_BOTH_BACKENDS(DatabasePlaceholderTest);

} // namespace
