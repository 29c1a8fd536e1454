// The run every bulk MARC job shares, with work of its own: failed records are logged, counted and
// named at the end; the engine's reporter is given back; a run that stops on close ends early.
#include "marctools/MarcJobRun.h"
#include "marc/MarcErrors.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "support/ScriptedMessages.h"
#include "support/TestProgramFolder.h"

#include <QDialog>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Pads to ten digits with zeros in base 10, so 2 becomes 0000000002, the form the messages and the
// log are checked for.
QString recno(int i)
{
    return QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0'));
}

// Gives each test a plain dialog with a button and a progress bar to run a job on, and a reporter
// of its own in place before the run begins.
class JobRun : public ::testing::Test
{
protected:
    JobRun()
    {
        // The window's title is the job name that the log lines and the stop message begin with.
        window.setWindowTitle(QStringLiteral("测试任务"));
        button = new QPushButton(&window);
        bar = new QProgressBar(&window);
        window.show();
        // Installed before a run exists, so each run has a reporter to replace and give back.
        // Clearing both error states keeps one report from leaking into the next.
        SetMarcErrorReporter([this] {
            outside << gErrDesc;
            ClearRuntimeError();
            ClearErrorRecord();
        });
    }
    // The reporter captures this fixture, so it is removed before the members it writes to are
    // destroyed.
    ~JobRun() override { SetMarcErrorReporter(nullptr); }

    TestProgramFolder folder;
    ScriptedMessages messages;
    QDialog window;
    // Owned by the window, which deletes its children. The same holds for the progress bar.
    QPushButton* button;
    QProgressBar* bar;
    QStringList outside; // reports that reached the reporter the run replaced
};

TEST_F(JobRun, FailedRecordsAreLoggedCountedAndNamedAndTheRunGoesOn)
{
    MarcJobRun run(&window, { button }, bar);
    run.begin();
    EXPECT_FALSE(button->isEnabled());
    QList<int> seen;
    run.startRecords(5, [&](int done, int, const QString&) { seen << done; });
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(run.runRecord(recno(i), [i]() -> short {
            // Records 1, 3 and 5 succeed while 2 and 4 raise an error, hence the count of 2 and
            // the two numbers named in the message. runRecord still returns true for a failed
            // record, so the loop goes on.
            if (i % 2 == 1)
                return 0;
            RaiseMarcError(QStringLiteral("work"), QStringLiteral("第%1条出错").arg(i));
            ReportMarcError();
            return -1;
        }));
    }
    EXPECT_EQ(run.finish(), 2);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(bar->value(), 5);
    EXPECT_EQ(seen.last(), 5);
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("EBM0102条记录（0000000002、0000000004）") });
    const QString log = TodaysLogLines().join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("测试任务：记录0000000002没有处理：work: 第2条出错"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("0000000004"))) << log.toStdString();
    // During the run the two reports went to the run's own reporter. Only the report made after
    // finish() arrives here.
    EXPECT_TRUE(outside.isEmpty());
    ReportMarcError();
    EXPECT_EQ(outside.size(), 1) << "the reporter is given back";
}

// Two ways to fail without calling the reporter: returning -1 with the error record filled, and
// throwing. Both are counted, and the error text is cleared by the end so that it cannot be taken
// for a later record's.
TEST_F(JobRun, AFailureLeftInTheErrorRecordOrThrownCountsAsTheRecords)
{
    MarcJobRun run(&window, { button }, bar);
    run.begin();
    run.startRecords(2);
    run.runRecord(recno(1), [] {
        FillErrorRecord(ErrKind::Execute, 1, QStringLiteral("ORA-00001: refused"), QStringLiteral("LIB_DB_Execute"));
        return short(-1);
    });
    run.runRecord(recno(2), []() -> short { throw std::runtime_error("bad"); });
    EXPECT_EQ(run.finish(), 2);
    EXPECT_TRUE(gErrDesc.isEmpty());
    EXPECT_TRUE(TodaysLogLines().join(u'\n').contains(QStringLiteral("ORA-00001: refused")));
}

