#include "core/FileHelpers.h"
#include "core/FileJobPaths.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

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

// A job's files compared as the files they name: the same file by a path with "..", a relative path,
// a symbolic or a hard link; a file that does not exist yet by its resolved path.
TEST(FileJobPaths, FilesAreComparedAsTheFilesTheyName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.iso"));
    QFile(file).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("b.iso"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(file, dir.filePath(QStringLiteral("sub/link.iso"))));
    std::error_code error;
    std::filesystem::create_hard_link(QFile::encodeName(file).toStdString(),
        QFile::encodeName(dir.filePath(QStringLiteral("hard.iso"))).toStdString(), error);
    ASSERT_FALSE(error);
    const QString savedCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("sub"))));
    const struct
    {
        QString other;
        bool same;
    } cases[] { { file, true }, { dir.filePath(QStringLiteral("sub/../a.iso")), true },
        { QStringLiteral("../a.iso"), true }, { dir.filePath(QStringLiteral("sub/link.iso")), true },
        { dir.filePath(QStringLiteral("hard.iso")), true }, { dir.filePath(QStringLiteral("b.iso")), false },
        { dir.filePath(QStringLiteral("sub")), false }, { QString(), false } };
    for (const auto& c : cases)
        EXPECT_EQ(IsSameFile(file, c.other), c.same) << c.other.toStdString();
    EXPECT_TRUE(IsSameFile(dir.filePath(QStringLiteral("new.txt")), QStringLiteral("../sub/../new.txt")));
    EXPECT_FALSE(IsSameFile(dir.filePath(QStringLiteral("new.txt")), dir.filePath(QStringLiteral("new2.txt"))));
    QDir::setCurrent(savedCurrent);

    // A folder's files by name, an output among them passed over; the one file that is an output too.
    const JobInputs inputs = ListJobInputs(QString(), dir.path(), { dir.filePath(QStringLiteral("sub/link.iso")) });
    EXPECT_EQ(inputs.files, QStringList { dir.filePath(QStringLiteral("b.iso")) });
    EXPECT_EQ(inputs.passedOver,
        (QStringList { dir.filePath(QStringLiteral("a.iso")), dir.filePath(QStringLiteral("hard.iso")) }));
    EXPECT_EQ(ListJobInputs(file, QString(), { dir.filePath(QStringLiteral("sub/../a.iso")) }).passedOver,
        QStringList { file });
    EXPECT_TRUE(ListJobInputs(QString(), QString(), {}).files.isEmpty()) << "never the working folder";
    EXPECT_EQ(
        OutputAmongInputs({ dir.filePath(QStringLiteral("x")), file }, { dir.filePath(QStringLiteral("hard.iso")) }),
        file);
    EXPECT_EQ(OutputAmongInputs({ dir.filePath(QStringLiteral("x")) }, { file }), QString());
}

// A folder import over TMP reads none of what the job logs leave beside them, nor the other jobs' logs:
// the kept log of a run that did not finish holds the bytes of the records it failed, and would be
// imported as a MARC file.
TEST(FileJobPaths, AFolderImportPassesOverWhatTheLogsLeaveBesideThem)
{
    TestProgramFolder folder;
    const QString tmp = folder.filePath(QStringLiteral("TMP"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    const QStringList beside { QStringLiteral("log.unfinished-20261215-101010.txt"),
        QStringLiteral("Import20261214.unfinished-20261214-090000-2.txt"), QStringLiteral("log.txt.running"),
        QStringLiteral("records.iso.lock"), QStringLiteral("log.txt.lock.next"),
        // The temporary a kill left of a mark being written; the other jobs' logs, which hold the bytes of
        // the records they failed.
        QStringLiteral("log.txt.running.Ab12Cd"), QStringLiteral("Import2026-01-02.txt"), QStringLiteral("success.txt"),
        QStringLiteral("fail.txt"),
        // An export a kill left unfinished.
        QStringLiteral("东区_2026-01-02.mrc.unfinished-Xy12Zq") };
    for (const QString& name : beside + QStringList { QStringLiteral("records.iso") })
        folder.writeFile(QStringLiteral("TMP/") + name, QByteArray("x"));
    JobInputs inputs;
    QString why;
    ASSERT_TRUE(ListImportInputs(QString(), tmp, tmp + QStringLiteral("/log.txt"), inputs, &why)) << why.toStdString();
    EXPECT_EQ(inputs.files, QStringList { tmp + QStringLiteral("/records.iso") });
    for (const QString& name : beside)
        EXPECT_TRUE(inputs.leftBeside.contains(tmp + u'/' + name)) << name.toStdString();
    EXPECT_EQ(inputs.passedOver, QStringList()) << "no file the run writes is among them";
    // One file chosen by name is the operator's choice, whatever it is called.
    const QString kept = tmp + u'/' + beside.first();
    ASSERT_TRUE(ListImportInputs(kept, QString(), tmp + QStringLiteral("/log.txt"), inputs, &why));
    EXPECT_EQ(inputs.files, QStringList { kept });
}
