// ostrel-sysadmin itself, run as a user runs it, each run a process of its own (offscreen, driven by a
// script through OSTREL_TEST_SCRIPT): a login, a save and the menu's exit; a refused login left by the
// exit link; a start on a database another program holds. Every run ends by itself, with its exit code
// and without a signal or a sanitizer's report, and leaves its database closed whole.
#include "core/PasswordHash.h"
#include "core/SysEnvironment.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

struct ProgramRun
{
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString out;
    QString err;
};

std::ostream& operator<<(std::ostream& os, const ProgramRun& run)
{
    return os << "exit " << run.code << (run.status == QProcess::CrashExit ? " (crashed)" : "") << "\n--- out:\n"
              << run.out.toStdString() << "--- err:\n"
              << run.err.toStdString();
}

// Runs the program on the folder, its steps given by the script.
ProgramRun runProgram(const TestDatabase& database, const QStringList& script)
{
    QTemporaryDir scratch;
    const QString scriptFile = scratch.filePath(QStringLiteral("script.txt"));
    QFile file(scriptFile);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.join(u'\n').toUtf8());
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OSTREL_HOME"), database.folder().path());
    env.insert(QStringLiteral("OSTREL_TEST_SCRIPT"), scriptFile);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The user's settings and registry stay the user's.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    // A leak is not what is looked at here; any other report of the sanitizers is.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.contains(QLatin1String("detect_leaks")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(OSTREL_SYSADMIN_PROGRAM), {});
    program.closeWriteChannel();
    ProgramRun run;
    run.ended = program.waitForFinished(300000);
    if (!run.ended) {
        program.kill();
        program.waitForFinished(10000);
    }
    run.status = program.exitStatus();
    run.code = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

// The run ended by itself with the code, and nothing (a sanitizer, the C library) reported a fault.
void expectCleanEnd(const ProgramRun& run, int code)
{
    EXPECT_TRUE(run.ended) << run;
    EXPECT_EQ(run.status, QProcess::NormalExit) << run;
    EXPECT_EQ(run.code, code) << run;
    for (const char* fault : { "AddressSanitizer", "runtime error:", "double free", "corrupted", "Segmentation" })
        EXPECT_FALSE(run.err.contains(QLatin1String(fault))) << fault << "\n" << run;
}

// The embedded database after the run: whole, and closed (its last connection folds the log in and
// removes it).
void expectClosedWhole(const TestDatabase& database)
{
    if (database.backend() != TestBackend::Sqlite)
        return;
    EXPECT_FALSE(QFile::exists(database.sqliteFile() + QStringLiteral("-wal"))) << "the log is left over";
    auto conn = database.openConnection();
    ASSERT_NE(conn, nullptr);
    db::RowSet rs;
    ASSERT_TRUE(conn->query(QStringLiteral("PRAGMA integrity_check"), rs)) << conn->lastError().toStdString();
    EXPECT_EQ(rs.rows.value(0).value(0).toString(), QStringLiteral("ok"));
}

QString stored(const TestDatabase& database, const QString& sql)
{
    auto conn = database.openConnection();
    if (!conn)
        return QStringLiteral("<no connection>");
    db::RowSet rs;
    if (!conn->query(sql, rs))
        return conn->lastError();
    return rs.rows.value(0).value(0).toString();
}

// A fresh database of the backend with ROOT (password "pw"), the program's ostrel.ini beside it, and
// no connection of the test's left open.
class ProgramProcessTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto conn = database->openConnection();
        ASSERT_NE(conn, nullptr);
        ASSERT_TRUE(conn->exec(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code1, code2, "
                                              "wkr_flag) VALUES ('ROOT', ?, 'ROOT', '6', '1', '1')"),
            { HashPassword(QStringLiteral("pw")) }))
            << conn->lastError().toStdString();
        conn.reset();
        ASSERT_TRUE(WriteConfigFile(
            database->folder().path(), QStringLiteral("TEST"), database->connectInfo().dsn, QString(), QString()));
    }
};

const QStringList kLogin = { "focus cboUser", "type root", "key Return", "focus txtPwd", "type pw", "key Return" };

} // namespace

TEST_P(ProgramProcessTest, ALoginASaveAndTheMenusExitEndTheProgramWithItsDatabaseClosed)
{
    const ProgramRun run = runProgram(*database,
        kLogin
            + QStringList { "window frmMain", "command mnuSystemBaseParam", "window frmBaseParam",
                "click txtBaseParam_1", "key Ctrl+A", "type City Library", "command Save", "command mnuExit",
                "answer Ok" });
    expectCleanEnd(run, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("step 15: answer Ok"))) << run;
    EXPECT_EQ(stored(*database, QStringLiteral("SELECT count(*) FROM sys_comm_para WHERE sys_para_value = 'City Library'")),
        QStringLiteral("1"));
    expectClosedWhole(*database);
}

TEST_P(ProgramProcessTest, ARefusedLoginLeftByTheExitLinkEndsTheProgramWithItsDatabaseClosed)
{
    const ProgramRun run = runProgram(*database,
        { "focus cboUser", "type root", "key Return", "focus txtPwd", "type wrong", "key Return", "answer Ok",
            "click lblExit", "answer Ok" });
    expectCleanEnd(run, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("step 9: answer Ok"))) << run;
    expectClosedWhole(*database);
}

// Another program holds the database while the program starts: the embedded database kept to itself,
// a table the start reads locked on the server. The start says so and ends with code 1.
TEST_P(ProgramProcessTest, AStartOnADatabaseAnotherProgramHoldsEndsWithItsMessage)
{
    auto holder = database->openConnection();
    ASSERT_NE(holder, nullptr);
    if (GetParam() == TestBackend::Sqlite) {
        ASSERT_TRUE(holder->execScript(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; BEGIN IMMEDIATE; "
                                                      "UPDATE lib_worker SET wkr_name = wkr_name; COMMIT;")));
    } else {
        ASSERT_TRUE(holder->begin());
        ASSERT_TRUE(holder->execScript(QStringLiteral("LOCK TABLE sys_comm_para, msg_mst IN ACCESS EXCLUSIVE MODE")));
    }
    // The embedded database refuses the connection (one box); the server's locked table fails the first
    // reading of the start (its report, then the start's failure).
    const QStringList answers = GetParam() == TestBackend::Sqlite ? QStringList { "answer Ok" }
                                                                   : QStringList { "answer Ok", "answer Ok" };
    const ProgramRun run = runProgram(*database, answers);
    expectCleanEnd(run, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("message: "))) << run;
    if (GetParam() == TestBackend::Postgres) {
        ASSERT_TRUE(holder->rollback());
    }
    holder.reset();
    expectClosedWhole(*database);
}

OSTREL_BOTH_BACKENDS(ProgramProcessTest);
