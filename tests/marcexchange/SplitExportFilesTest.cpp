// The numbered files of a split export put in place together, without a database: a cut at any step of
// the swap, finished by the next run, leaves one set whole; the files wait for the swap closed; a folder
// sync the disk fails stops the swap with the disk's reason and the earlier set whole, whatever another
// writer's clean-up does meanwhile.
#include "marcexchange/SplitExportFiles.h"
#include "marctools/SubfieldExport.h"
#include "platform/files/WholeFiles.h"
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
        set.add(file.released(), file.fileName(), 1);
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

// Each file of the set is closed once whole: a run of more files than the program may hold open at once
// (an export of a thousand files) ends all the same.
TEST(SplitExportFiles, TheSealedFilesAreClosedSoARunMayWriteMoreThanTheOpenFileLimit)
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
    {
        SplitExportFiles set;
        sealSet(set, chosen, numbered("a file ", 20));
        EXPECT_EQ(set.putInPlace(chosen, {}), QString());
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
// cleaning up meanwhile), or the drop's of the sealed files. The swap (or the drop) says the disk's reason;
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
    const Case cases[] = {
        { "the sealed files' names before the list", false, [&](const auto& steps) { return !listThere(steps); },
            false },
        { "the earlier files aside", false, earlierAside, true },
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
            WatchWholeFileSteps([&steps](const WholeFileStep& step) { steps.push_back(step); });
            bool failed = false;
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
        EXPECT_TRUE(why.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << why.toStdString();
        EXPECT_EQ(filesIn(folder.path()), earlier) << "the earlier set whole, nothing beside it";
        EXPECT_EQ(FinishCutSplitSwap(chosen), QString());
        EXPECT_EQ(filesIn(folder.path()), earlier) << "and so after the next run's look";
    }
}

} // namespace
