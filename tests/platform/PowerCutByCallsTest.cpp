// The program's own files (a file written whole, a job's log and its mark) through a power cut at every
// sync point, judged by the system calls a program of its own made (CallsPowerCut), never by what the
// writers say they did: under both rules of when a new name lasts, with the unsynced writes lost
// together, one at a time, and the last one torn.
#include "platform/files/JobLogs.h"
#include "platform/files/WholeFiles.h"
#include "support/CallsPowerCut.h"
#include "support/ChildJobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace files_by_calls {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray version(int n)
{
    return "[LIB-DATA]\nVERSION=" + QByteArray::number(n) + '\n' + QByteArray(3000 + n * 100, char('a' + n));
}

// Appends a line to a file and waits until it is on the disk: the stand-in for a commit, which the
// program makes only once what it relies on is there.
void commit(const QString& path, const QByteArray& line)
{
    QFile f(path);
    if (f.open(QIODevice::Append)) {
        f.write(line + '\n');
        f.flush();
        ::fsync(f.handle());
    }
}

// The whole lines of the bytes (a last one torn by the cut left out), without their ends.
QByteArrayList lines(QByteArray bytes)
{
    bytes.truncate(bytes.lastIndexOf('\n') + 1);
    bytes.replace('\r', "");
    QByteArrayList list = bytes.split('\n');
    list.removeAll(QByteArray());
    return list;
}

// Writes settings.ini whole three times in the folder given, each time then "committing" what relied on
// the new version (done.txt names it, synced).
OSTREL_CHILD_JOB(WriteWholeThrice)
{
    const QDir folder(arguments.value(0));
    for (int n = 1; n <= 3; ++n) {
        QString why;
        if (!WriteWholeFile(folder.filePath(QStringLiteral("settings.ini")), version(n), &why)) {
            std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
            return 1;
        }
        commit(folder.filePath(QStringLiteral("done.txt")), QByteArray::number(n));
    }
    return 0;
}

// Two runs of a job keeping its log in the folder given (TMP), each naming its records in the log
// before it "commits" them (records.txt, synced), the first run ending, the second one cut off by the
// end of the program, its log left marked.
OSTREL_CHILD_JOB(TwoJobRuns)
{
    const QDir folder(arguments.value(0));
    const QString path = folder.filePath(QStringLiteral("success.txt"));
    for (const char* run : { "a", "b" }) {
        JobLog log;
        QString why;
        if (!log.open(path, &why)) {
            std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
            return 1;
        }
        // The run's first line names it, as the jobs' logs do.
        if (!log.writeDurably("run:" + log.runId().toLatin1() + ':' + run + "\r\n"))
            return 1;
        for (int i = 1; i <= 3; ++i) {
            const QByteArray record = run + QByteArray::number(i);
            if (!log.writeDurably(record + "\r\n"))
                return 1;
            commit(folder.filePath(QStringLiteral("records.txt")), record);
        }
        if (run == std::string_view("a") && !log.finish())
            return 1;
    }
    return 0;
}

// A later run's settle of a kept log: lines added to it (AppendToUnfinished), each followed by a "commit"
// that relies on them being there (records.txt, synced), as the removal of the earlier run's mark does.
OSTREL_CHILD_JOB(SettleAKeptLog)
{
    const QDir folder(arguments.value(0));
    for (int i = 1; i <= 3; ++i) {
        QString why;
        if (!JobLog::AppendToUnfinished(
                folder.filePath(QStringLiteral("kept.txt")), "settled " + QByteArray::number(i) + "\r\n", &why)) {
            std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
            return 1;
        }
        commit(folder.filePath(QStringLiteral("records.txt")), QByteArray::number(i));
    }
    return 0;
}

class PowerCutByCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!CallsPowerCut::Available(&why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(folder.isValid());
    }

    // Runs the child job over the folder under the recorder; the states a cut could leave.
    std::unique_ptr<CallsPowerCut> record(const QString& job)
    {
        auto cut = std::make_unique<CallsPowerCut>(QStringList { folder.path() });
        ChildProgram child(job, { folder.path() }, cut->launcher());
        EXPECT_TRUE(child.finish()) << child.errors().toStdString();
        QString why;
        EXPECT_TRUE(cut->read(&why)) << why.toStdString();
        return cut;
    }

    QTemporaryDir folder;
};

