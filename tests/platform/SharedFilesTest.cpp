// Files two programs rewrite, each change made under the file's lock: two programs registering their
// type libraries at once, or writing keys of one INI file at once, keep every key the other wrote; a
// change that waits in vain for the other program says who holds the file.
#include "platform/components/Components.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/SharedFileLock.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/registry/cRegistry.h"
#include "support/ChildJobs.h"
#include "support/FatVolume.h"
#include "support/ForeignLocks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLibraries = 5;
constexpr int kClassesEach = 3;

TypeLibrary library(const QString& program, int n)
{
    TypeLibrary lib;
    lib.guid = QStringLiteral("{LIB-%1-%2}").arg(program).arg(n);
    lib.name = QStringLiteral("Lib%1%2").arg(program).arg(n);
    lib.major = 1;
    lib.description = lib.name;
    lib.file = QStringLiteral("/nowhere/%1.so").arg(lib.name);
    for (int c = 0; c < kClassesEach; ++c)
        lib.classes.append(
            { QStringLiteral("Class%1").arg(c), QStringLiteral("{CLS-%1-%2-%3}").arg(program).arg(n).arg(c), 1, 0 });
    return lib;
}

// A step of a job's (a whole change of the shared file, waiting for the other program's changes between its
// own) takes a moment alone and many on a loaded machine: each is waited for as the job says it is done, so a
// failure names the step the job did not finish.
constexpr int kStepWaitMs = 300000;

// Two programs doing the same job at the same moment, each given its own name; each says the lines given, in
// their order, as it goes.
void runTogether(const QString& job, const QStringList& arguments, const QStringList& steps = {})
{
    ChildProgram a(job, arguments + QStringList { QStringLiteral("A") });
    ChildProgram b(job, arguments + QStringList { QStringLiteral("B") });
    ASSERT_TRUE(a.waitReady()) << a.errors().toStdString();
    ASSERT_TRUE(b.waitReady()) << b.errors().toStdString();
    a.go();
    b.go();
    for (ChildProgram* child : { &a, &b }) {
        QString done = QStringLiteral("nothing");
        for (const QString& step : steps) {
            ASSERT_TRUE(child->waitForLine(step, kStepWaitMs))
                << (child == &a ? "A" : "B") << " did not say \"" << step.toStdString()
                << "\" (done before: " << done.toStdString() << "; " << (child->running() ? "still running" : "ended")
                << "): " << child->errors().toStdString();
            done = step;
        }
    }
    EXPECT_TRUE(a.finish(kStepWaitMs)) << a.errors().toStdString();
    EXPECT_TRUE(b.finish(kStepWaitMs)) << b.errors().toStdString();
}

QStringList librariesRegistered()
{
    QStringList lines;
    for (int n = 0; n < kLibraries; ++n)
        lines << QStringLiteral("registered %1").arg(n);
    return lines;
}

} // namespace

// An add-in loading registers its type libraries: every class under CLSID and its program id.
OSTREL_CHILD_JOB(RegisterLibraries)
{
    SetRegistryFolder(arguments.value(0));
    ChildJobReady();
    for (int n = 0; n < kLibraries; ++n) {
        if (RegisterTypeLibrary(library(arguments.value(1), n), true) != -1) {
            std::fprintf(stderr, "the registration of library %d was refused\n", n);
            return 1;
        }
        ChildJobSays(QStringLiteral("registered %1").arg(n));
    }
    return 0;
}

OSTREL_CHILD_JOB(WriteIniKeys)
{
    const QString file = arguments.value(0);
    const QString program = arguments.value(1);
    ChildJobReady();
    for (int n = 0; n < 40; ++n)
        if (!WritePrivateProfileText(QStringLiteral("S") + program, QStringLiteral("K%1").arg(n), program, file))
            return 1;
    return 0;
}

// Holds the file's lock until the test says go.
OSTREL_CHILD_JOB(HoldFileLock)
{
    const SharedFileLock lock(arguments.value(0));
    if (!lock.held())
        return 1;
    ChildJobReady();
    return 0;
}

