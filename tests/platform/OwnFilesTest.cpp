// The program's own files through a kill and a power cut: a file written whole is found old or new,
// never empty or missing, at every moment a cut may come; the log of a job run that did not end is kept
// beside by the next run; no file is written through a link someone planted at its name; a file someone
// else may change is named.
#include "platform/files/JobLogs.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/UnfinishedWrites.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"
#include "platform/text/SystemTexts.h"
#include "support/ChildJobs.h"
#include "support/DiskRoom.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <optional>

#include <unistd.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A disk as a power cut leaves it: of every file, the bytes synced last; of every folder, the names as
// they were when it was synced last. What was written, renamed or removed after goes with the power.
class PowerCutDisk
{
public:
    explicit PowerCutDisk(const QString& path, std::optional<QByteArray> before)
    {
        if (before) {
            m_bytes[0] = m_synced[0] = *before;
            m_names[path] = m_syncedNames[path] = 0;
        }
    }
    void take(const WholeFileStep& step)
    {
        switch (step.kind) {
        case WholeFileStep::Create:
            m_names[step.path] = ++m_lastFile;
            m_bytes[m_lastFile].clear();
            break;
        case WholeFileStep::Write:
            m_bytes[m_names.at(step.path)] += step.bytes;
            break;
        case WholeFileStep::Sync:
            m_synced[m_names.at(step.path)] = m_bytes[m_names.at(step.path)];
            break;
        case WholeFileStep::Rename:
            m_names[step.target] = m_names.at(step.path);
            m_names.erase(step.path);
            break;
        case WholeFileStep::SyncFolder:
            m_syncedNames = m_names;
            break;
        case WholeFileStep::Remove:
            m_names.erase(step.path);
            break;
        }
    }
    // What the next start finds at path after a cut now; nullopt when the name is gone.
    std::optional<QByteArray> afterCut(const QString& path) const
    {
        const auto name = m_syncedNames.find(path);
        if (name == m_syncedNames.end())
            return std::nullopt;
        const auto bytes = m_synced.find(name->second);
        return bytes == m_synced.end() ? QByteArray() : bytes->second;
    }

private:
    std::map<QString, int> m_names, m_syncedNames;
    std::map<int, QByteArray> m_bytes, m_synced;
    int m_lastFile = 0;
};

TEST(WholeFiles, APowerCutAtAnyStepLeavesTheOldFileOrTheNewOneAndNothingAfterTheSaveReturned)
{
    const QByteArray oldText = "[LIB-DATA]\nLIB_SERVER=OLD\n";
    const QByteArray newText = "[LIB-DATA]\nLIB_SERVER=NEW\n[NEW]\nDSN=lib.db\n";
    for (const bool existed : { true, false }) {
        SCOPED_TRACE(existed ? "a file replaced" : "a new file");
        TestProgramFolder folder;
        const QString path = QFileInfo(folder.filePath(QStringLiteral("ostrel.ini"))).absoluteFilePath();
        if (existed)
            folder.writeFile(QStringLiteral("ostrel.ini"), oldText);
        PowerCutDisk disk(path, existed ? std::optional(oldText) : std::nullopt);
        QList<std::optional<QByteArray>> cuts;
        WatchWholeFileSteps([&](const WholeFileStep& step) {
            disk.take(step);
            cuts << disk.afterCut(path);
        });
        QString why;
        const bool saved = WriteWholeFile(path, newText, &why, WholeFileAccess::OwnerOnly);
        WatchWholeFileSteps({});
        ASSERT_TRUE(saved) << why.toStdString();
        ASSERT_GE(cuts.size(), 4) << "a write, a sync, a rename and the folder's sync";
        for (qsizetype i = 0; i < cuts.size(); ++i) {
            const std::optional<QByteArray>& found = cuts[i];
            if (existed)
                EXPECT_TRUE(found && (*found == oldText || *found == newText)) << "after step " << i;
            else
                EXPECT_TRUE(!found || *found == newText) << "after step " << i << ": never empty";
        }
        EXPECT_EQ(cuts.last(), std::optional(newText)) << "a save that returned is on the disk";
        EXPECT_EQ(contents(path), newText);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("ostrel.ini") })
            << "nothing left beside";
    }
}

