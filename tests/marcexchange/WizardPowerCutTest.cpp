// The import wizard under the power-cut model: whatever a cut keeps of the disk, its log, settled by the
// run's mark as the next run settles it, names what the database holds.
#include "MarcTestSupport.h"
#include "MarcToolsFixture.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "marcexchange/ImportLoader.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marctools/ImportResume.h"
#include "marctools/MarcDataImport.h"
#include "marctools/MarcJobRun.h"
#include "platform/files/JobLogs.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"
#include "support/ChildJobs.h"
#include "support/CutDatabases.h"
#include "support/PowerCut.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The wizard's settings of a library's run.
void setExchangeParams(const QString& input)
{
    ExchangeParams& p = MarcExchangeParam;
    p = ExchangeParams();
    p.MarcType = QStringLiteral("C");
    p.DocTypeCode = QStringLiteral("06");
    p.LangCode = QStringLiteral("chi");
    p.CountryCode = QStringLiteral("CN");
    p.UseFlag = QStringLiteral("3");
    if (input.endsWith(u'/'))
        p.ImportDir = input;
    else
        p.ImportFile = input;
}

// The wizard's import of a file (or a folder, ending in "/") in a program of its own under the power-cut
// model (program folder, TMP folder, input, the folder of the cuts): at every step of its log (a line
// written, synced, the mark taken away) the disk is cut with none, half and all of the database's writes
// since its last sync. Written per step: the database's files after each cut, the log as synced, its path,
// and "finished" when the log's mark was gone.
OSTREL_CHILD_JOB(WizardUnderPowerCut)
{
    PowerCut cut;
    qputenv("OSTREL_HOME", arguments.value(0).toUtf8());
    if (GetSysEnvironment() != 0 || LIB_DB_Connect() != 0 || InitBaseData() != 0 || LoadCodeTables() != 0) {
        std::fprintf(stderr, "%s\n", gErrDesc.toLocal8Bit().constData());
        return 1;
    }
    gPaths[int(PathIndex::Tmp)] = arguments.value(1);
    gOperator = QStringLiteral("ADM");
    ScriptedMessages messages;
    messages.answerUnscriptedWith(
        [](const MessagePrompt& box) { return box.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok; });
    setExchangeParams(arguments.value(2));
    const QString cuts = arguments.value(3);
    const QString logPath = ImportLogPath();
    QByteArray written;
    QByteArray synced;
    bool markGone = false;
    int step = 0;
    WatchWholeFileSteps([&](const WholeFileStep& s) {
        if (s.path == logPath && s.kind == WholeFileStep::Write)
            written += s.bytes;
        else if (s.path == logPath && s.kind == WholeFileStep::Sync)
            synced = written;
        else if (s.path == JobLog::RunningMarkPath(logPath) && s.kind == WholeFileStep::Remove)
            markGone = true;
        else
            return;
        const QString at = cuts + QStringLiteral("/%1").arg(++step, 4, 10, QLatin1Char('0'));
        const int unsynced = cut.unsyncedWrites();
        for (const int kept : { 0, unsynced / 2, unsynced }) {
            const QString folder = at + QStringLiteral("/kept%1").arg(kept);
            if (QDir(folder).exists())
                continue;
            QDir().mkpath(folder);
            cut.cutInto(folder, kept);
        }
        QFile log(at + QStringLiteral("/log.txt"));
        if (log.open(QIODevice::WriteOnly))
            log.write(synced);
        if (markGone)
            QFile(at + QStringLiteral("/finished")).open(QIODevice::WriteOnly);
    });
    {
        MarcJobRun run(nullptr, {}, nullptr);
        ImportMarcFiles(run);
    }
    WatchWholeFileSteps({});
    LIB_DB_Close();
    return 0;
}

