// The MARC tools' jobs through a power cut, judged by the system calls the real program made
// (CallsPowerCut): the job runs once under the recorder, in a program of its own, and the program folder
// (the database, its log, TMP with the job's log and mark) is rebuilt as a cut at each sync point could
// leave it, under both rules of when a new name lasts, the unsynced writes lost together, one at a time
// or torn. At every state the job's log, settled by the run's mark in the database as the next run
// settles it, names exactly what the database holds; a sample of the states (at most CutAndRunAgain's
// reruns, spread evenly over all of them: each run again costs a second or more, and a job leaves
// hundreds of states) is run again to its end answering Yes, and each record is then stored once.
#include "MarcToolsFixture.h"

#include "core/LibDb.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marctools/ImportResume.h"
#include "marctools/MarcDataImport.h"
#include "marctools/RecordJobAccount.h"
#include "platform/files/JobLogs.h"
#include "platform/text/Gbk.h"
#include "support/CallsPowerCut.h"
#include "support/CutDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <map>

namespace marc_jobs_by_calls {

QByteArray titleRecord(const QString& title)
{
    return gbk::encode(BuildIso({ { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', title) } }));
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The job's files in the folder, for a failure's message.
std::string filesIn(const QString& folder)
{
    std::string all;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        all += "== " + name.toStdString() + "\n" + gbk::decode(bytesOf(dir.filePath(name))).toStdString() + "\n";
    return all;
}

QStringList storedNames(const EarlierImport& logged)
{
    QStringList named;
    for (const EarlierImport::Stored& s : logged.stored)
        if (!s.recno.isEmpty())
            named << s.recno.rightJustified(10, u'0');
    named.sort();
    return named;
}

// How often each record holds the text, in the database file, read with SQLite alone.
std::map<QString, int> countsIn(const QString& file, const QByteArray& text)
{
    sqlite3* h = nullptr;
    std::map<QString, QByteArray> records;
    if (sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK)
        sqlite3_exec(
            h,
            "SELECT marc_rec_no, COALESCE(marc01, '') || COALESCE(marc02, '') || COALESCE(marc03, '') FROM marc_data "
            "ORDER BY marc_rec_no, data_serial",
            [](void* out, int, char** row, char**) {
                (*static_cast<std::map<QString, QByteArray>*>(out))[QString::fromUtf8(row[0])] += row[1] ? row[1] : "";
                return 0;
            },
            &records, nullptr);
    sqlite3_close_v2(h);
    std::map<QString, int> counts;
    for (const auto& [recno, bytes] : records)
        counts[recno] = int(bytes.count(text));
    return counts;
}

class PowerCutByCalls : public MarcToolsTest
{
protected:
    void SetUp() override
    {
        MarcToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (const QString why = CutAndRunAgain::Unavailable(std::get<0>(GetParam()) == TestBackend::Sqlite);
            !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(MarcImportLog::TmpFolder());
        home = QDir::cleanPath(database->folder().path());
        followed = CutAndRunAgain::ProgramFolders(home, MarcImportLog::TmpFolder());
    }

    void TearDown() override
    {
        if (closed) {
            EXPECT_EQ(LIB_DB_Connect(), 0);
        }
        MarcToolsTest::TearDown();
    }

    // The program lets its database go before the run under the recorder: the folder as it stands is the
    // disk's.
    void closeDatabase()
    {
        LIB_DB_Close();
        closed = true;
    }

    QTemporaryDir dir;
    QString home;
    QStringList followed; // the program folder, and TMP when it lies elsewhere
    bool closed = false;
};

// The three-family import of one file, a record the save refuses among the others.
TEST_P(PowerCutByCalls, TheThreeFamilyImportsLogNamesWhatTheDatabaseHoldsAndARunAgainStoresEachRecordOnce)
{
    constexpr int kRecords = 6;
    QByteArray bytes;
    QStringList expected;
    for (int i = 1; i <= kRecords; ++i) {
        bytes += titleRecord(QStringLiteral("庚%1").arg(i)) + "\r\n";
        expected << QStringLiteral("庚%1").arg(i);
        if (i == 2)
            bytes += titleRecord(QStringLiteral("坏") + QChar(0)) + "\r\n"; // refused: a NUL in its title
    }
    expected.sort();
    const QString file = dir.filePath(QStringLiteral("s.iso"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    const QString databaseFile = database->sqliteFile();
    const QString log = MarcImportLog::LogPath();
    QStringList heldAtCut;
    CutAndRunAgain run;
    run.job = QStringLiteral("ImportTillKilled");
    run.arguments = { home, MarcImportLog::TmpFolder(), QStringLiteral("-"), file };
    run.atCut = [&](const CallsPowerCut::State&, const CutAndRunAgain::There& there) {
        heldAtCut = SelectAfterCut(there(databaseFile), "SELECT marc_rec_no FROM marc");
        const QString logThere = there(log);
        if (!QFileInfo::exists(logThere)) {
            EXPECT_TRUE(heldAtCut.isEmpty()) << "records stored, no log names them";
            return true;
        }
        EarlierImport logged = ParseImportLog(bytesOf(logThere));
        if (!JobLog::LeftUnfinished(logThere)) {
            EXPECT_EQ(storedNames(logged), heldAtCut) << "a finished log names what the database holds";
            return heldAtCut.isEmpty(); // a run that ended is not started again
        }
        const QStringList mark = SelectAfterCut(there(databaseFile), "SELECT last_key FROM job_run_mark");
        SettleByRunMark(logged, 0, mark.value(0));
        EXPECT_EQ(storedNames(logged), heldAtCut) << "settled by the run's mark, the log names what the database holds";
        return true;
    };
    run.afterRun = [&](const CallsPowerCut::State&, const CutAndRunAgain::There& there) {
        EXPECT_EQ(SelectAfterCut(there(databaseFile), "SELECT m_title FROM marc"), expected)
            << "every record of the file once\n"
            << filesIn(there(MarcImportLog::TmpFolder()));
        EXPECT_TRUE(JobLog::Unfinished(there(MarcImportLog::TmpFolder()), MarcImportLog::LogNames()).isEmpty())
            << "the cut run's log taken over";
        const QStringList stored = SelectAfterCut(there(databaseFile), "SELECT marc_rec_no FROM marc");
        QStringList rest;
        for (const QString& n : stored)
            if (!heldAtCut.contains(n))
                rest << n;
        EXPECT_EQ(storedNames(ParseImportLog(bytesOf(there(log)))), rest) << "the run's log names what it stored";
    };
    closeDatabase();
    const int states = run.over(followed);
    EXPECT_GT(states, kRecords * 2);
}

// MARC字段增删 adding a field to every record, two slices of them, two records holding the field before the
// run (the first, worked on before the run's mark is in the database, and one in a slice named ahead): its
// account, settled by the run's mark, names exactly the records that got the field; a run again answering
// Yes gives the field to each record once, those that held it before included.
TEST_P(PowerCutByCalls, TheFieldToolsAccountNamesWhatTheDatabaseHoldsAndARunAgainChangesEachRecordOnce)
{
    constexpr int kRecords = RecordJobAccount::kSliceRecords + 6;
    const QString entry = QStringLiteral("999  $aBatch");
    const MarcRecord record = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
    QStringList numbers;
    for (int i = 0; i < kRecords; ++i)
        numbers << store(record);
    const QString databaseFile = database->sqliteFile();
    const QByteArray field = "aBatch";
    for (const int held : { 0, 20 }) {
        ASSERT_EQ(EditStoredRecord(numbers[held], {}, { entry }), 0);
        ASSERT_EQ(countsIn(databaseFile, field).at(numbers[held]), 1);
    }
    const std::map<QString, int> before = countsIn(databaseFile, field);
    const auto gained = [&](const CutAndRunAgain::There& there) {
        QSet<QString> changed;
        QList<int> counts;
        const std::map<QString, int> now = countsIn(there(databaseFile), field);
        for (const QString& recno : numbers) {
            const int more = (now.count(recno) ? now.at(recno) : 0) - before.at(recno);
            counts << more;
            if (more > 0)
                changed.insert(recno);
        }
        return std::make_pair(changed, counts);
    };
    const QString log = RecordJobAccount::FolderPath() + QStringLiteral("FieldEdit.txt");
    CutAndRunAgain run;
    run.job = QStringLiteral("FieldAddTillKilled");
    run.arguments = { home, RecordJobAccount::FolderPath(), QStringLiteral("-"), QStringLiteral("0") };
    run.reruns = 12;
    run.atCut = [&](const CallsPowerCut::State&, const CutAndRunAgain::There& there) {
        const auto [changed, counts] = gained(there);
        EXPECT_LE(*std::max_element(counts.begin(), counts.end()), 1) << "no record changed twice";
        const QString logThere = there(log);
        if (!QFileInfo::exists(logThere)) {
            EXPECT_TRUE(changed.isEmpty()) << "records changed, no account names them";
            return true;
        }
        const QByteArray bytes = bytesOf(logThere);
        QString runId;
        ParseRecordJobLog(bytes, nullptr, &runId);
        if (!JobLog::LeftUnfinished(logThere)) {
            EXPECT_EQ(ParseRecordJobLog(bytes).done, changed) << "a finished account names what was changed";
            return false;
        }
        const QString mark = SelectAfterCut(there(databaseFile),
            QStringLiteral("SELECT last_key FROM job_run_mark WHERE run_id = '%1'").arg(runId).toUtf8().constData())
                                 .value(0);
        EXPECT_EQ(ParseRecordJobLog(bytes, nullptr, nullptr, &mark).done, changed)
            << "settled by the run's mark, the account names what was changed";
        return true;
    };
    run.afterRun = [&](const CallsPowerCut::State&, const CutAndRunAgain::There& there) {
        const QList<int> counts = gained(there).second;
        QStringList wrong;
        for (int i = 0; i < counts.size(); ++i)
            if (counts[i] != 1)
                wrong << QStringLiteral("%1×%2").arg(numbers[i]).arg(counts[i]);
        EXPECT_TRUE(wrong.isEmpty()) << "each record gets the field once: " << wrong.join(u' ').toStdString() << "\n"
                                     << filesIn(there(RecordJobAccount::FolderPath()));
        // The cut run's account is taken over; one the cut left without its change's line (a line lost
        // before the account's first sync) is no account of this change and stays marked: it must name
        // no record.
        for (const QString& left :
            JobLog::Unfinished(there(RecordJobAccount::FolderPath()), { QStringLiteral("FieldEdit*") }))
            EXPECT_FALSE(bytesOf(left).contains(gbk::encode(QStringLiteral("处理 记录号"))))
                << "an account naming records left unsettled: " << filesIn(there(RecordJobAccount::FolderPath()));
    };
    closeDatabase();
    EXPECT_GT(run.over(followed), kRecords);
}

INSTANTIATE_TEST_SUITE_P(Storage, PowerCutByCalls,
    ::testing::Combine(::testing::Values(TestBackend::Sqlite, TestBackend::Postgres), ::testing::Values(false)),
    StoreName);

} // namespace marc_jobs_by_calls