// Makes the lock file at the path given with nothing in it and holds it as QLockFile holds the file it is
// about to write, until the test kills it: the moment a kill leaves an empty lock file.
OSTREL_CHILD_JOB(HoldEmptyLockFile)
{
    const int fd = ::open(QFile::encodeName(arguments.value(0)).constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return 1;
    ChildJobReady();
    return 0;
}

// Takes the file's lock (20 s at most) and holds it for heldMs with a mark made beside the file,
// exclusively: a mark already there is another program holding the lock at the same time. whileHeld runs
// once the mark is made. 0; 1 when the lock was refused (its reason on stderr); 3 at another holder.
int holdLockWithMark(
    const QString& file, const QByteArray& mark, int heldMs, const std::function<void()>& whileHeld = {})
{
    const SharedFileLock lock(file, 20000);
    if (!lock.held()) {
        std::fprintf(stderr, "%s\n", lock.refusal().toLocal8Bit().constData());
        return 1;
    }
    const int fd = ::open(mark.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "another program held the lock at the same time\n");
        return 3;
    }
    ::close(fd);
    if (whileHeld)
        whileHeld();
    QThread::msleep(heldMs);
    ::unlink(mark.constData());
    return 0;
}

// Takes the file's lock again and again, as a program that changes the file many times in a row, and
// makes a mark beside the file while it holds the lock, exclusively: a mark already there is another
// program holding the lock at the same time (exit code 3). Each lock made is held up for a moment, as a
// loaded machine or a slow share holds a program up, between making its lock file and locking it, when the
// second argument says so. The third argument is how long to go on (ms); the job says how often it held
// the lock.
OSTREL_CHILD_JOB(TakeLockTurnByTurn)
{
    const QString file = arguments.value(0);
    const int heldUpMs = arguments.value(1).toInt();
    const int forMs = arguments.value(2).toInt();
    const QByteArray mark = QFile::encodeName(file + QStringLiteral(".inside"));
    if (heldUpMs > 0)
        WatchLockFileMaking([heldUpMs](const QString&) {
            ChildJobSays(QStringLiteral("making"));
            QThread::msleep(heldUpMs);
        });
    ChildJobReady();
    const QDeadlineTimer until(forMs);
    int held = 0;
    do {
        const int status = holdLockWithMark(file, mark, heldUpMs > 0 ? 50 : 1, [&held] {
            if (++held == 1)
                ChildJobSays(QStringLiteral("held"));
        });
        if (status != 0)
            return status;
    } while (!until.hasExpired());
    ChildJobSays(QStringLiteral("held %1").arg(held));
    return 0;
}

// Takes the file's lock once, as TakeLockTurnByTurn does (a mark beside the file while it holds it, held
// 50 ms), and waits at its first making of the lock's own file, before it locks it, until the test says go.
OSTREL_CHILD_JOB(TakeLockOnceWaitingAtItsMaking)
{
    const QString file = arguments.value(0);
    const QByteArray mark = QFile::encodeName(file + QStringLiteral(".inside"));
    bool waited = false;
    WatchLockFileMaking([&waited, lockPath = SharedFileLockPath(file)](const QString& made) {
        if (made != lockPath || waited)
            return;
        waited = true;
        ChildJobSays(QStringLiteral("making"));
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            std::fprintf(stderr, "the test never said go\n");
    });
    ChildJobReady();
    return holdLockWithMark(file, mark, 50);
}

// Takes the file's lock and stops for good, to be killed there, at the moment named: "turn" or "lock" (the
// turn's or the lock's file just made and not yet locked) or "held" (the lock had); says "there" there.
OSTREL_CHILD_JOB(StopWhileTakingLock)
{
    const QString file = arguments.value(0);
    const QString moment = arguments.value(1);
    const auto stopHere = [] {
        ChildJobSays(QStringLiteral("there"));
        for (;;)
            QThread::sleep(60);
    };
    const QString stopAt
        = SharedFileLockPath(file) + (moment == QLatin1String("turn") ? QStringLiteral(".next") : QString());
    if (moment != QLatin1String("held"))
        WatchLockFileMaking([stopAt, stopHere](const QString& lockPath) {
            if (lockPath == stopAt)
                stopHere();
        });
    ChildJobReady();
    const SharedFileLock lock(file);
    if (!lock.held())
        return 1;
    stopHere();
    return 0;
}

