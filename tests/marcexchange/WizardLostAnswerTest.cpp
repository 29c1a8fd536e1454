// The import wizard's record stored step by step (its holdings refused in the batch) whose COMMIT the
// server carried out and whose answer the program never heard (a relay that drops it, as a network cut
// or a server restart right after the commit does): the run's log, settled by the run's mark as the next
// run settles it, names exactly what the database holds, and the run again stores every record once.
// On the server the run again finds such a record by its number whatever the log says: only the settled
// log shows whether the mark went with the record's commit.
#include "MarcTestSupport.h"
#include "MarcToolsFixture.h"
#include "WizardRuns.h"
#include "WizardTest.h"

#include "core/LibDb.h"
#include "marc/Iso2709.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marctools/ImportResume.h"
#include "marctools/MarcDataImport.h"
#include "platform/text/Gbk.h"
#include "support/CommitAnswerRelay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace wizard_lost_answer {

class WizardLostAnswer : public WizardTest
{
protected:
    WizardLostAnswer()
        : WizardTest(TestBackend::Postgres, "a connection to a server")
    {
    }

    // The numbers the wizard's unfinished logs name as stored, settled as the next run settles them.
    static QStringList settledStored()
    {
        EarlierImport earlier;
        EXPECT_EQ(ReadEarlierWizardImports(MarcImportLog::TmpFolder(), &earlier), 0) << gErrDesc.toStdString();
        QStringList named;
        for (const EarlierImport::Stored& s : earlier.stored)
            if (!s.recno.isEmpty())
                named << s.recno.rightJustified(10, u'0');
        named.sort();
        named.removeDuplicates();
        return named;
    }
};

TEST_P(WizardLostAnswer, ARecordStoredStepByStepWhoseCommitAnswerWasLostIsSettledByTheMarkAsTheServerKeptIt)
{
    constexpr int kRecords = 5;
    constexpr int kStepByStep = 2; // the record whose holdings the batch refuses, 0 for the first
    QStringList all;
    const QString path = dir.filePath(QStringLiteral("lost.iso"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < kRecords; ++i) {
            f.write(NumberedWizardRecord(4100 + i, i == kStepByStep));
            all << RecNo(4100 + i);
        }
    }
    CommitAnswerRelay relay(database->programDsn());
    ASSERT_TRUE(relay.listening());
    ASSERT_TRUE(ConnectProgramThrough(relay, *database)) << gErrDesc.toStdString();
    // Two commits go before the first record's (the run's setting up), then one a record: the batch that
    // fails for the step-by-step record is rolled back.
    relay.dropCommitAnswer(kStepByStep + 3);
    const ImportProgress p = RunWizardImport(path);
    ASSERT_EQ(relay.answersDropped(), 1) << messages->texts().join(u'\n').toStdString();
    ASSERT_EQ(p.unknownRecords, 1) << messages->texts().join(u'\n').toStdString();
    {
        QFile log(p.logPath);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = gbk::decode(log.readAll());
        QStringList unknown = text.split(QStringLiteral("\r\n"));
        unknown.removeIf([](const QString& line) { return !line.contains(QStringLiteral("是否存入不明")); });
        ASSERT_EQ(unknown.size(), 1) << text.toStdString();
        ASSERT_TRUE(unknown[0].contains(all[kStepByStep]))
            << "the lost answer is the step-by-step record's: " << text.toStdString();
    }
    ASSERT_TRUE(ConnectProgramThrough(relay, *database)) << gErrDesc.toStdString();
    ASSERT_EQ(rows(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no = '%1'").arg(all[kStepByStep])),
        QStringList { all[kStepByStep] })
        << "the server committed the record";

    QStringList held = rows(QStringLiteral("SELECT marc_rec_no FROM marc"));
    held.sort();
    EXPECT_EQ(settledStored(), held) << "settled by the run's mark, the log names what the database holds";

    messages->clearShown();
    RunWizardImport(path);
    EXPECT_TRUE(messages->texts().value(0).contains(QStringLiteral("上次导入这些文件没有做完")))
        << messages->texts().join(u'\n').toStdString();
    held = rows(QStringLiteral("SELECT marc_rec_no FROM marc"));
    held.sort();
    EXPECT_EQ(held, all) << "every record once";
    EXPECT_EQ(rows(QStringLiteral("SELECT call_no FROM call_no_lst WHERE marc_rec_no = '%1'").arg(all[kStepByStep])),
        QStringList { QStringLiteral("K%1/2").arg(4100 + kStepByStep) })
        << "the step-by-step record's holdings once";
}

// The server ends the wizard's session while a record's statements run (its header's insert), before the
// record's COMMIT could run: the record is not stored, and the run says it failed, never that whether it
// was stored is unknown; the run again stores it and the records after it, each once.
TEST_P(WizardLostAnswer, ARecordWhoseSessionEndedBeforeItsCommitRanIsNotStoredNeverOfUnknownOutcome)
{
    constexpr int kRecords = 4;
    constexpr int kCut = 2; // the records stored before the cut
    QStringList all;
    const QString path = dir.filePath(QStringLiteral("cut.iso"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < kRecords; ++i) {
            f.write(NumberedWizardRecord(4300 + i));
            all << RecNo(4300 + i);
        }
    }
    ASSERT_TRUE(database->loseProgramConnectionAtWrite(QStringLiteral("marc"), kCut));
    const ImportProgress p = RunWizardImport(path);
    const QString shown = messages->texts().join(u'\n');
    EXPECT_EQ(p.unknownRecords, 0) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("不明"))) << shown.toStdString();
    {
        QFile log(p.logPath);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = gbk::decode(log.readAll());
        EXPECT_FALSE(text.contains(QStringLiteral("不明"))) << text.toStdString();
    }
    ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")), all.mid(0, kCut))
        << "the cut record rolled back by the server";
    EXPECT_EQ(settledStored(), all.mid(0, kCut)) << "the log names what the database holds";

    messages->clearShown();
    RunWizardImport(path);
    EXPECT_TRUE(messages->texts().value(0).contains(QStringLiteral("上次导入这些文件没有做完")))
        << messages->texts().join(u'\n').toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")), all) << "every record once";
}

INSTANTIATE_TEST_SUITE_P(Storage, WizardLostAnswer,
    ::testing::Combine(::testing::Values(TestBackend::Sqlite, TestBackend::Postgres), ::testing::Values(false)),
    StoreName);

} // namespace wizard_lost_answer
