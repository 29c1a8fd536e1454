// A kept log whose last line a kill cut short is ended as cut short when a later run adds its settling
// lines. Neither reader may then take that line for one the run wrote whole: a record number or a file
// path cut in two would name a record or a file the run never named.
#include "marctools/ImportResume.h"
#include "marctools/RecordJobAccount.h"
#include "platform/files/JobLogs.h"
#include "platform/text/Gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray KeptAndSettled(const QTemporaryDir& dir, const QString& written, const QString& settling)
{
    const QString path = dir.filePath(QStringLiteral("log.unfinished-20261217.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gbk::encode(written));
    file.close();
    EXPECT_TRUE(JobLog::AppendToUnfinished(path, gbk::encode(settling + QStringLiteral("\r\n"))));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(KeptLogLines, AnImportLogsLineCutShortNamesNoRecordOnceALaterRunEndedIt)
{
    const QTemporaryDir dir;
    const QByteArray bytes = KeptAndSettled(dir,
        QStringLiteral(
            "已存入 记录号0000000001 第1条 第1行：/data/an.mrc\r\n已存入 记录号0000000002 第2条 第9行：/data/a"),
        QStringLiteral("没有存入 记录号0000000003（预先记下，没有提交）"));
    const EarlierImport earlier = ParseImportLog(bytes);
    ASSERT_EQ(earlier.stored.size(), 1) << bytes.toStdString();
    EXPECT_EQ(earlier.stored[0].recno, QStringLiteral("0000000001"));
}

TEST(KeptLogLines, AFieldAccountsLineCutShortNamesNoRecordOnceALaterRunEndedIt)
{
    const QTemporaryDir dir;
    const QByteArray bytes
        = KeptAndSettled(dir, QStringLiteral("处理 记录号0000000001\r\n处理 记录号0000000002\r\n处理 记录号00000"),
            QStringLiteral("没有改动 记录号0000000002（预先记下，没有提交）"));
    const QString mark = QStringLiteral("1 0000000001");
    const EarlierRecordJob job = ParseRecordJobLog(bytes, nullptr, nullptr, &mark);
    EXPECT_EQ(job.done, QSet<QString> { QStringLiteral("0000000001") });
    ASSERT_EQ(job.settling.size(), 1);
    for (const QString& line : job.settling[0])
        EXPECT_FALSE(line.contains(QStringLiteral("记录号00000（"))) << line.toStdString();
}

// A line a power cut tore (zeros where its last bytes or its first had not reached the disk) is dropped
// whole by both readers, never read for the part that looks whole, and the lines after it are read on.
TEST(KeptLogLines, ALineHoldingZerosIsDroppedWholeAndTheLinesAfterItAreRead)
{
    const QByteArray zeros(6, '\0');
    const QByteArray torn[] = {
        gbk::encode(QStringLiteral("已存入 记录号0000000002 第2条 第2行：/data/a")) + zeros,
        zeros + gbk::encode(QStringLiteral("已存入 记录号0000000002 第2条 第2行：/data/an.mrc")),
    };
    for (const QByteArray& line : torn) {
        const EarlierImport earlier
            = ParseImportLog(gbk::encode(QStringLiteral("已存入 记录号0000000001 第1条 第1行：/data/an.mrc\r\n")) + line
                + "\r\n" + gbk::encode(QStringLiteral("已存入 记录号0000000003 第3条 第3行：/data/an.mrc\r\n")));
        QStringList recnos;
        for (const auto& record : earlier.stored)
            recnos << record.recno + u' ' + record.path;
        EXPECT_EQ(recnos, (QStringList { "0000000001 /data/an.mrc", "0000000003 /data/an.mrc" }));
    }
    const QByteArray fieldTorn[] = { gbk::encode(QStringLiteral("处理 记录号00000")) + zeros,
        zeros + gbk::encode(QStringLiteral("处理 记录号0000000002")) };
    for (const QByteArray& line : fieldTorn) {
        const EarlierRecordJob job = ParseRecordJobLog(gbk::encode(QStringLiteral("处理 记录号0000000001\r\n")) + line
            + "\r\n" + gbk::encode(QStringLiteral("处理 记录号0000000003\r\n")));
        EXPECT_EQ(job.unsettled, (QSet<QString> { QStringLiteral("0000000001"), QStringLiteral("0000000003") }));
    }
    // No run writes a NUL: a text holding one is written as its number.
    EXPECT_FALSE(JobLog::LineBytes(QStringLiteral("a\0b")).contains('\0'));
}

// A run stopped by a lost connection says how many records it had stored; the settle of its kept log by
// the run's mark says the true figure after the lines it adds, when the database holds another (a record
// whose commit's answer was lost, committed; one named ahead whose commit a cut lost), and only then. Read
// again with what the settle wrote into it, the log is settled once: no second correction.
TEST(KeptLogLines, AStoppedImportsCountOfRecordsStoredIsCorrectedByTheSettle)
{
    const QString stored = QStringLiteral("已存入 记录号000000000%1 第%1条 第%1行：/data/an.mrc\r\n");
    const QString written = stored.arg(1) + stored.arg(2) + stored.arg(3)
        + QStringLiteral(
            "记录号0000000003提交后没有收到数据库的回答（连接中断），是否存入不明：下次导入时按提交标记核对\r\n"
            "此前的2条记录已经导入；再次导入这个文件时，可以跳过它们从停下的地方接着导入。\r\n");
    const struct
    {
        const char* mark;
        QString corrected; // "" when the count stands
    } cases[] = {
        { "3 0000000003",
            QStringLiteral("核对后：这个日志的运行实际导入了3条记录（前面“此前的2条记录已经导入”和停止时所说的导入条数"
                           "以此为准）") },
        { "2 0000000002", QString() },
        { "1 0000000001",
            QStringLiteral("核对后：这个日志的运行实际导入了1条记录（前面“此前的2条记录已经导入”和停止时所说的导入条数"
                           "以此为准）") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        const QString mark = QString::fromLatin1(c.mark);
        EarlierImport earlier = ParseImportLog(gbk::encode(written));
        SettleByRunMark(earlier, 0, mark);
        ASSERT_EQ(earlier.settling.size(), 1);
        const QStringList lines = earlier.settling[0];
        EXPECT_EQ(
            lines.filter(QStringLiteral("核对后")), c.corrected.isEmpty() ? QStringList() : QStringList { c.corrected })
            << lines.join(u'\n').toStdString();
        if (!c.corrected.isEmpty()) {
            EXPECT_EQ(lines.last(), c.corrected) << "said after the lines that give the true figure";
        }

        EarlierImport again
            = ParseImportLog(gbk::encode(written + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        SettleByRunMark(again, 0, mark);
        EXPECT_TRUE(again.settling.value(0).isEmpty()) << again.settling.value(0).join(u'\n').toStdString();
    }
}

// A file the kept log says was read to its end, of which a record named stored was never committed, is
// not read whole: the settle says so in the log ("文件读完未得到确认"), and the log read again after a later
// run (of other files) wrote the settle into it neither passes the file over as read nor names the
// record stored. A next run of the file goes on after the last record committed.
TEST(KeptLogLines, AFileTheSettleFoundCutIsNotReadWholeWhenTheSettledLogIsReadAgain)
{
    const QTemporaryDir dir;
    const QString file = QStringLiteral("/data/an.mrc");
    const QString stored = QStringLiteral("已存入 记录号000000000%1 第%1条 第%1行：") + file + QStringLiteral("\r\n");
    const QString written
        = stored.arg(1) + stored.arg(2) + QStringLiteral("文件读完：") + file + QStringLiteral("\r\n");
    EarlierImport earlier = ParseImportLog(gbk::encode(written));
    ASSERT_TRUE(earlier.wasRead(file));
    SettleByRunMark(earlier, 0, QStringLiteral("1 0000000001")); // the second record's commit was lost
    EXPECT_FALSE(earlier.wasRead(file));
    const QByteArray bytes = KeptAndSettled(dir, written, earlier.settling.value(0).join(QStringLiteral("\r\n")));

    const EarlierImport again = ParseImportLog(bytes);
    EXPECT_FALSE(again.wasRead(file)) << bytes.toStdString();
    ASSERT_EQ(again.stored.size(), 1) << bytes.toStdString();
    EXPECT_EQ(again.stored[0].recno, QStringLiteral("0000000001"));
    EXPECT_EQ(again.lastPlace(file).piece, 1) << "the next run goes on after the first record";
}

} // namespace