TEST(SharedFiles, TwoProgramsRegisteringTheirLibrariesAtOnceKeepEveryClass)
{
    QTemporaryDir folder;
    runTogether(QStringLiteral("RegisterLibraries"), { folder.path() }, librariesRegistered());
    SetRegistryFolder(folder.path());
    cRegistry registry;
    registry.setClassKey(cRegistry::HKEY_CLASSES_ROOT);
    registry.setSectionKey(QStringLiteral("CLSID"));
    QStringList classes;
    int count = 0;
    registry.EnumerateSections(classes, count);
    EXPECT_EQ(count, 2 * kLibraries * kClassesEach) << classes.join(u' ').toStdString();
    for (const QString& program : { QStringLiteral("A"), QStringLiteral("B") }) {
        for (int n = 0; n < kLibraries; ++n) {
            registry.setSectionKey(QStringLiteral("Lib%1%2.Class0\\Clsid").arg(program).arg(n));
            registry.setValueKey(QString());
            EXPECT_EQ(registry.Value().toString(), QStringLiteral("{CLS-%1-%2-0}").arg(program).arg(n));
        }
    }
    SetRegistryFolder(QString());
}

TEST(SharedFiles, TwoProgramsWritingKeysOfOneIniFileKeepEachOthersKeys)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("setting.ini"));
    runTogether(QStringLiteral("WriteIniKeys"), { file });
    const PrivateProfile ini(file);
    for (const QString& program : { QStringLiteral("A"), QStringLiteral("B") })
        EXPECT_EQ(ini.keys(QStringLiteral("S") + program).size(), 40) << program.toStdString();
}

