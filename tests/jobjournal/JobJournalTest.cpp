#include "jobjournal/JobJournal.h"
#include "support/DiskRoom.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A line the device did not take, and room again afterwards (the disk freed meanwhile): a journal that
// writes nothing after a fault leaves no gap in its log's middle, and one whose lines stand each alone
// takes the next line.
TEST(JobJournal, AfterALineTheDeviceDidNotTakeOnlyALogOfLinesStandingAloneTakesTheNext)
{
    const struct
    {
        JobJournal::AfterFault afterFault;
        bool nextTaken;
    } cases[] = {
        { JobJournal::AfterFault::WriteNothing, false },
        { JobJournal::AfterFault::LineByLine, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nextTaken ? "line by line" : "nothing after a fault");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        JobJournal journal(c.afterFault);
        QString why;
        ASSERT_TRUE(journal.open(path, &why)) << why.toStdString();
        ASSERT_TRUE(journal.line(QStringLiteral("first"), true));
        {
            DiskRoomLimit room(QFileInfo(path).size() + 4);
            ASSERT_TRUE(room.ok());
            EXPECT_FALSE(journal.line(QString(64, u'x'), true));
        }
        EXPECT_FALSE(journal.written());
        EXPECT_TRUE(journal.fault().contains(QStringLiteral("log.txt"))) << journal.fault().toStdString();
        EXPECT_EQ(journal.line(QStringLiteral("next"), true), c.nextTaken);
        journal.close();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().contains("next"), c.nextTaken);
    }
}