// A file written in pieces replaces the earlier one only when every piece was taken: one the disk did not
// take all of (full) commits nothing, and neither does one never committed (a job that stopped, or died):
// the earlier file stays as it was each time, and nothing of the writer is left beside it.
// On a machine whose locale is German or Turkish, the system's reason for a failed write, as the program
// gives it once started, is one its GBK logs hold ("Böyle bir dosya ya da dizin yok" is not): the log says
// what the operator was told. Under a Chinese locale the reason stays Chinese.
TEST(WholeFiles, AFailedWritesReasonIsOneTheLogsHoldUnderAnyLocale)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    int tried = 0;
    for (const char* locale : { "tr_TR.UTF-8", "de_DE.UTF-8", "zh_CN.UTF-8" }) {
        SCOPED_TRACE(locale);
        if (!std::setlocale(LC_ALL, locale))
            continue;
        ++tried;
        KeepSystemTextsStorable();
        QTemporaryDir folder;
        QString why;
        EXPECT_FALSE(WriteWholeFile(folder.filePath(QStringLiteral("missing/a.txt")), "x", &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(gbk::firstMissing(why), -1) << why.toStdString();
    }
    std::setlocale(LC_ALL, before.c_str());
    KeepSystemTextsStorable();
    if (tried == 0)
        GTEST_SKIP() << "no German, Turkish or Chinese locale here (scripts/install-deps --test installs them)";
}

TEST(WholeFiles, AFileWrittenInPiecesReplacesTheEarlierOneOnlyWhenWholeAndCommitted)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.txt"));
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier\r\n") == 9);
    earlier.close();
    const auto content = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const auto beside = [&] {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden)
            != QStringList { QStringLiteral("export.txt") };
    };
    {
        WholeFileWriter writer;
        QString why;
        ASSERT_TRUE(writer.open(path, &why)) << why.toStdString();
        ASSERT_TRUE(writer.write("first piece\r\n"));
        bool failed = false;
        {
            DiskRoomLimit room(4096);
            ASSERT_TRUE(room.ok());
            for (int i = 0; i < 100 && !failed; ++i)
                failed = !writer.write(QByteArray(1000, 'x'), &why);
        }
        EXPECT_TRUE(failed);
        EXPECT_FALSE(writer.write("after the failure\r\n")) << "a writer that failed takes nothing more";
        EXPECT_FALSE(writer.commit(&why));
        EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_EQ(content(), QByteArray("earlier\r\n"));
    EXPECT_FALSE(beside());
    {
        WholeFileWriter writer;
        ASSERT_TRUE(writer.open(path));
        ASSERT_TRUE(writer.write("never committed\r\n"));
        EXPECT_EQ(content(), QByteArray("earlier\r\n"));
    }
    EXPECT_EQ(content(), QByteArray("earlier\r\n"));
    EXPECT_FALSE(beside());
    WholeFileWriter writer;
    ASSERT_TRUE(writer.open(path));
    ASSERT_TRUE(writer.write("one\r\n") && writer.write("two\r\n"));
    EXPECT_EQ(content(), QByteArray("earlier\r\n"));
    QString why;
    ASSERT_TRUE(writer.commit(&why)) << why.toStdString();
    EXPECT_EQ(content(), QByteArray("one\r\ntwo\r\n"));
    EXPECT_FALSE(beside());
}

