// The three-family import (三种MARC标准导入程序) reading a file whose disk fails partway through it, or at
// its first byte, on both backends, through its window: the records read before the failure are stored;
// the day's log names the file that could not be read further, from where, with the system's reason, each
// line of the run beginning with the window's caption, and never words the file as a record; no record is
// counted failed for the part never read; and the run again on a disk that works, going on after the
// earlier one, stores each of the file's records once.
#include "MarcToolsFixture.h"

#include "marc/FieldCursor.h"
#include "marctools/MarcImportLog.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"
#include "platform/files/JobLogs.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/PathChooser.h"
#include "support/DialogPlayer.h"
#include "support/FailingReads.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

const QString kJob = QStringLiteral("三种MARC标准导入程序");

class FileReadFaults : public MarcToolsTest
{
protected:
    // The file: kRecords records, one a line, each titled in turn; lineEnds[i] the bytes of its first i + 1 lines.
    void writeFile()
    {
        ASSERT_TRUE(dir.isValid());
        titles.clear();
        lineEnds.clear();
        QByteArray bytes;
        for (int i = 1; i <= kRecords; ++i) {
            titles << QStringLiteral("记录%1").arg(i, 3, 10, QLatin1Char('0'));
            bytes
                += gbk::encode(BuildIso({ { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', titles.last()) } }))
                + "\r\n";
            lineEnds << bytes.size();
        }
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    QString path() const { return dir.filePath(QStringLiteral("broken.iso")); }
    // The file picked in the window and imported: the question before it answered OK, any later one with
    // answer.
    void import(frmMarcData& w, short answer)
    {
        PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
            ASSERT_TRUE(box.chooser->setFolder(dir.path()));
            ASSERT_TRUE(box.chooser->selectFile(QStringLiteral("broken.iso")));
            QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(w.cmdSelectFile, Qt::LeftButton);
        ASSERT_TRUE(w.cmdImport->isEnabled());
        messages->clearShown();
        messages->answer({ PromptAnswer::Ok }); // the question before the import
        messages->setDefaultAnswer(answer);
        QTest::mouseClick(w.cmdImport, Qt::LeftButton);
        messages->setDefaultAnswer(0);
        EXPECT_EQ(messages->pendingAnswers(), 0);
    }

    static constexpr int kRecords = 12;
    QTemporaryDir dir;
    QStringList titles;
    QList<qint64> lineEnds;
};

TEST_P(FileReadFaults, TheFileIsNamedWithWhereAndWhyAndTheRunAgainStoresEachRecordOnce)
{
    writeFile();
    const QString broken = QString::fromLocal8Bit(std::strerror(EIO));
    const struct
    {
        const char* what;
        int linesRead; // whole lines before the failing byte; the failure comes 10 bytes into the next
    } cases[] = { { "partway, after five records", 5 }, { "at its first byte", 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        execute(QStringLiteral("DELETE FROM marc"));
        const qint64 from = c.linesRead == 0 ? 0 : lineEnds[c.linesRead - 1] + 10;
        frmMarcData w;
        const qsizetype logFrom = logText().size();
        {
            FailingReads disk(path(), from);
            import(w, PromptAnswer::Ok);
            EXPECT_TRUE(disk.failed());
        }
        const QString log = logText().mid(logFrom);
        EXPECT_EQ(storedTitles(), titles.mid(0, c.linesRead));
        EXPECT_EQ(messages->codes().value(messages->count() - 1), QStringLiteral("ICM301"))
            << messages->texts().join(u'\n').toStdString();
        EXPECT_TRUE(log.contains(broken)) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("记录") + path())) << log.toStdString();
        if (c.linesRead > 0) {
            EXPECT_TRUE(log.contains(kJob + QStringLiteral("：文件") + path()
                + QStringLiteral("读到第%1行（前%2字节）之后不能再读取：").arg(c.linesRead).arg(from) + broken))
                << log.toStdString();
            EXPECT_EQ(w.lblErrNum->text(), QStringLiteral("0")) << "no record failed";
        } else {
            EXPECT_TRUE(log.contains(kJob + QStringLiteral("：文件") + path() + QStringLiteral("的记录都没有处理")))
                << log.toStdString();
        }
        for (const QString& line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            EXPECT_TRUE(line.section(u';', 1).startsWith(kJob)) << line.toStdString();

        // Going on after the earlier run (Yes): the records it stored are not stored again.
        frmMarcData again;
        import(again, PromptAnswer::Yes);
        EXPECT_EQ(messages->codes().value(messages->count() - 1), QStringLiteral("ICM300"))
            << messages->texts().join(u'\n').toStdString();
        EXPECT_EQ(storedTitles(), titles);
        ASSERT_FALSE(HasFailure());
    }
}

// A run of an older release, which logged each stored record by its line alone, is gone on after by counting
// the file's records up to the logged line. A disk that fails before that line leaves the place unknown: the
// run says the file could not be read from where, with the system's reason, stores nothing and keeps the
// older log; on a disk that works, the run goes on after it and stores each record once.
TEST_P(FileReadFaults, AnOlderReleasesPlaceCountedInAFileTheDiskFailsIsNeverGuessed)
{
    writeFile();
    const QString broken = QString::fromLocal8Bit(std::strerror(EIO));
    const struct
    {
        const char* what;
        int linesRead; // whole lines before the failing byte; the failure comes 10 bytes into the next
    } cases[] = { { "after the first line", 1 }, { "at its first byte", 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        execute(QStringLiteral("DELETE FROM marc"));
        // What the older run stored before it was killed: the first three records, one a line.
        {
            frmMarcData first;
            FailingReads disk(path(), lineEnds[2] + 10);
            import(first, PromptAnswer::Ok);
        }
        const QStringList numbers = rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"));
        ASSERT_EQ(numbers.size(), 3);
        QStringList lines { QStringLiteral("MARC 文件：") + path() };
        for (int i = 0; i < 3; ++i)
            lines << QStringLiteral("已存入 记录号%1 第%2行：%3").arg(numbers[i]).arg(i + 1).arg(path());
        QFile log(MarcImportLog::LogPath());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        log.close();
        QFile mark(MarcImportLog::LogPath() + QStringLiteral(".running"));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.write("2026-01-02 03:04:05\n");
        mark.close();

        const qint64 from = c.linesRead == 0 ? 0 : lineEnds[c.linesRead - 1] + 10;
        {
            frmMarcData w;
            FailingReads disk(path(), from);
            import(w, PromptAnswer::Yes);
            EXPECT_TRUE(disk.failed());
        }
        const QString shown = messages->texts().value(messages->count() - 1);
        const QString where = c.linesRead == 0 ? QStringLiteral("文件%1不能读取：%2").arg(path(), broken)
                                               : QStringLiteral("文件%1读到第%2行（前%3字节）之后不能再读取：%4")
                                                     .arg(path())
                                                     .arg(c.linesRead)
                                                     .arg(from)
                                                     .arg(broken);
        EXPECT_TRUE(shown.contains(where) && shown.contains(QStringLiteral("无法确定")))
            << messages->texts().join(u'\n').toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no")), numbers)
            << "nothing stored on a guess";
        EXPECT_TRUE(JobLog::LeftUnfinished(MarcImportLog::LogPath())) << "the older run's log is kept";

        frmMarcData again;
        import(again, PromptAnswer::Yes);
        EXPECT_EQ(messages->codes().value(messages->count() - 1), QStringLiteral("ICM300"))
            << messages->texts().join(u'\n').toStdString();
        EXPECT_EQ(storedTitles(), titles) << "each record once";
        for (const QString& kept :
            QDir(MarcImportLog::TmpFolder()).entryList({ QStringLiteral("log.unfinished-*") }, QDir::Files))
            QFile::remove(QDir(MarcImportLog::TmpFolder()).filePath(kept));
        ASSERT_FALSE(HasFailure());
    }
}

OSTREL_STORE_PARAMS(FileReadFaults);

} // namespace
