/*
 * Checks what the operator is told, what the log receives and what stays in the error record once
 * ShowDbError has handled a failure. A failed LIB_DB_ call fills the global record, or a test does
 * so through FillErrorRecord or SetRuntimeError; ShowDbError picks the message from it, writes the
 * log, offers a reconnect for a lost connection and clears the record. ScriptedMessages takes the
 * place of the message boxes, keeping their texts and giving the prepared answers in order. The
 * parameterized tests let both back ends raise real errors, while most of the others set up one
 * particular failure. Whatever a test needs from the record it must copy before the report.
 */
#include "core/ErrorReporter.h"
#include "core/ColumnWidths.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "platform/db/PgConnection.h"
#include "support/LoopbackPorts.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kLostQuestion = QStringLiteral("S网络非正常中断，重新连接数据库？");
const QString kRetryQuestion = QStringLiteral("S数据库连接失败，重新连接数据库？");
const QString kReconnected = QStringLiteral("I数据库连接成功！");

// Reduces today's log lines to their texts, so that a test can compare the whole log as one list.
QStringList logTexts()
{
    QStringList out;
    for (const QString& line : TodaysLogLines())
        out << LogEntryText(line);
    return out;
}

// The server's code is the one value that outlives the report: after a select on an unknown table
// the record is empty, but gOraCode still says 942.
void expectRecordCleared(int oraCode)
{
    EXPECT_EQ(gErrKind, ErrKind::None);
    EXPECT_TRUE(gErrText.isEmpty());
    EXPECT_TRUE(gErrDesc.isEmpty());
    EXPECT_TRUE(gErrSource.isEmpty());
    EXPECT_EQ(gOraCode, oraCode);
    EXPECT_EQ(CurrentRuntimeError().number, 0);
}

// Tables whose constraints carry the names the reporter knows, with a parent row that a child
// row still references.
class ReporterBackendTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // Without this the lines below would run even after the base SetUp had skipped or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
        // PK_T_ITEM and FK_ITEM_REFERENCE_LEND have no message of their own and lead to the
        // general ECM010 and ECM011. The constraint names choose the message, so renaming one
        // changes what the tests expect.
        ASSERT_EQ(database->setUpAsOwner(QStringLiteral(
                      "DROP TABLE reader;" // t_reader takes the name of its key
                      "CREATE TABLE t_reader (cert_id VARCHAR(10), bar_code VARCHAR(10), CONSTRAINT PK_READER "
                      "PRIMARY KEY (cert_id), CONSTRAINT PK_READER_CERT UNIQUE (bar_code));"
                      "CREATE TABLE t_asord (id VARCHAR(10), CONSTRAINT PK_ASORD_CATA PRIMARY KEY (id));"
                      "CREATE TABLE t_asord_detl (id VARCHAR(10), CONSTRAINT PK_ASORD_CATA_DETL PRIMARY KEY (id));"
                      "CREATE TABLE t_item (prop_no VARCHAR(10), bar_code VARCHAR(10), CONSTRAINT PK_T_ITEM "
                      "PRIMARY KEY (prop_no));"
                      "CREATE TABLE t_lend (prop_no VARCHAR(10), CONSTRAINT FK_LEND_REFERENCE_ITEM FOREIGN KEY "
                      "(prop_no) REFERENCES t_item (prop_no));"
                      "CREATE TABLE t_item_use (prop_no VARCHAR(10), CONSTRAINT FK_ITEM_REFERENCE_LEND FOREIGN KEY "
                      "(prop_no) REFERENCES t_reader (cert_id))")),
            QString());
        // Parents go in before children: t_lend needs item P1 and t_item_use needs reader R1, or
        // the foreign keys refuse the rows.
        const char* setup[] = {
            "INSERT INTO t_reader VALUES ('R1', 'B1')",
            "INSERT INTO t_asord VALUES ('A1')",
            "INSERT INTO t_asord_detl VALUES ('D1')",
            "INSERT INTO t_item VALUES ('P1', 'C1')",
            "INSERT INTO indi_acct (prop_no, bar_code) VALUES ('P1', 'C1')",
            "INSERT INTO t_lend VALUES ('P1')",
            "INSERT INTO t_item_use VALUES ('R1')",
        };
        for (const char* sql : setup)
            ASSERT_EQ(LIB_DB_Execute(QString::fromUtf8(sql)), 0) << sql << gErrDesc.toStdString();
    }
};

} // namespace

