// The database tool as an administrator runs it: a new folder, a re-run on a folder it made (SQLite or
// PostgreSQL), passwords in every place they may come from, inputs it must refuse before it writes,
// a database file it cannot use, and an upgrade that holds rows back.
#include "InitDb.h"
#include "ToolRuns.h"

#include "core/LibDb.h"
#include "core/PasswordHash.h"
#include "core/SysEnvironment.h"
#include "platform/db/DsnText.h"
#include "platform/db/PgConnection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/profile/PrivateProfile.h"
#include "support/FakePgServer.h"
#include "support/LoopbackPorts.h"
#include "support/OlderSchemas.h"
#include "support/TestDatabase.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString rootPassword()
{
    ResultShape rs;
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = 'ROOT'"), rs), 0);
    return rs.text(0, 0);
}

// A run that creates a SQLite database in the folder.
QString iniValue(const TestProgramFolder& folder, const QString& key)
{
    const PrivateProfile ini(folder.filePath(QStringLiteral("ostrel.ini")));
    return ini.value(ini.value(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER")), key);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the folder, relative to it.
QStringList filesIn(const TestProgramFolder& folder)
{
    QStringList files;
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder.path()).relativeFilePath(it.next());
    files.sort();
    return files;
}

bool ownerOnly(const QString& path)
{
    return !(QFile::permissions(path)
        & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

} // namespace

TEST(InitDb, CreatesTheDatabaseFoldersAndConfiguration)
{
    TestProgramFolder folder;
    QDir(folder.filePath(QStringLiteral("LOG"))).removeRecursively();
    InitDbOptions options = sqliteOptions(folder.path(), QStringLiteral("first"));
    const InitDbResult result = InitializeDatabase(options);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(result.rootCreated);
    EXPECT_TRUE(result.createdTables.contains(QStringLiteral("lib_worker")));
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("LOG"))).exists());
    EXPECT_TRUE(result.warnings.isEmpty());

    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(gDbName, QStringLiteral("lib.db"));
    ASSERT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
    const QString stored = rootPassword();
    EXPECT_TRUE(VerifyPassword(QStringLiteral("FIRST"), stored));
    // The file holds every operator's password hash: only its owner reads it, nor its log files.
    const QString file = folder.filePath(QStringLiteral("lib.db"));
    for (const QString& f : { file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm") })
        EXPECT_TRUE(QFile::exists(f) && ownerOnly(f)) << f.toStdString();
    // ROOT is the only operator, with no workstation, right or location of its own.
    for (const char* table : { "lib_worker", "user_comp_lst", "loca_comp_lst", "user_auth_lst", "user_location" }) {
        ResultShape rs;
        ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table), rs), 0);
        EXPECT_EQ(rs.number(0, 0), QLatin1String(table) == QLatin1String("lib_worker") ? 1 : 0) << table;
    }

    // A second run keeps ROOT's password and the library's rows.
    options.rootPassword = QStringLiteral("second");
    const InitDbResult again = InitializeDatabase(options);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_FALSE(again.rootCreated);
    EXPECT_TRUE(again.createdTables.isEmpty());
    EXPECT_EQ(rootPassword(), stored);
    gOraDatabase.reset();
}