TEST(SharedFiles, AChangeWaitsForTheOtherProgramAndSaysWhoHeldTheFileWhenItWaitedInVain)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("setting.ini"));
    ChildProgram other(QStringLiteral("HoldFileLock"), { file });
    ASSERT_TRUE(other.waitReady()) << other.errors().toStdString();

    QString error;
    EXPECT_FALSE(WritePrivateProfileText(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"), file, &error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("正被另一个程序"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QCoreApplication::applicationName())) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("5 秒"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));

    // The registry says so in its error.
    SetRegistryFolder(folder.path());
    {
        ChildProgram registryHolder(
            QStringLiteral("HoldFileLock"), { folder.filePath(QStringLiteral("classes_root.reg")) });
        ASSERT_TRUE(registryHolder.waitReady()) << registryHolder.errors().toStdString();
        cRegistry registry;
        registry.setClassKey(cRegistry::HKEY_CLASSES_ROOT);
        registry.setSectionKey(QStringLiteral("CLSID\\{X}"));
        try {
            registry.CreateKey();
            ADD_FAILURE() << "a key created while another program held the file";
        } catch (const RegistryError& e) {
            EXPECT_TRUE(e.description.contains(QStringLiteral("正被另一个程序"))) << e.description.toStdString();
        }
        registryHolder.go();
        EXPECT_TRUE(registryHolder.finish());
    }
    SetRegistryFolder(QString());

    // Once the other program lets go, the change is made.
    other.go();
    EXPECT_TRUE(other.finish()) << other.errors().toStdString();
    EXPECT_TRUE(WritePrivateProfileText(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"), file, &error))
        << error.toStdString();
    EXPECT_EQ(GetPrivateProfileText(QStringLiteral("S"), QStringLiteral("K"), QString(), file), QStringLiteral("v"));
    EXPECT_FALSE(QFile::exists(SharedFileLockPath(file)));
}

namespace {

struct LockCase
{
    const char* name;
    bool otherComputer;
    qint64 offsetSecs; // the lock file's time against this computer's clock
    bool sameName = false; // the other computer bears this computer's name
};

} // namespace

// A lock file's time is set by another clock when another computer wrote it: old, behind or ahead, the
// lock stays that computer's, the file is not written, and the refusal names the computer and the lock
// file to delete once that computer is gone, even one that bears this computer's name (told apart by its
// machine id, as QLockFile tells it). A lock of a live program here holds whatever its time.
TEST(SharedFiles, ALockOfAnotherComputerIsNeverTakenOverWhateverItsTimeSays)
{
    const LockCase cases[] = {
        { "another computer's lock 45 s old", true, -45 },
        { "another computer's lock 10 min behind", true, -600 },
        { "another computer's lock 2 min ahead", true, 120 },
        { "another computer's lock a year old", true, -366 * 24 * 3600 },
        { "another computer of this computer's name (its own machine id)", true, 0, true },
        { "this computer's live program, a day old", false, -24 * 3600 },
        { "this computer's live program, ahead", false, 600 },
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("setting.ini"));
        const QString lockPath = SharedFileLockPath(file);
        const ForeignLock holder = c.otherComputer
            ? ForeignLock::otherComputer(c.sameName ? QSysInfo::machineHostName() : QStringLiteral("BRANCH-PC"))
            : ForeignLock::thisComputer(QCoreApplication::applicationPid());
        ASSERT_TRUE(holder.writeAt(lockPath, c.offsetSecs));

        const SharedFileLock lock(file, 300);
        EXPECT_FALSE(lock.held());
        QFile kept(lockPath);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), holder.text());
        EXPECT_TRUE(lock.refusal().contains(QStringLiteral("计算机 ") + holder.computer))
            << lock.refusal().toStdString();
        EXPECT_EQ(lock.refusal().contains(QStringLiteral("可以删除锁文件 ") + lockPath), c.otherComputer)
            << lock.refusal().toStdString();
    }

    // The same through a change of a shared INI file: nothing of it is written.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("setting.ini"));
    ASSERT_TRUE(WritePrivateProfileText(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("old"), file));
    ASSERT_TRUE(ForeignLock::otherComputer(QStringLiteral("BRANCH-PC")).writeAt(SharedFileLockPath(file), 120));
    QString error;
    EXPECT_FALSE(
        WritePrivateProfileText(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("new"), file, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("BRANCH-PC"))) << error.toStdString();
    EXPECT_EQ(GetPrivateProfileText(QStringLiteral("S"), QStringLiteral("K"), QString(), file), QStringLiteral("old"));
}

// A lock left by a program of this computer that has ended is taken over at once, however new it looks;
// so is the turn a program left when it stopped while it waited.
TEST(SharedFiles, ALockOfAnEndedProgramOfThisComputerIsTakenOver)
{
    const qint64 ended = EndedProcessId();
    ASSERT_GT(ended, 0);
    for (const QString& suffix : { QString(), QStringLiteral(".next") }) {
        for (const qint64 offset : { qint64(-3600), qint64(0), qint64(600) }) {
            SCOPED_TRACE((suffix + QString::number(offset)).toStdString());
            QTemporaryDir folder;
            const QString file = folder.filePath(QStringLiteral("setting.ini"));
            ASSERT_TRUE(ForeignLock::thisComputer(ended).writeAt(SharedFileLockPath(file) + suffix, offset));
            const SharedFileLock lock(file, 300);
            EXPECT_TRUE(lock.held()) << lock.refusal().toStdString();
        }
    }
}

TEST(SharedFiles, ALockTextNamesItsHolderOnlyByAWholeFirstLineWithAProcessNumber)
{
    const struct
    {
        QByteArray text;
        bool names;
    } cases[] = { { "", false }, { "\n", false }, { "1234", false }, { "1234\n", true },
        { "1234\nostrel-sysadmin\nHOST\nboot!1\n", true }, { "abc\nostrel\n", false }, { "0\n", false },
        { "-5\n", false }, { QByteArray("\0\0\0\n", 4), false } };
    for (const auto& c : cases)
        EXPECT_EQ(LockTextNamesHolder(c.text), c.names) << c.text.toStdString();
}