TEST_P(ReporterBackendTest, TheServersOwnErrorsChooseTheMessage)
{
    // Both back ends have to give Oracle's numbers: 1 for a duplicate key, 2292 for a row still
    // referenced, 942 for an unknown table. The pair ('R2', 'B1') has a new key but a used bar
    // code, so it breaks PK_READER_CERT and gets the bar code message, not the one for the
    // reader's number.
    struct Case
    {
        const char* sql;
        const char* message;
        int oraCode;
    } cases[] = {
        { "INSERT INTO t_reader VALUES ('R1', 'B2')", "E读者证件号重复!", 1 },
        { "INSERT INTO t_reader VALUES ('R2', 'B1')", "E读者条码号重复!", 1 },
        { "INSERT INTO t_asord VALUES ('A1')", "E征订目录重复!", 1 },
        { "INSERT INTO t_asord_detl VALUES ('D1')", "E征订号重复!", 1 },
        { "INSERT INTO indi_acct (prop_no, bar_code) VALUES ('P2', 'C1')", "E条码号重复!", 1 },
        { "INSERT INTO t_item VALUES ('P1', 'C2')", "ECM010", 1 },
        { "DELETE FROM t_item WHERE prop_no = 'P1'", "E该财产已经被相关记录引用!", 2292 },
        { "DELETE FROM t_reader WHERE cert_id = 'R1'", "ECM011", 2292 },
        { "UPDATE nowhere SET a = 1", "ECM012", 942 }, // with the server's words behind the code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        ScriptedMessages messages;
        // Each case starts with an empty log, since the check below compares all of today's lines.
        QFile::remove(LogFileName());
        const QString sql = QString::fromUtf8(c.sql);
        ASSERT_EQ(LIB_DB_Execute(sql), -1);
        // Copied now because ShowDbError empties gErrDesc, and the text is needed for both the
        // message and the log.
        const QString description = gErrDesc;
        EXPECT_FALSE(ShowDbError());
        const QString message = QString::fromUtf8(c.message);
        // A code without a text of its own (ECM012) says the cause after it.
        EXPECT_EQ(
            messages.arguments(), QStringList { message == QLatin1String("ECM012") ? message + description : message });
        // The cause comes first and the failed statement second.
        EXPECT_EQ(logTexts(), (QStringList { description, sql }));
        expectRecordCleared(c.oraCode);
    }
}

TEST_P(ReporterBackendTest, ASelectOnAMissingTableGivesEcm012AndTwoLogLines)
{
    ScriptedMessages messages;
    ResultShape rs;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT * FROM no_such_table"), rs), -1);
    EXPECT_FALSE(ShowDbError());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().argument.startsWith(QStringLiteral("ECM012")));
    // The cause stands in the box, not only in the log.
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("no_such_table"))) << messages.last().text.toStdString();
    const QStringList log = logTexts();
    ASSERT_EQ(log.size(), 2);
    // The text starts with Oracle's form of the code whichever back end raised the error.
    EXPECT_TRUE(log[0].startsWith(QLatin1String("ORA-00942"))) << log[0].toStdString();
    EXPECT_EQ(log[1], QStringLiteral("SELECT * FROM no_such_table"));
    expectRecordCleared(942);
}

