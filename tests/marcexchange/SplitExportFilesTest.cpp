// The numbered files of a split export put in place together, without a database: a cut at any step of
// the swap, finished by the next run, leaves one set whole; the files wait for the swap closed; a folder
// sync the disk fails stops the swap with the disk's reason and the earlier set whole, whatever another
// writer's clean-up does meanwhile.
#include "marcexchange/SplitExportFiles.h"
#include "marctools/SubfieldExport.h"
#include "platform/files/UnfinishedWrites.h"
#include "platform/files/WholeFiles.h"
#include "support/CallsPowerCut.h"
#include "support/ChildJobs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::map<QString, QByteArray> filesIn(const QString& folder)
{
    std::map<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir.filePath(name));
        files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return files;
}

void writeFiles(const QString& folder, const std::map<QString, QByteArray>& files)
{
    for (const auto& [name, bytes] : files) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
}

// Writes the numbered files of the set beside their names, each sealed as soon as it is whole.
void sealSet(SplitExportFiles& set, const QString& chosen, const std::map<QString, QByteArray>& files)
{
    for (const auto& [name, bytes] : files) {
        SubfieldExportFile file;
        QString why;
        ASSERT_TRUE(file.open(QFileInfo(chosen).dir().filePath(name), &why)) << why.toStdString();
        ASSERT_TRUE(file.writeBytesLine(bytes, &why)) << why.toStdString();
        file.endRecord();
        ASSERT_TRUE(file.seal(&why)) << why.toStdString();
        set.add(file.released(), file.fileName(), 1, file.takeHold());
    }
}

std::map<QString, QByteArray> numbered(const char* text, int count)
{
    std::map<QString, QByteArray> files;
    for (int n = 0; n < count; ++n)
        files[QStringLiteral("split.mrc.%1").arg(n, 3, 10, QLatin1Char('0'))] = text + QByteArray::number(n) + "\r\n";
    return files;
}

// The folder as each step of the swap left it (a cut there, all before it on the disk): the earlier set
// whole or the new one, or part of the new set alone; never files of both. The next run finishes or undoes
// the swap: the new set whole once the swap's list was there, else the earlier set whole, nothing beside.
TEST(SplitExportFiles, ACutAtAnyStepOfTheSwapLeavesOneSetAndTheNextRunFinishesIt)
{
    const QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("split.mrc"));
    const std::map<QString, QByteArray> earlier = numbered("an earlier file ", 5);
    std::map<QString, QByteArray> written = numbered("this run's file ", 3);
    for (auto& [name, bytes] : written)
        bytes += "\r\n"; // as the line is written
    writeFiles(folder.path(), earlier);
    QStringList earlierPaths;
    for (const auto& [name, bytes] : earlier)
        earlierPaths << folder.filePath(name);

    std::vector<std::map<QString, QByteArray>> states;
    {
        SplitExportFiles set;
        sealSet(set, chosen, numbered("this run's file ", 3));
        WatchWholeFileSteps([&](const WholeFileStep&) { states.push_back(filesIn(folder.path())); });
        EXPECT_EQ(set.putInPlace(chosen, earlierPaths), QString());
        WatchWholeFileSteps({});
    }
    EXPECT_EQ(filesIn(folder.path()), written);
    ASSERT_GT(states.size(), 8u);
    bool listSeen = false;
    for (size_t at = 0; at < states.size(); ++at) {
        SCOPED_TRACE(at);
        const std::map<QString, QByteArray>& state = states[at];
        bool newFound = false;
        bool earlierFound = false;
        for (const auto& [name, bytes] : state) {
            if (name.contains(QStringLiteral(".unfinished-")))
                continue;
            const bool isNew = written.count(name) && written.at(name) == bytes;
            const bool isEarlier = earlier.count(name) && earlier.at(name) == bytes;
            EXPECT_TRUE(isNew || isEarlier) << name.toStdString();
            newFound = newFound || isNew;
            earlierFound = earlierFound || isEarlier;
        }
        EXPECT_FALSE(newFound && earlierFound) << "an earlier run's files beside this run's";
        listSeen = listSeen || state.count(QFileInfo(SplitSwapListName(chosen)).fileName());
        const QTemporaryDir again;
        writeFiles(again.path(), state);
        EXPECT_EQ(FinishCutSplitSwap(again.filePath(QStringLiteral("split.mrc"))), QString());
        EXPECT_EQ(filesIn(again.path()), listSeen ? written : earlier) << (listSeen ? "finished" : "undone");
    }
    EXPECT_TRUE(listSeen);
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Each file of the set waits for the swap under its lock, which holds a descriptor: a run of more files than
// the program's soft limit of open files (an export of a thousand files) ends all the same, the limit raised
// to the hard one, and the swap lets every descriptor go.
TEST(SplitExportFiles, ARunMayWriteMoreFilesThanTheSoftOpenFileLimitAndTheSwapLetsTheirDescriptorsGo)
{
    const QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("split.mrc"));
    // Every free descriptor below the highest one taken, then five more: the set's 20 files must not all
    // stay open.
    std::vector<int> fillers;
    int highest = -1;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        highest = std::max(highest, name.toInt());
    for (int fd = 0; fd < highest;) {
        fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        fillers.push_back(fd);
        highest = std::max(highest, fd);
    }
    rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    rlimit low = was;
    low.rlim_cur = rlim_t(highest + 6);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::map<QString, QByteArray> written;
    const int before = openDescriptors();
    {
        SplitExportFiles set;
        sealSet(set, chosen, numbered("a file ", 20));
        EXPECT_EQ(set.putInPlace(chosen, {}), QString());
        EXPECT_EQ(openDescriptors(), before) << "the descriptors held for the swap let go";
        written = filesIn(folder.path());
    }
    ::setrlimit(RLIMIT_NOFILE, &was);
    for (const int fd : fillers)
        ::close(fd);
    EXPECT_EQ(written.size(), 20u);
}

