#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/SysEnvironment.h"
#include "platform/files/SharedFileLock.h"
#include "platform/text/Gbk.h"
#include "support/ChildJobs.h"
#include "support/FailingFiles.h"
#include "support/FileProbes.h"
#include "support/ProgramClockAt.h"
#include "support/TestProgramFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>

TEST(LogFile, AppendsOneLinePerEntryToTodaysFile)
{
    TestProgramFolder folder;
    const QString name = LogFileName();
    EXPECT_EQ(name, gPaths[PathIndex::Log] + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + "_Log.log");
    ASSERT_EQ(LIB_WriteLogFile(QStringLiteral("caption"), QStringLiteral("ORA-00942 表不存在")), 0);
    ASSERT_EQ(LIB_WriteLogFile(QStringLiteral("SQL语法:"), QStringLiteral("SELECT *\r\nFROM t\nWHERE 1")), 0);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = gbk::decode(f.readAll());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2};"));
    EXPECT_TRUE(form.match(lines[0]).hasMatch());
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(";ORA-00942 表不存在")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(";SELECT * FROM t WHERE 1")));
    EXPECT_TRUE(lines[2].isEmpty());
    // The log holds statements, names and reasons: only its owner reads it.
    EXPECT_EQ(f.permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        QFileDevice::Permissions());
}

TEST(LogFile, AMissingLogFolderIsKind1007)
{
    TestProgramFolder folder;
    QDir(gPaths[PathIndex::Log]).removeRecursively();
    ClearErrorRecord();
    EXPECT_EQ(LIB_WriteLogFile(QStringLiteral("c"), QStringLiteral("t")), -1);
    EXPECT_EQ(gErrKind, ErrKind::LogWrite);
    EXPECT_EQ(gErrSource, QStringLiteral("LIB_WriteLogFile"));
    EXPECT_GT(gOraCode, 0);
}

// The day's log on a disk that fails. A line is handed to the system; a line that records an outcome, or
// the wait a job's end asks for, is on the disk with the lines before it when the call returns. A write or
// a wait that failed is said in the system's words, never tried again (the system says a failed wait once,
// and the next one would find nothing to write), and leaves the lines written before it in the file.
TEST(LogFile, AnOutcomesLineWaitsForTheDiskAndAFailureIsSaidInTheSystemsWords)
{
    TestProgramFolder folder;
    const QString broken = QString::fromLocal8Bit(std::strerror(EIO));
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    using Fault = PowerCut::Fault;
    const struct
    {
        const char* what;
        Fault fault;
        short mode; // -1: no line, only the wait (LIB_SyncLogFile)
        int syncs; // the waits for the disk asked for
        QString reason; // the error record's; "": the call succeeds
    } cases[] = {
        { "a line", Fault::None, kLogLine, 0, "" },
        { "an outcome's line", Fault::None, kLogOutcome, 1, "" },
        { "the wait at a job's end", Fault::None, -1, 1, "" },
        { "a line, on a disk whose wait would fail", Fault::Sync, kLogLine, 0, "" },
        { "an outcome's line whose wait fails", Fault::Sync, kLogOutcome, 1, broken },
        { "the wait at a job's end that fails", Fault::Sync, -1, 1, broken },
        { "a line whose write fails", Fault::Write, kLogLine, 0, broken },
        { "an outcome's line on a full disk", Fault::DiskFull, kLogOutcome, 0, full },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(LIB_WriteLogFile(QString(), QStringLiteral("之前的一行")), 0);
        ClearErrorRecord();
        short result = 0;
        int syncs = 0;
        {
            FailingFiles disk(c.fault, 0, c.fault == Fault::DiskFull ? ENOSPC : EIO, LogFileName());
            result = c.mode < 0 ? LIB_SyncLogFile() : LIB_WriteLogFile(QString(), QString::fromUtf8(c.what), c.mode);
            syncs = disk.syncs();
        }
        EXPECT_EQ(syncs, c.syncs);
        EXPECT_EQ(result, c.reason.isEmpty() ? 0 : -1);
        EXPECT_EQ(gErrDesc, c.reason);
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(gErrKind, ErrKind::LogWrite);
        }
        QFile f(LogFileName());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = gbk::decode(f.readAll());
        EXPECT_TRUE(text.endsWith(
            c.mode >= 0 && (c.reason.isEmpty() || c.fault == Fault::Sync) ? QString::fromUtf8(c.what) + "\r\n"
                                                                          : QStringLiteral("之前的一行\r\n")))
            << text.toStdString();
    }
}