TEST_P(ReporterBackendTest, CancelAtTheFirstQuestionKeepsTheSessionAndLogsTheFailure)
{
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Cancel);
    // The copy shares ownership and keeps the session alive, so a new one could not turn up at the
    // same address and pass for it.
    const auto session = gOraDatabase;
    // Only the record speaks of a lost connection; the real one still works. A changed
    // gOraDatabase would therefore be the reporter's doing.
    FillErrorRecord(ErrKind::Select, 3113, QStringLiteral("ORA-03113: end-of-file on communication channel"),
        QStringLiteral("LIB_DB_Select"), QStringLiteral("SELECT 1"));
    EXPECT_FALSE(ShowDbError());
    EXPECT_EQ(messages.arguments(), QStringList { kLostQuestion });
    EXPECT_EQ(gOraDatabase, session);
    EXPECT_EQ(logTexts(),
        (QStringList {
            QStringLiteral("ORA-03113: end-of-file on communication channel"), QStringLiteral("SELECT 1") }));
}

TEST_P(ReporterBackendTest, AfterAReconnectThatFailedNothingIsReportedAsDone)
{
    // The scripted answer below overwrites this global, and the last part of the test needs the
    // working name again to connect.
    const QString goodName = gDbName;
    ASSERT_TRUE(database->loseProgramConnection(QStringLiteral("t_reader")));
    // Nothing listens on this port, so a Postgres connection to it is refused.
    const ClosedLoopbackPort closed;
    ScriptedMessages messages;
    // The server is still away when the operator asks to reconnect; the operator then gives up.
    messages
        .answerWith([&](const MessagePrompt&) {
            // The name changes inside the answer, after the question is shown and before the
            // reconnect reads it. That makes the reconnect itself fail: Postgres gets the closed
            // port, SQLite a file that is not there.
            gDbName = database->backend() == TestBackend::Postgres
                ? QStringLiteral("postgresql://%1/none").arg(closed.address())
                : QStringLiteral("missing.db");
            return PromptAnswer::Ok;
        })
        .answer(PromptAnswer::Cancel);
    ResultShape rs;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT cert_id FROM t_reader"), rs), -1);
    EXPECT_EQ(gOraCode, 3113);
    EXPECT_FALSE(ShowDbError());
    // Ok to the first question leads to the failed reconnect and so to the second; Cancel there
    // ends the report.
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.arguments()[0], kLostQuestion);
    // The retry question says why the reconnect failed: the server's words, in the operator's words first
    // where there are some.
    const QString retry = messages.arguments()[1];
    EXPECT_TRUE(retry.startsWith(kRetryQuestion + u'\r')) << retry.toStdString();
    EXPECT_TRUE(retry.contains(QStringLiteral("ORA-"))) << retry.toStdString();
    // Only Postgres has a server to be unreachable, so these words are expected for it alone.
    if (database->backend() == TestBackend::Postgres) {
        EXPECT_TRUE(retry.contains(QStringLiteral("连不上数据库服务器"))) << retry.toStdString();
    }
    // Has to be back before the LIB_DB_Connect near the end, which would otherwise go to the
    // unreachable database.
    gDbName = goodName;

    // Whatever the connection of before can still do, the program goes on without a database.
    const QString insert = QStringLiteral("INSERT INTO t_asord VALUES ('A9')");
    // Each step is a different way to the database, and none may succeed or pass silently after
    // the reconnect was given up. The functions return 0 or -1.
    struct Step
    {
        const char* what;
        std::function<short()> run;
    } steps[] = {
        { "begin", [] { return LIB_DB_BeginTrans(); } },
        { "statement", [&] { return LIB_DB_Execute(insert); } },
        { "call", [] { return LIB_DB_CallProc(QStringLiteral("XT_nothing 'A'")); } },
        { "select", [&] { return LIB_DB_Select(QStringLiteral("SELECT id FROM t_asord"), rs); } },
        { "rollback", [] { return LIB_DB_Rollback(); } },
        { "commit", [] { return LIB_DB_CommitTrans(); } },
        // A reader of the connection itself (the jobs' check of the widths they write).
        { "declared widths",
            [] {
                QList<int> widths;
                // This reader answers true or false, turned here into the 0 and -1 of the other
                // steps.
                return ReadDeclaredWidths(QStringLiteral("t_asord"), { QStringLiteral("id") }, &widths) ? 0 : -1;
            } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Empties the record, so that a kind other than None afterwards was set by this step and
        // not by the one before.
        ClearErrorRecord();
        EXPECT_EQ(step.run(), -1);
        EXPECT_TRUE(IsLostConnection(gOraCode)) << gOraCode;
        EXPECT_NE(gErrKind, ErrKind::None);
    }
    // Code that reaches for the program's connection finds one, which says it is lost.
    ASSERT_TRUE(gOraDatabase);
    db::RowSet none;
    // Goes past the LIB_DB_ calls straight to the connection, which is why the code has to be
    // taken from the server's text instead of gOraCode.
    EXPECT_FALSE(gOraDatabase->connection().query(QStringLiteral("SELECT id FROM t_asord"), none));
    EXPECT_TRUE(IsLostConnection(db::oraCodeOf(gOraDatabase->LastServerErrText())))
        << gOraDatabase->LastServerErrText().toStdString();
    database->restoreAfterLoss(QStringLiteral("t_reader"));
    // A connection apart from the program's sees what is really stored: the insert tried while the
    // database was lost must not have arrived.
    auto own = database->openConnection();
    db::RowSet stored;
    ASSERT_TRUE(own->query(QStringLiteral("SELECT id FROM t_asord WHERE id = 'A9'"), stored));
    EXPECT_TRUE(stored.rows.isEmpty());

    // A reconnect that succeeds brings the program back.
    ClearErrorRecord();
    ASSERT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
    // Begin, insert and rollback show that transactions work again. Had the insert been committed
    // on its own, A9 would be found below.
    EXPECT_EQ(LIB_DB_BeginTrans(), 0);
    EXPECT_EQ(LIB_DB_Execute(insert), 0);
    EXPECT_EQ(LIB_DB_Rollback(), 0);
    ASSERT_TRUE(own->query(QStringLiteral("SELECT id FROM t_asord WHERE id = 'A9'"), stored));
    EXPECT_TRUE(stored.rows.isEmpty());
}

