// The index rebuild in batches beside the rest of the system: a run killed in a batch and run again leaves
// every record's index whole; a record another workstation holds is done alone once the batch before it is
// committed; another workstation's save during the run waits at most one batch, and says so.
#include "MarcToolsFixture.h"

#include "core/LibDb.h"
#include "core/LockWaitWord.h"
#include "platform/db/Connection.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marctools/RecordBatches.h"
#include "marctools/RecordJobAccount.h"
#include "marctools/frmRebuiltMarcIDX.h"
#include "support/ChildJobs.h"
#include "support/ChildWorkstation.h"
#include "support/OtherWorkstation.h"
#include "support/RefuseRows.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

constexpr int kRecords = 10;
constexpr int kBatch = 3;

// The tool's run over every bibliographic record in batches of kBatch, every question answered Yes.
// With a number (the third argument) it kills itself at that record of its second batch, the first
// batch committed and the second one open.
OSTREL_CHILD_JOB(RebuildTillKilled)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    messages.answerUnscriptedWith(
        [](const MessagePrompt& box) { return box.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok; });
    RecordBatches::SetBatchRecords(kBatch);
    const int killAt = arguments.value(2).toInt();
    int batches = 0;
    RecordBatches::SetBatchProbe([&](int inBatch) {
        if (inBatch == 1)
            ++batches;
        if (batches == 2 && inBatch == killAt)
            std::raise(SIGKILL);
    });
    frmRebuiltMarcIDX w;
    w.cmdStart_Click();
    return 0;
}

// The tool's run over every bibliographic record in batches of kBatch, held twice until the test says go:
// in its first batch after its first record, and in its third batch after its first record.
OSTREL_CHILD_JOB(RebuildHeldInBatches)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    RecordBatches::SetBatchRecords(kBatch);
    int batches = 0;
    RecordBatches::SetBatchProbe([&](int inBatch) {
        if (inBatch == 1 && (++batches == 1 || batches == 3))
            ChildJobReady();
    });
    frmRebuiltMarcIDX w;
    w.cmdStart_Click();
    return messages.count() == 1 ? 0 : 1; // the question alone: nothing failed
}

class RebuildBatches : public MarcToolsTest
{
protected:
    void SetUp() override
    {
        MarcToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RecordBatches::SetBatchRecords(kBatch);
        for (int i = 0; i < kRecords; ++i)
            numbers << store(fixtureRecord(i % 2 ? "usmarc.iso" : "cnmarc.iso", 0, 0,
                i % 2 ? QStringLiteral("U") : QStringLiteral("C")));
        for (const QString& recno : std::as_const(numbers))
            whole << indexRows(0, recno);
        ASSERT_FALSE(whole.first().isEmpty());
    }
    void TearDown() override
    {
        RecordBatches::SetBatchRecords(0);
        RecordBatches::SetBatchProbe({});
        MarcToolsTest::TearDown();
    }

    // Every record's index as the index definitions now give it, but for a row no term gives ("STALE").
    static void spoilIndexes()
    {
        execute(QStringLiteral("DELETE FROM marc_idx"));
        execute(QStringLiteral("INSERT INTO marc_idx SELECT marc_rec_no, '99', '999a', 'STALE' FROM marc"));
    }
    // The records whose index rows are those their terms give.
    QList<bool> wholeIndexes() const
    {
        QList<bool> result;
        for (int i = 0; i < numbers.size(); ++i)
            result << (indexRows(0, numbers[i]) == whole[i]);
        return result;
    }
    static QList<bool> firstWhole(int n)
    {
        QList<bool> result;
        for (int i = 0; i < kRecords; ++i)
            result << (i < n);
        return result;
    }
    QStringList runTool(const QList<short>& answers)
    {
        messages->clearShown();
        messages->answer(PromptAnswer::Ok); // QBM005
        for (short a : answers)
            messages->answer(a);
        frmRebuiltMarcIDX w;
        QTest::mouseClick(w.cmdStart, Qt::LeftButton);
        EXPECT_EQ(messages->pendingAnswers(), 0) << "every box scripted was shown";
        return messages->texts();
    }
    ChildProgram* startChild(const QString& job, const QStringList& more)
    {
        return new ChildProgram(job, QStringList { database->folder().path(), RecordJobAccount::FolderPath() } + more);
    }

