#include "ShellFixture.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/Messages.h"
#include "core/SysEnvironment.h"
#include "core/WindowHelpers.h"
#include "platform/db/Connection.h"
#include "server/DatabaseBuilder.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"
#include "shell/frmWaitMsg.h"
#include "support/LoopbackPorts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

namespace {

const QString kInitialisationFailed = QStringLiteral("系统初始化出错，启动失败！");

class StartupTest : public ShellTest
{
protected:
    explicit StartupTest(TestBackend backend = TestBackend::Sqlite)
        : ShellTest(backend)
    {
    }
    void SetUp() override
    {
        ShellTest::SetUp();
        SetMarcIndexParamsLoader([this] {
            const QList<frmSysLogo*> windows = LoginWindows();
            statusDuringMarcStep = windows.size() == 1 ? LogoControls(*windows[0]).status() : QString();
            return marcStatus;
        });
    }

    void writeConfig(const QString& dsn)
    {
        ASSERT_TRUE(WriteConfigFile(database.folder().path(), QStringLiteral("TEST"), dsn, QString(), QString()));
    }

    frmSysLogo* onlyLoginWindow()
    {
        const QList<frmSysLogo*> windows = LoginWindows();
        EXPECT_EQ(windows.size(), 1);
        return windows.value(0);
    }

    // After a failed step: the program was ended once through the close step, in the splash layout,
    // with an exit code that tells a launcher it failed.
    void expectEndedInSplash()
    {
        EXPECT_EQ(exits, std::vector<int> { 1 });
        frmSysLogo* logo = onlyLoginWindow();
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->Mode(), QString());
    }

    short marcStatus = 0;
    QString statusDuringMarcStep;
};

} // namespace

TEST_F(StartupTest, AGoodDatabaseReachesTheLoginLayout)
{
    writeConfig(QStringLiteral("ostrel.db"));
    ScriptedMessages messages;
    Main();
    EXPECT_EQ(messages.count(), 0) << messages.arguments().join(u',').toStdString();
    EXPECT_TRUE(exits.empty());
    frmSysLogo* logo = onlyLoginWindow();
    ASSERT_NE(logo, nullptr);
    LogoControls c(*logo);
    EXPECT_EQ(c.status(), QStringLiteral("用户登录"));
    EXPECT_EQ(logo->Mode(), QStringLiteral("登录"));
    EXPECT_TRUE(c.cboUser->isVisible());
    EXPECT_TRUE(c.txtPwd->isVisible());
    EXPECT_EQ(logo->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(logo->testAttribute(Qt::WA_DeleteOnClose));
    // The MARC step has no status text of its own.
    EXPECT_EQ(statusDuringMarcStep, QStringLiteral("初始化代码基本数据..."));
    EXPECT_GT(gMessages.recordCount(), 0);
    // No main window: the login window is the only window.
    int visibleWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        visibleWindows += w->isVisible() ? 1 : 0;
    EXPECT_EQ(visibleWindows, 1);
}

TEST_F(StartupTest, AMissingOrEmptyConfigurationSaysSoAndWhereItWasLookedFor)
{
    const QString file = database.folder().filePath(QStringLiteral("ostrel.ini"));
    struct Case
    {
        const char* ini; // nullptr: no file
        const char* says;
    } cases[] = {
        { nullptr, "找不到配置文件" },
        // An empty file is what a set-up killed before its save leaves: taken as none.
        { "", "找不到配置文件" },
        { "[LIB-DATA]\r\nLIB_SERVER=OSTREL\r\n[OSTREL]\r\nDSN=\r\nUID=\r\n", "没有指定数据库" },
        // Broken files: binary bytes, a section never closed, a server section without its name.
        { "\x89PNG\r\n\x1A\n\xFF\xFE"
          "DSN=x",
            "没有指定数据库" },
        { "[LIB-DATA]\r\nLIB_SERVER=OSTREL\r\n[OSTREL\r\nDSN=ostrel.db\r\n", "没有指定数据库" },
        { "[LIB-DATA]\r\nLIB_SERVER=\r\n[OSTREL]\r\nDSN=ostrel.db\r\n", "没有指定数据库" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        QFile::remove(file);
        if (c.ini)
            database.folder().writeFile(QStringLiteral("ostrel.ini"), QByteArray(c.ini));
        exits.clear();
        QFile::remove(LogFileName());
        ScriptedMessages messages;
        Main();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.contains(QString::fromUtf8(c.says))) << messages.last().text.toStdString();
        EXPECT_TRUE(messages.last().text.contains(file)) << messages.last().text.toStdString();
        EXPECT_EQ(messages.last().icon, PromptIcon::Error);
        EXPECT_EQ(TodaysLogLines().size(), 1);
        expectEndedInSplash();
        DeleteLoginWindows();
    }
}

TEST_F(StartupTest, AnUnreachableDatabaseEndsWithTheConnectionFailure)
{
    // A file that is not there (said in the program's words, naming where it was looked for), a server
    // port nobody listens on, a server's socket folder without a server.
    const ClosedLoopbackPort closed;
    const struct
    {
        QString dsn;
        QString why;
    } cases[] = {
        { QStringLiteral("missing.db"),
            QStringLiteral("数据库文件“%1”不存在").arg(QDir(database.folder().path()).absoluteFilePath("missing.db")) },
        { QStringLiteral("postgresql://%1/none").arg(closed.address()), QStringLiteral("ORA-12541") },
        { QStringLiteral("postgresql:///none?host=%2Fno-such-socket-folder"), QStringLiteral("ORA-12541") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn.toStdString());
        writeConfig(c.dsn);
        exits.clear();
        ScriptedMessages messages;
        Main();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("与数据库连接失败，启动失败！\r")))
            << messages.last().text.toStdString();
        EXPECT_TRUE(messages.last().text.contains(u'\r' + c.why))
            << "the reason beside it: " << messages.last().text.toStdString();
        expectEndedInSplash();
        EXPECT_TRUE(statusDuringMarcStep.isNull());
        DeleteLoginWindows();
    }
}