TEST_P(ReporterBackendTest, ASelectThatFailedStaysFailedAfterAnAcceptedReconnect)
{
    ResultShape rs;
    // Fills rs with A1, so that a stale answer can be told from a new one later.
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT id FROM t_asord"), rs), 0);
    ASSERT_TRUE(database->loseProgramConnection(QStringLiteral("t_reader")));
    ScriptedMessages messages;
    // The database returns while the question is open, so the reconnect that follows Ok succeeds.
    messages.answerWith([&](const MessagePrompt&) {
        database->restoreAfterLoss(QStringLiteral("t_reader"));
        return PromptAnswer::Ok;
    });
    // Reconnecting does not repeat the statement. The caller gets -1 and has to run the select
    // again, as done below.
    EXPECT_EQ(SelectOrReport(QStringLiteral("SELECT cert_id FROM t_reader"), rs), -1);
    EXPECT_EQ(gResult, -1);
    // The second box is only a notice and needs no scripted answer.
    EXPECT_EQ(messages.arguments(), (QStringList { kLostQuestion, kReconnected }));
    // The answer of before is not taken for the answer of the select that failed.
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("A1"));
    EXPECT_EQ(SelectOrReport(QStringLiteral("SELECT cert_id FROM t_reader"), rs), 0);
    // R1 replaces A1: the repeated select went through the new connection and filled rs.
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("R1"));
}

OSTREL_BOTH_BACKENDS(ReporterBackendTest);

