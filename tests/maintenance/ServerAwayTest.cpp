// A repair tool used while the database is away: the shared server stopped at once (as a crash or an
// administrator's immediate stop ends it) and started again, or the embedded database's file gone
// from its folder and put back. The tool says so, offers to reconnect, goes on without a database while
// the reconnect fails, and works again once the database is back.
#include "MaintenanceTestSupport.h"
#include "core/LibDb.h"
#include "maintenance/frmSomeTool.h"
#include "support/OwnPgServer.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QString kLostQuestion = QStringLiteral("S网络非正常中断，重新连接数据库？");
const QString kRetryQuestion = QStringLiteral("S数据库连接失败，重新连接数据库？");
const QString kReconnected = QStringLiteral("I数据库连接成功！");

class DatabaseAwayTest : public ::testing::Test
{
protected:
    void start(TestBackend backend)
    {
        if (backend == TestBackend::Postgres) {
            server = std::make_unique<OwnPgServer>();
            if (!server->unusable().isEmpty())
                GTEST_SKIP() << server->unusable().toStdString();
        }
        database
            = std::make_unique<TestDatabase>(backend, server::SchemaOptions {}, server ? server->uri() : QString());
        ASSERT_TRUE(database->ok()) << database->error().toStdString();
        ASSERT_TRUE(database->startProgram()) << gErrDesc.toStdString();
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO reader (cert_id) VALUES ('ab12')")), 0);
    }
    void TearDown() override
    {
        database.reset();
        server.reset();
    }

    // The database goes away: the server stops at once; the embedded database's file leaves its folder
    // after the program's connection has failed as a lost one.
    void goAway()
    {
        if (server) {
            ASSERT_TRUE(server->stopImmediately());
            return;
        }
        ASSERT_TRUE(database->loseProgramConnection(QStringLiteral("reader")));
    }
    // Makes a reconnect fail: the embedded database's file is gone from its folder meanwhile.
    void takeFileAway()
    {
        EXPECT_TRUE(server || QFile::rename(database->sqliteFile(), database->sqliteFile() + QStringLiteral(".away")));
    }
    void comeBack()
    {
        if (server) {
            ASSERT_TRUE(server->start());
            return;
        }
        ASSERT_TRUE(QFile::rename(database->sqliteFile() + QStringLiteral(".away"), database->sqliteFile()));
        database->restoreAfterLoss(QStringLiteral("reader"));
    }

    void runReaderIdJob()
    {
        tool.show();
        tool.cboSelect->setFocus();
        // A job that has run must be chosen again before Start.
        QTest::keyClick(tool.cboSelect, Qt::Key_Down);
        QTest::keyClick(tool.cboSelect, Qt::Key_Home);
        ASSERT_TRUE(tool.cmdStart->isEnabled());
        QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
    }

    QString storedId()
    {
        auto own = database->openConnection();
        db::RowSet rs;
        EXPECT_TRUE(own && own->query(QStringLiteral("SELECT cert_id FROM reader"), rs));
        return rs.rows.value(0).value(0).toString();
    }

    std::unique_ptr<OwnPgServer> server;
    std::unique_ptr<TestDatabase> database;
    frmSomeTool tool;
};

class ServerAwayTest : public DatabaseAwayTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    void SetUp() override { start(GetParam()); }
};

} // namespace

// The job meets the database away: the operator is asked to reconnect, the reconnect fails while it is
// still away and the operator gives up. Started again the job finds no database, and says so as a lost
// connection does (never a crash); once the database is back the reconnect brings the program back and
// the job does its work.
TEST_P(ServerAwayTest, AJobAfterAFailedReconnectAsksAgainAndWorksOnceTheDatabaseIsBack)
{
    goAway();
    ScriptedMessages messages;
    messages
        .answerWith([&](const MessagePrompt&) {
            takeFileAway();
            return PromptAnswer::Ok;
        })
        .answer(PromptAnswer::Cancel);
    runReaderIdJob();
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.arguments()[0], kLostQuestion);
    // Why the reconnect failed stands beside the question: the server does not answer, the file is gone.
    const QString retry = messages.arguments()[1];
    EXPECT_TRUE(retry.startsWith(kRetryQuestion + u'\r')) << retry.toStdString();
    EXPECT_TRUE(retry.contains(server ? QStringLiteral("连不上数据库服务器") : QStringLiteral("ORA-")))
        << retry.toStdString();

    messages.clearShown();
    messages.answer(PromptAnswer::Cancel);
    runReaderIdJob();
    EXPECT_EQ(messages.arguments(), (QStringList { kLostQuestion }));

    comeBack();
    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    runReaderIdJob();
    EXPECT_EQ(messages.arguments(), (QStringList { kLostQuestion, kReconnected }));
    EXPECT_EQ(storedId(), QStringLiteral("ab12")) << "nothing was done while the database was away";

    messages.clearShown();
    runReaderIdJob();
    EXPECT_EQ(storedId(), QStringLiteral("AB12"));
}

// The embedded database's file removed from its folder while the tool is open: the program still has
// the file it opened, but the job writes nothing into it, says why, and never reports the reader done.
TEST_F(DatabaseAwayTest, AJobOnADatabaseFileRemovedFromItsFolderWritesNothingAndSaysWhy)
{
    start(TestBackend::Sqlite);
    const QString file = database->sqliteFile();
    ASSERT_TRUE(QFile::copy(file, file + QStringLiteral(".copy")));
    ASSERT_TRUE(QFile::remove(file));
    ScriptedMessages messages;
    runReaderIdJob();
    ASSERT_GE(messages.count(), 1);
    // The file is named in the operator's words, not only in the English line below them.
    const QString named
        = QStringLiteral("数据库文件“%1”已经不在程序打开它时的位置").arg(QDir::toNativeSeparators(file));
    EXPECT_TRUE(messages.texts().value(0).startsWith(named)) << messages.texts().value(0).toStdString();
    EXPECT_TRUE(messages.texts().value(0).contains(QStringLiteral("这次的修改没有保存")));
    // The job says it stopped there, and what it did of its one reader.
    const QString end = messages.texts().value(1);
    EXPECT_TRUE(end.startsWith(QStringLiteral("系统维护小工具已停止（") + named)) << end.toStdString();
    EXPECT_TRUE(end.contains(QStringLiteral("共1条记录：已处理0条，出错1条，0条没有处理。"))) << end.toStdString();
    EXPECT_EQ(messages.count(), 2);
    gOraDatabase.reset(); // the program ends, as the box tells the operator to
    gOraSession.reset();
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".copy"), file));
    EXPECT_EQ(storedId(), QStringLiteral("ab12"));
}

OSTREL_BOTH_BACKENDS(ServerAwayTest);
