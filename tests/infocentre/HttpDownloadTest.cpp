/*
 * Runs the download queue against a loopback HTTP server and checks three results: the sequence of
 * StateChanged events, the target file and the day's log. A test gives the server a reply, adds
 * items with AddHttpDownload, calls StartDownload and lets the event loop run until the closing
 * event 8 arrives. The queue works through a transfer control and two timers that belong to the
 * fixture, so tests can cut a request off or see whether anything is still running. Two pure
 * helpers, for the length header and for splitting an address, are tested without the fixture.
 */
#include "infocentre/cHttpDownload.h"

#include "core/ErrorReporter.h"
#include "infocentre/InetTransfer.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/SharedFileLock.h"
#include "support/ChildJobs.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Behaviour = LoopbackHttpServer::Behaviour;

// One StateChanged signal. In the tables below, 0 opens a run and 8 ends it, both with an empty
// key. For an item, 1 is its start, 2 its length, 3 progress, 4 success, 5 and 6 running out of
// time, 7 failure and 9 too large a body.
struct Event
{
    QString key;
    int state;
    int fileLength;
    int downloadLength;
    bool operator==(const Event&) const = default;
};

// GoogleTest uses this operator to print events when a comparison fails; without it the differing
// sequences would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << "(" << e.key.toStdString() << " " << e.state << " " << e.fileLength << " " << e.downloadLength << ")";
}