TEST(ErrorReporter, EachKindOfFailureHasItsMessageAndLogLines)
{
    // For kind None the code is a run-time error, otherwise a server error. A Connect message has
    // up to three parts divided by \r: the headline, a plain reason where the code has one, and
    // the server's text. 12541 has a reason; 12154 does not and goes from the headline straight to
    // the text.
    struct Case
    {
        int kind;
        int code; // the server error, or the run-time error for kind 0
        // Null means that no box may appear, as for FormUnloaded, which also writes no log and is
        // the one case to return true.
        const char* message;
        // Select and Execute failures write two lines, even here where no statement is passed; the
        // other reported kinds write one.
        int logLines;
        bool result;
    } cases[] = {
        { ErrKind::None, RuntimeErr::InvalidCall, "ECM204", 1, false },
        { ErrKind::None, RuntimeErr::Overflow, "ECM205", 1, false },
        { ErrKind::None, RuntimeErr::FormUnloaded, nullptr, 0, true },
        { ErrKind::None, RuntimeErr::TypeMismatch, "ECM206描述 13", 1, false }, // the cause behind the code
        { ErrKind::Connect, 12541,
            "与数据库连接失败，启动失败！\r连不上数据库服务器：服务器没有运行，或者网络不通。\rORA-12541 描述", 1,
            false },
        { ErrKind::Connect, 12154, "与数据库连接失败，启动失败！\rORA-12154 描述", 1, false },
        { ErrKind::Connect, 1017, "与数据库连接失败，启动失败！\r数据库拒绝登录：用户名或密码不对。\rORA-1017 描述", 1,
            false },
        { ErrKind::Connect, 1122, "与数据库连接失败，启动失败！\r这个文件不是数据库文件。\rORA-1122 描述", 1, false },
        { ErrKind::Close, 3114, "关闭数据库出错！系统非正常退出！", 1, false },
        { ErrKind::LogWrite, 76, "ECM002ORA-76 描述", 1, false },
        { ErrKind::Select, 54, "E该记录已经被锁定!", 2, false },
        { ErrKind::Execute, -1, "ECM012ORA--1 描述", 2, false },
        // The database's storage: said as it is, and no reconnect offered (a full disk stays full).
        { ErrKind::Execute, 1237,
            "E数据库文件所在的磁盘已满。这次的修改没有保存，已保存的数据不受影响。\rORA-1237 描述", 2, false },
        { ErrKind::Execute, 16000,
            "E数据库文件不能写入（文件只读，或者没有写的权限）。这次的修改没有保存，已保存的数据不受影响。\rORA-16000 "
            "描述",
            2, false },
        { ErrKind::Select, 1115, "E读数据库文件时磁盘出错。\rORA-1115 描述", 2, false },
        { ErrKind::Select, 1578, "E数据库文件已损坏。\rORA-1578 描述", 2, false },
        { ErrKind::Execute, 1116,
            "E数据库文件已经不在程序打开它时的位置（被删除、改名或被另一个文件替换）。请退出程序，把数据库文件放回原处"
            "后"
            "再启动。这次的修改没有保存，已保存的数据不受影响。\rORA-1116 描述",
            2, false },
    };
    TestProgramFolder folder;
    for (const Case& c : cases) {
        // The label "364" stands for the case that has no message to print.
        SCOPED_TRACE(c.message ? c.message : "364");
        ScriptedMessages messages;
        QFile::remove(LogFileName());
        ClearErrorRecord();
        // A value no run-time error sets. Finding -1 again at the end shows that such a report
        // leaves the server's code alone.
        gOraCode = -1;
        // A run-time error goes into its own record and leaves gErrKind at None, which is how the
        // reporter tells it from a database failure.
        if (c.kind == ErrKind::None)
            SetRuntimeError(c.code, QStringLiteral("描述 %1").arg(c.code), QStringLiteral("frmTest"));
        else
            FillErrorRecord(c.kind, c.code, QStringLiteral("ORA-%1 描述").arg(c.code), QStringLiteral("LIB_DB_Test"));
        EXPECT_EQ(ShowDbError(), c.result);
        EXPECT_EQ(messages.arguments(), c.message ? QStringList { QString::fromUtf8(c.message) } : QStringList());
        const QStringList log = logTexts();
        EXPECT_EQ(log.size(), c.logLines);
        if (!log.isEmpty()) {
            EXPECT_TRUE(log[0].contains(QStringLiteral("描述"))) << log[0].toStdString();
        }
        expectRecordCleared(c.kind == ErrKind::None ? -1 : c.code);
    }
}

