// The import wizard on an embedded database whose disk fails: a wait for it that fails and drops its
// pages, a write that fails (a broken disk, no room), one that comes back short, the disk full from a
// write on. Whatever the fault, the end box and the day's log count the same records (done, failed,
// unsure) and name the disk's reason; after a cut under either name rule the database is whole, holds
// every record the box called imported, and the run again stores each of the file's records once.
#include "MarcTestSupport.h"
#include "MarcToolsFixture.h"
#include "WizardRuns.h"
#include "WizardTest.h"

#include "core/LibDb.h"
#include "marc/FieldCursor.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmImport01.h"
#include "marctools/MarcDataImport.h"
#include "marctools/MarcJobRun.h"
#include "platform/db/SqliteCheckpoints.h"
#include "support/FailingDisk.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>

namespace {

class WizardDiskFaults : public WizardTest
{
protected:
    WizardDiskFaults()
        : WizardTest(TestBackend::Sqlite, "the disk is the embedded database's")
    {
    }
    // Which wait for the disk follows which record is the records' count's, never the clock's, the log
    // copied into the database by the run's own commits rather than by a thread at a moment of its own.
    void SetUp() override
    {
        MarcJobRun::SetRepaintRecords(7);
        db::SqliteCheckpoints::SetCopiesInline(true);
        WizardTest::SetUp();
    }
    void TearDown() override
    {
        MarcJobRun::SetRepaintRecords(0);
        db::SqliteCheckpoints::SetCopiesInline(false);
        WizardTest::TearDown();
    }