// A lock file that names no holder (empty, cut short) is a writer's killed while it made the file: taken
// over at once, whether the lock or the turn. One a live program still holds is not, and the refusal says
// what to do.
TEST(SharedFiles, ALockFileAKillLeftEmptyIsTakenOverAndOneStillHeldIsNot)
{
    for (const QString& suffix : { QString(), QStringLiteral(".next") }) {
        for (const QByteArray& content : { QByteArray(), QByteArray("\n"), QByteArray("abc") }) {
            SCOPED_TRACE((suffix + QString::fromLatin1(content)).toStdString());
            QTemporaryDir folder;
            const QString file = folder.filePath(QStringLiteral("BM_MarcIDX.ini"));
            QFile left(SharedFileLockPath(file) + suffix);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly) && left.write(content) == content.size());
            left.close();
            const SharedFileLock lock(file, 300);
            EXPECT_TRUE(lock.held()) << lock.refusal().toStdString();
        }
        SCOPED_TRACE(suffix.toStdString());
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("log.txt"));
        ChildProgram writer(QStringLiteral("HoldEmptyLockFile"), { SharedFileLockPath(file) + suffix });
        ASSERT_TRUE(writer.waitReady()) << writer.errors().toStdString();
        {
            const SharedFileLock lock(file, 300);
            EXPECT_FALSE(lock.held()) << "its writer lives";
            EXPECT_TRUE(lock.refusal().contains(QStringLiteral("可以删除这个锁文件"))) << lock.refusal().toStdString();
        }
        writer.kill();
        const SharedFileLock lock(file, 300);
        EXPECT_TRUE(lock.held()) << lock.refusal().toStdString();
    }
}

// A link planted where a lock file stands (or a pipe): the lock is refused at once, naming the lock file
// and what to do, and nothing is opened through it. Without the check, a link to a file holding a lock of
// an ended program here was opened for writing and taken over, and a link to a pipe was opened and never
// came back.
TEST(SharedFiles, ALinkPlantedWhereALockFileStandsIsRefusedAndNothingOpenedThroughIt)
{
    const qint64 ended = EndedProcessId();
    ASSERT_GT(ended, 0);
    for (const QString& suffix : { QString(), QStringLiteral(".next") }) {
        for (const char* kind : { "link to a lock of an ended program", "link to nothing", "pipe" }) {
            SCOPED_TRACE((suffix + QString::fromLatin1(kind)).toStdString());
            QTemporaryDir folder;
            QTemporaryDir elsewhere;
            const QString file = folder.filePath(QStringLiteral("setting.ini"));
            const QString planted = SharedFileLockPath(file) + suffix;
            const QString target = elsewhere.filePath(QStringLiteral("operators-file"));
            const std::string what(kind);
            if (what == "pipe") {
                ASSERT_EQ(::mkfifo(QFile::encodeName(planted).constData(), 0600), 0);
            } else {
                if (what != "link to nothing") {
                    ASSERT_TRUE(ForeignLock::thisComputer(ended).writeAt(target, 0));
                }
                ASSERT_TRUE(QFile::link(target, planted));
            }
            const QByteArray before = [&] {
                QFile f(target);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();

            const SharedFileLock lock(file, 300);
            EXPECT_FALSE(lock.held());
            EXPECT_EQ(lock.refusal(), PlantedLinkRefusal(planted));
            EXPECT_TRUE(QFileInfo(planted).isSymLink() || what == "pipe") << "left for the operator to see";
            QFile after(target);
            EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), before);
        }
    }
}