// One record as the export writes it: its number in 001, a title; with refused, a call number the store
// refuses (no class) beside one it takes, so that the record sent at once fails and is stored step by step.
QByteArray numberedRecord(int n, bool refused = false)
{
    QList<TestField> fields { { QStringLiteral("001"), RecNo(n) },
        { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名%1").arg(n)) } };
    if (refused)
        for (const QString& cls : { QString(), QStringLiteral("01") })
            fields << TestField { QStringLiteral("905"),
                QStringLiteral("  ") + Sub(u'a', QStringLiteral("K%1/%2").arg(n).arg(cls.isEmpty() ? 1 : 2))
                    + Sub(u'b', cls) + Sub(u'c', QStringLiteral("01")) + Sub(u'd', QStringLiteral("02"))
                    + Sub(u'f', QStringLiteral("1")) };
    return gbk::encode(BuildIso(fields, QStringLiteral("00000nam0 2200000   450 "))) + "\r\n";
}

class WizardPowerCut : public MarcToolsTest
{
protected:
    void SetUp() override
    {
        MarcToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(MarcImportLog::TmpFolder());
    }
    void TearDown() override
    {
        MarcExchangeParam = ExchangeParams();
        MarcToolsTest::TearDown();
    }

    QString writeFile(const QString& name, int first, int records)
    {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The third record is stored step by step.
        for (int n = first; n < first + records; ++n)
            f.write(numberedRecord(n, n == first + 2));
        return f.fileName();
    }

    // The run of input to its end, the database then holding records records; at each step and each cut,
    // the log as synced names every record the cut database holds, says finished only when that database
    // holds every record it names, and, not finished, settled by the run's mark in that database, names
    // just what it holds and calls a file read whole only when it holds every record named of the file.
    void checkPowerCuts(const QString& input, int records)
    {
        QTemporaryDir cuts;
        ASSERT_TRUE(cuts.isValid());
        ChildProgram run(QStringLiteral("WizardUnderPowerCut"),
            { database->folder().path(), MarcImportLog::TmpFolder(), input, cuts.path() });
        ASSERT_TRUE(run.finish()) << run.errors().toStdString();
        ASSERT_EQ(count("SELECT count(*) FROM marc"), records) << run.errors().toStdString();
        const QString databaseName = QFileInfo(database->sqliteFile()).fileName();
        const QStringList steps = QDir(cuts.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        ASSERT_GT(steps.size(), 2);
        bool sawFinished = false;
        for (const QString& step : steps) {
            const QDir at(QDir(cuts.path()).filePath(step));
            QFile logFile(at.filePath(QStringLiteral("log.txt")));
            ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
            const EarlierImport logged = ParseImportLog(logFile.readAll());
            QStringList named;
            QMultiHash<QString, QString> namedOf;
            for (const EarlierImport::Stored& s : logged.stored) {
                named << s.recno;
                namedOf.insert(s.path, s.recno);
            }
            named.sort();
            const bool finished = at.exists(QStringLiteral("finished"));
            sawFinished = sawFinished || finished;
            for (const QString& kept : at.entryList({ QStringLiteral("kept*") }, QDir::Dirs)) {
                SCOPED_TRACE((step + u'/' + kept).toStdString());
                const QString file = QDir(at.filePath(kept)).filePath(databaseName);
                QStringList held;
                for (const QString& n : SelectAfterCut(file, "SELECT marc_rec_no FROM marc"))
                    held << n.rightJustified(10, u'0');
                held.sort();
                for (const QString& n : held)
                    EXPECT_TRUE(named.contains(n))
                        << "the database holds " << n.toStdString() << ", the log names it not";
                if (finished && kept == QStringLiteral("kept0")) {
                    EXPECT_EQ(held, named) << "a log that says finished names what the database holds";
                }
                if (finished)
                    continue;
                EarlierImport settled = logged;
                SettleByRunMark(settled, 0, SelectAfterCut(file, "SELECT last_key FROM job_run_mark").value(0));
                QStringList settledNames;
                for (const EarlierImport::Stored& s : settled.stored)
                    settledNames << s.recno;
                settledNames.sort();
                EXPECT_EQ(held, settledNames) << "settled by the run's mark, the log names what the database holds";
                for (const EarlierImport::Read& r : settled.read)
                    for (const QString& n : namedOf.values(r.path))
                        EXPECT_TRUE(held.contains(n)) << "the settled log calls " << r.path.toStdString()
                                                      << " read whole, the database lost " << n.toStdString();
            }
        }
        EXPECT_TRUE(sawFinished);
    }

    QTemporaryDir dir;
};

TEST_P(WizardPowerCut, ASingleFilesLogSettledNamesWhatTheDatabaseHolds)
{
    checkPowerCuts(writeFile(QStringLiteral("w.iso"), 5001, 6), 6);
}

TEST_P(WizardPowerCut, AFolderRunsLogNeverCallsAFileReadWholeThatTheDatabaseLost)
{
    writeFile(QStringLiteral("in/a.iso"), 5101, 5);
    writeFile(QStringLiteral("in/b.iso"), 5201, 4);
    checkPowerCuts(dir.filePath(QStringLiteral("in")) + u'/', 9);
}

// The power-cut model is the embedded database's.
INSTANTIATE_TEST_SUITE_P(Storage, WizardPowerCut,
    ::testing::Combine(::testing::Values(TestBackend::Sqlite), ::testing::Values(false)), StoreName);

} // namespace
