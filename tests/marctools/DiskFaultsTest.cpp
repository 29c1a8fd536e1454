// The bulk MARC jobs on a disk that fails a wait for it (the embedded database's log or file synced, the
// pages dropped, the next wait let through without them), then a power cut, then the job run again with
// the disk working: the run stops at the failure and names the disk's reason, never logs a record whose
// commit came back as not stored, keeps what settles its records (its log, its account, its mark), and
// the run again leaves a whole database with each record stored, or changed, once.
#include "MarcToolsFixture.h"

#include "core/LibDb.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/MarcDataImport.h"
#include "marctools/MarcJobRun.h"
#include "marctools/RecordJobAccount.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"
#include "marctools/frmRebuiltMarc.h"
#include "platform/db/SqliteCheckpoints.h"
#include "platform/files/JobLogs.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/PathChooser.h"
#include "support/DialogPlayer.h"
#include "support/FailingDisk.h"
#include "support/FailingFiles.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

const QString SF(1, QChar(0x1F));

class DiskFaults : public MarcToolsTest
{
protected:
    void SetUp() override
    {
        MarcToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (embeddedDatabaseDisk() && std::get<0>(GetParam()) != TestBackend::Sqlite)
            GTEST_SKIP() << "the disk is the embedded database's; the server's commit lost at its sync is a "
                            "commit whose answer was lost";
        // Which wait for the disk follows which record is the records' count's, never the clock's: a run
        // waits as often, at the same records, on a fast machine and on a loaded one, its log copied into
        // the database by its own commits rather than by a thread at a moment of its own.
        MarcJobRun::SetRepaintRecords(kRepaintRecords);
        db::SqliteCheckpoints::SetCopiesInline(true);
    }
    void TearDown() override
    {
        MarcJobRun::SetRepaintRecords(0);
        db::SqliteCheckpoints::SetCopiesInline(false);
        MarcToolsTest::TearDown();
    }
    static constexpr int kRepaintRecords = 7;
    // Whether the disk that fails is the embedded database's (the server's cases skip); a job's own files
    // fail on both backends.
    virtual bool embeddedDatabaseDisk() const { return true; }