// Another workstation's writer of each file named: it opens (taking away what dead writers left beside the
// name) and gives up.
OSTREL_CHILD_JOB(OpenSplitWritersAndGiveUp)
{
    for (const QString& path : arguments) {
        WholeFileWriter writer;
        if (!writer.open(path))
            return 1;
    }
    return 0;
}

// The disk fails the folder sync a case names: the one before the swap's list is written (the sealed
// files' names), the one after the earlier files went aside (another workstation's writer of their names
// cleaning up meanwhile), the one after the sealed files were put in place, or the drop's of the sealed
// files; or a put fails part-way, its sealed file removed meanwhile. The swap (or the drop) says the reason;
// the earlier set stays whole, nothing beside it.
TEST(SplitExportFiles, AFolderSyncTheDiskFailsStopsTheSwapWithItsReasonAndTheEarlierSetWhole)
{
    struct Case
    {
        const char* name;
        bool drop; // the sealed files dropped rather than swapped
        // Whether this sync is the one to fail: the steps of the swap so far, as the watch saw them.
        std::function<bool(const std::vector<WholeFileStep>& steps)> fails;
        bool otherCleansUp; // another writer of the earlier files' names opens as the sync is made
        bool sealedGoes = false; // the last sealed file is removed as the first is put in place (no sync fails)
    };
    const auto listThere = [](const std::vector<WholeFileStep>& steps) {
        return std::any_of(steps.begin(), steps.end(), [](const WholeFileStep& step) {
            return step.kind == WholeFileStep::Rename && step.target.endsWith(QStringLiteral(".unfinished-set"));
        });
    };
    const auto earlierAside = [](const std::vector<WholeFileStep>& steps) {
        return std::any_of(steps.begin(), steps.end(), [](const WholeFileStep& step) {
            return step.kind == WholeFileStep::Remove && !step.path.contains(QStringLiteral(".unfinished-"));
        });
    };
    const auto sealedPut = [](const std::vector<WholeFileStep>& steps) {
        return std::any_of(steps.begin(), steps.end(), [](const WholeFileStep& step) {
            return step.kind == WholeFileStep::Rename && step.target.contains(QStringLiteral("split.mrc.0"));
        });
    };
    const Case cases[] = {
        { "the sealed files' names before the list", false, [&](const auto& steps) { return !listThere(steps); },
            false },
        { "the earlier files aside", false, earlierAside, true },
        { "the sealed files put in place", false, sealedPut, true },
        { "a put part-way, its sealed file gone", false, [](const auto&) { return false; }, false, true },
        { "the drop of the sealed files", true, [](const auto&) { return true; }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir folder;
        const QString chosen = folder.filePath(QStringLiteral("split.mrc"));
        const std::map<QString, QByteArray> earlier = numbered("an earlier file ", 3);
        writeFiles(folder.path(), earlier);
        QStringList earlierPaths;
        for (const auto& [name, bytes] : earlier)
            earlierPaths << folder.filePath(name);
        QString why;
        {
            SplitExportFiles set;
            sealSet(set, chosen, numbered("this run's file ", 2));
            std::vector<WholeFileStep> steps;
            bool failed = false;
            WatchWholeFileSteps([&](const WholeFileStep& step) {
                steps.push_back(step);
                if (c.sealedGoes && !failed && sealedPut(steps)) {
                    failed = true;
                    // The sealed file, not the earlier file of its name aside.
                    for (const auto& [name, bytes] : filesIn(folder.path())) {
                        if (name.startsWith(QStringLiteral("split.mrc.001.unfinished-"))
                            && bytes.startsWith("this run's")) {
                            EXPECT_TRUE(QFile::remove(folder.filePath(name)));
                        }
                    }
                }
            });
            FailFileCallsForTest([&](FileCall call, const QString&, size_t*) {
                if (call != FileCall::Sync || failed || !c.fails(steps))
                    return 0;
                failed = true;
                if (c.otherCleansUp) {
                    ChildProgram other(QStringLiteral("OpenSplitWritersAndGiveUp"), earlierPaths);
                    EXPECT_TRUE(other.finish()) << other.errors().toStdString();
                }
                return EIO;
            });
            why = c.drop ? set.drop() : set.putInPlace(chosen, earlierPaths);
            FailFileCallsForTest({});
            WatchWholeFileSteps({});
            EXPECT_TRUE(failed) << "the sync came";
            EXPECT_EQ(set.lostRecords(), 2);
        }
        EXPECT_TRUE(why.contains(QString::fromLocal8Bit(std::strerror(c.sealedGoes ? ENOENT : EIO))))
            << why.toStdString();
        EXPECT_EQ(filesIn(folder.path()), earlier) << "the earlier set whole, nothing beside it";
        EXPECT_EQ(FinishCutSplitSwap(chosen), QString());
        EXPECT_EQ(filesIn(folder.path()), earlier) << "and so after the next run's look";
    }
}

// A sealed file waiting for its swap stays under its writer's lock: another workstation's export to the
// same names, and a clean-up of the folder's dead unfinished writes, leave it be, and the swap puts the whole
// set in place.
TEST(SplitExportFiles, ASealedFileWaitingForItsSwapIsHeldFromOtherWritersCleanUps)
{
    const QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("split.mrc"));
    std::map<QString, QByteArray> written = numbered("this run's file ", 3);
    for (auto& [name, bytes] : written)
        bytes += "\r\n"; // as the line is written
    SplitExportFiles set;
    sealSet(set, chosen, numbered("this run's file ", 3));
    QStringList names;
    for (const auto& [name, bytes] : written)
        names << folder.filePath(name);
    ChildProgram other(QStringLiteral("OpenSplitWritersAndGiveUp"), names);
    EXPECT_TRUE(other.finish()) << other.errors().toStdString();
    EXPECT_TRUE(DeadUnfinishedWrites(folder.path(), { QStringLiteral("*") }, true).isEmpty());
    EXPECT_EQ(set.putInPlace(chosen, {}), QString());
    EXPECT_EQ(filesIn(folder.path()), written);
}

