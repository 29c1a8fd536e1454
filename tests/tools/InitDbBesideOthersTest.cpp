// The tool as a process among others: its first set-up and its re-run end by themselves, on both
// backends, with nothing a sanitizer reports; beside another program that is changing ostrel.ini, or
// putting one of the program's files in place, it waits for that program and keeps what it wrote.
#include "InitDb.h"
#include "ToolRuns.h"

#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "platform/files/SharedFileLock.h"
#include "platform/profile/PrivateProfile.h"
#include "support/ChildJobs.h"
#include "support/FileProbes.h"
#include "support/TestDatabase.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The tool started with the environment given and nothing on its standard input.
class ToolProcess
{
public:
    ToolProcess(const QStringList& arguments, const QMap<QString, QString>& environment)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "OSTREL_HOME", "OSTREL_ROOT_PASSWORD", "OSTREL_DB_PASSWORD" })
            env.remove(QString::fromLatin1(name));
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(OSTREL_INITDB_PROGRAM), arguments);
        m_process.closeWriteChannel();
    }
    bool running() { return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(20); }
    // Ends the tool at once, as a kill -9 would.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // Waits for the end: true when the tool ended by itself with code 0 and nothing reported a fault.
    bool endedCleanly()
    {
        const bool ended = m_process.waitForFinished(180000);
        m_err = QString::fromLocal8Bit(m_process.readAllStandardError());
        if (!ended || m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
            return false;
        for (const char* fault : { "AddressSanitizer", "runtime error:", "double free", "corrupted" })
            if (m_err.contains(QLatin1String(fault)))
                return false;
        return true;
    }
    QString report() const
    {
        return QStringLiteral("exit %1%2\n%3")
            .arg(m_process.exitCode())
            .arg(m_process.exitStatus() == QProcess::CrashExit ? QStringLiteral(" (crashed)") : QString())
            .arg(m_err);
    }

private:
    QProcess m_process;
    QString m_err;
};

// Lets the other program go on once the tool has come to the file (it reads the lock the other holds,
// to see whether it is stale), or once the tool has ended without coming to it.
void releaseWhenTheToolComesToTheLock(ToolProcess& tool, ChildProgram& other, const QString& file)
{
    FileOpenWatch watch({ SharedFileLockPath(file) });
    ASSERT_TRUE(watch.ok());
    while (tool.running() && watch.opened().isEmpty())
        QThread::msleep(10);
    other.go();
}

QString iniValue(const QString& folder, const QString& section, const QString& key)
{
    return PrivateProfile(QDir(folder).filePath(QStringLiteral("ostrel.ini"))).value(section, key);
}

} // namespace

TEST(InitDbTool, AFirstSetUpAndAReRunEndByThemselvesOnBothBackends)
{
    {
        SCOPED_TRACE("SQLite");
        TestProgramFolder folder;
        const QMap<QString, QString> home { { "OSTREL_HOME", folder.path() }, { "OSTREL_ROOT_PASSWORD", "first" } };
        ToolProcess first({ QStringLiteral("--dsn"), QStringLiteral("lib.db") }, home);
        EXPECT_TRUE(first.endedCleanly()) << first.report().toStdString();
        ToolProcess again({}, home);
        EXPECT_TRUE(again.endedCleanly()) << again.report().toStdString();
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("lib.db-wal")))) << "the log is left over";
    }
    PasswordRole role;
    if (!role.unusable().isEmpty())
        GTEST_SKIP() << role.unusable().toStdString();
    SCOPED_TRACE("PostgreSQL");
    TestProgramFolder folder;
    const QMap<QString, QString> home { { "OSTREL_HOME", folder.path() }, { "OSTREL_ROOT_PASSWORD", "first" },
        { "OSTREL_DB_PASSWORD", role.password() } };
    ToolProcess first({ QStringLiteral("--dsn"), role.uri() }, home);
    EXPECT_TRUE(first.endedCleanly()) << first.report().toStdString();
    ToolProcess again({}, home);
    EXPECT_TRUE(again.endedCleanly()) << again.report().toStdString();
}