// A database file that is no database, or is damaged, or a folder where the file should be: the
// start ends with the connection failure and the file is left exactly as it was.
TEST_F(StartupTest, ADamagedDatabaseFileEndsTheStartAndStaysAsItWas)
{
    // A database's own first line, and then nothing a database holds.
    const QByteArray badHeader = QByteArray("SQLite format 3\0", 16) + QByteArray(8176, '\xFF');
    const struct
    {
        const char* what;
        QByteArray bytes; // the file's bytes; a folder of that name when empty
        const char* says;
    } cases[] = {
        { "text", QByteArray("this is no database\n").repeated(300), "这个文件“%1”不是数据库文件。" },
        { "a damaged header", badHeader, "" },
        { "a folder", QByteArray(), "数据库文件“%1”打不开" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = database.folder().filePath(QStringLiteral("broken.db"));
        if (c.bytes.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            database.folder().writeFile(QStringLiteral("broken.db"), c.bytes);
        }
        writeConfig(QStringLiteral("broken.db"));
        exits.clear();
        ScriptedMessages messages;
        Main();
        // What is wrong with the file, and its name: no reconnect would mend it.
        ASSERT_EQ(messages.count(), 1);
        const QString box = messages.last().text;
        // The file named in the operator's words too, not only in the server's line.
        const QString says = QString::fromUtf8(c.says);
        EXPECT_TRUE(box.startsWith(QStringLiteral("与数据库连接失败，启动失败！\r")
            + (says.isEmpty() ? says : says.arg(QDir::toNativeSeparators(path)))))
            << box.toStdString();
        EXPECT_TRUE(box.contains(path)) << box.toStdString();
        EXPECT_TRUE(db::isStorageError(gOraCode)) << gOraCode;
        expectEndedInSplash();
        if (c.bytes.isEmpty()) {
            EXPECT_TRUE(QFileInfo(path).isDir());
            QDir(path).removeRecursively();
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.bytes);
            file.close();
            QFile::remove(path);
        }
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        DeleteLoginWindows();
    }
}

// The program writes: a database file it may only read is refused at once, by its name, rather than at
// every save.
TEST_F(StartupTest, ADatabaseItMayOnlyReadEndsTheStartAndSaysSo)
{
    const QString path = database.folder().filePath(QStringLiteral("ostrel.db"));
    writeConfig(QStringLiteral("file:%1?mode=ro").arg(path));
    ScriptedMessages messages;
    Main();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral(
        "与数据库连接失败，启动失败！\r数据库文件“%1”不能写入（文件只读，或者没有写的权限）。\rORA-16000")
                                                    .arg(QDir::toNativeSeparators(path))))
        << messages.last().text.toStdString();
    EXPECT_TRUE(messages.last().text.contains(path));
    expectEndedInSplash();
}