// A queue on its own control and timers, recording every event.
class HttpDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queue.Init(&inet, &timeoutTimer, &retryTimer);
        // This connection is made before any that a test adds, and Qt calls slots in the order of
        // connection, so events already holds the current event when a test's own slot runs.
        QObject::connect(&queue, &cHttpDownload::StateChanged, [this](const QString& key, int state, int f, int d) {
            events.push_back({ key, state, f, d });
        });
    }
    QString target(const QString& name) const { return dir.filePath(name); }
    QByteArray written(const QString& name) const
    {
        QFile file(target(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // Neither the queue nor its timers at work.
    bool idle() const { return !queue.StillExecuting() && !timeoutTimer.isActive() && !retryTimer.isActive(); }
    bool waitForEnd(int limitMs = 20000)
    {
        // Looks at the last event alone, so events must be empty before a second run, or the first
        // run's end would satisfy it at once.
        return QTest::qWaitFor([this] { return !events.empty() && events.back().state == 8; }, limitMs);
    }
    // Queues one item, answered by the reply, and runs the queue to its end.
    bool downloadOne(
        const QString& path, const LoopbackHttpServer::Reply& answer, const QString& file, bool async, int timeLimit)
    {
        // The server looks replies up by the path as decoded.
        server.setReply(QUrl::fromPercentEncoding(path.toUtf8()), answer);
        events.clear();
        // The same key is used for each download, and the queue refuses a key it already holds.
        queue.Clear();
        // With async the reply is fetched whole and checked before it is written; without it the
        // body is written in chunks as it arrives. The time limit counts ticks, and 0 means the
        // default limit.
        if (!queue.AddHttpDownload(QStringLiteral("k"), server.url(path), target(file), 80, async, timeLimit))
            return false;
        queue.StartDownload();
        return waitForEnd();
    }
    void reply(
        const QString& path, const QByteArray& body, Behaviour behaviour = Behaviour::Answer, bool withLength = true)
    {
        LoopbackHttpServer::Reply r;
        r.body = body;
        r.behaviour = behaviour;
        r.withContentLength = withLength;
        server.setReply(path, r);
    }

    TestProgramFolder program; // for the log
    LoopbackHttpServer server;
    QTemporaryDir dir;
    // The control and the timers are declared before the queue, so the queue, which works with
    // them through pointers, is destroyed first.
    cInetTransfer inet;
    QTimer timeoutTimer;
    QTimer retryTimer;
    cHttpDownload queue;
    std::vector<Event> events;
};

TEST_F(HttpDownloadTest, EachKindOfResponseGivesItsEvents)
{
    struct Case
    {
        const char* name;
        LoopbackHttpServer::Reply reply;
        bool async;
        int timeLimit;
        std::vector<Event> expected;
        QByteArray file; // what the target file holds afterwards; "<none>" when there is none
    };
    const auto answer = [](const QByteArray& body, bool withLength = true, Behaviour behaviour = Behaviour::Answer) {
        LoopbackHttpServer::Reply r;
        r.body = body;
        r.withContentLength = withLength;
        r.behaviour = behaviour;
        return r;
    };
    const QByteArray sixHundred(600, 'a');
    const QByteArray items = "<items></items>";
    // A streamed body gives one event 3 for each chunk of up to 1024 bytes and one more at its
    // end: 3000 bytes report 1024, 2048, 3000 and 3000 again. Without a length header the file
    // length stays 0 until the success event, which gives the 12 bytes received. A whole reply
    // skips events 2 and 3 and must contain <items> in lower case. Headers without a body give no
    // event 2.
    const std::vector<Case> cases = {
        { "600 bytes with their length", answer(sixHundred), false, 0,
            { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 2, 600, 0 }, { "k", 3, 600, 600 }, { "k", 3, 600, 600 },
                { "k", 4, 600, 600 }, { "", 8, 0, 0 } },
            sixHundred },
        { "3000 bytes in 1024-byte chunks", answer(QByteArray(3000, 'b')), false, 0,
            { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 2, 3000, 0 }, { "k", 3, 3000, 1024 }, { "k", 3, 3000, 2048 },
                { "k", 3, 3000, 3000 }, { "k", 3, 3000, 3000 }, { "k", 4, 3000, 3000 }, { "", 8, 0, 0 } },
            QByteArray(3000, 'b') },
        { "no length: written all the same", answer("twelve bytes", false), false, 0,
            { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 2, 0, 0 }, { "k", 3, 0, 12 }, { "k", 3, 0, 12 },
                { "k", 4, 12, 12 }, { "", 8, 0, 0 } },
            "twelve bytes" },
        { "headers never arrive", answer("", true, Behaviour::Stall), false, 1,
            { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 6, 0, 0 }, { "", 8, 0, 0 } }, "<none>" },
        { "the body never arrives", answer("0123456789", true, Behaviour::StallBody), false, 1,
            { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 6, 0, 0 }, { "", 8, 0, 0 } }, "<none>" },
        { "the connection drops", answer("", true, Behaviour::Drop), false, 0,
            { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 7, 0, 0 }, { "", 8, 0, 0 } }, "<none>" },
        { "an error status",
            [] {
                LoopbackHttpServer::Reply r;
                r.status = 500;
                r.body = QByteArray(3000, 'o'); // more than a chunk: no byte of it is written
                return r;
            }(),
            false, 0, { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 7, 0, 0 }, { "", 8, 0, 0 } }, "<none>" },
        { "a whole reply with <items>", answer(items), true, 0,
            { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 4, 15, 15 }, { "", 8, 0, 0 } }, items },
        { "a whole reply with <ITEMS>", answer("<ITEMS></ITEMS>"), true, 0,
            { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 7, 0, 0 }, { "", 8, 0, 0 } }, "<none>" },
        { "an empty whole reply", answer(""), true, 0,
            { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 7, 0, 0 }, { "", 8, 0, 0 } }, "<none>" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A path and a file for each case, so that no case finds the file of an earlier one.
        const QString path = QStringLiteral("/case%1").arg(++n);
        const QString file = QStringLiteral("out%1").arg(n);
        ASSERT_TRUE(downloadOne(path, c.reply, file, c.async, c.timeLimit));
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(written(file), c.file);
        EXPECT_FALSE(queue.StillExecuting());
    }
}

// A Content-Length value is a length only when it is digits alone.
TEST(HttpDownloadLength, AContentLengthIsDigitsAlone)
{
    // Blanks around the number and leading zeros are accepted, and so is a plus sign. Anything
    // else gives 0, which also stands for an unknown length: a NUL character after the digits, a
    // minus sign, an exponent, digits of another script, or a number too large for 64 bits.
    const std::pair<QString, qint64> cases[] = {
        { QStringLiteral("12"), 12 },
        { QStringLiteral(" 007 "), 7 },
        { QStringLiteral("+12"), 12 },
        { QStringLiteral("0"), 0 },
        { QStringLiteral(" 642") + QChar(0), 0 },
        { QStringLiteral("12 34"), 0 },
        { QStringLiteral("-5"), 0 },
        { QStringLiteral("1e3"), 0 },
        { QStringLiteral("0x10"), 0 },
        { QString(), 0 },
        { QStringLiteral("99999999999999999999"), 0 },
        { QStringLiteral("١٢"), 0 },
    };
    for (const auto& [header, length] : cases)
        EXPECT_EQ(cHttpDownload::ContentLengthOf(header), length) << header.toStdString();
}