    // The file of a run of its own: more records than a slice of the log names ahead (the run waits for the
    // disk more than once), numbered from first on, none stored before. Their titles, in order.
    QString writeFile(int first)
    {
        titles.clear();
        numbers.clear();
        QFile f(dir.filePath(QStringLiteral("w%1.iso").arg(first)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (int n = first; n < first + MarcImportLog::kSliceRecords + 8; ++n) {
            f.write(NumberedWizardRecord(n));
            titles << QStringLiteral("题名%1").arg(n);
            numbers << RecNo(n);
        }
        titles.sort();
        return f.fileName();
    }
    static QString diskSays(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

    // The titles of the file's records stored, in order: each once by content.
    QStringList fileTitles() const { return storedTitles(numbers); }

    // The number a text says where the pattern's "N" stands (0 when it says none).
    static int says(const QString& text, const QString& pattern)
    {
        const QRegularExpressionMatch m
            = QRegularExpression(QString(pattern).replace(u'N', QStringLiteral("(\\d+)"))).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    // The records the day's log (the lines added by the run) names as unsure: those a failed wait left
    // unsure after their commits came back, and those whose own commits failed at the wait.
    static int logUnsure(const QString& log)
    {
        int unsure = 0;
        for (const QString& line : log.split(u'\n')) {
            if (!line.contains(QStringLiteral("是否处理不明")))
                continue;
            const int many = says(line, QStringLiteral("最后N条记录已提交，数据库没能把它们写到磁盘上"));
            unsure += many > 0 ? many : 1;
        }
        return unsure;
    }

    QStringList titles; // of the file's records, in order
    QStringList numbers; // theirs
};

TEST_P(WizardDiskFaults, TheEndBoxCountsAsTheDayLogAndTheRunAgainStoresEachRecordOnce)
{
    int writes = 0;
    int syncs = 0; // of a run on a disk that works
    {
        FailingDisk disk;
        ASSERT_TRUE(disk.connected());
        RunWizardImport(writeFile(7000));
        writes = disk.power().writes();
        syncs = disk.power().syncs();
        ASSERT_EQ(messages->last().code, QStringLiteral("ICM300")) << messages->texts().join(u'\n').toStdString();
    }
    ASSERT_GT(writes, 10);
    ASSERT_GE(syncs, 2);
    const struct
    {
        const char* what;
        PowerCut::Fault fault;
        int error;
        QList<int> at;
    } faults[] = {
        { "a wait for the disk fails", PowerCut::Fault::Sync, EIO, { 0, 1, syncs / 2, syncs - 1 } },
        { "a write fails (a broken disk)", PowerCut::Fault::Write, EIO, { writes / 3, writes / 2, writes - 2 } },
        { "a write fails (no room)", PowerCut::Fault::Write, ENOSPC, { writes / 2 + 1 } },
        { "a write comes back short", PowerCut::Fault::ShortWrite, ENOSPC, { 1, writes / 3, writes / 2 } },
        { "the disk is full from a write on", PowerCut::Fault::DiskFull, ENOSPC, { 1, writes / 2, writes * 2 / 3 } },
    };
    // The cut after the fault under each name rule in turn: the log's removal lost with its folder's
    // unsynced names, or on the disk with its file.
    bool removalsLost = false;
    int first = 7000;
    for (const auto& f : faults) {
        for (const int at : f.at) {
            removalsLost = !removalsLost;
            SCOPED_TRACE(std::string(f.what) + " at " + std::to_string(at)
                + (removalsLost ? ", a name lasting once its folder is synced" : ", a name lasting with its file"));
            const QString file = writeFile(first += 100);
            messages->clearShown();
            int done = 0;
            bool ended = false;
            {
                FailingDisk disk;
                ASSERT_TRUE(disk.connected());
                disk.power().fail(f.fault, at, f.error);
                const qsizetype logFrom = logText().size();
                RunWizardImport(file);
                if (!disk.power().faultCame())
                    continue;
                const QString box = messages->last().text;
                const QString log = logText().mid(logFrom);
                const QString shown = messages->texts().join(u'\n');
                ended = messages->last().code == QStringLiteral("ICM300");
                EXPECT_TRUE(log.contains(diskSays(f.error))) << log.toStdString();
                // Each line that speaks of the disk names the wizard, never begins with a bare "：".
                for (const QString& line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                    if (line.contains(QStringLiteral("磁盘"))) {
                        EXPECT_TRUE(line.section(u';', 1).startsWith(kImportWizardTitle)) << line.toStdString();
                    }
                if (!ended) {
                    EXPECT_TRUE(shown.contains(diskSays(f.error))) << shown.toStdString();
                    // The box's counts are the log's.
                    done = says(box, QStringLiteral("已导入N条"));
                    EXPECT_EQ(
                        says(box, QStringLiteral("，N条是否已导入不明（已提交，数据库没能写到磁盘上")), logUnsure(log))
                        << box.toStdString() << "\n"
                        << log.toStdString();
                    // A record's failure names its place in the file ("…第N行"); a failure before a file's
                    // first record names the file, whose records the box counts as never tried.
                    EXPECT_EQ(says(box, QStringLiteral("出错N条")),
                        int(log.count(QRegularExpression(QStringLiteral("第\\d+行没有处理")))))
                        << box.toStdString() << "\n"
                        << log.toStdString();
                    EXPECT_TRUE(log.contains(box)) << "the box's words in the day's log";
                    // A failure before the file's first record is the file's: its records, none of them
                    // tried, are named by it, and the file is never named as a record.
                    EXPECT_FALSE(log.contains(QStringLiteral("记录") + file + QStringLiteral("没有处理")))
                        << log.toStdString();
                    if (box.contains(QStringLiteral("停在读") + file + QStringLiteral("之前"))) {
                        EXPECT_TRUE(log.contains(QStringLiteral("文件") + file + QStringLiteral("的记录都没有处理")))
                            << log.toStdString();
                    }
                }
                EXPECT_FALSE(shown.contains(QStringLiteral("没有收到数据库的回答"))) << shown.toStdString();
                ASSERT_TRUE(disk.cutAndConnectAgain(removalsLost));
            }
            EXPECT_EQ(FailingDisk::integrity(), QStringLiteral("ok"));
            if (ended) {
                EXPECT_EQ(fileTitles(), titles);
                continue;
            }
            EXPECT_GE(fileTitles().size(), done) << "what the box called imported outlasts the cut";
            messages->clearShown();
            const qsizetype againFrom = logText().size();
            RunWizardImport(file);
            EXPECT_EQ(messages->last().code, QStringLiteral("ICM300")) << logText().mid(againFrom).toStdString();
            EXPECT_EQ(fileTitles(), titles);
            ASSERT_FALSE(HasFailure());
        }
    }
}

OSTREL_STORE_PARAMS(WizardDiskFaults);

} // namespace