    QStringList numbers;
    QList<QStringList> whole;
};

// Killed at each place of its second batch: the first batch stays whole, nothing of the second one is
// kept; the next run goes on after the first batch's last record (Yes) or does all again (No), and either
// way every record's index is whole at its end, the run's mark gone.
TEST_P(RebuildBatches, ARunKilledInABatchAndRunAgainLeavesEveryIndexWhole)
{
    for (const short answer : { PromptAnswer::Yes, PromptAnswer::No }) {
        for (const int killAt : { 1, kBatch }) {
            SCOPED_TRACE(testing::Message() << "answer " << answer << ", killed at " << killAt);
            spoilIndexes();
            {
                std::unique_ptr<ChildProgram> run(startChild(QStringLiteral("RebuildTillKilled"),
                    { QString::number(killAt) }));
                EXPECT_FALSE(run->finish(300000)) << "killed in its batch: " << run->errors().toStdString();
            }
            EXPECT_EQ(wholeIndexes(), firstWhole(kBatch)) << "the open batch lost whole, the one before kept";
            // A record of the first batch spoilt again: the run that goes on after the mark leaves it.
            execute(QStringLiteral("INSERT INTO marc_idx VALUES ('%1', '99', '999a', 'STALE')").arg(numbers[0]));

            const QStringList shown = runTool({ answer });
            ASSERT_GE(shown.size(), 2);
            EXPECT_TRUE(shown[1].contains(QStringLiteral("在记录%1处停下").arg(numbers[kBatch - 1])))
                << shown[1].toStdString();
            QList<bool> expected = firstWhole(kRecords);
            expected[0] = answer == PromptAnswer::No;
            EXPECT_EQ(wholeIndexes(), expected);
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM job_run_mark")), 0) << "a whole run leaves no mark";
            EXPECT_EQ(shown.size(), 2) << shown.join(u'\n').toStdString();
        }
    }
}

// A record another workstation holds locked (its header, or its text alone, as a client that rewrites the
// text holds it) is not waited for inside the batch: the records before it are committed first (the holder
// then takes their locks at once), then the record is waited for alone and done once the holder lets it go.
TEST_P(RebuildBatches, ARecordHeldElsewhereIsDoneAloneAfterTheBatchBeforeIt)
{
    if (database->backend() != TestBackend::Postgres)
        GTEST_SKIP() << "the embedded database has no row another workstation holds";
    for (const QString table : { "marc", "marc_data" }) {
        SCOPED_TRACE(table.toStdString());
        spoilIndexes();
        OtherWorkstation other(*database);
        ASSERT_TRUE(other.ok());
        const QString lock = QStringLiteral("SELECT 1 FROM %1 WHERE marc_rec_no = '%2' FOR UPDATE").arg(table);
        ASSERT_TRUE(other.hold({ lock.arg(numbers[1]) })) << other.lastError().toStdString();
        other.startCommitWhenProgramWaits({ lock.arg(numbers[0]) + QStringLiteral(" NOWAIT") });
        const QStringList shown = runTool({});
        EXPECT_TRUE(other.finishCommit()) << "the record before the held one free: " << other.lastError().toStdString();
        EXPECT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        EXPECT_EQ(wholeIndexes(), firstWhole(kRecords));
    }
}

// A record whose index rows the database refuses, in the middle of a batch, is undone alone back to its
// former rows, its failure written to the log once; the batch's other records are re-indexed and kept,
// and the run goes on.
TEST_P(RebuildBatches, ARecordWhoseRowsAreRefusedIsUndoneAloneAndItsBatchKept)
{
    spoilIndexes();
    const QStringList spoiled = indexRows(0, numbers[4]);
    for (const QString& sql : RefuseRowsSql(database->backend(), QStringLiteral("marc_idx"), QStringLiteral("INSERT"),
             QStringLiteral("NEW.marc_rec_no = '%1'").arg(numbers[4])))
        ASSERT_EQ(database->setUpAsOwner(sql), QString());
    const qsizetype logFrom = logText().size();
    const QStringList shown = runTool({});
    EXPECT_TRUE(shown.join(u'\n').contains(numbers[4])) << "the failed record named: " << shown.join(u'\n').toStdString();
    const QString logged = logText().mid(logFrom);
    EXPECT_EQ(logged.count(numbers[4]), 1) << logged.toStdString();
    QList<bool> expected = firstWhole(kRecords);
    expected[4] = false;
    EXPECT_EQ(wholeIndexes(), expected);
    EXPECT_EQ(indexRows(0, numbers[4]), spoiled);
}