// The program works only on the version of the schema it was built for: a database older than it ends
// the start with the tool to run, a newer one with the program to update, and the database is left as
// it was.
TEST_F(StartupTest, ADatabaseOfAnotherVersionEndsTheStartAndSaysWhatToDo)
{
    const struct
    {
        const char* name;
        std::function<bool(db::Connection&)> make;
        const char* says;
    } cases[] = {
        { "older", [](db::Connection& c) { return MarkSchemaVersion(c, server::SchemaVersion() - 1); },
            "请先运行 ostrel-initdb 升级数据库" },
        { "made before the mark", [](db::Connection& c) { return ForgetSchemaVersion(c); },
            "请先运行 ostrel-initdb 升级数据库" },
        { "newer", [](db::Connection& c) { return MarkSchemaVersion(c, server::SchemaVersion() + 1); },
            "请把程序更新到新的版本" },
    };
    writeConfig(QStringLiteral("ostrel.db"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto conn = database.openConnection();
            ASSERT_TRUE(conn
                && conn->execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS sys_schema_version "
                                                   "(version INTEGER NOT NULL); DELETE FROM "
                                                   "sys_schema_version; INSERT INTO sys_schema_version "
                                                   "VALUES (%1);")
                                        .arg(server::SchemaVersion())));
            ASSERT_TRUE(c.make(*conn)) << conn->lastError().toStdString();
        }
        exits.clear();
        ScriptedMessages messages;
        Main();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("与数据库连接失败，启动失败！")))
            << messages.last().text.toStdString();
        EXPECT_TRUE(messages.last().text.contains(QString::fromUtf8(c.says))) << messages.last().text.toStdString();
        expectEndedInSplash();
        DeleteLoginWindows();
    }
}

// A database file, or an ostrel.ini holding the database's user and password, that others may read is
// left as the library set it up, and named in the log. The ostrel.ini of the embedded database, which
// holds neither, is no one's secret: no warning speaks of a password it does not hold.
TEST_F(StartupTest, AFileOthersMayReadIsNamedInTheLog)
{
    const QString database = this->database.folder().filePath(QStringLiteral("ostrel.db"));
    const QString config = this->database.folder().filePath(QStringLiteral("ostrel.ini"));
    const struct
    {
        QString file;
        QString user;
        QString password;
        QString warning; // "" for none
    } files[]
        = { { database, QString(), QString(), QStringLiteral("警告：数据库文件 %1 其他用户也能读取").arg(database) },
              { config, QStringLiteral("reader"), QStringLiteral("Geheim99"),
                  QStringLiteral("警告：配置文件 %1 其他用户也能读取，其中有数据库的用户名和密码").arg(config) },
              { config, QString(), QString(), QString() } };
    const auto mine = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    for (const auto& f : files) {
        for (const auto others : { QFileDevice::Permissions(), QFileDevice::Permissions(QFileDevice::ReadGroup),
                 QFileDevice::Permissions(QFileDevice::ReadOther) }) {
            SCOPED_TRACE(f.file.toStdString() + " " + f.user.toStdString() + " " + std::to_string(int(others)));
            ASSERT_TRUE(WriteConfigFile(
                this->database.folder().path(), QStringLiteral("TEST"), QStringLiteral("ostrel.db"), f.user, f.password));
            ASSERT_TRUE(QFile::setPermissions(database, mine));
            ASSERT_TRUE(QFile::setPermissions(f.file, mine | others));
            QFile::remove(LogFileName());
            ScriptedMessages messages;
            Main();
            EXPECT_EQ(messages.count(), 0);
            EXPECT_TRUE(exits.empty());
            const QStringList log = TodaysLogLines().filter(QStringLiteral("警告"));
            ASSERT_EQ(log.size(), others && !f.warning.isEmpty() ? 1 : 0) << log.join(u'\n').toStdString();
            if (!log.isEmpty()) {
                EXPECT_TRUE(log[0].contains(f.warning)) << log[0].toStdString();
                EXPECT_EQ(QFileInfo(f.file).permissions() & others, others) << "left as it was";
            }
            DeleteLoginWindows();
        }
    }
}