    // Every line the run added to the day's log that speaks of the disk begins with the job's caption,
    // never with a bare "：".
    static void expectDiskLinesNamed(const QString& added, const QString& job)
    {
        for (const QString& line : added.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            if (line.contains(QStringLiteral("磁盘"))) {
                EXPECT_TRUE(line.section(u';', 1).startsWith(job)) << line.toStdString();
            }
    }

    // What the system says of the failure the disk gives (EIO by default).
    static QString diskSays(int error = EIO) { return QString::fromLocal8Bit(std::strerror(error)); }
    // The words for a commit whose answer the connection lost: never those of a disk that failed.
    static QString lostAnswerWords() { return QStringLiteral("没有收到数据库的回答"); }

    // The three-family import's file: a slice of records and some more, each titled in turn.
    void writeImportFile()
    {
        ASSERT_TRUE(dir.isValid());
        titles.clear();
        QByteArray bytes;
        for (int i = 1; i <= MarcImportLog::kSliceRecords + 8; ++i) {
            titles << QStringLiteral("记录%1").arg(i, 3, 10, QLatin1Char('0'));
            bytes
                += gbk::encode(BuildIso({ { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', titles.last()) } }))
                + "\r\n";
        }
        QFile f(dir.filePath(QStringLiteral("many.iso")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    // The file picked in the window and imported, the boxes answered.
    void importAnswering(frmMarcData& w, std::initializer_list<short> answers)
    {
        PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
            ASSERT_TRUE(box.chooser->setFolder(dir.path()));
            ASSERT_TRUE(box.chooser->selectFile(QStringLiteral("many.iso")));
            QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(w.cmdSelectFile, Qt::LeftButton);
        ASSERT_TRUE(w.cmdImport->isEnabled());
        messages->clearShown();
        messages->answer(answers);
        QTest::mouseClick(w.cmdImport, Qt::LeftButton);
        EXPECT_EQ(messages->pendingAnswers(), 0);
    }
    // Going on after the earlier run (Yes, when it stored records): what its mark says it stored is not
    // stored again, and the file's records are each stored once.
    void importAgainStoresEachRecordOnce(frmMarcData& w)
    {
        messages->setDefaultAnswer(PromptAnswer::Yes);
        importAnswering(w, { PromptAnswer::Ok });
        messages->setDefaultAnswer(0);
        EXPECT_EQ(messages->codes().value(messages->count() - 1), QStringLiteral("ICM300"))
            << messages->texts().join(u'\n').toStdString();
        EXPECT_EQ(storedTitles(), titles);
    }

    QTemporaryDir dir;
    QStringList titles; // of the import file's records, in order

    // The boxes of the run that met the failure: one names the disk's reason, and the last says the run
    // stopped on the database's disk, unless it gives the run's clean end (endCode): a failure after the
    // run's last records were on the disk. Whether the run ended so.
    bool expectTheDiskNamed(const QString& job, const QString& endCode)
    {
        const QStringList texts = messages->texts();
        EXPECT_TRUE(texts.join(u'\n').contains(diskSays())) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(logText().contains(diskSays())) << "the day's log names the disk's reason";
        EXPECT_FALSE(texts.join(u'\n').contains(lostAnswerWords())) << texts.join(u'\n').toStdString();
        if (!endCode.isEmpty() && messages->codes().value(messages->count() - 1) == endCode)
            return true;
        EXPECT_TRUE(texts.value(texts.size() - 1).startsWith(job + QStringLiteral("已停止（写数据库文件")))
            << texts.join(u'\n').toStdString();
        return false;
    }
};

// The three-family import, the file picked and imported through the window: whichever of the run's waits
// for the disk fails, the import stops there, its log names no committed record as not stored, and after
// a cut the run again (going on after the earlier one) stores each of the file's records once.
TEST_P(DiskFaults, TheImportStopsAtTheFailedWaitAndItsRunAgainStoresEachRecordOnce)
{
    writeImportFile();
    // Each of the run's waits in turn: the first is the run's start, before any record; the later ones
    // each follow the records committed since the one before, the last the run's end.
    for (int wait = 0;; ++wait) {
        SCOPED_TRACE("wait " + std::to_string(wait) + " of the run fails");
        execute(QStringLiteral("DELETE FROM marc"));
        frmMarcData w;
        bool ended = false;
        {
            FailingDisk disk;
            ASSERT_TRUE(disk.connected());
            disk.power().fail(PowerCut::Fault::Sync, wait);
            const qsizetype logFrom = logText().size();
            importAnswering(w, { PromptAnswer::Ok });
            if (!disk.power().faultCame()) {
                EXPECT_GE(wait, 2) << "the run's start and its end wait for the disk";
                break;
            }
            ended = expectTheDiskNamed(QStringLiteral("三种MARC标准导入程序"), QStringLiteral("ICM300"));
            expectDiskLinesNamed(logText().mid(logFrom), QStringLiteral("三种MARC标准导入程序"));
            // Records whose commits came back before the failed wait are neither imported for certain nor
            // failed, in the end box as in the day's log.
            if (!ended && logText().mid(logFrom).contains(QStringLiteral("条记录已提交，数据库没能把它们写到磁盘上"))) {
                EXPECT_TRUE(messages->last().text.contains(QStringLiteral("出错0条，"))
                    && messages->last().text.contains(QStringLiteral("条是否已导入不明（已提交，数据库没能写到磁盘上")))
                    << messages->last().text.toStdString();
            }
            QFile log(MarcImportLog::LogPath());
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            const QString logged = gbk::decode(log.readAll());
            EXPECT_FALSE(logged.contains(QStringLiteral("提交失败"))) << logged.toStdString();
            EXPECT_FALSE(logged.contains(lostAnswerWords())) << logged.toStdString();
            ASSERT_TRUE(disk.cutAndConnectAgain());
        }
        EXPECT_EQ(FailingDisk::integrity(), QStringLiteral("ok"));
        if (ended) {
            // Its records were on the disk before its log said it ended.
            EXPECT_EQ(storedTitles(), titles);
            continue;
        }
        importAgainStoresEachRecordOnce(w);
        ASSERT_FALSE(HasFailure());
    }
}

// The three-family import on a disk that fails a write of the database's log once (broken, or with no
// room left), takes only half of one, or is full from some write on, at points among the records: a
// fault a second try got past is said in the day's log with the disk's reason; one that stops the run is
// named in its box and its log; after a cut the run again stores each of the file's records once.
TEST_P(DiskFaults, TheImportOnADiskThatRefusesAWriteSaysSoAndItsRunAgainStoresEachRecordOnce)
{
    writeImportFile();
    int writes = 0; // of a run on a disk that works
    {
        execute(QStringLiteral("DELETE FROM marc"));
        frmMarcData w;
        FailingDisk disk;
        ASSERT_TRUE(disk.connected());
        importAnswering(w, { PromptAnswer::Ok });
        writes = disk.power().writes();
    }
    ASSERT_GT(writes, 10);
    const struct
    {
        const char* what;
        PowerCut::Fault fault;
        int error;
    } faults[] = {
        { "a write fails (a broken disk)", PowerCut::Fault::Write, EIO },
        { "a write fails (no room)", PowerCut::Fault::Write, ENOSPC },
        { "a write comes back short", PowerCut::Fault::ShortWrite, ENOSPC },
        { "the disk is full from a write on", PowerCut::Fault::DiskFull, ENOSPC },
    };
    // The cut after the fault under each name rule in turn: the log's removal lost with its folder's
    // unsynced names, or on the disk with its file.
    bool removalsLost = false;
    for (const auto& f : faults) {
        for (const int at : { writes / 3, writes / 2, writes - 2 }) {
            removalsLost = !removalsLost;
            SCOPED_TRACE(std::string(f.what) + " at write " + std::to_string(at)
                + (removalsLost ? ", a name lasting once its folder is synced" : ", a name lasting with its file"));
            execute(QStringLiteral("DELETE FROM marc"));
            frmMarcData w;
            bool ended = false;
            {
                FailingDisk disk;
                ASSERT_TRUE(disk.connected());
                disk.power().fail(f.fault, at, f.error);
                const qsizetype logFrom = logText().size();
                importAnswering(w, { PromptAnswer::Ok });
                if (!disk.power().faultCame())
                    continue; // past the run's last write
                // The disk's reason, in the day's log whether or not the run got past it.
                const QString said = logText().mid(logFrom);
                EXPECT_TRUE(said.contains(diskSays(f.error))) << said.toStdString();
                expectDiskLinesNamed(said, QStringLiteral("三种MARC标准导入程序"));
                ended = messages->codes().value(messages->count() - 1) == QStringLiteral("ICM300");
                if (!ended) {
                    EXPECT_TRUE(messages->texts().join(u'\n').contains(diskSays(f.error)))
                        << messages->texts().join(u'\n').toStdString();
                }
                EXPECT_FALSE(messages->texts().join(u'\n').contains(lostAnswerWords()));
                ASSERT_TRUE(disk.cutAndConnectAgain(removalsLost));
            }
            EXPECT_EQ(FailingDisk::integrity(), QStringLiteral("ok"));
            if (ended)
                EXPECT_EQ(storedTitles(), titles);
            else
                importAgainStoresEachRecordOnce(w);
            ASSERT_FALSE(HasFailure());
        }
    }
}

// MARC字段增删 through its window, a field added to every record: whichever of the run's waits for the
// disk fails, the run stops, its account and mark stay, and after a cut the run again (going on after
// the earlier one) leaves each record with the field once.
TEST_P(DiskFaults, TheFieldToolStopsAtTheFailedWaitKeepsItsAccountAndItsRunAgainChangesEachRecordOnce)
{
    const MarcRecord record = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
    QStringList numbers;
    for (int i = 0; i < RecordJobAccount::kSliceRecords + 8; ++i)
        numbers << store(record);
    const QString batch = QStringLiteral("999|  ") + SF + QStringLiteral("aBatch");
    const auto held = [&] {
        QList<int> counts;
        for (const QString& recno : numbers)
            counts << int(storedFields(recno).count(batch));
        return counts;
    };
    const auto runAnswering = [&](std::initializer_list<short> answers) {
        frmRebuiltMarc w;
        w.show();
        typeIntoNextDialog({ QStringLiteral("999"), QStringLiteral("  "), QStringLiteral("$aBatch") });
        QTest::keyClick(w.lstMarcFieldAdd, Qt::Key_Insert);
        ASSERT_EQ(frmRebuiltMarc::Entries(w.lstMarcFieldAdd), QStringList { QStringLiteral("999  $aBatch") });
        messages->clearShown();
        messages->answer(answers);
        QTest::mouseClick(w.cmdStart, Qt::LeftButton);
        EXPECT_EQ(messages->pendingAnswers(), 0);
    };
    const auto accounts
        = [] { return JobLog::Unfinished(RecordJobAccount::FolderPath(), { QStringLiteral("FieldEdit*") }); };
    const auto withoutTheField = [&] {
        for (const QString& recno : numbers)
            ASSERT_EQ(EditStoredRecord(recno, { QStringLiteral("999") }, {}), 0);
    };
    // The waits of a run on a disk that works: as many, at the same records, on any machine.
    int waits = 0;
    {
        withoutTheField();
        FailingDisk disk;
        ASSERT_TRUE(disk.connected());
        runAnswering({ PromptAnswer::Ok }); // QBM009
        waits = disk.power().syncs();
        ASSERT_EQ(held(), QList<int>(numbers.size(), 1));
    }

    ASSERT_GE(waits, 3) << "the run's start, a slice of records and its end wait for the disk";
    for (int wait = 0; wait <= waits; ++wait) {
        SCOPED_TRACE("wait " + std::to_string(wait) + " of the run fails");
        withoutTheField();
        bool ended = false;
        {
            FailingDisk disk;
            ASSERT_TRUE(disk.connected());
            disk.power().fail(PowerCut::Fault::Sync, wait);
            const qsizetype logFrom = logText().size();
            runAnswering({ PromptAnswer::Ok }); // QBM009
            if (wait == waits) {
                EXPECT_FALSE(disk.power().faultCame()) << "the run waits as often as the run on a disk that works";
                break;
            }
            ASSERT_TRUE(disk.power().faultCame()) << "each wait of the run on a disk that works comes again";
            expectTheDiskNamed(QStringLiteral("MARC字段增删"), QString());
            expectDiskLinesNamed(logText().mid(logFrom), QStringLiteral("MARC字段增删"));
            // Its account names the disk's failure, never a lost answer.
            const QDir folder(RecordJobAccount::FolderPath());
            for (const QString& name : folder.entryList({ QStringLiteral("FieldEdit*.txt") }, QDir::Files)) {
                QFile account(folder.filePath(name));
                ASSERT_TRUE(account.open(QIODevice::ReadOnly));
                const QString text = gbk::decode(account.readAll());
                EXPECT_FALSE(text.contains(lostAnswerWords())) << text.toStdString();
            }
            // The account ends only after the run's records were on the disk: a wait that fails after it
            // (its mark's removal) leaves every record changed once.
            ended = accounts().isEmpty();
            ASSERT_TRUE(disk.cutAndConnectAgain());
        }
        EXPECT_EQ(FailingDisk::integrity(), QStringLiteral("ok"));
        if (ended) {
            EXPECT_EQ(held(), QList<int>(numbers.size(), 1));
            continue;
        }
        // QBM009, and going on after the earlier run (Yes, when it changed records).
        messages->setDefaultAnswer(PromptAnswer::Yes);
        runAnswering({ PromptAnswer::Ok });
        messages->setDefaultAnswer(0);
        EXPECT_EQ(held(), QList<int>(numbers.size(), 1));
        EXPECT_TRUE(accounts().isEmpty());
        ASSERT_FALSE(HasFailure());
    }
}

// A job's own log on a disk that fails one of its syncs, on both backends.
class JobLogDiskFaults : public DiskFaults
{
protected:
    bool embeddedDatabaseDisk() const override { return false; }
};

// The three-family import whose log's sync fails, each of them in turn (the log's start, the records' lines
// before their commits, its end): the run names the log and the disk's reason and never ends clean; no record
// is stored that the kept log does not name; the log is kept as a run's that did not end; and the run again,
// going on after it, stores each of the file's records once.
TEST_P(JobLogDiskFaults, TheImportWhoseLogFailsASyncSaysSoKeepsTheLogAndItsRunAgainStoresEachRecordOnce)
{
    writeImportFile();
    for (int sync = 0;; ++sync) {
        SCOPED_TRACE("sync " + std::to_string(sync) + " of the log fails");
        execute(QStringLiteral("DELETE FROM marc"));
        QFile::remove(MarcImportLog::LogPath());
        frmMarcData w;
        {
            FailingFiles disk(PowerCut::Fault::Sync, sync, EIO, MarcImportLog::LogPath());
            importAnswering(w, { PromptAnswer::Ok });
            if (!disk.faultCame()) {
                EXPECT_GE(sync, 3) << "the log's start, a slice's records and its end are synced";
                break;
            }
        }
        const QStringList texts = messages->texts();
        EXPECT_TRUE(texts.join(u'\n').contains(diskSays()) && texts.join(u'\n').contains(MarcImportLog::LogPath()))
            << texts.join(u'\n').toStdString();
        EXPECT_NE(messages->codes().value(messages->count() - 1), QStringLiteral("ICM300"))
            << texts.join(u'\n').toStdString();
        // A log that failed at its start left nothing stored; any other is kept, naming every record stored.
        const QStringList stored = rows(QStringLiteral("SELECT marc_rec_no FROM marc"));
        if (!stored.isEmpty()) {
            EXPECT_TRUE(JobLog::LeftUnfinished(MarcImportLog::LogPath())) << "kept as a run's that did not end";
            QFile log(MarcImportLog::LogPath());
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            const QString logged = gbk::decode(log.readAll());
            for (const QString& recno : stored)
                EXPECT_TRUE(logged.contains(QStringLiteral("已存入 记录号") + recno)) << recno.toStdString();
        }
        frmMarcData again;
        importAgainStoresEachRecordOnce(again);
        ASSERT_FALSE(HasFailure());
    }
}

OSTREL_STORE_PARAMS(DiskFaults);
OSTREL_STORE_PARAMS(JobLogDiskFaults);

} // namespace
