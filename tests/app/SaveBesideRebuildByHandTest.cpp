// Another workstation rebuilds the MARC indexes while the cataloguer here saves a record the rebuild's
// open batch holds: the program's own main window says on its status bar that the save waits, and the word
// goes once the save is through and the window takes events again.
#include "ByHandSupport.h"
#include "MarcTestSupport.h"

#include "core/LibDb.h"
#include "core/LockWaitWord.h"
#include "marc/IndexParams.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marctools/RecordBatches.h"
#include "marctools/frmRebuiltMarcIDX.h"
#include "shell/frmMain.h"
#include "support/ChildJobs.h"
#include "support/ChildWorkstation.h"

#include <QCoreApplication>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

// The rebuild over every bibliographic record in batches of two, held in its first batch after its first
// record (which it then holds locked, and on the embedded database the write lock with it) until the test
// says go.
OSTREL_CHILD_JOB(RebuildHeldInItsFirstBatch)
{
    if (!ConnectChildWorkstation(arguments, LoadMarcIndexParams))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    RecordBatches::SetBatchRecords(2);
    bool held = false;
    RecordBatches::SetBatchProbe([&](int inBatch) {
        if (inBatch == 1 && !std::exchange(held, true))
            ChildJobReady();
    });
    frmRebuiltMarcIDX w;
    w.cmdStart_Click();
    return messages.count() == 1 ? 0 : 1; // the question alone: nothing failed
}

using SaveBesideRebuildByHand = ProgramByHandTest;

TEST_P(SaveBesideRebuildByHand, TheMainWindowSaysTheSaveWaitsForTheRebuildsBatch)
{
    ASSERT_EQ(LoadMarcIndexParams(), 0) << gErrDesc.toStdString();
    QStringList numbers;
    for (int i = 1; i <= 3; ++i) {
        MarcRecord record
            = Parsed(BuildIso({ { QStringLiteral("001"), QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')) },
                { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名%1").arg(i)) } }));
        record.kind = 0;
        record.marc_type = QStringLiteral("C");
        ASSERT_EQ(SaveMarc(record, 0), 0) << gErrDesc.toStdString();
        numbers << record.recno;
    }
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ChildProgram rebuild(
        QStringLiteral("RebuildHeldInItsFirstBatch"), { program->database->folder().path(), tmp.path() });
    ASSERT_TRUE(rebuild.waitReady()) << rebuild.errors().toStdString();

    QStatusBar* bar = main->statusBar();
    ASSERT_TRUE(bar->isVisible());
    QStringList words;
    // The word shown: the rebuild's batch goes on and commits, and the save with it.
    const auto watch = QObject::connect(bar, &QStatusBar::messageChanged, [&](const QString& text) {
        words << text;
        if (!text.isEmpty())
            rebuild.go();
    });
    MarcRecord record = LoadMarc(numbers[0]);
    EXPECT_EQ(SaveMarc(record, 0), 0) << gErrDesc.toStdString();
    EXPECT_EQ(words, QStringList { LockWaitWord() }) << "shown while it waited";
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->currentMessage(), QString()) << "gone once the window takes events";
    QObject::disconnect(watch);
    EXPECT_TRUE(rebuild.finish()) << rebuild.errors().toStdString();
}

OSTREL_BOTH_BACKENDS(SaveBesideRebuildByHand);

} // namespace