// A full disk fails every record after the first as well: the run ends there, says what happened, and
// counts the records not reached as undone.
TEST_F(JobRun, AFullDiskEndsTheRunWithItsOwnBox)
{
    MarcJobRun run(&window, { button }, bar);
    run.begin();
    run.startRecords(3);
    EXPECT_TRUE(run.runRecord(recno(1), [] { return short(0); }));
    // False tells the caller to stop its loop. Record 3 is never handed over, so it appears in the
    // totals as not processed.
    EXPECT_FALSE(run.runRecord(recno(2), [] {
        FillErrorRecord(ErrKind::Execute, 1237,
            QStringLiteral("ORA-01237: cannot extend the database file /lib/ostrel.db: the disk is full"),
            QStringLiteral("LIB_DB_Execute"));
        ReportMarcError();
        return short(-1);
    }));
    EXPECT_EQ(run.finish(), 1);
    // Two boxes in order: the disk error with the database file's path, then the run's summary,
    // whose 1 done, 1 failed and 1 not reached add up to the 3 announced.
    ASSERT_EQ(messages.count(), 2);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(QStringLiteral("数据库文件所在的磁盘已满。")))
        << messages.shown()[0].text.toStdString();
    EXPECT_TRUE(messages.shown()[0].text.contains(QStringLiteral("/lib/ostrel.db")));
    // Stopped, never "processing ended": why, where, and the one done, the one failed, the one not reached.
    EXPECT_EQ(messages.arguments().value(1),
        QStringLiteral(
            "E测试任务已停止（数据库文件所在的磁盘已满），停在记录0000000002。共3条记录：已处理1条，出错1条，"
            "1条没有处理。详细信息已写入日志。"));
    EXPECT_TRUE(TodaysLogLines().join(u'\n').contains(messages.texts().value(1)));
}

TEST_F(JobRun, ACleanRunShowsOnlyItsOwnEndMessage)
{
    MarcJobRun run(&window, { button }, bar);
    run.begin();
    run.startRecords(2);
    run.runRecord(recno(1), [] { return short(0); });
    run.runRecord(recno(2), [] { return short(1); }); // nothing to do is no failure
    // The message given to finish() is shown only because nothing failed and nothing stopped the
    // run.
    EXPECT_EQ(run.finish(QStringLiteral("ICM300")), 0);
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("ICM300") });
}

TEST_F(JobRun, ARunThatStopsOnCloseEndsAfterTheRecordInHandAndNeverReportsSuccess)
{
    MarcJobRun run(&window, { button }, bar, MarcJobRun::OnClose::StopsRun);
    int asked = 0;
    QObject::connect(&run, &MarcJobRun::stopAsked, [&asked] { ++asked; });
    run.begin();
    run.startRecords(4);
    int worked = 0;
    for (int i = 1; i <= 4; ++i) {
        const bool goOn = run.runRecord(recno(i), [&] {
            ++worked;
            if (i == 2) {
                // The close comes from inside record 2's work. That work still completes and
                // counts as done, and runRecord then returns false, so records 3 and 4 are left
                // over.
                window.close();
                window.close(); // asked once is enough
            }
            return short(0);
        });
        if (!goOn)
            break;
    }
    EXPECT_EQ(worked, 2);
    // Two close requests give one stopAsked signal.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isVisible()) << "the close waits for the run";
    // The success message passed in is replaced by the stop message, and the close that was held
    // back takes effect by the time finish() returns.
    run.finish(QStringLiteral("ICM302"));
    EXPECT_EQ(messages.arguments(),
        QStringList {
            QStringLiteral("E测试任务已停止（窗口已关闭），停在记录0000000002。共4条记录：已处理2条，出错0条，"
                           "2条没有处理。详细信息已写入日志。") });
    EXPECT_FALSE(window.isVisible());
}

} // namespace