TEST(ErrorReporter, ConstraintNamesChooseTheMessage)
{
    // Each text goes through both functions, whatever its error number, so the general ECM010 and
    // ECM011 are checked too. PK_ASORD_CATA is also the beginning of PK_ASORD_CATA_DETL, and the
    // two must not be confused. In a foreign key the record named last decides:
    // FK_LEND_REFERENCE_ITEM speaks of the item, and FK_MARC_REFERENCE_READER of the reader, not
    // the MARC.
    struct Case
    {
        const char* description;
        const char* unique;
        const char* referenced;
    } cases[] = {
        { "ORA-00001: UNIQUE CONSTRAINT (LIB.PK_ASORD_CATA) VIOLATED", "E征订目录重复!", "ECM011" },
        { "ORA-00001: UNIQUE CONSTRAINT (LIB.PK_ASORD_CATA_DETL) VIOLATED", "E征订号重复!", "ECM011" },
        { "ORA-00001: UNIQUE CONSTRAINT (LIB.PK_READER) VIOLATED", "E读者证件号重复!", "E该读者已经被相关记录引用!" },
        { "ORA-02292: (LIB.FK_LEND_REFERENCE_ITEM) CHILD RECORD FOUND", "ECM010", "E该财产已经被相关记录引用!" },
        { "ORA-02292: (LIB.FK_ITEM_REFERENCE_LEND) CHILD RECORD FOUND", "ECM010", "ECM011" },
        { "ORA-02292: (LIB.FK_ITEM_REFERENCE_CALL_NO) CHILD RECORD FOUND", "ECM010", "E该索书号已经被相关记录引用!" },
        { "ORA-02292: (LIB.FK_REF_MARC) CHILD RECORD FOUND", "ECM010", "E该MARC已经被相关记录引用!" },
        { "ORA-02292: (LIB.FK_MARC_REFERENCE_READER) CHILD RECORD FOUND", "ECM010", "E该读者已经被相关记录引用!" },
    };
    for (const Case& c : cases) {
        const QString d = QString::fromUtf8(c.description);
        EXPECT_EQ(UniqueKeyMessage(d), QString::fromUtf8(c.unique)) << c.description;
        EXPECT_EQ(ReferencedRecordMessage(d), QString::fromUtf8(c.referenced)) << c.description;
    }
}

TEST(ErrorReporter, TheReportBringsTheDefaultPointerBack)
{
    TestProgramFolder folder;
    ScriptedMessages messages;
    SetWaitCursor();
    // Qt stacks override cursors, so taking one off may leave another below it. overrideCursor()
    // is null only when the stack is empty.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ReportRuntimeError(RuntimeErr::Overflow, QStringLiteral("overflow"), QStringLiteral("frmTest"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ErrorReporter, AKilledPostgresSessionIsReconnected)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    TestDatabase database(TestBackend::Postgres);
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    ASSERT_TRUE(database.connectProgram()) << gErrDesc.toStdString();
    // The cast holds because the database was opened as Postgres. The process id identifies the
    // session, both for ending it and for recognizing a new one.
    const int pid = static_cast<db::PgConnection&>(gOraDatabase->connection()).backendPid();
    // The program's session is the workstations' role's: the superuser ends it.
    QString error;
    auto killer = db::Connection::open(database.superuserConnectInfo(), &error);
    ASSERT_TRUE(killer) << error.toStdString();
    ASSERT_TRUE(killer->exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));

    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    ResultShape rs;
    // The server ended the session unnoticed by the program; this first statement afterwards finds
    // out and fails with 3113.
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT msg_id FROM msg_mst"), rs), -1);
    EXPECT_EQ(gOraCode, 3113);
    EXPECT_FALSE(ShowDbError());
    // The server itself is still up, so the reconnect works at the first attempt and no retry
    // question follows.
    EXPECT_EQ(messages.arguments(), (QStringList { kLostQuestion, kReconnected }));
    const QStringList log = logTexts();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(QLatin1String("ORA-03113"))) << log[0].toStdString();
    EXPECT_EQ(log[1], QStringLiteral("SELECT msg_id FROM msg_mst")); // the failed statement, not the probe
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT msg_id FROM msg_mst"), rs), 0) << gErrDesc.toStdString();
    // Another process id proves a new session rather than the old one still answering.
    EXPECT_NE(static_cast<db::PgConnection&>(gOraDatabase->connection()).backendPid(), pid);
}