// A program held up between making its lock file and locking it (1.5 s, at the turn's file and at the
// lock's) beside a second program that takes the lock again and again: one holder at a time, each program
// has the lock, and no lock file is left. A lock file a program had made under the lock's name and not
// yet locked was taken away by the other program as a killed writer's, and both held the file.
static void expectOneHolderAtATime(const QString& folder)
{
    const QString file = QDir(folder).filePath(QStringLiteral("classes_root.reg"));
    ChildProgram slow(QStringLiteral("TakeLockTurnByTurn"), { file, QStringLiteral("1500"), QStringLiteral("0") });
    ChildProgram fast(QStringLiteral("TakeLockTurnByTurn"), { file, QStringLiteral("0"), QStringLiteral("5000") });
    ASSERT_TRUE(slow.waitReady()) << slow.errors().toStdString();
    ASSERT_TRUE(fast.waitReady()) << fast.errors().toStdString();
    fast.go();
    slow.go();
    ASSERT_TRUE(slow.waitForLine(QStringLiteral("making"))) << slow.errors().toStdString();
    EXPECT_TRUE(slow.finish()) << slow.errors().toStdString();
    EXPECT_TRUE(fast.finish()) << fast.errors().toStdString();
    EXPECT_FALSE(QFileInfo::exists(SharedFileLockPath(file)));
    EXPECT_FALSE(QFileInfo::exists(SharedFileLockPath(file) + QStringLiteral(".next")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList {});
}

TEST(SharedFiles, AProgramHeldUpBetweenMakingItsLockFileAndLockingItLeavesOneHolderAtATime)
{
    QTemporaryDir folder;
    expectOneHolderAtATime(folder.path());
}

// Programs killed while they take the lock: at the moment the turn's or the lock's file is made and not
// yet locked, while they hold the lock, and wherever two programs taking it again and again are when the
// kill comes. The next program has the lock at once, and once it has let it go no file stands in the
// folder but those the test made: a kill leaves nothing the next lock does not take away.
static void expectKilledTakersLeaveNothing(const QString& folder)
{
    const QString file = QDir(folder).filePath(QStringLiteral("ostrel.ini"));
    for (const char* moment : { "turn", "lock", "held" }) {
        SCOPED_TRACE(moment);
        ChildProgram taker(QStringLiteral("StopWhileTakingLock"), { file, QString::fromLatin1(moment) });
        ASSERT_TRUE(taker.waitReady()) << taker.errors().toStdString();
        taker.go();
        ASSERT_TRUE(taker.waitForLine(QStringLiteral("there"))) << taker.errors().toStdString();
        taker.kill();
        const SharedFileLock lock(file, 300);
        EXPECT_TRUE(lock.held()) << lock.refusal().toStdString();
    }
    const QString mark = file + QStringLiteral(".inside"); // the takers' own, while they hold the lock
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ChildProgram first(
            QStringLiteral("TakeLockTurnByTurn"), { file, QStringLiteral("0"), QStringLiteral("60000") });
        ChildProgram second(
            QStringLiteral("TakeLockTurnByTurn"), { file, QStringLiteral("0"), QStringLiteral("60000") });
        ASSERT_TRUE(first.waitReady()) << first.errors().toStdString();
        ASSERT_TRUE(second.waitReady()) << second.errors().toStdString();
        first.go();
        second.go();
        ASSERT_TRUE(first.waitForLine(QStringLiteral("held"))) << first.errors().toStdString();
        ASSERT_TRUE(second.waitForLine(QStringLiteral("held"))) << second.errors().toStdString();
        first.kill();
        second.kill();
        QFile::remove(mark);
        const SharedFileLock lock(file, 300);
        EXPECT_TRUE(lock.held()) << lock.refusal().toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList {});
}

TEST(SharedFiles, AProgramKilledWhileItTakesTheLockLeavesNothingTheNextLockDoesNotTakeAway)
{
    QTemporaryDir folder;
    expectKilledTakersLeaveNothing(folder.path());
}

