// The import wizard through a power cut, judged by the system calls the real program made
// (CallsPowerCut): the program folders (the database, its log, TMP with the wizard's log and its mark)
// rebuilt as a cut at each sync point could leave them, under both rules of when a new name lasts, the
// unsynced writes lost together, one at a time or torn. At every state the log, settled by the run's mark
// as the next run settles it, names exactly what the database holds; a sample of the states (at most
// CutAndRunAgain's reruns, spread evenly: each run again costs a second or more) is run again to its end
// answering Yes, and each record of the files is then stored once.
#include "MarcTestSupport.h"
#include "MarcToolsFixture.h"

#include "marc/Iso2709.h"
#include "marcexchange/ImportLoader.h"
#include "marctools/ImportResume.h"
#include "marctools/MarcDataImport.h"
#include "platform/files/JobLogs.h"
#include "platform/text/Gbk.h"
#include "support/CallsPowerCut.h"
#include "support/CutDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace wizard_by_calls {

QByteArray numberedRecord(const QString& recno)
{
    return gbk::encode(BuildIso({ { QStringLiteral("001"), recno },
        { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名") + recno) } }));
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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

class WizardCallsPowerCut : public MarcToolsTest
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
    }

    // The wizard over the file or folder given (a folder ends in "/"): every state a cut leaves of it
    // checked, a sample run again to its end; expected is the numbers of the records the files hold.
    void cutAndRunAgain(const QString& input, QStringList expected)
    {
        expected.sort();
        const QString databaseFile = database->sqliteFile();
        const QString log = ImportLogPath();
        ASSERT_FALSE(log.isEmpty());
        QStringList heldAtCut;
        CutAndRunAgain run;
        run.job = QStringLiteral("WizardImportUntilKilled");
        run.arguments = { database->folder().path(), MarcImportLog::TmpFolder(), input };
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
            EXPECT_EQ(storedNames(logged), heldAtCut)
                << "settled by the run's mark, the log names what the database holds";
            return true;
        };
        run.afterRun = [&](const CallsPowerCut::State&, const CutAndRunAgain::There& there) {
            // Each record keeps the number its 001 gives: stored twice, it would stand under another.
            EXPECT_EQ(SelectAfterCut(there(databaseFile), "SELECT marc_rec_no FROM marc"), expected)
                << "every record of the files once";
            EXPECT_TRUE(
                JobLog::Unfinished(there(MarcImportLog::TmpFolder()), { QStringLiteral("Import*.txt") }).isEmpty())
                << "the cut run's log taken over";
        };
        EXPECT_GT(run.overProgram(database->folder().path(), MarcImportLog::TmpFolder()), 8);
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir dir;
};

TEST_P(WizardCallsPowerCut, ASingleFileRunsLogNamesWhatTheDatabaseHoldsAndARunAgainStoresEachRecordOnce)
{
    QByteArray bytes;
    QStringList numbers;
    for (int i = 1; i <= 6; ++i) {
        bytes += numberedRecord(RecNo(3000 + i)) + "\r\n";
        numbers << RecNo(3000 + i);
    }
    cutAndRunAgain(writeFile(QStringLiteral("one.iso"), bytes), numbers);
}

TEST_P(WizardCallsPowerCut, AFolderRunsLogNamesWhatTheDatabaseHoldsAndARunAgainStoresEachRecordOnce)
{
    QStringList numbers;
    for (const int file : { 1, 2 }) {
        QByteArray bytes;
        for (int i = 1; i <= 3; ++i) {
            bytes += numberedRecord(RecNo(3000 + file * 10 + i)) + "\r\n";
            numbers << RecNo(3000 + file * 10 + i);
        }
        writeFile(QStringLiteral("in/%1.iso").arg(file), bytes);
    }
    cutAndRunAgain(dir.filePath(QStringLiteral("in")) + u'/', numbers);
}

INSTANTIATE_TEST_SUITE_P(Storage, WizardCallsPowerCut,
    ::testing::Combine(::testing::Values(TestBackend::Sqlite, TestBackend::Postgres), ::testing::Values(false)),
    StoreName);

} // namespace wizard_by_calls