TEST(OwnFiles, NoOwnFileIsWrittenThroughALinkPlantedAtItsName)
{
    TestProgramFolder folder;
    const QString victim = folder.filePath(QStringLiteral("victim.txt"));
    const QByteArray victimText = "the operator's own file\n";
    struct Opener
    {
        const char* name;
        std::function<bool(const QString& path, QString* why)> open;
    };
    const QList<Opener> openers {
        { "a line appended to the day's log",
            [](const QString& path, QString* why) {
                QFile f(path);
                return OpenOwnFile(f, QIODevice::Append, why) && f.write("line\n") == 5;
            } },
        { "a log written from its first byte",
            [](const QString& path, QString* why) {
                QFile f(path);
                return OpenOwnFile(f, QIODevice::WriteOnly | QIODevice::Truncate, why) && f.write("line\n") == 5;
            } },
        { "a job's log",
            [](const QString& path, QString* why) {
                JobLog log;
                return log.open(path, why) && log.write("line\n") && log.finish();
            } },
        { "a settings file written whole",
            [](const QString& path, QString* why) { return WriteWholeFile(path, "[A]\nB=1\n", why); } },
    };
    for (const Opener& opener : openers) {
        for (const QString& target : { victim, QStringLiteral("/dev/null") }) {
            SCOPED_TRACE(std::string(opener.name) + " -> " + target.toStdString());
            folder.writeFile(QStringLiteral("victim.txt"), victimText);
            const QString planted = folder.filePath(QStringLiteral("planted.txt"));
            QFile::remove(planted);
            ASSERT_TRUE(QFile::link(target, planted));
            QString why;
            EXPECT_FALSE(opener.open(planted, &why));
            EXPECT_TRUE(why.contains(QDir::toNativeSeparators(planted)) && why.contains(QStringLiteral("请删除它")))
                << why.toStdString();
            EXPECT_EQ(contents(victim), victimText);
            EXPECT_TRUE(QFileInfo(planted).isSymLink()) << "left for the operator to look at";
        }
    }
    // A file the operator chose in a box may be a link of the operator's own: the file it leads to is
    // written.
    const QString chosen = folder.filePath(QStringLiteral("chosen.txt"));
    ASSERT_TRUE(QFile::link(victim, chosen));
    EXPECT_TRUE(WriteWholeFile(chosen, "export\n", nullptr, WholeFileAccess::Usual, WholeFileLinks::Follow));
    EXPECT_EQ(contents(victim), "export\n");
    EXPECT_TRUE(QFileInfo(chosen).isSymLink());
}

// A writer of the file given in pieces, killed midway: it leaves its unfinished file beside the target.
OSTREL_CHILD_JOB(WriteWholeUntilKilled)
{
    WholeFileWriter writer;
    if (!writer.open(arguments.value(0)) || !writer.write("half an export\n"))
        return 1;
    ChildJobReady(); // killed here
    return 0;
}

// Another workstation's export, which takes away what killed writers of exports left in its folder.
OSTREL_CHILD_JOB(CleanUpDeadExports)
{
    DeadUnfinishedWrites(arguments.value(0), { QStringLiteral("*.mrc") }, true);
    return 0;
}

// Two exports in one folder: the clean-up of one takes away the file a killed writer left, never the file
// the other is writing, which is put in place whole at its commit.
TEST(WholeFiles, AnotherExportsCleanUpTakesAwayOnlyWhatAKilledWriterLeft)
{
    const TestProgramFolder folder;
    const QString dead = folder.filePath(QStringLiteral("dead.mrc"));
    {
        ChildProgram killed(QStringLiteral("WriteWholeUntilKilled"), { dead });
        ASSERT_TRUE(killed.waitReady()) << killed.errors().toStdString();
        killed.kill();
    }
    const auto unfinished = [&] {
        return QDir(folder.path()).entryList({ QStringLiteral("*.mrc.unfinished-*") }, QDir::Files | QDir::Hidden);
    };
    ASSERT_EQ(unfinished().size(), 1);

    const QString live = folder.filePath(QStringLiteral("live.mrc"));
    WholeFileWriter writer;
    QString why;
    ASSERT_TRUE(writer.open(live, &why)) << why.toStdString();
    ASSERT_TRUE(writer.write("first half\n", &why)) << why.toStdString();
    ASSERT_EQ(unfinished().size(), 2);
    ChildProgram other(QStringLiteral("CleanUpDeadExports"), { folder.path() });
    ASSERT_TRUE(other.finish()) << other.errors().toStdString();
    const QStringList left = unfinished();
    ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
    EXPECT_TRUE(left[0].startsWith(QStringLiteral("live.mrc."))) << left[0].toStdString();
    ASSERT_TRUE(writer.write("second half\n", &why)) << why.toStdString();
    ASSERT_TRUE(writer.commit(&why)) << why.toStdString();
    EXPECT_EQ(contents(live), "first half\nsecond half\n");
    EXPECT_TRUE(unfinished().isEmpty());
}