// A first set-up killed at moments spread over its run, up to its last steps: whatever it left, the
// folder never holds an ostrel.ini that names no database (the next start would refuse it, and the run
// script would not run the tool again), and the tool run again sets the folder up with no hand.
TEST(InitDbTool, AFirstSetUpKilledAtAnyMomentLeavesAFolderTheNextRunSetsUp)
{
    qint64 wholeRunMs = 0;
    {
        TestProgramFolder folder;
        QElapsedTimer clock;
        clock.start();
        ToolProcess whole({ QStringLiteral("--dsn"), QStringLiteral("lib.db") },
            { { "OSTREL_HOME", folder.path() }, { "OSTREL_ROOT_PASSWORD", "first" } });
        ASSERT_TRUE(whole.endedCleanly()) << whole.report().toStdString();
        wholeRunMs = clock.elapsed();
    }
    // An older version's set-up killed between making the file and saving it left it empty: as none.
    const QList<double> moments { -1, 0.2, 0.4, 0.6, 0.75, 0.85, 0.9, 0.95, 0.98 };
    for (const double moment : moments) {
        SCOPED_TRACE(moment);
        TestProgramFolder folder;
        const QString ini = folder.filePath(QStringLiteral("ostrel.ini"));
        const QMap<QString, QString> home { { "OSTREL_HOME", folder.path() }, { "OSTREL_ROOT_PASSWORD", "first" } };
        if (moment < 0) {
            folder.writeFile(QStringLiteral("ostrel.ini"), QByteArray());
        } else {
            ToolProcess killed({ QStringLiteral("--dsn"), QStringLiteral("lib.db") }, home);
            QThread::msleep(qMax<qint64>(1, qint64(double(wholeRunMs) * moment)));
            killed.kill();
            if (QFileInfo::exists(ini)) {
                EXPECT_GT(QFileInfo(ini).size(), 0) << "an ostrel.ini is never left empty";
                if (QFileInfo(ini).size() > 0) {
                    EXPECT_EQ(
                        iniValue(folder.path(), QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER")).isEmpty(),
                        false);
                }
            }
        }
        // What scripts/run does: the tool again when no ostrel.ini holds anything, then the program.
        if (QFileInfo(ini).size() == 0) {
            ToolProcess again({ QStringLiteral("--dsn"), QStringLiteral("lib.db") }, home);
            EXPECT_TRUE(again.endedCleanly()) << again.report().toStdString();
        }
        ASSERT_EQ(GetSysEnvironment(), 0);
        EXPECT_EQ(DatabaseConfigurationProblem(), QString());
        EXPECT_EQ(gDbName, QStringLiteral("lib.db"));
        EXPECT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
        LIB_DB_Close();
        gOraDatabase.reset();
    }
}

// A set-up killed the moment it made a lock file leaves it empty: the next run takes it over and sets the
// folder up, never waits on it and gives up.
TEST(InitDbTool, ALockFileAKilledRunLeftEmptyHoldsNoLaterRun)
{
    TestProgramFolder folder;
    for (const QString& lock : { QStringLiteral("CFG/BM/BaseParam/BM_MarcIDX.ini.lock.next"),
             QStringLiteral("CFG/BM/BaseParam/BM_MarcIDX.ini.lock"), QStringLiteral("ostrel.ini.lock") }) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder.filePath(lock)).absolutePath()));
        folder.writeFile(lock, QByteArray());
    }
    ToolProcess run({ QStringLiteral("--dsn"), QStringLiteral("lib.db") },
        { { "OSTREL_HOME", folder.path() }, { "OSTREL_ROOT_PASSWORD", "first" } });
    EXPECT_TRUE(run.endedCleanly()) << run.report().toStdString();
    EXPECT_FALSE(iniValue(folder.path(), QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER")).isEmpty());
}

// Another program changing ostrel.ini: it has read the file under its lock and writes its change when
// the test lets it go.
OSTREL_CHILD_JOB(ChangeOstrelIni)
{
    const bool changed = ChangePrivateProfile(arguments.value(0), [](PrivateProfile& ini, QString*) {
        ChildJobReady();
        ini.setValue(QStringLiteral("OTHER"), QStringLiteral("KEPT"), QStringLiteral("yes"));
        return true;
    });
    return changed ? 0 : 1;
}

TEST(InitDbTool, AReRunBesideAnotherProgramChangingOstrelIniKeepsBothChanges)
{
    TestProgramFolder folder;
    for (const char* dsn : { "b.db", "a.db" }) {
        InitDbOptions options;
        options.programFolder = folder.path();
        options.dsn = QString::fromLatin1(dsn);
        options.rootPassword = QStringLiteral("first");
        const InitDbResult made = InitializeDatabase(options);
        ASSERT_TRUE(made.ok) << made.message.toStdString();
    }
    const QString ini = folder.filePath(QStringLiteral("ostrel.ini"));
    ChildProgram other(QStringLiteral("ChangeOstrelIni"), { ini });
    ASSERT_TRUE(other.waitReady()) << other.errors().toStdString();

    ToolProcess tool({ QStringLiteral("--dsn"), QStringLiteral("b.db") }, { { "OSTREL_HOME", folder.path() } });
    releaseWhenTheToolComesToTheLock(tool, other, ini);
    EXPECT_TRUE(other.finish()) << other.errors().toStdString();
    EXPECT_TRUE(tool.endedCleanly()) << tool.report().toStdString();
    EXPECT_EQ(iniValue(folder.path(), QStringLiteral("OSTREL"), QStringLiteral("DSN")), QStringLiteral("b.db"));
    EXPECT_EQ(iniValue(folder.path(), QStringLiteral("OTHER"), QStringLiteral("KEPT")), QStringLiteral("yes"));
}

// Another run putting one of the program's files in place: it holds the file's lock, and writes the
// file only when it is still missing.
OSTREL_CHILD_JOB(PutProgramFileInPlace)
{
    const SharedFileLock lock(arguments.value(0));
    if (!lock.held())
        return 1;
    ChildJobReady();
    QFile file(arguments.value(0));
    if (file.exists())
        return 0;
    return file.open(QIODevice::WriteOnly) && file.write("the other run's copy") > 0 ? 0 : 1;
}

TEST(InitDbTool, AProgramFileAnotherRunPutsInPlaceMeanwhileIsKept)
{
    TestProgramFolder folder;
    const InitDbResult made = InitializeDatabase(sqliteOptions(folder.path(), QStringLiteral("first")));
    ASSERT_TRUE(made.ok) << made.message.toStdString();
    const QString help = folder.filePath(QStringLiteral("CFG/sys/ruleedit.txt"));
    ASSERT_TRUE(QFile::remove(help));
    ChildProgram other(QStringLiteral("PutProgramFileInPlace"), { help });
    ASSERT_TRUE(other.waitReady()) << other.errors().toStdString();

    ToolProcess tool({}, { { "OSTREL_HOME", folder.path() } });
    releaseWhenTheToolComesToTheLock(tool, other, help);
    EXPECT_TRUE(other.finish()) << other.errors().toStdString();
    EXPECT_TRUE(tool.endedCleanly()) << tool.report().toStdString();
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the other run's copy"));
}