// Every input is checked before anything is written: a run refused for any of them leaves the folder as
// it was, and an existing database untouched.
TEST(InitDb, ARefusedInputWritesNothing)
{
    struct Case
    {
        const char* what;
        std::function<void(InitDbOptions&, TestProgramFolder&)> set;
        const char* says;
    };
    const Case cases[] = {
        { "an empty ROOT password",
            [](InitDbOptions& o, TestProgramFolder&) { o.rootPassword = QStringLiteral("   "); },
            "ROOT 的密码不能为空" },
        { "no ROOT password given when asked",
            [](InitDbOptions& o, TestProgramFolder&) {
                o.rootPassword.clear();
                o.askRootPassword = [](QString*) { return QString(); };
            },
            "ROOT 的密码不能为空" },
        { "a URI libpq cannot read",
            [](InitDbOptions& o, TestProgramFolder&) { o.dsn = QStringLiteral("postgresql://h/db?no_such_option=1"); },
            "no_such_option" },
        { "a database file in a folder that is not there",
            [](InitDbOptions& o, TestProgramFolder&) { o.dsn = QStringLiteral("no-folder/lib.db"); }, "文件夹不存在" },
        // Held up against what ostrel.ini can hold before the database is made, not after.
        // (A password of any characters is scrambled into ones the file holds.)
        { "a section name with a bracket",
            [](InitDbOptions& o, TestProgramFolder&) { o.section = QStringLiteral("LIB]X"); },
            "ostrel.ini 存不下小节名" },
        { "a database file name with a character GBK lacks",
            [](InitDbOptions& o, TestProgramFolder&) { o.dsn = QStringLiteral("lib\u00F6.db"); },
            "ostrel.ini 存不下DSN" },
        { "a user with a line break",
            [](InitDbOptions& o, TestProgramFolder&) { o.user = QStringLiteral("lib\nPWD=x"); }, "换行符" },
        // Text with "=" is a connection string: one libpq cannot read is refused, never made a file.
        { "a connection string libpq cannot read",
            [](InitDbOptions& o, TestProgramFolder&) {
                o.dsn = QStringLiteral("hots=dbhost dbname=lib password=Geheim99");
            },
            "不是 PostgreSQL 能读的连接地址" },
        { "another kind of database than ostrel.ini names",
            [](InitDbOptions&, TestProgramFolder& f) {
                ASSERT_TRUE(WriteConfigFile(f.path(), QStringLiteral("OSTREL"),
                    QStringLiteral("postgresql://dbhost/libdb"), QStringLiteral("lib"), QStringLiteral("pw")));
            },
            "--change-backend" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgramFolder folder;
        QDir(folder.filePath(QStringLiteral("CFG"))).removeRecursively();
        InitDbOptions options = sqliteOptions(folder.path(), QStringLiteral("first"));
        c.set(options, folder);
        const QStringList before = filesIn(folder);
        const QByteArray ini = fileBytes(folder.filePath(QStringLiteral("ostrel.ini")));
        const InitDbResult result = InitializeDatabase(options);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.says))) << result.message.toStdString();
        EXPECT_EQ(filesIn(folder), before);
        EXPECT_EQ(fileBytes(folder.filePath(QStringLiteral("ostrel.ini"))), ini);
        EXPECT_FALSE(result.message.contains(QLatin1String("Geheim99"))) << result.message.toStdString();
    }

    // On a database whose ROOT has a password, none is needed.
    TestProgramFolder folder;
    ASSERT_TRUE(InitializeDatabase(sqliteOptions(folder.path(), QStringLiteral("first"))).ok);
    const InitDbResult again = InitializeDatabase(sqliteOptions(folder.path(), QString()));
    EXPECT_TRUE(again.ok) << again.message.toStdString();
}

// libpq's "key=value" string names a server as its URI does: the run connects there (a server that does
// not listen here), and no file is ever named by the string and its password.
TEST(InitDb, AKeyValueConnectionStringIsAServerNeverAFile)
{
    TestProgramFolder folder;
    QDir(folder.filePath(QStringLiteral("CFG"))).removeRecursively();
    const QStringList before = filesIn(folder);
    InitDbOptions options = sqliteOptions(folder.path(), QStringLiteral("first"));
    const ClosedLoopbackPort closed;
    options.dsn = QStringLiteral("host=127.0.0.1 port=%1 dbname=libdb user=lib password=Geheim99").arg(closed.port());
    const InitDbResult result = InitializeDatabase(options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(QLatin1String("ORA-12541"))) << result.message.toStdString();
    EXPECT_FALSE(result.message.contains(QLatin1String("Geheim99")));
    EXPECT_EQ(filesIn(folder), before);

    PasswordRole role;
    if (!role.unusable().isEmpty())
        GTEST_SKIP() << role.unusable().toStdString();
    const QUrl uri(role.uri());
    options.dsn = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password='%5'")
                      .arg(uri.host())
                      .arg(uri.port())
                      .arg(uri.path().mid(1), role.name(), role.password());
    const InitDbResult made = InitializeDatabase(options);
    ASSERT_TRUE(made.ok) << made.message.toStdString();
    const QString dsn = iniValue(folder, QStringLiteral("DSN"));
    EXPECT_TRUE(db::samePgDatabase(dsn, role.uri())) << dsn.toStdString();
    EXPECT_EQ(iniValue(folder, QStringLiteral("UID")), role.name());
    EXPECT_EQ(UnscramblePassword(iniValue(folder, QStringLiteral("PWD"))), role.password());
    EXPECT_FALSE(fileBytes(folder.filePath(QStringLiteral("ostrel.ini"))).contains(role.password().toUtf8()));
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
    gOraDatabase.reset();
}