// Another workstation's writer of the same file: it opens (taking away what dead writers left beside the
// target) and gives up.
OSTREL_CHILD_JOB(OpenWholeWriterAndGiveUp)
{
    WholeFileWriter writer;
    return writer.open(arguments.value(0)) ? 0 : 1;
}

// A writer killed while it replaces the file, between the rename and the folder's sync: the earlier file's
// second name is left beside the target.
OSTREL_CHILD_JOB(CommitWholeUntilKilled)
{
    int syncs = 0;
    FailFileCallsForTest([&syncs](FileCall call, const QString&, size_t*) {
        if (call == FileCall::Sync && ++syncs == 2) // the file's, then its folder's
            ChildJobReady(); // killed here
        return 0;
    });
    WriteWholeFile(arguments.value(0), "never on the disk\n");
    return 0;
}

// While a writer replaces a file, the earlier one keeps a second name beside it, an unfinished write's,
// until the new one is on the disk. Another workstation's writer of the same file, opening meanwhile, takes
// that name for no dead writer's leftover: when the first writer's folder sync then fails, the earlier file
// goes back under its name whole. A writer killed there leaves the name, which the next writer takes away.
TEST(WholeFiles, TheEarlierFilesSecondNameIsHeldFromAnotherWritersCleanUpUntilTheWriterNoLongerNeedsIt)
{
    const TestProgramFolder folder;
    const QString path = folder.filePath(QStringLiteral("export.mrc"));
    const QByteArray earlier = "the earlier export\n";
    ASSERT_TRUE(WriteWholeFile(path, earlier));
    const auto beside
        = [&] { return QDir(folder.path()).entryList({ QStringLiteral("export.mrc.*") }, QDir::Files | QDir::Hidden); };
    int syncs = 0;
    QStringList besideDuringSync;
    FailFileCallsForTest([&](FileCall call, const QString&, size_t*) {
        if (call != FileCall::Sync || ++syncs != 2)
            return 0;
        besideDuringSync = beside();
        ChildProgram other(QStringLiteral("OpenWholeWriterAndGiveUp"), { path });
        EXPECT_TRUE(other.finish()) << other.errors().toStdString();
        return EIO;
    });
    QString why;
    EXPECT_FALSE(WriteWholeFile(path, "the new export\n", &why));
    FailFileCallsForTest({});
    EXPECT_EQ(besideDuringSync.size(), 1) << "the earlier file's second name during the folder's sync";
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(contents(path), earlier) << "the earlier file back whole";
    EXPECT_TRUE(beside().isEmpty()) << beside().join(u' ').toStdString();

    {
        ChildProgram killed(QStringLiteral("CommitWholeUntilKilled"), { path });
        ASSERT_TRUE(killed.waitReady()) << killed.errors().toStdString();
        killed.kill();
    }
    ASSERT_EQ(beside().size(), 1) << "a killed writer's second name of the earlier file";
    ASSERT_TRUE(WriteWholeFile(path, "the next export\n", &why)) << why.toStdString();
    EXPECT_EQ(contents(path), "the next export\n");
    EXPECT_TRUE(beside().isEmpty()) << beside().join(u' ').toStdString();
}

// A job run writing its log line by line, killed after the lines given.
OSTREL_CHILD_JOB(WriteJobLog)
{
    JobLog log;
    QString why;
    if (!log.open(arguments.value(0), &why))
        return 1;
    for (int i = 1; i <= arguments.value(1).toInt(); ++i)
        log.write(QByteArray::number(i) + "\r\n");
    if (arguments.value(2) == QStringLiteral("finish"))
        return log.finish() ? 0 : 1;
    ChildJobReady(); // killed here
    return 0;
}

