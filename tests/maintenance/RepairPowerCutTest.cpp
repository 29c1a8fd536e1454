// The property-number repair job through a power cut, judged by the system calls the real program made
// (CallsPowerCut): the program folder (the database, its log, TMP with the success log and its mark)
// rebuilt as a cut at each sync point could leave it, under both rules of when a new name lasts. At every
// state the success log, settled by the run's mark, names exactly the copies the database holds
// converted; a sample of the states (at most CutAndRunAgain's reruns, spread evenly: each run again costs
// a second or more) is run again to its end, and between them the logs then name every copy once.
#include "MaintenanceTestSupport.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/SysEnvironment.h"
#include "core/SysParams.h"
#include "platform/files/JobLogs.h"
#include "platform/text/Gbk.h"
#include "support/CallsPowerCut.h"
#include "support/ChildJobs.h"
#include "support/ChildWorkstation.h"
#include "support/CutDatabases.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace repair_by_calls {

// The property-number job through its window in a program of its own on the program folder given, to its end: Yes where
// a question offers it.
OSTREL_CHILD_JOB(RepairPropNosToItsEnd)
{
    qputenv("OSTREL_HOME", arguments.value(0).toUtf8());
    if (!StartChildProgram())
        return 1;
    RunPropNoJobInWindow(PromptAnswer::Yes);
    LIB_DB_Close();
    return 0;
}

// The lines of a log its run wrote whole: not a last line the cut left without its end, nor one a later
// run ended as cut short.
QStringList logLines(const QString& path)
{
    QFile f(path);
    QList<QByteArray> bytes = f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
    if (!bytes.isEmpty())
        bytes.removeLast(); // empty, or cut short
    QStringList lines;
    for (QByteArray& line : bytes)
        if (line.endsWith('\r') && line.size() > 1 && !JobLog::IsCutShort(line.chopped(1)))
            lines << gbk::decode(line.chopped(1));
    return lines;
}

// The logs in the folder, for a failure's message.
std::string filesIn(const QString& folder)
{
    std::string all;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir.filePath(name));
        all += "== " + name.toStdString() + "\n"
            + (f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()).toStdString() : std::string()) + "\n";
    }
    return all;
}

class RepairPowerCut : public ProgramOnBackendTest
{
};

TEST_P(RepairPowerCut, TheSuccessLogNamesWhatTheDatabaseHoldsAndARunAgainConvertsEachCopyOnce)
{
    if (const QString why = CutAndRunAgain::Unavailable(GetParam() == TestBackend::Sqlite); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    constexpr int kCopies = 70; // two slices
    QStringList values;
    QStringList all;
    for (int i = 1; i <= kCopies; ++i) {
        values << QStringLiteral("('ab%1', 'B%1')").arg(i, 2, 10, QChar(u'0'));
        all << QStringLiteral("AB%1").arg(i, 2, 10, QChar(u'0'));
    }
    execute(QStringLiteral("INSERT INTO indi_acct (prop_no, bar_code) VALUES ") + values.join(u','));
    const QString tmp = QDir::cleanPath(GetSysInfo(13).toString());
    const QString databaseFile = database->sqliteFile();
    const char* const converted = "SELECT prop_no FROM indi_acct WHERE prop_no = UPPER(prop_no)";
    QStringList heldAtCut;
    CutAndRunAgain run;
    run.job = QStringLiteral("RepairPropNosToItsEnd");
    run.arguments = { database->folder().path() };
    run.atCut = [&](const CallsPowerCut::State&, const CutAndRunAgain::There& there) {
        heldAtCut = SelectAfterCut(there(databaseFile), converted);
        const QString log = there(tmp + QStringLiteral("/success.txt"));
        const QStringList lines = logLines(log);
        if (!JobLog::LeftUnfinished(log)) {
            EXPECT_EQ(ConvertedNamedIn(lines), heldAtCut) << "a finished log names what the database holds";
            return heldAtCut.size() < kCopies;
        }
        EXPECT_TRUE(QFileInfo::exists(log)) << "a mark without its log";
        const QStringList mark = SelectAfterCut(there(databaseFile), "SELECT last_key FROM job_run_mark");
        const int marked = mark.isEmpty() ? 0 : mark[0].section(u' ', 0, 0).toInt();
        EXPECT_EQ(ConvertedNamedIn(lines.mid(0, marked)), heldAtCut)
            << "settled by the run's mark, the log names what the database holds";
        return true;
    };
    run.afterRun = [&](const CallsPowerCut::State&, const CutAndRunAgain::There& there) {
        EXPECT_EQ(SelectAfterCut(there(databaseFile), converted), all) << "every copy converted";
        const QDir logs(there(tmp));
        QStringList named;
        for (const QString& name : logs.entryList({ QStringLiteral("success*.txt") }, QDir::Files)) {
            EXPECT_FALSE(JobLog::LeftUnfinished(logs.filePath(name))) << name.toStdString() << " settled";
            named += ConvertedNamedIn(logLines(logs.filePath(name)));
        }
        named.sort();
        EXPECT_EQ(named, all) << "between them the logs name every copy once\n" << filesIn(there(tmp));
    };
    EXPECT_GT(run.overProgram(database->folder().path(), tmp), kCopies / 8);
}

OSTREL_BOTH_BACKENDS(RepairPowerCut);

} // namespace repair_by_calls
