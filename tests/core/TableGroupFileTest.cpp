// The statistics tool's table groups brought up to date with the schema: the tables no line names go to
// the end of the default group, and every line the library wrote stays where it was.
#include "core/TableGroupFile.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Missing tables are inserted after the last non-empty line of the default group, in the order of
// the table list. With "[缺省]", "reader", "" and then another group, item and stopword land before
// the empty line, so the groups stay apart.
TEST(TableGroupFile, TheTablesNoLineNamesGoToTheEndOfTheDefaultGroup)
{
    struct Case
    {
        const char* what;
        QStringList lines;
        QStringList expected;
    };
    // A name counts in whichever group it stands, without regard to case or surrounding blanks: "
    // Reader " covers reader and keeps its spelling.
    const QStringList tables = { "reader", "item", "stopword" };
    const QList<Case> cases = {
        { "every table named", { "[缺省]", "reader", "item", "stopword" }, { "[缺省]", "reader", "item", "stopword" } },
        { "the default group ended by an empty line", { "[缺省]", "reader", "", "[流通]", "lend_lst" },
            { "[缺省]", "reader", "item", "stopword", "", "[流通]", "lend_lst" } },
        { "the default group last", { "[流通]", "lend_lst", "", "[缺省]", "item" },
            { "[流通]", "lend_lst", "", "[缺省]", "item", "reader", "stopword" } },
        { "named in another group, in other letters, with blanks",
            { "[缺省]", "item", "", "[本馆]", " Reader ", "STOPWORD" },
            { "[缺省]", "item", "", "[本馆]", " Reader ", "STOPWORD" } },
        { "no default group", { "[本馆]", "item" }, { "[本馆]", "item", "", "[缺省]", "reader", "stopword" } },
        { "an empty file", {}, { "[缺省]", "reader", "item", "stopword" } },
        { "lines that are no table kept", { "[缺省]", "-- 本馆", "reader", "", "" },
            { "[缺省]", "-- 本馆", "reader", "item", "stopword", "", "" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableGroupLinesNaming(c.lines, tables), c.expected) << c.what;
}

// The file keeps its own line breaks and its bytes; a file that names every table is not written at all.
TEST(TableGroupFile, TheFileKeepsItsLineBreaksAndIsWrittenOnlyWhenATableIsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TableOptimize.txt"));
    struct Case
    {
        const char* what;
        QByteArray before;
        QByteArray after;
    };
    // The file holds GBK bytes, so the expected contents are encoded the same way and compared
    // byte by byte, line breaks included.
    const QByteArray library = gbk::encode(QStringLiteral("[缺省]\r\nreader\r\n\r\n[本馆]\r\nitem\r\n"));
    const QList<Case> cases = {
        { "CR LF", library, gbk::encode(QStringLiteral("[缺省]\r\nreader\r\nstopword\r\n\r\n[本馆]\r\nitem\r\n")) },
        { "LF without a last line break", gbk::encode(QStringLiteral("[缺省]\nreader")),
            gbk::encode(QStringLiteral("[缺省]\nreader\nitem\nstopword\n")) },
        { "every table named", library + "stopword\r\n", library + "stopword\r\n" },
    };
    for (const Case& c : cases) {
        QFile file(path);
        // Truncating matters because every case reuses the same path.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.before);
        file.close();
        int steps = 0;
        // Counts the steps of whole-file writing, which reveals a rewrite with identical contents
        // that comparing the bytes could not.
        WatchWholeFileSteps([&](const WholeFileStep&) { ++steps; });
        QString why;
        EXPECT_TRUE(AddMissingTablesToGroupFile(path, { "reader", "item", "stopword" }, &why)) << why.toStdString();
        // The watcher refers to this pass's local counter, so it has to be removed before the
        // counter goes out of scope.
        WatchWholeFileSteps({});
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.after) << c.what;
        // Steps are expected exactly when the contents change: none for the file that already
        // names stopword in its last group.
        EXPECT_EQ(steps > 0, c.after != c.before) << c.what << ": " << steps << " steps";
    }
    // A file that does not exist is an error naming the path, not a reason to create one.
    QString why;
    EXPECT_FALSE(AddMissingTablesToGroupFile(dir.filePath(QStringLiteral("none.txt")), { "reader" }, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("none.txt"))) << why.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.txt"))));
}