// The user and password ostrel.ini holds go only to the database they were stored for: a --dsn naming
// another database, port or host of the same kind gets neither (its server asked for the password in
// clear text), and a refused --dsn is shown with its password masked.
TEST(InitDb, StoredCredentialsGoOnlyToTheirOwnDatabase)
{
    FakePgServer server(FakePgServer::Answer::AskPassword);
    FakePgServer other(FakePgServer::Answer::AskPassword);
    ASSERT_TRUE(server.listening() && other.listening());
    const QString stored = server.uri(QStringLiteral("libdb"));
    const struct
    {
        QString dsn;
        bool sent; // whether the stored password reaches the server
    } cases[] = {
        { stored, true },
        { QString(), true }, // no --dsn: the stored database
        { QStringLiteral("host=127.0.0.1 port=%1 dbname=libdb").arg(server.port()), true },
        { server.uri(QStringLiteral("otherdb")), false },
        { other.uri(QStringLiteral("libdb")), false },
        { QStringLiteral("postgresql://localhost:%1/libdb").arg(server.port()), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn.toStdString());
        TestProgramFolder folder;
        ASSERT_TRUE(WriteConfigFile(
            folder.path(), QStringLiteral("OSTREL"), stored, QStringLiteral("lib"), QStringLiteral("Stored#Secret")));
        InitDbOptions options;
        options.programFolder = folder.path();
        options.dsn = c.dsn;
        int asked = 0;
        options.askDbPassword = [&asked] {
            ++asked;
            return QString();
        };
        const QStringList before = server.passwordsGiven() + other.passwordsGiven();
        EXPECT_FALSE(InitializeDatabase(options).ok);
        const QStringList given = server.passwordsGiven() + other.passwordsGiven();
        EXPECT_EQ(given.size() > before.size() && given.back() == QStringLiteral("Stored#Secret"), c.sent);
        EXPECT_EQ(asked, c.sent ? 0 : 1);
    }
    for (const QString& password : other.passwordsGiven())
        EXPECT_NE(password, QStringLiteral("Stored#Secret"));

    // A --dsn of the other kind is refused, and shown without its password.
    TestProgramFolder folder;
    ASSERT_TRUE(InitializeDatabase(sqliteOptions(folder.path(), QStringLiteral("first"))).ok);
    InitDbOptions rerun;
    rerun.programFolder = folder.path();
    rerun.dsn = QStringLiteral("postgresql://lib:Geheim99@dbhost/libdb");
    const InitDbResult refused = InitializeDatabase(rerun);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("postgresql://lib:***@dbhost/libdb")))
        << refused.message.toStdString();
    EXPECT_FALSE(refused.message.contains(QLatin1String("Geheim99")));
}

// A server that refuses the connect is named for its reason, in the program's words and the server's.
TEST(InitDb, ARefusingServerIsNamedForItsReason)
{
    FakePgServer server(FakePgServer::Answer::Refuse, "3D000", "database \"libdb\" does not exist");
    TestProgramFolder folder;
    InitDbOptions options = sqliteOptions(folder.path(), QStringLiteral("first"));
    options.dsn = server.uri(QStringLiteral("libdb"));
    const InitDbResult result = InitializeDatabase(options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(
        result.message.startsWith(QStringLiteral("数据库服务器上没有这个数据库（检查 DSN 中的数据库名）。\nORA-12514")))
        << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QLatin1String("database \"libdb\" does not exist")));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ostrel.ini"))));
}

// A connection of many hosts is longer than a profile string was once read: the program reads it whole.
TEST(InitDb, TheProgramReadsTheWholeDsnTheToolWrites)
{
    PasswordRole role;
    if (!role.unusable().isEmpty())
        GTEST_SKIP() << role.unusable().toStdString();
    const QUrl plain(role.uri());
    const QString host = QStringLiteral("%1:%2").arg(plain.host()).arg(plain.port());
    QStringList hosts;
    for (int i = 0; i < 16; ++i)
        hosts << host;
    QString uri = role.uri();
    uri.replace(host, hosts.join(u','));
    ASSERT_GT(uri.size(), 255);
    TestProgramFolder folder;
    InitDbOptions options = sqliteOptions(folder.path(), QStringLiteral("first"));
    options.dsn = uri;
    options.dbPassword = role.password();
    const InitDbResult result = InitializeDatabase(options);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(gDbName, iniValue(folder, QStringLiteral("DSN")));
    EXPECT_GT(gDbName.size(), 255);
    EXPECT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
    gOraDatabase.reset();
}