// A cataloguer's save of a record the run's open batch holds, on another workstation: the save waits for
// that batch's commit, saying so on the window's status bar while it waits, and is through before the
// run's third batch (held open by the test) lets it go; the word goes once the window takes events again.
TEST_P(RebuildBatches, ASaveBesideTheRunWaitsForOneBatchWithAWord)
{
    spoilIndexes();
    std::unique_ptr<ChildProgram> run(startChild(QStringLiteral("RebuildHeldInBatches"), {}));
    ASSERT_TRUE(run->waitReady()) << run->errors().toStdString();
    QStatusBar bar;
    bar.show();
    ShowLockWaitsOn(&bar);
    QStringList words;
    // The word shown: the run's first batch goes on, and commits.
    QObject::connect(&bar, &QStatusBar::messageChanged, [&](const QString& text) {
        words << text;
        if (!text.isEmpty())
            run->go();
    });
    MarcRecord record = LoadMarc(numbers[0]);
    const qsizetype logFrom = logText().size();
    EXPECT_EQ(SaveMarc(record, 0), 0) << "the day's log: " << logText().mid(logFrom).toStdString();
    ShowLockWaitsOn(nullptr);
    EXPECT_EQ(words, QStringList { LockWaitWord() }) << "shown while it waited";
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.currentMessage(), QString()) << "gone once the window takes events";
    ASSERT_TRUE(run->waitReady()) << "the run at its third batch: " << run->errors().toStdString();
    run->go();
    EXPECT_TRUE(run->finish()) << run->errors().toStdString();
    EXPECT_EQ(wholeIndexes(), firstWhole(kRecords));
}

// The window's events wait for each batch's commit: a timer of the program (another window's refresh, a
// message check) never runs inside the run's open transaction, and still runs between batches.
TEST_P(RebuildBatches, NoWindowEventRunsInsideABatch)
{
    spoilIndexes();
    int between = 0;
    int inside = 0;
    QTimer elsewhere;
    elsewhere.setInterval(0);
    QObject::connect(&elsewhere, &QTimer::timeout, [&] {
        ++(gOraDatabase->connection().inTransaction() ? inside : between);
    });
    elsewhere.start();
    const QStringList shown = runTool({});
    elsewhere.stop();
    EXPECT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_EQ(inside, 0);
    EXPECT_GT(between, 0);
    EXPECT_EQ(wholeIndexes(), firstWhole(kRecords));
}

// On the embedded database the run's batches have a page cache large enough for their changed pages (a
// smaller one writes them to the log before the commit and reads them back), and the run leaves the cache
// as it found it, for the program's own work after it.
TEST_P(RebuildBatches, TheBatchesHaveALargerPageCacheAndTheRunPutsItBack)
{
    if (database->backend() == TestBackend::Postgres)
        GTEST_SKIP() << "the server's buffers are its own";
    const auto cacheKb = [] {
        db::RowSet size;
        EXPECT_TRUE(gOraDatabase->connection().query(QStringLiteral("PRAGMA cache_size"), size));
        const qint64 n = size.rows.value(0).value(0).toLongLong();
        return n < 0 ? -n : n * 4; // negative: KB; positive: pages
    };
    spoilIndexes();
    const qint64 before = cacheKb();
    qint64 inBatch = 0;
    RecordBatches::SetBatchProbe([&](int) { inBatch = std::max(inBatch, cacheKb()); });
    const QStringList shown = runTool({});
    EXPECT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_GE(inBatch, 32 * 1024) << "before the run: " << before << " KB";
    EXPECT_EQ(cacheKb(), before);
    EXPECT_EQ(wholeIndexes(), firstWhole(kRecords));
}

OSTREL_STORE_PARAMS(RebuildBatches);

} // namespace