// The earlier set and this run's, as the cut swap's cases write them.
const std::map<QString, QByteArray> kEarlierSet = numbered("an earlier file ", 5);
const std::map<QString, QByteArray> kThisRunsSet = numbered("this run's file ", 3);

std::map<QString, QByteArray> asWritten(std::map<QString, QByteArray> files)
{
    for (auto& [name, bytes] : files)
        bytes += "\r\n"; // as the line is written
    return files;
}

// A split swap in a program of its own over the earlier set in the folder (the first argument): with a
// second argument, this run's set sealed and swapped, the disk failing as it says ("last sync": the folder
// sync after the puts; "put": the last put refused, a folder made at its name as the first is put; "none");
// without one, the clean-up a next run makes first (FinishCutSplitSwap).
OSTREL_CHILD_JOB(SwapSplitSetOrFinishIt)
{
    const QString folder = arguments.value(0);
    const QString chosen = QDir(folder).filePath(QStringLiteral("split.mrc"));
    const QString fault = arguments.value(1);
    if (fault.isEmpty())
        return FinishCutSplitSwap(chosen).isEmpty() ? 0 : 1;
    QStringList earlier;
    for (const auto& [name, bytes] : kEarlierSet)
        earlier << QDir(folder).filePath(name);
    SplitExportFiles set;
    sealSet(set, chosen, kThisRunsSet);
    bool put = false;
    WatchWholeFileSteps([&](const WholeFileStep& step) {
        if (step.kind != WholeFileStep::Rename || !step.target.contains(QStringLiteral("split.mrc.0")) || put)
            return;
        put = true;
        if (fault == QLatin1String("put"))
            QDir(folder).mkdir(QStringLiteral("split.mrc.002"));
    });
    bool failed = false;
    FailFileCallsForTest([&](FileCall call, const QString&, size_t*) {
        if (call != FileCall::Sync || failed || !put || fault != QLatin1String("last sync"))
            return 0;
        failed = true;
        return EIO;
    });
    const QString why = set.putInPlace(chosen, earlier);
    FailFileCallsForTest({});
    WatchWholeFileSteps({});
    return why.isEmpty() == (fault == QLatin1String("none")) ? 0 : 2;
}