// A password the server refuses: ORA-01017 with the server's own words, not a missing listener.
TEST_F(StartupTest, ARefusedPasswordIsNamedWithTheServersWords)
{
    PasswordRole role;
    if (!role.unusable().isEmpty())
        GTEST_SKIP() << role.unusable().toStdString();
    ASSERT_TRUE(WriteConfigFile(database.folder().path(), QStringLiteral("TEST"), role.uri(), role.name(),
        QStringLiteral("not-") + role.password()));
    ScriptedMessages messages;
    Main();
    ASSERT_EQ(messages.count(), 1);
    const QString box = messages.last().text;
    EXPECT_TRUE(
        box.startsWith(QStringLiteral("与数据库连接失败，启动失败！\r数据库拒绝登录：用户名或密码不对。\rORA-01017")))
        << box.toStdString();
    EXPECT_TRUE(box.contains(QLatin1String("password authentication failed"))) << box.toStdString();
    EXPECT_FALSE(box.contains(role.password())) << "no password in the box";
    expectEndedInSplash();
}

// Each refusal of a real server at the start, with the right password, is named in the program's words
// for its cause with the server's own words after them, and none of them is called a wrong password: the
// access rules (a line that lets the role in by TLS only, a role that may not log in), a right to connect
// taken back, a full connection table.
TEST_F(StartupTest, EachRefusalOfTheServerIsNamedForItsCause)
{
    PasswordRole role;
    if (!role.unusable().isEmpty())
        GTEST_SKIP() << role.unusable().toStdString();
    db::ConnectInfo admin;
    admin.dsn = TestPostgresUri();
    QString error;
    auto server = db::Connection::open(admin, &error);
    ASSERT_TRUE(server) << error.toStdString();
    const struct
    {
        const char* what;
        const char* refuse;
        const char* undo;
        const char* options;
        int code;
        const char* serverWords;
    } cases[] = {
        { "the access rules let the role in by TLS only", "GRANT ostrel_tls_only_users TO %1",
            "REVOKE ostrel_tls_only_users FROM %1", "?sslmode=disable", 12650, "no encryption" },
        { "a role that may not log in", "ALTER ROLE %1 NOLOGIN", "ALTER ROLE %1 LOGIN", "", 28040,
            "not permitted to log in" },
        { "the right to connect taken back", "REVOKE CONNECT ON DATABASE %1 FROM PUBLIC, %1",
            "GRANT CONNECT ON DATABASE %1 TO %1", "", 1031, "permission denied for database" },
        { "a full connection table", "ALTER ROLE %1 CONNECTION LIMIT 0", "ALTER ROLE %1 CONNECTION LIMIT -1", "", 18,
            "too many connections" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(server->execScript(QString::fromLatin1(c.refuse).arg(role.name())))
            << server->lastError().toStdString();
        ASSERT_TRUE(WriteConfigFile(database.folder().path(), QStringLiteral("TEST"),
            role.uri() + QLatin1String(c.options), role.name(), role.password()));
        exits.clear();
        ScriptedMessages messages;
        Main();
        ASSERT_EQ(messages.count(), 1);
        const QString box = messages.last().text;
        const QString words = DatabaseFaultText(c.code, QString());
        ASSERT_FALSE(words.isEmpty());
        EXPECT_TRUE(box.startsWith(QStringLiteral("与数据库连接失败，启动失败！\r") + words + QStringLiteral("\rORA-")))
            << box.toStdString();
        EXPECT_TRUE(box.contains(QLatin1String(c.serverWords))) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("用户名或密码不对"))) << box.toStdString();
        EXPECT_FALSE(box.contains(role.password())) << "no password in the box";
        expectEndedInSplash();
        DeleteLoginWindows();
        ASSERT_TRUE(server->execScript(QString::fromLatin1(c.undo).arg(role.name())))
            << server->lastError().toStdString();
    }
}

TEST_F(StartupTest, AnUnreadableMessageTableIsReportedBeforeTheInitialisationFailure)
{
    writeConfig(QStringLiteral("ostrel.db"));
    ASSERT_TRUE(database.connectProgram());
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DROP TABLE msg_mst")), QString());
    ScriptedMessages messages;
    Main();
    // The report cannot find the text of its own code, so it shows the code.
    EXPECT_EQ(messages.argumentCodes(), (QStringList { QStringLiteral("ECM012"), kInitialisationFailed }));
    EXPECT_EQ(messages.shown()[0].icon, PromptIcon::Error);
    expectEndedInSplash();
}

