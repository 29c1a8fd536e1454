// The import wizard reading a file whose disk fails partway through it, or at its first byte, on both
// backends: the records read before the failure are imported; the day's log names the file that could not
// be read further, from where, with the system's reason, every line of the run beginning with the wizard's
// caption, and never words the file as a record; no record is counted for the part never read; and the run
// again on a disk that works imports the rest, each record once. A disk whose failing read goes through on
// the next try fails the pass that raises the register past the file's numbers, not the import's own
// reading: the import then stores only the records that pass numbered, and says the same of the file.
#include "WizardRuns.h"
#include "WizardTest.h"

#include "core/LibDb.h"
#include "marcexchange/frmImport01.h"
#include "support/FailingReads.h"

#include <QFile>

#include <cstring>

namespace {

class WizardFileReadFaults : public WizardTest
{
protected:
    // A file of kRecords records numbered from first, one a line; lineEnds[i]: the bytes of its first i + 1
    // lines.
    QString writeFile(int first)
    {
        lineEnds.clear();
        numbers.clear();
        QByteArray bytes;
        for (int n = first; n < first + kRecords; ++n) {
            bytes += NumberedWizardRecord(n);
            lineEnds << bytes.size();
            numbers << QuoteSqlText(RecNo(n));
        }
        QFile f(dir.filePath(QStringLiteral("r%1.iso").arg(first)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return f.fileName();
    }
    int storedOfFile() const
    {
        return rows(QStringLiteral("SELECT count(*) FROM marc WHERE marc_rec_no IN (%1)").arg(numbers.join(u',')))
            .value(0)
            .toInt();
    }

    static constexpr int kRecords = 12;
    QList<qint64> lineEnds;
    QStringList numbers; // the file's records', quoted
};

TEST_P(WizardFileReadFaults, TheFileIsNamedWithWhereAndWhyAndTheRunAgainImportsTheRestOnce)
{
    const QString broken = QString::fromLocal8Bit(std::strerror(EIO));
    const struct
    {
        const char* what;
        int linesRead; // whole lines before the failing byte; the failure comes 10 bytes into the next
        int times; // reads of it that fail (FailingReads), -1: every one
    } cases[] = {
        { "partway, after five records", 5, -1 },
        { "at its first byte", 0, -1 },
        // The reads that fail before the import's own reading: the looks at the file before its numbering
        // pass, then the pass's own (partway, a reader fails twice or more: Qt reads on past the bytes a
        // read is given, to fill what it was asked for, then the reader reads again).
        { "partway, until the import reads it", 5, 5 },
        { "at its first byte, until the import reads it", 0, 3 },
    };
    int first = 8000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = writeFile(first += 100);
        const qint64 from = c.linesRead == 0 ? 0 : lineEnds[c.linesRead - 1] + 10;
        const qsizetype logFrom = logText().size();
        messages->clearShown();
        ImportProgress p;
        {
            FailingReads disk(file, from, EIO, c.times);
            p = RunWizardImport(file);
            EXPECT_TRUE(disk.failed());
        }
        const QString log = logText().mid(logFrom);
        EXPECT_EQ(p.num, c.linesRead);
        EXPECT_EQ(storedOfFile(), c.linesRead);
        EXPECT_EQ(messages->last().code, QStringLiteral("ICM301")) << messages->texts().join(u'\n').toStdString();
        EXPECT_TRUE(log.contains(broken)) << log.toStdString();
        // The file's failure is the file's, never a record's.
        EXPECT_FALSE(log.contains(QStringLiteral("记录") + file)) << log.toStdString();
        if (c.linesRead > 0) {
            // Where: the last line read and the bytes before the failure; the records after it counted nowhere.
            EXPECT_TRUE(log.contains(kImportWizardTitle + QStringLiteral("：文件") + file
                + QStringLiteral("读到第%1行（前%2字节）之后不能再读取：").arg(c.linesRead).arg(from) + broken))
                << log.toStdString();
            EXPECT_EQ(p.errNum, 0);
            EXPECT_EQ(p.filesNotReadWhole, 1);
        } else {
            EXPECT_TRUE(
                log.contains(kImportWizardTitle + QStringLiteral("：文件") + file + QStringLiteral("的记录都没有处理")))
                << log.toStdString();
            EXPECT_EQ(p.errNum, 1);
        }
        // Every line the run wrote names the job: none begins with a bare "：".
        for (const QString& line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            EXPECT_TRUE(line.section(u';', 1).startsWith(kImportWizardTitle)) << line.toStdString();

        messages->clearShown();
        const ImportProgress again = RunWizardImport(file);
        EXPECT_EQ(messages->last().code, QStringLiteral("ICM300")) << messages->texts().join(u'\n').toStdString();
        EXPECT_EQ(again.newRecords, kRecords - c.linesRead);
        EXPECT_EQ(storedOfFile(), kRecords);
        ASSERT_FALSE(HasFailure());
    }
}

OSTREL_STORE_PARAMS(WizardFileReadFaults);

} // namespace