// An empty body is a page too: the item ends well with its file, made empty, so what an earlier
// download left there is never taken for this one's answer.
TEST_F(HttpDownloadTest, AnEmptyBodyLeavesAnEmptyFileInPlaceOfAnEarlierOne)
{
    // The earlier file has content, so the test can tell a file that was replaced by an empty one
    // from a file left alone.
    QFile earlier(target("page"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier page");
    earlier.close();
    LoopbackHttpServer::Reply empty;
    empty.announcedLength = 0; // "Content-Length: 0"
    ASSERT_TRUE(downloadOne(QStringLiteral("/empty"), empty, QStringLiteral("page"), false, 0));
    // Even with no bytes there is one event 3, the report at the end of the body.
    EXPECT_EQ(events,
        (std::vector<Event> { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 2, 0, 0 }, { "k", 3, 0, 0 }, { "k", 4, 0, 0 },
            { "", 8, 0, 0 } }));
    EXPECT_EQ(written(QStringLiteral("page")), QByteArray());
}

// The message manager of another workstation working in the same program folder, writing the page it
// fetched into the message's folder.
OSTREL_CHILD_JOB(WritePage)
{
    // The lock is taken on the target's own path, and as a local object it is held until the job
    // returns.
    const SharedFileLock lock(arguments.value(0));
    QFile page(arguments.value(0));
    // The page is flushed before the job reports ready, so the test finds it complete on disk.
    if (!lock.held() || !page.open(QIODevice::WriteOnly) || page.write("the other's page") < 0 || !page.flush())
        return 1;
    ChildJobReady();
    return 0;
}

TEST_F(HttpDownloadTest, APageAnotherProgramIsWritingIsLeftToIt)
{
    // The order matters: the other program must hold the lock before the download starts, and go()
    // lets it finish only after the queue has ended.
    ChildProgram other(QStringLiteral("WritePage"), { target(QStringLiteral("page")) });
    ASSERT_TRUE(other.waitReady()) << other.errors().toStdString();
    LoopbackHttpServer::Reply page;
    page.body = "this program's page";
    ASSERT_TRUE(downloadOne(QStringLiteral("/page"), page, QStringLiteral("page"), false, 0));
    other.go();
    EXPECT_TRUE(other.finish()) << other.errors().toStdString();
    EXPECT_EQ(written(QStringLiteral("page")), QByteArray("the other's page"));
    ASSERT_GE(events.size(), 2u);
    // Event 8 comes last, so the one before it is the item's outcome.
    EXPECT_EQ(events[events.size() - 2].state, int(cHttpDownload::ItemFailed));
}

// A link planted where a download goes (to a file of the operator's, or to a device): the page is not
// written through it, the item fails, and the day's log names the link and what to do; streamed and
// fetched at once alike.
TEST_F(HttpDownloadTest, ALinkPlantedAtADownloadsNameIsRefusedAndNothingWrittenThroughIt)
{
    QTemporaryDir elsewhere;
    const QString operatorsFile = elsewhere.filePath(QStringLiteral("operators-file"));
    for (const bool async : { false, true }) {
        SCOPED_TRACE(async);
        // The file is written anew in each round, so the second round does not depend on what the
        // first left.
        QFile own(operatorsFile);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate) && own.write("the operator's text") > 0);
        own.close();
        const QString page = target(QStringLiteral("page"));
        // Takes away the link of the round before. This removes the link itself, not the file it
        // points to.
        QFile::remove(page);
        ASSERT_TRUE(QFile::link(operatorsFile, page));
        LoopbackHttpServer::Reply answer;
        // The body contains <items>, so it would pass the check on a whole reply, and the link is
        // left as the one reason to fail.
        answer.body = "<items><item>a page</item></items>";
        const int logLines = int(TodaysLogLines().size());
        ASSERT_TRUE(downloadOne(QStringLiteral("/page"), answer, QStringLiteral("page"), async, 0));
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[events.size() - 2].state, int(cHttpDownload::ItemFailed));
        QFile after(operatorsFile);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), QByteArray("the operator's text"));
        // The link is not replaced by a page either; it stays as it was found.
        EXPECT_TRUE(QFileInfo(page).isSymLink());
        // The log may already hold entries of the same day, so the lines counted before the
        // download are skipped.
        const QStringList log = TodaysLogLines().mid(logLines);
        ASSERT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
        EXPECT_EQ(LogEntryText(log[0]), PlantedLinkRefusal(page));
    }
}