// A file spoiled under the open connection is said to be damaged, with its name: reconnecting to it would
// find the same file. Once the file is back the next statement reads it.
TEST(ErrorReporter, ASpoiledSqliteFileIsNamedAndNotReconnected)
{
    TestDatabase database;
    ASSERT_TRUE(database.connectProgram()) << gErrDesc.toStdString();
    const QString file = database.folder().filePath(QStringLiteral("ostrel.db"));
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The good bytes are kept in memory to put the file back at the end.
    const QByteArray good = original.readAll();
    original.close();
    // Writes into the existing file instead of replacing it, so the program's open connection
    // meets the new bytes. A replaced file is a different failure with its own message.
    auto overwrite = [&file](const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // The size stays the same; only the content is no longer a database.
    overwrite(QByteArray(good.size(), 'x'));

    ScriptedMessages messages;
    ResultShape rs;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT * FROM circ_rule"), rs), -1);
    EXPECT_EQ(gOraCode, 1578) << gErrDesc.toStdString();
    EXPECT_FALSE(ShowDbError());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(
        messages.last().text.startsWith(QStringLiteral("数据库文件“%1”已损坏。").arg(QDir::toNativeSeparators(file))))
        << messages.last().text.toStdString();
    EXPECT_TRUE(messages.last().text.contains(file)) << messages.last().text.toStdString();
    // A single Ok button means that no reconnect is offered.
    EXPECT_EQ(messages.last().buttons, PromptButtons::Ok);
    overwrite(good);
    // No LIB_DB_Connect comes in between: the connection that reported the damage reads the
    // restored file.
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT msg_id FROM msg_mst"), rs), 0) << gErrDesc.toStdString();
    EXPECT_GT(rs.recordCount(), 0);
}

// A database on the shared server that takes no writes (a standby, or one set read-only) is named on its
// server, never called a file.
TEST(ErrorReporter, AReadOnlyServerDatabaseIsNamedOnItsServer)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    TestDatabase database(TestBackend::Postgres);
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    ASSERT_TRUE(database.connectProgram()) << gErrDesc.toStdString();
    // The setting applies to this session's later transactions, which makes the server refuse
    // writes as a read-only one would, without touching the database for others.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("SET default_transaction_read_only = on"), 0), 0) << gErrDesc.toStdString();
    ScriptedMessages messages;
    // Each value is set to itself, so the data would stay the same even if the server accepted the
    // statement.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = sys_para_value"), 0), -1);
    EXPECT_EQ(gOraCode, 16000) << gErrDesc.toStdString();
    ShowDbError();
    ASSERT_EQ(messages.count(), 1);
    // The path of the address starts with a slash, which mid(1) drops: "/name" becomes "name", the
    // form the message uses.
    const QUrl uri(TestPostgresUri());
    EXPECT_TRUE(messages.last().text.contains(
        QStringLiteral("数据库服务器 %1 上的数据库“%2”只能读，不能写入").arg(uri.host(), uri.path().mid(1))))
        << messages.last().text.toStdString();
    EXPECT_FALSE(messages.last().text.contains(QStringLiteral("数据库文件"))) << messages.last().text.toStdString();
    // Ends the session that was made read-only; gOraDatabase is global and would otherwise hand it
    // on to the next test.
    gOraDatabase.reset();
}