// A re-run without --dsn keeps the database ostrel.ini names, whatever kind it is; naming the other kind
// is refused unless the run is told to change it.
TEST(InitDb, ARerunKeepsTheDatabaseAndChangesItsKindOnlyWhenTold)
{
    TestProgramFolder folder;
    ASSERT_TRUE(InitializeDatabase(sqliteOptions(folder.path(), QStringLiteral("first"))).ok);
    InitDbOptions rerun;
    rerun.programFolder = folder.path();
    const InitDbResult kept = InitializeDatabase(rerun);
    ASSERT_TRUE(kept.ok) << kept.message.toStdString();
    EXPECT_TRUE(kept.keptDatabase);
    EXPECT_EQ(iniValue(folder, QStringLiteral("DSN")), QStringLiteral("lib.db"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ostrel.db"))));

    // A PostgreSQL folder (the server need not answer: the refusal comes first).
    ASSERT_TRUE(WriteConfigFile(folder.path(), QStringLiteral("OSTREL"), QStringLiteral("postgresql://dbhost/libdb"),
        QStringLiteral("lib"), QStringLiteral("pw")));
    rerun.dsn = QStringLiteral("other.db");
    const InitDbResult refused = InitializeDatabase(rerun);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("postgresql://dbhost/libdb"))) << refused.message.toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("other.db"))));
    rerun.changeBackend = true;
    rerun.rootPassword = QStringLiteral("first");
    const InitDbResult changed = InitializeDatabase(rerun);
    ASSERT_TRUE(changed.ok) << changed.message.toStdString();
    EXPECT_EQ(iniValue(folder, QStringLiteral("DSN")), QStringLiteral("other.db"));
    EXPECT_EQ(iniValue(folder, QStringLiteral("UID")), QString());
}

TEST(InitDb, ARerunWithoutAPasswordKeepsTheStoredOne)
{
    TestProgramFolder folder;
    InitDbOptions options = sqliteOptions(folder.path(), QStringLiteral("first"));
    options.user = QStringLiteral("librarian");
    options.dbPassword = QStringLiteral("Db#secret");
    ASSERT_TRUE(InitializeDatabase(options).ok);
    // Only its owner reads the file that holds the password.
    EXPECT_TRUE(ownerOnly(folder.filePath(QStringLiteral("ostrel.ini"))));
    options.dbPassword.clear();
    const InitDbResult again = InitializeDatabase(options);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(gDbPassword, QStringLiteral("Db#secret"));
    // A new one given replaces it.
    options.dbPassword = QStringLiteral("other");
    ASSERT_TRUE(InitializeDatabase(options).ok);
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(gDbPassword, QStringLiteral("other"));
    gOraDatabase.reset();
}