TEST_F(HttpDownloadTest, EveryDownloadIsBoundInTimeAndSizeAndTheLogSaysWhichLimitStoppedIt)
{
    // Short limits: a tick of 20 ms (the default limit of 60 ticks is then 1.2 s) and 4096 bytes.
    queue.setTickMs(20);
    queue.setSizeLimit(4096);
    struct Case
    {
        const char* name;
        LoopbackHttpServer::Reply reply;
        bool async;
        int timeLimit;
        int endState;
        QString logged; // the log entry's text after the address
        QByteArray file; // what the target file holds afterwards; "<none>" when there is none
        bool streamed = false; // body bytes reached the file while the response was still coming
        const char* at = ""; // the rest of the address after "/limit<n>"
    };
    // A trickle above 0 makes the server send the body in pieces of trickleBytes with that many
    // milliseconds between them.
    const auto answer = [](const QByteArray& body, int trickleMs = 0, int trickleBytes = 1) {
        LoopbackHttpServer::Reply r;
        r.body = body;
        r.trickleMs = trickleMs;
        r.trickleBytes = trickleBytes;
        return r;
    };
    // Leaves out the true length. A second argument of 0 or more is announced in its place, so a
    // reply can claim a size its body does not have.
    const auto without = [](LoopbackHttpServer::Reply r, qint64 announced = -1) {
        r.withContentLength = false;
        r.announcedLength = announced;
        return r;
    };
    const QByteArray big(10000, 'x');
    const QByteArray slow(4000, 's'); // within the size limit, 40 s at a byte every 10 ms
    // The first row ends after 60 ticks of 20 ms, when roughly 120 of its 4000 bytes can have
    // come; the log still speaks of 60 seconds because it counts ticks. The rows with %2F and %25
    // check that the address is logged as it was given, not decoded. The announced 3000000000 does
    // not fit a 32-bit int and must still count as too large. The last row is 3072 bytes in six
    // pieces and stays within both limits.
    const std::vector<Case> cases = {
        { "a byte every 10 ms, no time limit of its own", answer(slow, 10), false, 0, 6,
            QStringLiteral(" 超过时限 60 秒，已停止。"), "<none>" },
        { "a byte every 10 ms, fetched whole, 3 ticks", answer("<items>" + slow, 10), true, 3, 6,
            QStringLiteral(" 超过时限 3 秒，已停止。"), "<none>" },
        { "a byte every 10 ms at an address holding %2F and %25, 3 ticks", answer("<items>" + slow, 10), true, 3, 6,
            QStringLiteral(" 超过时限 3 秒，已停止。"), "<none>", false, "%2F50%25%2Fslow" },
        { "a body larger than the limit", answer(big), false, 0, 9, QStringLiteral(" 超过 4096 字节，已停止。"),
            "<none>" },
        { "a body larger than the limit at an address holding %2F and %25", answer(big), false, 0, 9,
            QStringLiteral(" 超过 4096 字节，已停止。"), "<none>", false, "%2F50%25%2Fbig" },
        { "a body larger than the limit without a length", without(answer(big)), false, 0, 9,
            QStringLiteral(" 超过 4096 字节，已停止。"), "<none>" },
        { "a length beyond 2 GiB", without(answer(big, 10), 3000000000LL), false, 0, 9,
            QStringLiteral(" 超过 4096 字节，已停止。"), "<none>" },
        { "a whole reply larger than the limit", answer("<items>" + big), true, 0, 9,
            QStringLiteral(" 超过 4096 字节，已停止。"), "<none>" },
        { "a body within both limits, in pieces", answer(QByteArray(3072, 'y'), 10, 512), false, 0, 4, QString(),
            QByteArray(3072, 'y'), true },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/limit%1").arg(++n) + QLatin1String(c.at);
        const QString file = QStringLiteral("limit%1").arg(n);
        int streamed = 0;
        // Counts progress events that arrive while the control is still receiving, which shows
        // that the body is written as it comes and not after the response has ended.
        const auto watch = QObject::connect(&queue, &cHttpDownload::StateChanged, [&](const QString&, int state) {
            if (state == 3 && inet.StillExecuting())
                ++streamed;
        });
        const int logLines = int(TodaysLogLines().size());
        ASSERT_TRUE(downloadOne(path, c.reply, file, c.async, c.timeLimit));
        // The slot refers to this round's counter, so it must be gone before the next round
        // starts.
        QObject::disconnect(watch);
        ASSERT_GE(events.size(), 3u);
        // An item stopped by a limit reports both lengths as 0, however much had arrived.
        EXPECT_EQ(events[events.size() - 2],
            (Event { "k", c.endState, c.endState == 4 ? 3072 : 0, c.endState == 4 ? 3072 : 0 }));
        EXPECT_EQ(written(file), c.file);
        EXPECT_EQ(streamed > 0, c.streamed);
        const QStringList log = TodaysLogLines().mid(logLines);
        // A download that succeeds leaves no log entry.
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(log.size(), 1);
            EXPECT_EQ(LogEntryText(log[0]).toStdString(),
                (QStringLiteral("下载 ") + server.url(path) + c.logged).toStdString());
        }
    }
}

