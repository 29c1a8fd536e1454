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

} // namespace