TEST(JobLogs, TheLogOfARunThatDidNotEndIsKeptBesideAndAFinishedOneIsWrittenAnew)
{
    TestProgramFolder folder;
    const QString path = folder.filePath(QStringLiteral("TMP/success.txt"));
    {
        ChildProgram killed(QStringLiteral("WriteJobLog"), { path, QStringLiteral("3") });
        ASSERT_TRUE(killed.waitReady()) << killed.errors().toStdString();
        killed.kill();
    }
    EXPECT_EQ(contents(path), "1\r\n2\r\n3\r\n");
    EXPECT_TRUE(JobLog::LeftUnfinished(path));

    // The next run keeps the killed run's log beside and writes its own; it runs to its end.
    ChildProgram next(QStringLiteral("WriteJobLog"), { path, QStringLiteral("2"), QStringLiteral("finish") });
    ASSERT_TRUE(next.finish()) << next.errors().toStdString();
    EXPECT_EQ(contents(path), "1\r\n2\r\n");
    EXPECT_FALSE(JobLog::LeftUnfinished(path));
    const QStringList kept = QDir(folder.filePath(QStringLiteral("TMP")))
                                 .entryList({ QStringLiteral("success.unfinished-*.txt") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
    EXPECT_EQ(contents(folder.filePath(QStringLiteral("TMP/") + kept[0])), "1\r\n2\r\n3\r\n");

    // A run after a finished one writes its log anew and keeps nothing more.
    ChildProgram third(QStringLiteral("WriteJobLog"), { path, QStringLiteral("1"), QStringLiteral("finish") });
    ASSERT_TRUE(third.finish()) << third.errors().toStdString();
    EXPECT_EQ(contents(path), "1\r\n");
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("TMP")))
                  .entryList({ QStringLiteral("success.unfinished-*.txt") }, QDir::Files)
                  .size(),
        1);
}

// A run cut off before its first line leaves its log empty and marked: it names nothing, so the next run
// writes over it rather than keep it, and an empty log kept so earlier (still marked, which no job would
// ever settle: it names no change, no file) goes with its mark. A kept log with lines stays.
TEST(JobLogs, AnEmptyMarkedLogNamesNothingAndIsNeitherKeptNorLeftKept)
{
    TestProgramFolder folder;
    const QDir tmp(folder.filePath(QStringLiteral("TMP")));
    ASSERT_TRUE(QDir().mkpath(tmp.path()));
    const QString path = tmp.filePath(QStringLiteral("FieldEdit.txt"));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(tmp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write(QStringLiteral("FieldEdit.txt"), "");
    write(QStringLiteral("FieldEdit.txt.running"), "2026-01-02 03:04:05\n");
    write(QStringLiteral("FieldEdit.unfinished-20260101-010101.txt"), "");
    write(QStringLiteral("FieldEdit.unfinished-20260101-010101.txt.running"), "2026-01-01 01:01:01\n");
    write(QStringLiteral("FieldEdit.unfinished-20251231-010101.txt"), "1\r\n");
    write(QStringLiteral("FieldEdit.unfinished-20251231-010101.txt.running"), "2025-12-31 01:01:01\n");
    {
        JobLog log;
        QString why;
        ASSERT_TRUE(log.open(path, &why)) << why.toStdString();
        EXPECT_TRUE(log.keptEarlier().isEmpty()) << "nothing to keep";
        ASSERT_TRUE(log.writeDurably("2\r\n"));
        ASSERT_TRUE(log.finish());
    }
    EXPECT_EQ(tmp.entryList({ QStringLiteral("FieldEdit*") }, QDir::Files),
        (QStringList { QStringLiteral("FieldEdit.txt"), QStringLiteral("FieldEdit.unfinished-20251231-010101.txt"),
            QStringLiteral("FieldEdit.unfinished-20251231-010101.txt.running") }));
    EXPECT_EQ(contents(path), "2\r\n");
}

// What a later run adds to a kept log stands on lines of its own, and a last line the cut left without its
// end is ended as cut short: the part written ("AB7" of "AB70") never reads as a line the run wrote whole.
TEST(JobLogs, LinesAddedToAKeptLogEndALineCutShortAsCutShort)
{
    TestProgramFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("TMP"))));
    const QString path = folder.filePath(QStringLiteral("TMP/success.unfinished-20260101-010101.txt"));
    for (const QByteArray& left : { QByteArray("AB69\r\nAB7"), QByteArray("AB69\r\n"), QByteArray() }) {
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(left);
        }
        QString why;
        ASSERT_TRUE(JobLog::AppendToUnfinished(path, "X\r\n", &why)) << why.toStdString();
        const QByteArray cutShort = left.endsWith('7') ? JobLog::LineBytes(JobLog::CutShortEnd()) + "\r\n" : "";
        EXPECT_EQ(contents(path), left + cutShort + "X\r\n");
    }
}

} // namespace