TEST_F(HttpDownloadTest, ARequestThatWentIdleIsAskedAgainAndThenTimesOutWithFive)
{
    reply("/stall", "", Behaviour::Stall);
    // The limit of 2 ticks ends the second request, which the server never answers.
    queue.AddHttpDownload(QStringLiteral("k"), server.url("/stall"), target("x"), 80, false, 2);
    // The control lets go of the request without a word, as a dropped line does.
    QTimer dropper;
    QObject::connect(&dropper, &QTimer::timeout, &inet, [this, &dropper] {
        // Cancels the first request alone and then stops, so the second one is left to run into
        // the time limit. An item that was asked again ends with 5, where one that timed out on
        // its first request ends with 6.
        if (server.requestCount() == 1) {
            inet.Cancel();
            dropper.stop();
        }
    });
    dropper.start(50);
    queue.StartDownload();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, (std::vector<Event> { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 5, 0, 0 }, { "", 8, 0, 0 } }));
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(HttpDownloadTest, ARequestThatKeepsGoingIdleFailsAfterTenRetries)
{
    reply("/stall", "", Behaviour::Stall);
    queue.AddHttpDownload(QStringLiteral("k"), server.url("/stall"), target("x"), 80, false, 0);
    // Each request is let go of once the server has read it.
    int seen = 0;
    QTimer dropper;
    QObject::connect(&dropper, &QTimer::timeout, &inet, [this, &seen] {
        // Waits until the server has read a further request before cancelling, so each one is
        // counted once and none is cut off before it arrives.
        if (server.requestCount() > seen) {
            seen = server.requestCount();
            inet.Cancel();
        }
    });
    dropper.start(50);
    queue.StartDownload();
    // Each retry takes time of its own, so this run gets a longer wait than the default.
    ASSERT_TRUE(waitForEnd(30000));
    dropper.stop();
    EXPECT_EQ(events, (std::vector<Event> { { "", 0, 0, 0 }, { "k", 1, 0, 0 }, { "k", 7, 0, 0 }, { "", 8, 0, 0 } }));
    // The first request is not a retry, so the server sees one more than kMaxRetries.
    EXPECT_EQ(server.requestCount(), 1 + cHttpDownload::kMaxRetries);
}