// A cut at any point of a swap, or of its undo after a put or the last folder sync failed, under both rules
// of when a name lasts, with unsynced writes and names lost together, one at a time or torn: the folder
// holds never files of both sets, and the next run's clean-up makes one set whole, nothing beside it: the
// new one once the swap is done, the earlier one once the undo is on the disk. A cut after the run's end
// keeps what it said.
TEST(SplitExportFiles, ACutDuringASwapOrItsUndoLeavesOneSetAndTheNextRunMakesItWhole)
{
    QString unavailable;
    if (!CallsPowerCut::Available(&unavailable))
        GTEST_SKIP() << unavailable.toStdString();
    const std::map<QString, QByteArray> written = asWritten(kThisRunsSet);
    for (const char* fault : { "none", "last sync", "put" }) {
        SCOPED_TRACE(fault);
        const QTemporaryDir folder;
        writeFiles(folder.path(), kEarlierSet);
        const QString listName = QFileInfo(SplitSwapListName(folder.filePath(QStringLiteral("split.mrc")))).fileName();
        const auto named = [](std::map<QString, QByteArray> files) {
            for (auto it = files.begin(); it != files.end();)
                it = it->first.contains(QStringLiteral(".unfinished-")) ? files.erase(it) : std::next(it);
            return files;
        };
        CutAndRunAgain run;
        run.job = QStringLiteral("SwapSplitSetOrFinishIt");
        run.arguments = { folder.path() };
        run.recordedOnly = { QString::fromLatin1(fault) };
        run.reruns = 1000; // each state: a run again is the clean-up alone
        const bool undoes = std::strcmp(fault, "none") != 0;
        std::vector<std::pair<int, std::map<QString, QByteArray>>> ends; // each state's point and its files
        std::vector<std::map<QString, QByteArray>> expected; // what the next run may make of the state
        run.atCut = [&](const CallsPowerCut::State& state, const CutAndRunAgain::There& there) {
            const std::map<QString, QByteArray> files = filesIn(there(folder.path()));
            bool newFound = false;
            bool earlierFound = false;
            for (const auto& [name, bytes] : named(files)) {
                if (name == listName)
                    continue;
                const bool isNew = written.count(name) && written.at(name) == bytes;
                const bool isEarlier = kEarlierSet.count(name) && kEarlierSet.at(name) == bytes;
                EXPECT_TRUE(isNew || isEarlier) << name.toStdString();
                newFound = newFound || isNew;
                earlierFound = earlierFound || isEarlier;
            }
            EXPECT_FALSE(newFound && earlierFound) << "an earlier run's files beside this run's";
            // The list on the disk says what the next run makes: the undo named, the earlier set; the swap alone,
            // either (it finishes the swap, or undoes it when a put still fails).
            const QByteArray list = files.count(listName) ? files.at(listName) : QByteArray();
            if (list.endsWith("\nundo\n") || (list.isEmpty() && (undoes || !newFound)))
                expected = { kEarlierSet };
            else
                expected = list.isEmpty() ? std::vector { written } : std::vector { written, kEarlierSet };
            ends.push_back({ state.point, named(files) });
            return true;
        };
        run.afterRun = [&](const CallsPowerCut::State&, const CutAndRunAgain::There& there) {
            const std::map<QString, QByteArray> made = filesIn(there(folder.path()));
            EXPECT_TRUE(std::find(expected.begin(), expected.end(), made) != expected.end())
                << "one set whole, nothing beside it: " << made.size() << " files";
        };
        EXPECT_GT(run.over({ folder.path() }), 8);
        int last = 0;
        for (const auto& [point, files] : ends)
            last = std::max(last, point);
        for (const auto& [point, files] : ends)
            if (point == last) {
                EXPECT_EQ(files, undoes ? kEarlierSet : written)
                    << "what the run said, whatever a cut at its end loses";
            }
    }
}

} // namespace