// The same on a volume formatted exFAT or FAT (a USB stick's), which makes no nameless file and no hard
// link: the lock file is made at its name. One holder at a time, a program held up between making the file
// and locking it among them; a held lock refused with its holder named; a killed holder's lock taken over,
// and nothing else left in the folder. The lock used to be refused there as "no write permission".
TEST(SharedFiles, OnAnExfatOrFatVolumeOneProgramAtATimeHoldsTheLock)
{
    const FatVolume volume;
    if (!volume.ok())
        GTEST_SKIP() << volume.skipReason().toStdString();
    SCOPED_TRACE(volume.kind().toStdString());
    expectOneHolderAtATime(volume.path());
    // A lock file taken away while its maker had made it at the name and not yet locked it (by an operator
    // told to delete a lock file that names no holder, or by a program of an earlier version): the maker
    // tries again and does not hold the lock with a file no longer at its name, beside a program that
    // takes the lock again and again.
    {
        const QString file = QDir(volume.path()).filePath(QStringLiteral("setting.ini"));
        ChildProgram fast(
            QStringLiteral("TakeLockTurnByTurn"), { file, QStringLiteral("0"), QStringLiteral("600000") });
        ChildProgram maker(QStringLiteral("TakeLockOnceWaitingAtItsMaking"), { file });
        ASSERT_TRUE(fast.waitReady()) << fast.errors().toStdString();
        ASSERT_TRUE(maker.waitReady()) << maker.errors().toStdString();
        fast.go();
        ASSERT_TRUE(fast.waitForLine(QStringLiteral("held"))) << fast.errors().toStdString();
        maker.go();
        ASSERT_TRUE(maker.waitForLine(QStringLiteral("making"))) << maker.errors().toStdString();
        EXPECT_TRUE(QFile::remove(SharedFileLockPath(file)));
        maker.go();
        EXPECT_TRUE(maker.finish()) << maker.errors().toStdString();
        fast.kill();
        EXPECT_FALSE(fast.errors().contains(QStringLiteral("same time"))) << fast.errors().toStdString();
        QFile::remove(file + QStringLiteral(".inside"));
    }
    for (const QString& left : QDir(volume.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(QDir(volume.path()).filePath(left)); // what the killed fast holder left
    expectKilledTakersLeaveNothing(volume.path());
    const QString file = QDir(volume.path()).filePath(QStringLiteral("ostrel.ini"));
    {
        ChildProgram holder(QStringLiteral("HoldFileLock"), { file });
        ASSERT_TRUE(holder.waitReady()) << holder.errors().toStdString();
        {
            const SharedFileLock lock(file, 300);
            EXPECT_FALSE(lock.held());
            EXPECT_TRUE(lock.refusal().contains(QStringLiteral("正被另一个程序"))) << lock.refusal().toStdString();
        }
        holder.kill();
    }
    const SharedFileLock lock(file, 300);
    EXPECT_TRUE(lock.held()) << lock.refusal().toStdString();
    EXPECT_EQ(QDir(volume.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList { QStringLiteral("ostrel.ini.lock") });
}

// The files earlier versions made to hold a lock before they put it under the lock's name
// ("<lock>.XXXXXX", "<lock>.next.XXXXXX"), which a kill left: one naming a holder that is gone goes with
// the next lock of that file; one naming no holder, or held by a live program, and any other name stay.
TEST(SharedFiles, AFileAnEarlierVersionMadeToHoldALockGoesWhenItsHolderIsGone)
{
    const qint64 ended = EndedProcessId();
    ASSERT_GT(ended, 0);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("log.txt"));
    const QString lockPath = SharedFileLockPath(file);
    const QStringList gone { lockPath + QStringLiteral(".Ab12Cd"), lockPath + QStringLiteral(".next.Xy34Zw") };
    for (const QString& path : gone)
        ASSERT_TRUE(ForeignLock::thisComputer(ended).writeAt(path, 0));
    const QString nobody = lockPath + QStringLiteral(".Qr56St");
    const QString other = lockPath + QStringLiteral(".note");
    ASSERT_TRUE(ForeignLock::thisComputer(ended).writeAt(other, 0));
    QFile empty(nobody);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ChildProgram live(QStringLiteral("HoldEmptyLockFile"), { lockPath + QStringLiteral(".Lm78Np") });
    ASSERT_TRUE(live.waitReady()) << live.errors().toStdString();
    {
        const SharedFileLock lock(file, 300);
        EXPECT_TRUE(lock.held()) << lock.refusal().toStdString();
    }
    for (const QString& path : gone)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : { nobody, other, lockPath + QStringLiteral(".Lm78Np") })
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// QLockFile's ".rmlock" beside a lock, left by a program killed while it took over an ended program's
// lock (empty, cut short, or naming the killed program): it holds no one back, and the ended program's
// lock is taken over at once.
TEST(SharedFiles, ALeftoverRmlockOfAKilledProgramHoldsNoOneBack)
{
    const qint64 ended = EndedProcessId();
    ASSERT_GT(ended, 0);
    for (const QString& suffix : { QString(), QStringLiteral(".next") }) {
        for (const QByteArray& rmlock : { QByteArray(), QByteArray("12"), ForeignLock::thisComputer(ended).text() }) {
            SCOPED_TRACE((suffix + QString::fromLatin1(rmlock)).toStdString());
            QTemporaryDir folder;
            const QString file = folder.filePath(QStringLiteral("ostrel.ini"));
            const QString lockPath = SharedFileLockPath(file) + suffix;
            ASSERT_TRUE(ForeignLock::thisComputer(ended).writeAt(lockPath, 0));
            QFile left(lockPath + QStringLiteral(".rmlock"));
            ASSERT_TRUE(left.open(QIODevice::WriteOnly) && left.write(rmlock) == rmlock.size());
            left.close();
            const SharedFileLock lock(file, 0);
            EXPECT_TRUE(lock.held()) << lock.refusal().toStdString();
        }
    }
}

// A program that takes the lock again and again, a moment apart (an add-in registering its libraries),
// beside one that wants it once: the waiting program has the file after a few of the other's releases,
// and never while the other holds it. On exFAT, where the lock file is made at its name, the waiter used
// to be refused after its 20 s though the file had been let go hundreds of times meanwhile.
static void expectAWaiterGetsTheLockBesideAFastHolder(const QString& folder)
{
    const QString file = QDir(folder).filePath(QStringLiteral("classes_root.reg"));
    ChildProgram fast(QStringLiteral("TakeLockTurnByTurn"), { file, QStringLiteral("0"), QStringLiteral("600000") });
    ASSERT_TRUE(fast.waitReady()) << fast.errors().toStdString();
    fast.go();
    ASSERT_TRUE(fast.waitForLine(QStringLiteral("held"))) << fast.errors().toStdString();
    for (const char* heldUpMs : { "0", "0", "300" }) {
        SCOPED_TRACE(heldUpMs);
        ChildProgram waiter(
            QStringLiteral("TakeLockTurnByTurn"), { file, QString::fromLatin1(heldUpMs), QStringLiteral("0") });
        ASSERT_TRUE(waiter.waitReady()) << waiter.errors().toStdString();
        waiter.go();
        EXPECT_TRUE(waiter.finish()) << waiter.errors().toStdString();
    }
    fast.kill();
    EXPECT_FALSE(fast.errors().contains(QStringLiteral("same time"))) << fast.errors().toStdString();
}

TEST(SharedFiles, AProgramWaitingBesideOneTakingTheLockAgainAndAgainGetsIt)
{
    QTemporaryDir folder;
    expectAWaiterGetsTheLockBesideAFastHolder(folder.path());
}

TEST(SharedFiles, OnAnExfatOrFatVolumeAProgramWaitingBesideOneTakingTheLockAgainAndAgainGetsIt)
{
    const FatVolume volume;
    if (!volume.ok())
        GTEST_SKIP() << volume.skipReason().toStdString();
    SCOPED_TRACE(volume.kind().toStdString());
    expectAWaiterGetsTheLockBesideAFastHolder(volume.path());
}