TEST_F(HttpDownloadTest, ItemsRunOneAfterAnotherAndTheQueueEndsOnce)
{
    server.setBody("/a", "aaa");
    // This item fails in the middle of the queue, and the ones behind it must still run.
    reply("/b", "", Behaviour::Drop);
    server.setBody("/c", "<items>c</items>");
    server.setBody("/d", "dddd");
    queue.AddHttpDownload(QStringLiteral("a"), server.url("/a"), target("a"), 80, false, 0);
    queue.AddHttpDownload(QStringLiteral("b"), server.url("/b"), target("b"), 80, false, 0);
    queue.AddHttpDownload(QStringLiteral("c"), server.url("/c"), target("c"), 80, true, 0);
    queue.AddHttpDownload(QStringLiteral("d"), server.url("/d"), target("d"), 80, false, 0);
    queue.StartDownload();
    ASSERT_TRUE(waitForEnd());
    // A second end would come from a page or a timer still at work: the run is over once every page's
    // connection has ended and neither timer is set, and what they posted meanwhile is handled.
    ASSERT_TRUE(QTest::qWaitFor([this] { return idle() && server.closedCount() >= server.requestCount(); }));
    QCoreApplication::processEvents();
    std::vector<std::pair<QString, int>> ends;
    // Keeps the starts, the outcomes and the end of the run, and leaves out lengths and progress,
    // which are not the point here.
    for (const Event& e : events)
        if (e.state == 1 || e.state >= 4)
            ends.emplace_back(e.key, e.state);
    EXPECT_EQ(ends,
        (std::vector<std::pair<QString, int>> { { "a", 1 }, { "a", 4 }, { "b", 1 }, { "b", 7 }, { "c", 1 }, { "c", 4 },
            { "d", 1 }, { "d", 4 }, { "", 8 } }));
    EXPECT_EQ(written("d"), "dddd");
    // The failed item counts as completed too.
    EXPECT_EQ(queue.CompletedCount(), 4);
}

TEST_F(HttpDownloadTest, KeysAreUniqueAndPathsAreStoredWithSlashes)
{
    // The address is given as http:\\host\a\b.htm; the queue stores address and target file with
    // forward slashes.
    EXPECT_TRUE(queue.AddHttpDownload(QStringLiteral("key"), QStringLiteral("http:\\\\host\\a\\b.htm"),
        QStringLiteral("dir\\sub\\file.htm"), 8080, false, 5));
    // Keys that differ in case are different keys.
    EXPECT_TRUE(queue.AddHttpDownload(QStringLiteral("KEY"), QStringLiteral("u"), QStringLiteral("f"), 80, false, 0));
    // The error is a shared value, so it is cleared first to make sure that the number read below
    // comes from the refused call.
    ClearRuntimeError();
    EXPECT_FALSE(queue.AddHttpDownload(QStringLiteral("key"), QStringLiteral("v"), QStringLiteral("g"), 80, false, 0));
    EXPECT_EQ(CurrentRuntimeError().number, 11000);
    EXPECT_EQ(CurrentRuntimeError().description, QStringLiteral("关键值重复"));
    ClearRuntimeError();
    ASSERT_EQ(queue.DownloadListCount(), 2);
    // Items are numbered from 1 in the order they were added, and the refused duplicate has taken
    // no place in the list.
    EXPECT_EQ(queue.item(1).sourceUrl, QStringLiteral("http://host/a/b.htm"));
    EXPECT_EQ(queue.item(1).targetFile, QStringLiteral("dir/sub/file.htm"));
    EXPECT_EQ(queue.item(1).port, 8080);
    EXPECT_EQ(queue.item(1).timeLimit, 5);
}

TEST_F(HttpDownloadTest, AnEmptyQueueStartsNothingAndStopOnAnIdleQueueChangesNothing)
{
    queue.StartDownload();
    queue.StopDownload();
    // Not even the events 0 and 8 are sent for a run that has no items.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(queue.StillExecuting());
    EXPECT_EQ(queue.CompletedCount(), 0);
}