// A file another user owns, or a folder on its path, is named as it is, with the owner's uid as the
// system gives it: a path that holds what looks like a message's place ("%1", "%2") keeps its text, and
// the uid stands where it belongs. Only the administrator gives a file away: skipped otherwise.
TEST(OwnFiles, AFileAnotherUserOwnsIsNamedWithItsPathAndUidAsTheyAre)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the administrator gives a file to another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("program %1"));
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/addins/%2 tools")));
    const struct
    {
        const char* what;
        QString owned; // the file or folder given to uid 65534
        bool folder;
    } cases[] {
        { "the file", program + QStringLiteral("/addins/%2 tools/%1%2.xml"), false },
        { "its folder", program + QStringLiteral("/addins/%2 tools"), true },
    };
    const QString file = program + QStringLiteral("/addins/%2 tools/%1%2.xml");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chown(QFile::encodeName(c.owned).constData(), 65534, gid_t(-1)), 0);
        const QString why = ChangeableByOthers(file, program);
        EXPECT_EQ(why,
            (c.folder ? QStringLiteral("文件夹 ") : QString()) + QDir::toNativeSeparators(c.owned)
                + QStringLiteral(" 属于另一个用户（uid 65534）"));
        ASSERT_EQ(::chown(QFile::encodeName(c.owned).constData(), ::geteuid(), gid_t(-1)), 0);
    }
    EXPECT_EQ(ChangeableByOthers(file, program), QString());
}

// A finish that cannot take the log's mark away says why in the system's words, naming the mark; a log that
// saw no failure gives no reason at all, never Qt's "unknown error" of a file that failed nothing.
TEST(JobLogs, AFinishThatCannotTakeItsMarkAwaySaysWhyAndALogThatDidNotFailGivesNoReason)
{
    TestProgramFolder folder;
    const QString path = folder.filePath(QStringLiteral("TMP/FieldEdit.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QString unknown = QFile().errorString();
    QString why;
    {
        JobLog log;
        ASSERT_TRUE(log.open(path, &why)) << why.toStdString();
        ASSERT_TRUE(log.writeDurably("1\r\n"));
        ASSERT_TRUE(log.finish());
        EXPECT_EQ(log.errorString(), QString());
    }
    JobLog log;
    ASSERT_TRUE(log.open(path, &why)) << why.toStdString();
    const QString mark = JobLog::RunningMarkPath(path);
    // A folder where the mark stood: the system refuses to remove it as a file.
    ASSERT_TRUE(QFile::remove(mark));
    ASSERT_TRUE(QDir().mkpath(mark + QStringLiteral("/held")));
    EXPECT_FALSE(log.finish());
    EXPECT_TRUE(log.errorString().startsWith(QDir::toNativeSeparators(mark) + QStringLiteral("：")))
        << log.errorString().toStdString();
    EXPECT_FALSE(log.errorString().contains(unknown)) << log.errorString().toStdString();
    QDir(mark).removeRecursively();
}