// Whatever the cut, the file is one of its versions whole, and never older than one a commit relied on.
TEST_F(PowerCutByCalls, AFileWrittenWholeIsOneVersionWholeAndNeverOlderThanWhatACommitReliedOn)
{
    {
        QFile f(folder.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(version(0)) > 0);
        QFile done(folder.filePath(QStringLiteral("done.txt")));
        ASSERT_TRUE(done.open(QIODevice::WriteOnly));
    }
    const auto cut = record(QStringLiteral("WriteWholeThrice"));
    ASSERT_GE(cut->syncPoints(), 4) << "a commit at least each time";
    const int states = cut->forEachState([&](const CallsPowerCut::State& state, const QStringList& at) {
        SCOPED_TRACE(state.describe().toStdString());
        const QDir there(at[0]);
        const QByteArray found = contents(there.filePath(QStringLiteral("settings.ini")));
        int which = -1;
        for (int n = 0; n <= 3; ++n)
            if (found == version(n))
                which = n;
        EXPECT_GE(which, 0) << "a version whole: " << found.left(40).toStdString();
        const QByteArrayList done = lines(contents(there.filePath(QStringLiteral("done.txt"))));
        const int reliedOn = done.isEmpty() ? 0 : done.last().toInt();
        EXPECT_GE(which, reliedOn) << "a version a commit relied on is on the disk";
        return !HasFailure();
    });
    EXPECT_GT(states, 9);
}

// Whatever the cut, a log stands beside the records committed, a mark beside its own run's log (never
// beside a finished run's text), and that log names every record its run committed.
TEST_F(PowerCutByCalls, AJobsLogIsOnTheDiskUnderItsNameBeforeAnyRecordItNamesIsCommitted)
{
    {
        QFile f(folder.filePath(QStringLiteral("records.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto cut = record(QStringLiteral("TwoJobRuns"));
    const int states = cut->forEachState([&](const CallsPowerCut::State& state, const QStringList& at) {
        SCOPED_TRACE(state.describe().toStdString());
        const QDir there(at[0]);
        const QByteArrayList committed = lines(contents(there.filePath(QStringLiteral("records.txt"))));
        const QString log = there.filePath(QStringLiteral("success.txt"));
        const QByteArrayList named = lines(contents(log));
        if (!committed.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(log)) << "records committed, no log names them";
        }
        if (JobLog::LeftUnfinished(log)) {
            if (named.isEmpty())
                return !HasFailure();
            const QByteArrayList head = named.first().split(':');
            EXPECT_EQ(head.value(1), JobLog::RunOf(log).toLatin1()) << "the log under the mark is its run's";
            for (const QByteArray& record : committed)
                if (record.left(1) == head.value(2)) {
                    EXPECT_TRUE(named.contains(record)) << record.toStdString() << " committed, not named";
                }
        } else if (!committed.isEmpty() && committed.last().startsWith('b')) {
            ADD_FAILURE() << "the second run never ended and committed " << committed.last().toStdString()
                          << ": its log is no longer marked";
        }
        return !HasFailure();
    });
    EXPECT_GT(states, 12);
}

// Whatever the cut, what a commit relied on having added to a kept log is in that log.
TEST_F(PowerCutByCalls, LinesAddedToAKeptLogAreOnTheDiskBeforeWhatReliesOnThem)
{
    for (const char* name : { "kept.txt", "records.txt" }) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (name == std::string_view("kept.txt"))
            f.write("a run that did not end\r\n");
    }
    const auto cut = record(QStringLiteral("SettleAKeptLog"));
    const int states = cut->forEachState([&](const CallsPowerCut::State& state, const QStringList& at) {
        SCOPED_TRACE(state.describe().toStdString());
        const QDir there(at[0]);
        const QByteArrayList named = lines(contents(there.filePath(QStringLiteral("kept.txt"))));
        EXPECT_EQ(named.value(0), "a run that did not end");
        for (const QByteArray& n : lines(contents(there.filePath(QStringLiteral("records.txt")))))
            EXPECT_TRUE(named.contains("settled " + n)) << n.toStdString() << " relied on a line the log lost";
        return !HasFailure();
    });
    EXPECT_GT(states, 3);
}

} // namespace files_by_calls