// A stop in the middle of a page leaves no page cut short under its name (the earlier page stays as it
// was; here there was none), and nothing of it beside.
TEST_F(HttpDownloadTest, StopClosesTheTargetFileAndEndsTheRunWithoutEvents)
{
    // The page comes slowly, so that its connection ends before its last byte only when the queue lets go of
    // it.
    LoopbackHttpServer::Reply slow;
    // 5000 bytes at 20 bytes every 20 ms take about 5 seconds, long enough to stop the queue in
    // the middle.
    slow.body = QByteArray(5000, 'z');
    slow.trickleMs = 20;
    slow.trickleBytes = 20;
    server.setReply(QStringLiteral("/big"), slow);
    queue.AddHttpDownload(QStringLiteral("k"), server.url("/big"), target("big"), 80, false, 0);
    bool wasWriting = false;
    QObject::connect(&queue, &cHttpDownload::StateChanged, [&](const QString&, int state, int, int) {
        // The fourth event is the first progress report, after 0, 1 and 2. The queue must be
        // writing then, and it is asked before the stop closes the file.
        if (state == 3 && events.size() == 4) {
            wasWriting = queue.isWritingFile();
            queue.StopDownload();
        }
    });
    queue.StartDownload();
    EXPECT_TRUE(QTest::qWaitFor([this] { return events.size() >= 4; }, 10000));
    // Whatever the stop left would come from the page, which goes on until the queue lets go of it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !queue.StillExecuting() && server.closedCount() == 1; }))
        << "the page was let go";
    QCoreApplication::processEvents();
    EXPECT_TRUE(wasWriting);
    EXPECT_FALSE(queue.isWritingFile());
    EXPECT_TRUE(idle()) << "a stopped queue leaves its clocks stopped";
    // The stop sends neither a failure nor the end of the run, so the progress event stays the
    // last one.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.back().state, 3);
    EXPECT_EQ(written("big"), QByteArray("<none>"));
    // The pattern and the Hidden flag also catch a partly written file kept under a longer name
    // beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("big*") }, QDir::Files | QDir::Hidden), QStringList {});
}

TEST_F(HttpDownloadTest, AnAddressOtherThanHttpIsNeverFetched)
{
    QFile secret(target("secret"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    // The file contains <items>, so the whole fetch could not fail for lack of it; the address
    // must be the reason.
    secret.write("<items>secret</items>");
    secret.close();
    queue.AddHttpDownload(
        QStringLiteral("s"), QUrl::fromLocalFile(target("secret")).toString(), target("copy"), 80, false, 0);
    queue.AddHttpDownload(
        QStringLiteral("a"), QUrl::fromLocalFile(target("secret")).toString(), target("copy2"), 80, true, 0);
    queue.StartDownload();
    ASSERT_TRUE(waitForEnd());
    // The events run 0, 1, 7, 1, 7, 8, so the outcomes of the two items stand at places 2 and 4.
    EXPECT_EQ(events[2].state, 7);
    EXPECT_EQ(events[4].state, 7);
    EXPECT_FALSE(QFile::exists(target("copy")));
    EXPECT_FALSE(QFile::exists(target("copy2")));
}

TEST(HttpUrl, IsSplitIntoHostPathAndPort)
{
    struct Case
    {
        const char* url;
        bool ok;
        const char* host;
        const char* path;
        int port;
    };
    // Blanks around the address are dropped, the scheme may be in capitals, and the port is 80
    // when none is given. The path comes without its leading slash and keeps the query. A host
    // with no slash after it is refused, and so are https and an address without a scheme. The
    // path column of a refused row is not compared.
    const Case cases[] = {
        { " http://news.example/a/b.aspx?x=1 ", true, "news.example", "a/b.aspx?x=1", 80 },
        { "HTTP://host:8080/", true, "host", "", 8080 },
        { "https://host/a", false, "", "", 0 },
        { "http://host", false, "", "a", 0 },
        { "host/a", false, "", "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The outputs start with values no row expects, so a refused address must be seen to clear
        // the host and set the port to 0.
        QString host = QStringLiteral("x"), path = QStringLiteral("y");
        int port = -1;
        EXPECT_EQ(cHttpDownload::ParseHttpUrl(QString::fromLatin1(c.url), host, path, port), c.ok);
        EXPECT_EQ(host, QString::fromLatin1(c.host));
        if (c.ok) {
            EXPECT_EQ(path, QString::fromLatin1(c.path));
        }
        EXPECT_EQ(port, c.port);
    }
}

} // namespace
