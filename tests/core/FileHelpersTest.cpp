#include "core/FileHelpers.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FileHelpers, Paths)
{
    EXPECT_EQ(GetParentPath(QStringLiteral("/a/b.txt")), QStringLiteral("/a/"));
    EXPECT_EQ(GetParentPath(QStringLiteral("C:\\a\\b.txt")), QStringLiteral("C:\\a\\"));
    EXPECT_EQ(GetParentPath(QStringLiteral("b.txt")), QString());
    EXPECT_EQ(FixTrailingSlash(QStringLiteral("/a"), true), QStringLiteral("/a/"));
    EXPECT_EQ(FixTrailingSlash(QStringLiteral("/a/"), true), QStringLiteral("/a/"));
    EXPECT_EQ(FixTrailingSlash(QStringLiteral("/a//"), false), QStringLiteral("/a/"));
    EXPECT_EQ(FixTrailingSlash(QString(), true), QString());
    EXPECT_TRUE(IsAbsolutePath(QStringLiteral("C:\\x")));
    EXPECT_TRUE(IsAbsolutePath(QStringLiteral("/x")));
    EXPECT_FALSE(IsAbsolutePath(QStringLiteral("x/y")));
}

TEST(FileHelpers, CreateFolderTree)
{
    TestProgramFolder folder;
    EXPECT_EQ(CreateFolderTree(QStringLiteral("themes/blue")), 0);
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("themes/blue"))).exists());
    EXPECT_EQ(CreateFolderTree(QStringLiteral("themes/blue")), 0);
    EXPECT_EQ(CreateFolderTree(folder.filePath(QStringLiteral("abs/x"))), 0);
    EXPECT_EQ(CreateFolderTree(QStringLiteral("Q:\\nowhere")), -1);
    EXPECT_EQ(CreateFolderTree(QString()), -1);
}

TEST(FileHelpers, DeleteFolderStaysInsideItsFolder)
{
    TestProgramFolder folder;
    folder.writeFile(QStringLiteral("addins/a/x.txt"), "x");
    folder.writeFile(QStringLiteral("keep/y.txt"), "y");
    QFile::setPermissions(folder.filePath(QStringLiteral("addins/a/x.txt")), QFileDevice::ReadOwner);
    EXPECT_FALSE(DeleteFolder(QStringLiteral("keep"), true, QStringLiteral("addins")));
    EXPECT_FALSE(DeleteFolder(QStringLiteral("addins/../keep"), true, QStringLiteral("addins")));
    EXPECT_FALSE(DeleteFolder(QStringLiteral("addins"), true, QStringLiteral("addins")));
    EXPECT_FALSE(DeleteFolder(QStringLiteral("addins/a"), false, QStringLiteral("addins"))); // a read-only file
    EXPECT_TRUE(DeleteFolder(QStringLiteral("addins/a"), true, QStringLiteral("addins")));
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("addins/a"))).exists());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("keep/y.txt"))));
    EXPECT_FALSE(DeleteFolder(folder.path(), true));
}

TEST(FileHelpers, DeleteFolderNeverLeavesTheProgramFolder)
{
    // The program folder sits in a folder of its own, beside a folder the delete must not reach.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString home = outside.filePath(QStringLiteral("home"));
    const QString beside = outside.filePath(QStringLiteral("beside"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/job/sub")));
    ASSERT_TRUE(QDir().mkpath(beside));
    QFile(beside + QStringLiteral("/keep.txt")).open(QIODevice::WriteOnly);
    QFile(home + QStringLiteral("/job/sub/x.txt")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(beside, home + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::link(beside, home + QStringLiteral("/job/link")));
    const QByteArray previous = qgetenv("OSTREL_HOME");
    qputenv("OSTREL_HOME", home.toUtf8());

    struct Case
    {
        QString path;
        QString within;
    } refused[] = {
        { QStringLiteral(".."), QString() },
        { QStringLiteral("../beside"), QString() },
        { QStringLiteral("job/../../beside"), QString() },
        { beside, QString() },
        { outside.path(), QString() },
        { home, QString() },
        { QStringLiteral("."), QString() },
        { QStringLiteral("link"), QString() },
        { QStringLiteral("link"), QStringLiteral("job") },
        { QStringLiteral("job/link"), QStringLiteral("job") },
        { QStringLiteral("/"), QString() },
    };
    for (const Case& c : refused) {
        SCOPED_TRACE((c.path + u'|' + c.within).toStdString());
        EXPECT_FALSE(DeleteFolder(c.path, true, c.within));
        EXPECT_TRUE(QFile::exists(beside + QStringLiteral("/keep.txt")));
        EXPECT_TRUE(QFile::exists(home + QStringLiteral("/job/sub/x.txt")));
    }
    // A folder inside, named relative or absolute, goes; a link inside it goes without what it points at.
    EXPECT_TRUE(DeleteFolder(home + QStringLiteral("/job"), true));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/job")));
    EXPECT_TRUE(QFile::exists(beside + QStringLiteral("/keep.txt")));
    if (previous.isNull())
        qunsetenv("OSTREL_HOME");
    else
        qputenv("OSTREL_HOME", previous);
}

TEST(FileHelpers, DeleteFileQuietTakesWildcards)
{
    TestProgramFolder folder;
    folder.writeFile(QStringLiteral("TMP/a.log"), "1");
    folder.writeFile(QStringLiteral("TMP/b.log"), "2");
    folder.writeFile(QStringLiteral("TMP/c.txt"), "3");
    DeleteFileQuiet(QStringLiteral("TMP/*.log"));
    DeleteFileQuiet(QStringLiteral("TMP/none.*"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("TMP/a.log"))));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("TMP/c.txt"))));
}

TEST(FileHelpers, ShellAndWait)
{
    QString error;
    EXPECT_EQ(ShellAndWait(QStringLiteral("/no/such/program"), {}, &error), -1);
    EXPECT_FALSE(error.isEmpty());
    TestProgramFolder folder;
    const QString target = folder.filePath(QStringLiteral("made by child; rm -rf"));
    EXPECT_EQ(ShellAndWait(QStringLiteral("touch"), {target}), 0); // the argument is never a shell command
    EXPECT_TRUE(QFile::exists(target));
}
