// The import wizard under the power-cut model: whatever a cut keeps of the disk, its log, settled by the
// run's mark as the next run settles it, names what the database holds.
#include "ImportLogCuts.h"
#include "MarcTestSupport.h"
#include "MarcToolsFixture.h"
#include "WizardRuns.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "marcexchange/ImportLoader.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marctools/MarcDataImport.h"
#include "marctools/MarcJobRun.h"
#include "platform/text/Gbk.h"
#include "support/ChildJobs.h"
#include "support/ChildWorkstation.h"
#include "support/LogStepCuts.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The wizard's import of a file (or a folder, ending in "/") in a program of its own under the power-cut
// model (program folder, TMP folder, input, the folder of the cuts): at every step of its log the disk is
// cut with none, half and all of the database's writes since its last sync (LogStepCuts).
OSTREL_CHILD_JOB(WizardUnderPowerCut)
{
    LogStepCuts cuts;
    if (!ConnectChildWorkstation(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    ChooseTestWizardStamps();
    const QString input = arguments.value(2);
    cuts.watch(ImportLogPath(), arguments.value(3), [](int unsynced) {
        return QList<LogStepCuts::Cut> { { 0 }, { unsynced / 2 }, { unsynced } };
    });
    if (input.endsWith(u'/'))
        RunWizardImport(QString(), input);
    else
        RunWizardImport(input);
    LIB_DB_Close();
    return 0;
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
            f.write(NumberedWizardRecord(n, n == first + 2));
        return f.fileName();
    }

    // The run of input to its end, the database then holding records records, its log checked at every
    // step and cut (CheckImportLogAtEveryCut).
    void checkPowerCuts(const QString& input, int records)
    {
        QTemporaryDir cuts;
        ASSERT_TRUE(cuts.isValid());
        ChildProgram run(QStringLiteral("WizardUnderPowerCut"),
            { database->folder().path(), MarcImportLog::TmpFolder(), input, cuts.path() });
        ASSERT_TRUE(run.finish()) << run.errors().toStdString();
        ASSERT_EQ(count("SELECT count(*) FROM marc"), records) << run.errors().toStdString();
        const QList<LogStepCuts::Step> steps
            = LogStepCuts::Read(cuts.path(), QFileInfo(database->sqliteFile()).fileName());
        ASSERT_GT(steps.size(), 2);
        CheckImportLogAtEveryCut(steps);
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