// On a server that asks for passwords: a password anywhere in the URI (several hosts included) goes to
// PWD and the user to UID; a URI that names the user still takes the password from the caller's source
// (the environment or the prompt); a refused one is a refused logon with the server's words; a re-run
// with nothing given keeps the server, the user and the password.
TEST(InitDb, PostgresPasswordsComeFromTheUriTheCallerOrTheStoredOne)
{
    PasswordRole role;
    if (!role.unusable().isEmpty())
        GTEST_SKIP() << role.unusable().toStdString();
    const QUrl plain(role.uri());
    const QString hosts = QStringLiteral("%1:%2,%1:%2").arg(plain.host()).arg(plain.port());
    QUrl withPassword(role.uri());
    withPassword.setPassword(role.password());
    const QString multiHost = withPassword.toString(QUrl::FullyEncoded)
                                  .replace(QStringLiteral("%1:%2").arg(plain.host()).arg(plain.port()), hosts);
    const QString stored = QStringLiteral("postgresql://%1%2").arg(hosts, plain.path());

    TestProgramFolder folder;
    InitDbOptions options;
    options.programFolder = folder.path();
    options.rootPassword = QStringLiteral("first");
    int asked = 0;
    QString answer = QStringLiteral("wrong");
    options.askDbPassword = [&] {
        ++asked;
        return answer;
    };

    // The user in the URI, the password asked for: a wrong one is refused, and nothing is written.
    options.dsn = role.uri();
    InitDbResult result = InitializeDatabase(options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("数据库拒绝登录：用户名或密码不对。\nORA-01017")))
        << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QLatin1String("password authentication failed")));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ostrel.ini"))));
    answer = role.password();
    result = InitializeDatabase(options);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(iniValue(folder, QStringLiteral("UID")), role.name());
    EXPECT_EQ(UnscramblePassword(iniValue(folder, QStringLiteral("PWD"))), role.password());

    // The password inside a URI of two hosts: it connects, and nothing shows or stores it in the clear.
    options.dsn = multiHost;
    asked = 0;
    result = InitializeDatabase(options);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(result.dsn, stored);
    EXPECT_FALSE(fileBytes(folder.filePath(QStringLiteral("ostrel.ini"))).contains(role.password().toUtf8()));
    EXPECT_FALSE(
        fileBytes(folder.filePath(QStringLiteral("ostrel.ini"))).contains(QUrl::toPercentEncoding(role.password())));
    EXPECT_EQ(iniValue(folder, QStringLiteral("DSN")), stored);

    // A re-run naming nothing keeps the server, the user and the password, and asks for nothing.
    InitDbOptions rerun;
    rerun.programFolder = folder.path();
    rerun.askDbPassword = options.askDbPassword;
    result = InitializeDatabase(rerun);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(result.keptDatabase);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(iniValue(folder, QStringLiteral("DSN")), stored);
    EXPECT_EQ(iniValue(folder, QStringLiteral("UID")), role.name());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ostrel.db"))));
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
    gOraDatabase.reset();
}

// The tool itself, as docs/postgresql.md runs it: the password in the environment with the user in the
// URI, a re-run with only the folder and ROOT's password that keeps the PostgreSQL database, and an empty
// ROOT password that is refused before anything is written.
TEST(InitDbTool, TheEnvironmentGivesThePasswordAndARerunKeepsTheServer)
{
    PasswordRole role;
    if (!role.unusable().isEmpty())
        GTEST_SKIP() << role.unusable().toStdString();
    TestProgramFolder folder;
    const QMap<QString, QString> home { { "OSTREL_HOME", folder.path() }, { "OSTREL_ROOT_PASSWORD", "first" } };
    QMap<QString, QString> wrong = home;
    wrong.insert(QStringLiteral("OSTREL_DB_PASSWORD"), QStringLiteral("wrong"));
    ToolRun run = runTool({ QStringLiteral("--dsn"), role.uri() }, wrong);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("ORA-01017"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QLatin1String("ORA-12541"))) << "a refused password is no missing listener";

    QMap<QString, QString> right = home;
    right.insert(QStringLiteral("OSTREL_DB_PASSWORD"), role.password());
    run = runTool({ QStringLiteral("--dsn"), role.uri() }, right);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString dsn = iniValue(folder, QStringLiteral("DSN"));
    EXPECT_TRUE(dsn.startsWith(QLatin1String("postgresql://"))) << dsn.toStdString();

    run = runTool({}, home);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("沿用 ostrel.ini 中的数据库：") + dsn)) << run.out.toStdString();
    EXPECT_EQ(iniValue(folder, QStringLiteral("DSN")), dsn);
    EXPECT_EQ(iniValue(folder, QStringLiteral("UID")), role.name());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ostrel.db"))));
}

TEST(InitDbTool, AnEmptyRootPasswordIsRefusedBeforeAnythingIsWritten)
{
    TestProgramFolder folder;
    const QStringList before = filesIn(folder);
    const ToolRun run = runTool({}, { { "OSTREL_HOME", folder.path() }, { "OSTREL_ROOT_PASSWORD", "" } });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("ROOT 的密码不能为空"))) << run.err.toStdString();
    EXPECT_EQ(filesIn(folder), before);
}