TEST_F(StartupTest, AFailedCodeTableLoadShowsOnlyTheInitialisationFailure)
{
    writeConfig(QStringLiteral("ostrel.db"));
    ASSERT_TRUE(database.connectProgram());
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DROP TABLE circ_type_code")), QString());
    ScriptedMessages messages;
    Main();
    EXPECT_EQ(messages.arguments(), QStringList { kInitialisationFailed });
    EXPECT_EQ(messages.last().icon, PromptIcon::Error);
    expectEndedInSplash();
    EXPECT_TRUE(statusDuringMarcStep.isNull()); // never reached
}

TEST_F(StartupTest, AFailedOrMissingMarcParameterLoadShowsTheInitialisationFailure)
{
    writeConfig(QStringLiteral("ostrel.db"));
    for (bool loaderSet : { true, false }) {
        SCOPED_TRACE(loaderSet);
        marcStatus = -1;
        if (!loaderSet)
            SetMarcIndexParamsLoader({});
        exits.clear();
        ScriptedMessages messages;
        Main();
        EXPECT_EQ(messages.arguments(), QStringList { kInitialisationFailed });
        expectEndedInSplash();
        DeleteLoginWindows();
    }
}

TEST_F(StartupTest, AnUnexpectedFailureSaysWhatFailedAndEndsWithoutTheCloseStep)
{
    writeConfig(QStringLiteral("ostrel.db"));
    SetMarcIndexParamsLoader([]() -> short { throw std::runtime_error("stopword table damaged"); });
    QPointer<frmWaitMsg> waitBox = new frmWaitMsg;
    ScriptedMessages messages;
    Main();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, PromptIcon::Error);
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("stopword table damaged")));
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("系统启动出错")));
    EXPECT_EQ(exits, std::vector<int> { 1 });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(waitBox.isNull());
}

namespace {

class StartupOnServerTest : public StartupTest
{
protected:
    StartupOnServerTest()
        : StartupTest(TestBackend::Postgres)
    {
    }
};

} // namespace

// The server ends the session while the start reads its tables: the messages, the system parameters,
// a code table. Without a reconnect the start says it failed and ends in the splash layout, never in
// a half-loaded program; after a reconnect the operator accepted it reads again and reaches the
// login. The next start reads the table as before.
TEST_F(StartupOnServerTest, ASessionLostWhileTheStartReadsItsTablesEndsCleanlyOrReadsAgainAfterTheReconnect)
{
    const QString lost = QStringLiteral("S网络非正常中断，重新连接数据库？");
    const QString reconnected = QStringLiteral("I数据库连接成功！");
    writeConfig(database.connectInfo().dsn);
    const struct
    {
        const char* table;
        short answer; // to the reconnect question; 0 when there is none
        QStringList messages;
        bool started;
    } cases[] = {
        { "msg_mst", PromptAnswer::Cancel, { lost, kInitialisationFailed }, false },
        { "sys_comm_para", PromptAnswer::Ok, { lost, reconnected }, true },
        { "doc_type_code", 0, { kInitialisationFailed }, false }, // the code tables go to the log only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(database.loseFirstReaderOf(QString::fromLatin1(c.table)));
        exits.clear();
        statusDuringMarcStep = QString();
        ScriptedMessages messages;
        if (c.answer != 0)
            messages.answer(c.answer);
        Main();
        EXPECT_EQ(messages.arguments(), c.messages);
        if (c.started) {
            EXPECT_TRUE(exits.empty());
            EXPECT_EQ(onlyLoginWindow()->Mode(), QStringLiteral("登录"));
            EXPECT_GT(gSysParas.recordCount(), 0);
        } else {
            expectEndedInSplash();
            EXPECT_TRUE(statusDuringMarcStep.isNull());
        }
        DeleteLoginWindows();
        LIB_DB_Close();

        // the table is read as before by the next start
        exits.clear();
        messages.clearShown();
        Main();
        EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u',').toStdString();
        EXPECT_TRUE(exits.empty());
        EXPECT_EQ(onlyLoginWindow()->Mode(), QStringLiteral("登录"));
        DeleteLoginWindows();
        LIB_DB_Close();
    }
}