// A run that began before midnight wrote lines into the day before's log: the wait at its end waits for
// that log as well as today's, and a failure of that wait is said as any other.
TEST(LogFile, TheWaitAtAJobsEndCoversTheLogOfTheDayBeforeMidnight)
{
    TestProgramFolder folder;
    using Fault = PowerCut::Fault;
    const QString broken = QString::fromLocal8Bit(std::strerror(EIO));
    for (const Fault fault : { Fault::None, Fault::Sync }) {
        SCOPED_TRACE(fault == Fault::None ? "the disk works" : "the day before's wait fails");
        QString before;
        short result = 0;
        int syncs = 0;
        {
            ProgramClockAt clock("Asia/Shanghai", UtcInstant("2031-05-06T15:59:58Z")); // 23:59:58 there
            before = LogFileName();
            ASSERT_EQ(LIB_WriteLogFile(QString(), QStringLiteral("午夜之前的一行")), 0);
            db::SetProgramClockForTest(UtcInstant("2031-05-06T16:00:01Z"));
            ASSERT_NE(LogFileName(), before);
            ASSERT_EQ(LIB_WriteLogFile(QString(), QStringLiteral("午夜之后的一行")), 0);
            ClearErrorRecord();
            FailingFiles disk(fault, 0, EIO, before);
            result = LIB_SyncLogFile();
            syncs = disk.syncs();
        }
        EXPECT_EQ(syncs, 1) << "the day before's log is waited for";
        EXPECT_EQ(result, fault == Fault::None ? 0 : -1);
        EXPECT_EQ(gErrDesc, fault == Fault::None ? QString() : broken);
        QFile f(before);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(gbk::decode(f.readAll()).endsWith(QStringLiteral("午夜之前的一行\r\n")));
    }
}

TEST(LogFile, PasswordsAndTheirHashesAreMaskedInEveryLine)
{
    struct Case
    {
        const char* text;
        const char* logged;
    } cases[] = {
        { "UPDATE lib_worker SET password='pbkdf2-sha256$1000$c2FsdA==$aGFzaA==' WHERE wkr_no='LIB1'",
            "UPDATE lib_worker SET password='******' WHERE wkr_no='LIB1'" },
        { "update LIB_WORKER set PASSWORD = 'PLAIN''S', wkr_name='甲' where wkr_no='A'",
            "update LIB_WORKER set PASSWORD = '******', wkr_name='甲' where wkr_no='A'" },
        { "Begin XT_worker('LIB1','pbkdf2-sha256$9$x$y','甲'); end;", "Begin XT_worker('LIB1','******','甲'); end;" },
        { "SELECT 1 FROM t WHERE pwd<>'x' AND name='password'",
            "SELECT 1 FROM t WHERE pwd<>'******' AND name='password'" },
        { "SELECT wkr_name FROM lib_worker WHERE wkr_no='O''NEIL'",
            "SELECT wkr_name FROM lib_worker WHERE wkr_no='O''NEIL'" },
        { "no literal at all", "no literal at all" },
    };
    TestProgramFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MaskSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.logged));
        QFile::remove(LogFileName());
        ASSERT_EQ(LIB_WriteLogFile(QStringLiteral("SQL语法:"), QString::fromUtf8(c.text)), 0);
        const QStringList lines = TodaysLogLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(LogEntryText(lines[0]), QString::fromUtf8(c.logged));
    }
}

// The log is GBK: a character it cannot hold is written as its number, so the line says what it held.
TEST(LogFile, CharactersGbkLacksAreWrittenAsTheirNumbers)
{
    TestProgramFolder folder;
    ASSERT_EQ(LIB_WriteLogFile(QStringLiteral("c"), QStringLiteral("题名Schröder\U0001F600")), 0);
    QFile f(LogFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith(QByteArray(";\xCC\xE2\xC3\xFBSchr<U+00F6>der<U+1F600>\r\n"))) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains('?'));
}

// Another workstation appending to the same day's log on a shared folder, where the system does not keep
// an append whole: its line goes out in two writes, under the log's lock.
OSTREL_CHILD_JOB(AppendInTwoWrites)
{
    const SharedFileLock lock(arguments.value(0));
    QFile log(arguments.value(0));
    if (!lock.held() || !log.open(QIODevice::Append | QIODevice::Unbuffered))
        return 1;
    const QByteArray begun = "2000-01-01 00:00:00;the other ";
    log.write(begun);
    // The rest once the program has come to the lock and waits for it, however long a loaded machine takes
    // to get there; or at once should the program write without it.
    FileOpenWatch watch({ SharedFileLockPath(arguments.value(0)) });
    ChildJobReady();
    while (watch.ok() && watch.opened().isEmpty() && QFileInfo(arguments.value(0)).size() == begun.size())
        QThread::msleep(1);
    log.write("workstation's line\r\n");
    return 0;
}

TEST(LogFile, AnotherProgramsLineBeingAppendedIsWaitedForNeverCutInto)
{
    TestProgramFolder folder;
    ChildProgram other(QStringLiteral("AppendInTwoWrites"), { LogFileName() });
    ASSERT_TRUE(other.waitReady()) << other.errors().toStdString();
    other.go();
    ASSERT_EQ(LIB_WriteLogFile(QString(), QStringLiteral("this program's line")), 0) << gErrDesc.toStdString();
    EXPECT_TRUE(other.finish()) << other.errors().toStdString();
    const QStringList lines = TodaysLogLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("2000-01-01 00:00:00;the other workstation's line"));
    EXPECT_EQ(LogEntryText(lines[1]), QStringLiteral("this program's line"));
}