// ROOT's first password typed twice differently is asked for again; when the input ends, or the third
// pair differs too, the one reason given is that the two differed, and nothing is written.
TEST(InitDbTool, TwoRootPasswordsThatDifferAreAskedForAgain)
{
    struct Case
    {
        const char* typed;
        bool done;
    };
    for (const Case& c : { Case { "first\nfirts\nfirst\nfirst\n", true }, Case { "first\nfirts\n", false },
             Case { "a\nb\nc\nd\ne\nf\ng\ng\n", false } }) {
        SCOPED_TRACE(c.typed);
        TestProgramFolder folder;
        const QStringList before = filesIn(folder);
        const ToolRun run = runTool({}, { { "OSTREL_HOME", folder.path() } }, c.typed);
        EXPECT_TRUE(run.err.contains(QStringLiteral("两次输入的密码不同"))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("不能为空"))) << run.err.toStdString();
        if (c.done) {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_TRUE(run.out.contains(QStringLiteral("已设置 ROOT 密码"))) << run.out.toStdString();
        } else {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(filesIn(folder), before);
        }
    }
}

// A database the tool cannot use is said to be what it is, naming the file the tool was given (never the
// one the program folder's settings name), as the program says it.
TEST(InitDb, AFileItCannotUseIsNamedForWhatItIs)
{
    TestProgramFolder folder;
    folder.writeFile(QStringLiteral("text.db"), QByteArray("no database\n").repeated(400));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("dir.db"))));
    const struct
    {
        const char* dsn;
        const char* says;
    } cases[] = { { "text.db", "这个文件%1不是数据库文件。\nORA-01122" }, { "dir.db", "数据库文件%1打不开" } };
    // What another window of this process left as the program's own database must not be named instead.
    const QString programsOwn = gDbName;
    gDbName = QStringLiteral("lib.db");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn);
        InitDbOptions options = sqliteOptions(folder.path(), QStringLiteral("first"));
        options.dsn = QString::fromLatin1(c.dsn);
        const InitDbResult result = InitializeDatabase(options);
        EXPECT_FALSE(result.ok);
        const QString named
            = QStringLiteral("“%1”").arg(QDir::toNativeSeparators(folder.filePath(QString::fromLatin1(c.dsn))));
        EXPECT_TRUE(result.message.startsWith(QString::fromUtf8(c.says).arg(named))) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(folder.filePath(QString::fromLatin1(c.dsn))));
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ostrel.ini"))));
    }
    gDbName = programsOwn;
}

// A database file that others may read is left as it is, and named.
TEST(InitDb, ADatabaseFileOthersMayReadIsNamed)
{
    TestProgramFolder folder;
    const InitDbOptions options = sqliteOptions(folder.path(), QStringLiteral("first"));
    ASSERT_TRUE(InitializeDatabase(options).ok);
    const QString file = folder.filePath(QStringLiteral("lib.db"));
    ASSERT_TRUE(QFile::setPermissions(file, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const InitDbResult again = InitializeDatabase(options);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    ASSERT_EQ(again.warnings.size(), 1);
    EXPECT_TRUE(again.warnings[0].contains(file)) << again.warnings[0].toStdString();
    EXPECT_TRUE(ReadableByOthers(file));
}

// The folders the tool makes are writable by their owner only, whatever the umask: add-ins and the
// updater run from below them.
TEST(InitDb, TheFoldersItMakesAreWritableByTheirOwnerOnly)
{
    for (const mode_t mask : { mode_t(0), mode_t(002), mode_t(022) }) {
        SCOPED_TRACE(mask);
        TestProgramFolder folder;
        const QString home = folder.filePath(QStringLiteral("home"));
        InitDbOptions options = sqliteOptions(folder.path(), QStringLiteral("first"));
        options.programFolder = home;
        const mode_t old = ::umask(mask);
        const InitDbResult result = InitializeDatabase(options);
        ::umask(old);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        for (const QString& f : BuildProgramPaths(home)) {
            EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
            EXPECT_FALSE(QFile::permissions(f) & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
                << f.toStdString();
        }
    }
}

// A DSN naming another computer without a verified TLS connection is named with what to add; a local
// server, or a verified connection, is not.
TEST(InitDb, AServerOnAnotherComputerWithoutVerifiedTlsIsWarnedOf)
{
    // "%1" is a loopback port nothing listens on.
    const struct
    {
        const char* dsn;
        const char* named; // "" when no warning
    } cases[] = {
        { "postgresql://db.invalid:%1/lib?connect_timeout=1", "db.invalid" },
        { "postgresql://db.invalid:%1/lib?sslmode=require&connect_timeout=1", "db.invalid" },
        { "host=127.0.0.1,db2.invalid port=%1 dbname=lib connect_timeout=1", "db2.invalid" },
        { "postgresql://db.invalid:%1/lib?sslmode=verify-full&connect_timeout=1", "" },
        { "postgresql://127.0.0.1:%1/lib", "" },
        { "postgresql://localhost:%1/lib", "" },
        { "postgresql:///lib?host=%2Fno-such-folder", "" },
    };
    const ClosedLoopbackPort closed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn);
        TestProgramFolder folder;
        InitDbOptions options = sqliteOptions(folder.path(), QStringLiteral("first"));
        options.dsn = QString::fromUtf8(c.dsn).replace(QLatin1String("%1"), QString::number(closed.port()));
        const InitDbResult result = InitializeDatabase(options);
        EXPECT_FALSE(result.ok);
        const QStringList warned = result.warnings.filter(QStringLiteral("sslmode=verify-full"));
        if (*c.named) {
            ASSERT_EQ(warned.size(), 1) << result.warnings.join(u'\n').toStdString();
            EXPECT_TRUE(warned[0].contains(QLatin1String(c.named))) << warned[0].toStdString();
            EXPECT_TRUE(warned[0].contains(QLatin1String("sslrootcert"))) << warned[0].toStdString();
        } else {
            EXPECT_TRUE(warned.isEmpty()) << warned.join(u'\n').toStdString();
        }
    }
}

// Every user of the computer reads the tool's command line (/proc/<pid>/cmdline) while it runs: a DSN
// holding a password in any form libpq reads is refused before anything is done.
TEST(InitDbTool, APasswordOnTheCommandLineIsRefusedBeforeAnythingIsDone)
{
    FakePgServer server(FakePgServer::Answer::AskPassword);
    ASSERT_TRUE(server.listening());
    const QString at = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const QString dsns[] = {
        QStringLiteral("postgresql://lib:Geheim99@%1/lib").arg(at),
        QStringLiteral("postgresql://%1/lib?password=Geheim99").arg(at),
        QStringLiteral("postgresql://%1/lib?pass%77ord=Geheim99").arg(at),
        QStringLiteral("postgresql://%1/lib?sslpassword=Geheim99").arg(at),
        QStringLiteral("host=127.0.0.1 port=%1 dbname=lib password='Geheim 99'").arg(server.port()),
        QStringLiteral("host=127.0.0.1 port=%1 sslpassword=Geheim99").arg(server.port()),
        QStringLiteral("hots=127.0.0.1 password=Geheim99"),
    };
    for (const QString& dsn : dsns) {
        SCOPED_TRACE(dsn.toStdString());
        TestProgramFolder folder;
        const QStringList before = filesIn(folder);
        const ToolRun run = runTool({ QStringLiteral("--dsn"), dsn },
            { { "OSTREL_HOME", folder.path() }, { "OSTREL_ROOT_PASSWORD", "first" } });
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QLatin1String("OSTREL_DB_PASSWORD"))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("Geheim"))) << run.err.toStdString();
        EXPECT_EQ(filesIn(folder), before);
    }
    EXPECT_EQ(server.startups(), 0) << "nothing was sent to the server";
}

// The password of the client's key is kept scrambled apart from the DSN, and the program joins it to the
// connection only inside itself.
TEST(InitDb, TheKeysPasswordIsKeptScrambledApartFromTheDsn)
{
    TestProgramFolder folder;
    const QString dsn = QStringLiteral("postgresql://127.0.0.1:1/lib?sslmode=disable");
    ASSERT_TRUE(WriteConfigFile(folder.path(), QStringLiteral("OSTREL"), dsn, QStringLiteral("lib"),
        QStringLiteral("pw"), nullptr, QStringLiteral("KeyPass图99")));
    const QByteArray ini = fileBytes(folder.filePath(QStringLiteral("ostrel.ini")));
    EXPECT_FALSE(ini.contains("KeyPass")) << ini.toStdString();
    EXPECT_EQ(UnscramblePassword(iniValue(folder, QStringLiteral("SSLPWD"))), QStringLiteral("KeyPass图99"));
    ASSERT_EQ(GetSysEnvironment(), 0);
    const db::PgUriParts parts = db::splitPgUri(gDbName, false);
    ASSERT_TRUE(parts.ok) << parts.error.toStdString();
    EXPECT_EQ(parts.sslPassword, QStringLiteral("KeyPass图99"));
    EXPECT_EQ(db::dsnWithoutPassword(gDbName), dsn);
    EXPECT_FALSE(db::maskedDsn(gDbName).contains(QLatin1String("KeyPass"))) << db::maskedDsn(gDbName).toStdString();
    gDbName.clear();
}

// A DSN an older ostrel.ini holds with the key's password in it gives it up on a re-run: the DSN is
// written without it, SSLPWD with it, and the program still connects.
TEST(InitDb, AReRunMovesTheKeysPasswordOutOfTheDsn)
{
    PasswordRole role;
    if (!role.unusable().isEmpty())
        GTEST_SKIP() << role.unusable().toStdString();
    TestProgramFolder folder;
    const QString dsn = role.uri() + QStringLiteral("?sslmode=disable");
    ASSERT_TRUE(WriteConfigFile(folder.path(), QStringLiteral("OSTREL"),
        dsn + QStringLiteral("&sslpassword=KeyPass%E5%9B%BE99"), role.name(), role.password()));
    InitDbOptions options;
    options.programFolder = folder.path();
    options.rootPassword = QStringLiteral("first");
    const InitDbResult result = InitializeDatabase(options);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_FALSE(result.dsn.contains(QLatin1String("KeyPass"))) << result.dsn.toStdString();
    const QByteArray ini = fileBytes(folder.filePath(QStringLiteral("ostrel.ini")));
    EXPECT_FALSE(ini.contains("KeyPass")) << ini.toStdString();
    EXPECT_FALSE(ini.contains("sslpassword")) << ini.toStdString();
    EXPECT_EQ(UnscramblePassword(iniValue(folder, QStringLiteral("SSLPWD"))), QStringLiteral("KeyPass图99"));
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
    gOraDatabase.reset();
    gDbName.clear();
}

// An upgrade that holds rows back names them, and the tool ends with an exit code that says so.
TEST(InitDbTool, RowsHeldBackByAnUpgradeAreNamedAndEndTheRunWithCodeTwo)
{
    TestProgramFolder folder;
    ASSERT_TRUE(InitializeDatabase(sqliteOptions(folder.path(), QStringLiteral("first"))).ok);
    {
        db::ConnectInfo info;
        info.dsn = folder.filePath(QStringLiteral("lib.db"));
        QString error;
        auto conn = db::Connection::open(info, &error);
        ASSERT_TRUE(conn) << error.toStdString();
        ASSERT_TRUE(ForgetSchemaVersion(*conn)) << conn->lastError().toStdString();
        ASSERT_TRUE(conn->execScript(FirstVersionsCallNumbersTable()
            + QStringLiteral(
                "INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ('A/1', '01', '0000000001'), "
                "('A/1', '01', '0000000002'), ('B/1', NULL, '0000000003'), ('C/1', '01', '0000000004');")))
            << conn->lastError().toStdString();
    }
    const ToolRun run = runTool({}, { { "OSTREL_HOME", folder.path() } });
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("表 call_no_lst 的 2 行没能移入新的表结构"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("留在表 call_no_lst_prev 中")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("新建表 0 个"))) << run.out.toStdString();
}

// The program's own files reach the program folder once; a file changed there stays as it is.
TEST(InitDb, PutsTheProgramsFilesIntoTheFolderWithoutOverwritingThem)
{
    TestProgramFolder folder;
    QDir(folder.filePath(QStringLiteral("CFG"))).removeRecursively();
    const InitDbOptions options = sqliteOptions(folder.path(), QStringLiteral("Secret-1"));
    ASSERT_TRUE(InitializeDatabase(options).ok);
    const QString help = folder.filePath(QStringLiteral("CFG/sys/ruleedit.txt"));
    for (const char* file : { "CFG/sys/ruleedit.txt", "CFG/sys/TableOptimize.txt", "CFG/BM/BaseParam/BM_MarcIDX.ini" })
        EXPECT_TRUE(QFile::exists(folder.filePath(QString::fromLatin1(file)))) << file;
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.readAll().startsWith("00"));
    file.resize(0);
    file.write("03\xa3\xba");
    file.close();
    ASSERT_TRUE(InitializeDatabase(options).ok);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("03\xa3\xba"));
}
