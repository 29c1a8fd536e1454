/*
 * Drives the unpacker over archives built in a temporary folder and checks its listing, its
 * extraction and its refusals. The usual path is setZipFile, which also empties the list, then
 * Directory to read the entries, the target folder and the folder-name setting, Unzip, and
 * RemoveExtracted to take back what was written. The settings stay on the object, and some later
 * steps rely on that. Results are judged by the files on disk as well as by the returned value,
 * over the whole temporary folder, so a file written beside the target is noticed too.
 */
#include "platform/unzip/cUnzip.h"
#include "support/DiskRoom.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zip.h>

namespace {

// Gives each test an empty temporary folder, deleted afterwards, and a new unpacker. The archive
// lies beside the target folder and not in it, so clearing the target leaves the archive in place.
class UnzipTest : public ::testing::Test
{
protected:
    QString archive(const QString& name = QStringLiteral("pack.zip")) const { return folder.filePath(name); }
    QString target() const { return folder.filePath(QStringLiteral("out")); }
    // A file that cannot be opened reads as <missing>, so it is not mistaken for one that is there
    // and empty.
    QByteArray read(const QString& relative) const
    {
        QFile file(target() + u'/' + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Every file below the temporary folder, relative to it.
    QStringList filesEverywhere() const
    {
        QStringList files;
        QDir root(folder.path());
        // Held in a std::function because the lambda calls itself by this name, which an auto
        // variable would not allow.
        const std::function<void(const QString&)> walk = [&](const QString& path) {
            for (const QFileInfo& info :
                QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
                // A symbolic link counts as a file and is not entered: one written by an archive
                // shows up in the list, and the walk cannot leave the folder or go round in a
                // circle.
                if (info.isDir() && !info.isSymLink())
                    walk(info.filePath());
                else
                    files.append(root.relativeFilePath(info.filePath()));
            }
        };
        walk(folder.path());
        // The order in which a folder lists its files is not fixed, and the tests compare whole
        // lists.
        files.sort();
        return files;
    }
    // Leaves the archive listed, with a/theme.xml as entry 1, a/b/pic.png as 2 and root.txt as 3.
    // The tests use these numbers, which follow the order of adding.
    void threeFiles()
    {
        ZipBuilder zip(archive());
        zip.add(QStringLiteral("a/theme.xml"), "one")
            .add(QStringLiteral("a/b/pic.png"), "two")
            .add(QStringLiteral("root.txt"), "three");
        ASSERT_TRUE(zip.close());
        unzip.setZipFile(archive());
        unzip.Directory();
        ASSERT_EQ(unzip.FileCount(), 3);
    }

    QTemporaryDir folder;
    cUnzip unzip;
};

TEST_F(UnzipTest, ListingGivesNameFolderSizesDateCrcMethodAndEncryption)
{
    // One letter repeated 4000 times packs down to very little, which the ratio above 90 below
    // depends on.
    const QByteArray text(4000, 'x');
    ZipBuilder zip(archive());
    zip.add(QStringLiteral("qzui.ostrel.sys.blue.1/sub/theme.xml"), text)
        .dated(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 41)));
    // The false asks for storing without compression, which gives the listing its Stored entry.
    zip.add(QStringLiteral("plain.txt"), "abc", false);
    zip.add(QStringLiteral("/lead.txt"), "x");
    zip.add(QStringLiteral("/top/lead.txt"), "x");
    zip.addEncrypted(QStringLiteral("locked.txt"), "hidden");
    ASSERT_TRUE(zip.close());

    unzip.setZipFile(archive());
    unzip.Directory();
    // Entries are numbered from 1 in the order they were added, so the numbers below follow the
    // calls above.
    ASSERT_EQ(unzip.FileCount(), 5);
    EXPECT_EQ(unzip.FileName(1), QStringLiteral("theme.xml"));
    // The folder is listed with backslashes and without one at its end, although the archive has
    // forward slashes.
    EXPECT_EQ(unzip.FileDirectory(1), QStringLiteral("qzui.ostrel.sys.blue.1\\sub"));
    // The seconds are dropped: 14:30:41 is listed as 14:30:00.
    EXPECT_EQ(unzip.FileDate(1), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0)));
    EXPECT_EQ(unzip.FileCompressionMethod(1), QStringLiteral("Defl:N"));
    EXPECT_GT(unzip.FileCompressionRatio(1), 90);
    // FileSize of the packed text is below its 4000 bytes, so it does not give the unpacked
    // length. FilePackedSize is worked out from it and the ratio and not read from the archive.
    EXPECT_LT(unzip.FileSize(1), 4000);
    EXPECT_EQ(unzip.FilePackedSize(1), unzip.FileSize(1) * unzip.FileCompressionRatio(1) / 100);
    EXPECT_EQ(unzip.FileCRC(2), quint32(0x352441C2)); // crc32("abc")
    EXPECT_EQ(unzip.FileCompressionMethod(2), QStringLiteral("Stored"));
    EXPECT_EQ(unzip.FileSize(2), 3);
    EXPECT_EQ(unzip.FileDirectory(2), QString());
    // A leading "/" is listed like any other separator.
    EXPECT_EQ(unzip.FileDirectory(3), QString());
    EXPECT_EQ(unzip.FileName(3), QStringLiteral("lead.txt"));
    EXPECT_EQ(unzip.FileDirectory(4), QStringLiteral("\\top"));
    EXPECT_FALSE(unzip.FileEncrypted(2));
    EXPECT_TRUE(unzip.FileEncrypted(5));
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(unzip.FileSelected(i)) << i;
    // A number past the end gives an empty name and no failure.
    EXPECT_EQ(unzip.FileName(6), QString());

    // Listing again without setting the archive appends; setting it empties the list.
    unzip.Directory();
    EXPECT_EQ(unzip.FileCount(), 10);
    unzip.setZipFile(archive());
    EXPECT_EQ(unzip.FileCount(), 0);
}

TEST_F(UnzipTest, FindsDefinitionFilesByNameInAnyCaseAndFolder)
{
    // Asking before any archive is set finds nothing and does no harm.
    EXPECT_FALSE(unzip.IsExistFile(QStringLiteral("theme.xml")));
    ZipBuilder zip(archive());
    zip.add(QStringLiteral("one/theme.xml"), "1")
        .add(QStringLiteral("Theme.XML"), "2")
        .add(QStringLiteral("two/deep/THEME.xml"), "3");
    zip.add(QStringLiteral("two/other.xml"), "4");
    ASSERT_TRUE(zip.close());
    unzip.setZipFile(archive());
    unzip.Directory();
    EXPECT_TRUE(unzip.IsExistFile(QStringLiteral("THEME.XML")));
    EXPECT_FALSE(unzip.IsExistFile(QStringLiteral("addin.xml")));
    // Filled beforehand to show that GetFilePath replaces what the list held and does not add to
    // it.
    QStringList folders { QStringLiteral("stale") };
    EXPECT_EQ(unzip.GetFilePath(QStringLiteral("theme.xml"), folders), 3);
    // One folder for each match, in the order of the archive, with an empty text for the file at
    // the top.
    EXPECT_EQ(folders, (QStringList { QStringLiteral("one"), QString(), QStringLiteral("two\\deep") }));
    EXPECT_EQ(unzip.GetFilePath(QStringLiteral("none.xml"), folders), 0);
    EXPECT_TRUE(folders.isEmpty());
}

TEST_F(UnzipTest, ExtractsEverythingOrTheSelectedEntriesKeepingFolders)
{
    threeFiles();
    // One choice of entries, with the names IncludeNames must give for it and the files that must
    // then be on disk.
    struct Case
    {
        const char* what;
        QList<int> deselected;
        QStringList include;
        QStringList written;
    };
    const QStringList all { QStringLiteral("out/a/b/pic.png"), QStringLiteral("out/a/theme.xml"),
        QStringLiteral("out/root.txt") };
    // Deselecting all three means the same as selecting all three: IncludeNames is empty in both
    // cases, and an empty list stands for the whole archive.
    const Case cases[] = {
        { "all selected", {}, {}, all },
        { "none selected", { 1, 2, 3 }, {}, all },
        { "one deselected", { 2 }, { QStringLiteral("a/theme.xml"), QStringLiteral("root.txt") },
            { QStringLiteral("out/a/theme.xml"), QStringLiteral("out/root.txt") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file that exists is never replaced, so leftovers from the round before would be
        // counted as written in this one.
        QDir(target()).removeRecursively();
        for (int i = 1; i <= 3; ++i)
            unzip.setFileSelected(i, !c.deselected.contains(i));
        EXPECT_EQ(unzip.IncludeNames(), c.include);
        unzip.setUnzipFolder(target());
        unzip.setUseFolderNames(true);
        EXPECT_TRUE(unzip.Unzip()) << qPrintable(unzip.LastError());
        QStringList written = filesEverywhere();
        // The archive lies in the folder that is walked and is not part of the result.
        written.removeAll(QStringLiteral("pack.zip"));
        EXPECT_EQ(written, c.written);
    }
    EXPECT_EQ(read(QStringLiteral("a/theme.xml")), QByteArray("one"));

    // Without folder names every file lands in the folder itself.
    QDir(target()).removeRecursively();
    for (int i = 1; i <= 3; ++i)
        unzip.setFileSelected(i, true);
    // The folder part of each name is dropped, so a/b/pic.png becomes out/pic.png.
    unzip.setUseFolderNames(false);
    EXPECT_TRUE(unzip.Unzip());
    EXPECT_EQ(read(QStringLiteral("pic.png")), QByteArray("two"));
    EXPECT_EQ(read(QStringLiteral("theme.xml")), QByteArray("one"));

    // With no archive named there is nothing to unpack, and that counts as a failure and not as an
    // empty success.
    unzip.setZipFile(QString());
    EXPECT_FALSE(unzip.Unzip());
}

TEST_F(UnzipTest, NeverReplacesAnExistingFileAndRemovesOnlyWhatItWrote)
{
    threeFiles();
    // The folder and the file in it are there before the unzip, so neither is the unpacker's to
    // remove later.
    QDir().mkpath(target() + QStringLiteral("/a"));
    QFile existing(target() + QStringLiteral("/a/theme.xml"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    QStringList prompted;
    QObject::connect(&unzip, &cUnzip::OverwritePrompt, [&](const QString& file, qint32& response) {
        // The path may come with backslashes, which QFileInfo takes for a separator only on
        // Windows, so they are turned round before the name is cut off.
        prompted.append(QFileInfo(QString(file).replace(u'\\', u'/')).fileName());
        EXPECT_EQ(response, 100);
        response = 0; // even an answer to replace leaves the file alone
    });
    unzip.setUnzipFolder(target());
    unzip.setUseFolderNames(true);
    // Leaving out a file that exists is no failure: the other two are written and the result is
    // true.
    EXPECT_TRUE(unzip.Unzip());
    EXPECT_EQ(prompted, QStringList { QStringLiteral("theme.xml") });
    EXPECT_EQ(read(QStringLiteral("a/theme.xml")), QByteArray("kept"));
    EXPECT_EQ(read(QStringLiteral("root.txt")), QByteArray("three"));

    unzip.RemoveExtracted();
    EXPECT_EQ(read(QStringLiteral("a/theme.xml")), QByteArray("kept"));
    // Not only the files go but also a/b, the folder the unzip had to make, while a stays for the
    // file that was kept.
    EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral("/a/b")));
    EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral("/root.txt")));
}

// A file the disk has no room for fails the unzip, whether the write that fails is one of its first
// bytes or the last ones, which wait in the write buffer until the file is closed; what the unzip wrote
// is then removed whole.
TEST_F(UnzipTest, AFileTheDiskHasNoRoomForFailsTheUnzip)
{
    const QByteArray small(300, 's');
    // 5000 bytes can wait whole in a write buffer and fail only when it is emptied; 200000 cannot,
    // and fail on the way.
    for (const qsizetype size : { qsizetype(5000), qsizetype(200000) }) {
        SCOPED_TRACE(size);
        QDir(target()).removeRecursively();
        ZipBuilder zip(archive());
        zip.add(QStringLiteral("pkg/small.txt"), small).add(QStringLiteral("pkg/big.txt"), QByteArray(size, 'b'));
        ASSERT_TRUE(zip.close());
        unzip.setZipFile(archive());
        unzip.Directory();
        unzip.setUnzipFolder(target());
        unzip.setUseFolderNames(true);
        // Declared outside the block so that the result outlives the limit, and true at first so
        // that only Unzip can make it false.
        bool extracted = true;
        {
            // The limit of 1000 leaves room for the 300 bytes of small.txt but not for big.txt.
            // The block ends it before the checks, since the removal and the next round's archive
            // must not run under it.
            DiskRoomLimit room(1000);
            ASSERT_TRUE(room.ok());
            extracted = unzip.Unzip();
        }
        EXPECT_FALSE(extracted);
        // The message names the entry that failed as the archive spells it, with its folder.
        EXPECT_TRUE(unzip.LastError().startsWith(QStringLiteral("解压文件失败：pkg/big.txt（")))
            << qPrintable(unzip.LastError());
        // The entry written before the failure stays until RemoveExtracted is called; the failed
        // unzip does not clean up by itself.
        EXPECT_EQ(read(QStringLiteral("pkg/small.txt")), small);
        unzip.RemoveExtracted();
        EXPECT_EQ(filesEverywhere(), QStringList { QStringLiteral("pack.zip") });
    }
}

TEST_F(UnzipTest, HostileArchivesAreRefusedWholeAndWriteNothing)
{
    struct Case
    {
        const char* what;
        // Adds the one entry the archive is to be refused for.
        std::function<void(ZipBuilder&)> hostile;
    };
    const Case cases[] = {
        { "climbing out", [](ZipBuilder& zip) { zip.add(QStringLiteral("../escaped.txt"), "x"); } },
        { "climbing out inside a folder",
            [](ZipBuilder& zip) { zip.add(QStringLiteral("a/../../escaped.txt"), "x"); } },
        { "backslash climbing", [](ZipBuilder& zip) { zip.add(QStringLiteral("a\\..\\..\\escaped.txt"), "x"); } },
        { "absolute", [](ZipBuilder& zip) { zip.add(QStringLiteral("/tmp/escaped.txt"), "x"); } },
        { "drive prefix", [](ZipBuilder& zip) { zip.add(QStringLiteral("C:/escaped.txt"), "x"); } },
        { "symbolic link", [](ZipBuilder& zip) { zip.addSymlink(QStringLiteral("a/link"), QStringLiteral("/etc")); } },
        // Parts that name no file of their own: written, they land in a folder of someone else's.
        { "a top folder \".\"", [](ZipBuilder& zip) { zip.add(QStringLiteral("./victim/evil.txt"), "x"); } },
        { "\".\" inside", [](ZipBuilder& zip) { zip.add(QStringLiteral("a/./evil.txt"), "x"); } },
        { "\".\" after a backslash", [](ZipBuilder& zip) { zip.add(QStringLiteral("a\\.\\evil.txt"), "x"); } },
        { "an empty part", [](ZipBuilder& zip) { zip.add(QStringLiteral("a//evil.txt"), "x"); } },
        { "dots only", [](ZipBuilder& zip) { zip.add(QStringLiteral("a/.../evil.txt"), "x"); } },
        { "a dot and a blank", [](ZipBuilder& zip) { zip.add(QStringLiteral(". /evil.txt"), "x"); } },
        { "a device name", [](ZipBuilder& zip) { zip.add(QStringLiteral("a/CON"), "x"); } },
        { "a device name with an extension", [](ZipBuilder& zip) { zip.add(QStringLiteral("a/aux.txt"), "x"); } },
        { "a numbered device", [](ZipBuilder& zip) { zip.add(QStringLiteral("lpt1/evil.txt"), "x"); } },
        { "a device with blanks", [](ZipBuilder& zip) { zip.add(QStringLiteral("a/nul .log"), "x"); } },
        { "a stream name", [](ZipBuilder& zip) { zip.add(QStringLiteral("a/b.txt:hidden"), "x"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        {
            ZipBuilder zip(archive());
            // Ordinary entries stand before and after the refused one. If the names were checked
            // only as each file is written, this one would already be on disk when the refusal
            // came.
            zip.add(QStringLiteral("a/theme.xml"), "fine");
            c.hostile(zip);
            zip.add(QStringLiteral("z/late.txt"), "fine");
            ASSERT_TRUE(zip.close());
        }
        unzip.setZipFile(archive());
        unzip.Directory();
        unzip.setUnzipFolder(target());
        unzip.setUseFolderNames(true);
        EXPECT_FALSE(unzip.Unzip());
        EXPECT_FALSE(unzip.LastError().isEmpty());
        EXPECT_TRUE(unzip.ExtractedPaths().isEmpty());
        // The names that climb would land in the temporary folder itself: ../escaped.txt from out
        // is escaped.txt beside pack.zip, which this walk would find.
        EXPECT_EQ(filesEverywhere(), QStringList { QStringLiteral("pack.zip") });
    }
    // The absolute name leads outside the temporary folder, where the walk cannot see it, so it is
    // looked for by its own path.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/escaped.txt")));
}

TEST_F(UnzipTest, NamesThatOnlyLookLikeDevicesOrDotsAreTaken)
{
    // A device name counts only as a whole part, up to its extension, and COM and LPT take a
    // single digit. So com10, lpt, con2 and console.log are ordinary names, and so is a part that
    // has dots beside other characters. The slash at the end of a/b/ marks a folder entry and
    // leaves no empty part.
    for (const char* path : { "a/.hidden", "a/con2.txt", "a/com10", "a/lpt", "a/console.log", "a/file.", "a/b/",
             "auxiliary/x.txt", "x..y/z" })
        EXPECT_TRUE(cUnzip::IsSafeEntryPath(QString::fromLatin1(path))) << path;
}

// A backslash separates the parts of a name wherever it stands: the file lands where the checks put it,
// with or without folder names.
TEST_F(UnzipTest, BackslashesInNamesAreSeparatorsWhenWritten)
{
    ZipBuilder zip(archive());
    // The two spellings name the same folder fresh, so both files must end up under it.
    zip.add(QStringLiteral("fresh\\lib\\x.txt"), "inside").add(QStringLiteral("fresh/y.txt"), "beside");
    ASSERT_TRUE(zip.close());
    unzip.setZipFile(archive());
    unzip.Directory();
    ASSERT_EQ(unzip.FileCount(), 2);
    EXPECT_EQ(unzip.FileDirectory(1), QStringLiteral("fresh\\lib"));
    unzip.setUnzipFolder(target());
    unzip.setUseFolderNames(true);
    EXPECT_TRUE(unzip.Unzip()) << unzip.LastError().toStdString();
    EXPECT_EQ(read(QStringLiteral("fresh/lib/x.txt")), QByteArray("inside"));
    QStringList written = filesEverywhere();
    written.removeAll(QStringLiteral("pack.zip"));
    EXPECT_EQ(written, (QStringList { QStringLiteral("out/fresh/lib/x.txt"), QStringLiteral("out/fresh/y.txt") }));
    unzip.RemoveExtracted();
    // The folder made for an entry with backslashes is known to the removal too, and goes with its
    // files.
    EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral("/fresh")));

    // Without folder names only the part after the last backslash is kept, which gives x.txt and
    // not one file with backslashes in its name. The target folder set above still holds.
    unzip.setUseFolderNames(false);
    EXPECT_TRUE(unzip.Unzip()) << unzip.LastError().toStdString();
    EXPECT_EQ(read(QStringLiteral("x.txt")), QByteArray("inside"));
}

// The number of entries comes from the end of the central directory, before any entry is read: an archive
// of more than MaxEntries is neither listed nor extracted.
TEST_F(UnzipTest, AnArchiveOfTooManyEntriesIsRefusedByItsDirectorysCount)
{
    QList<RawZipEntry> entries;
    for (int i = 0; i < 11; ++i)
        entries.append({ QStringLiteral("a/%1.txt").arg(i), "x" });
    ASSERT_TRUE(WriteRawZip(archive(), entries));
    EXPECT_EQ(cUnzip::ReadDeclaredEntryCount(archive()), 11);
    unzip.setMaxEntries(10);
    unzip.setZipFile(archive());
    unzip.Directory();
    EXPECT_EQ(unzip.FileCount(), 0);
    // The list stays empty, but the declared number is still there to be told to the operator.
    EXPECT_EQ(unzip.DeclaredFileCount(), 11);
    unzip.setUnzipFolder(target());
    unzip.setUseFolderNames(true);
    EXPECT_FALSE(unzip.Unzip());
    EXPECT_EQ(unzip.LastError(), QStringLiteral("压缩文件中的文件多于10个"));
    EXPECT_EQ(filesEverywhere(), QStringList { QStringLiteral("pack.zip") });

    // The bound itself is allowed: 11 entries pass a limit of 11, where 10 refused them.
    unzip.setMaxEntries(11);
    unzip.setZipFile(archive());
    unzip.Directory();
    EXPECT_EQ(unzip.FileCount(), 11);
    EXPECT_TRUE(unzip.Unzip()) << unzip.LastError().toStdString();

    // Zip64's count is the one a reader takes when its locator stands before the end record.
    QFile file(archive());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The search goes from the back, because the end record is the last one in the file.
    const qsizetype end = bytes.lastIndexOf("PK\x05\x06");
    QByteArray zip64("PK\x06\x06", 4);
    // The 2c is 44, the length of what follows it: two versions of 2 bytes, two disk numbers of 4,
    // two entry counts of 8 and 16 bytes for the size and offset of the directory. The numbers are
    // little-endian, so 0000000001000000 is 1 in the fifth byte, or 4294967296 entries.
    zip64 += QByteArray::fromHex("2c00000000000000"
                                 "2d00"
                                 "2d00"
                                 "00000000"
                                 "00000000")
        + QByteArray::fromHex("0000000001000000") + QByteArray::fromHex("0000000001000000") + QByteArray(16, '\0');
    QByteArray locator("PK\x06\x07", 4);
    QByteArray offset(8, '\0');
    // The locator points at the Zip64 record, which is inserted where the end record stood, so its
    // offset is end.
    qToLittleEndian<quint64>(quint64(end), offset.data());
    locator += QByteArray(4, '\0') + offset + QByteArray::fromHex("01000000");
    // The locator must come directly before the end record, because a reader looks for it there.
    bytes.insert(end, zip64 + locator);
    // Reading left the position at the end of the file. The new bytes are longer than the old
    // ones, so writing from the start leaves nothing of them behind.
    file.seek(0);
    file.write(bytes);
    file.close();
    // The ordinary end record still says 11, so this value can come only from Zip64. It does not
    // fit in 32 bits, hence the 64-bit comparison.
    EXPECT_EQ(cUnzip::ReadDeclaredEntryCount(archive()), qint64(1) << 32);
    unzip.setZipFile(archive());
    unzip.Directory();
    EXPECT_EQ(unzip.FileCount(), 0);
    // A file that cannot be read gives -1, which no real count can be.
    EXPECT_EQ(cUnzip::ReadDeclaredEntryCount(folder.filePath(QStringLiteral("missing.zip"))), -1);
}

// Archives no packer of ours writes: refused whole, or cut where they lie, and what was written of
// them is what RemoveExtracted takes away.
TEST_F(UnzipTest, ArchivesThatLieOrRepeatWriteNothingThatStays)
{
    QByteArray good;
    {
        ZipBuilder zip(archive(QStringLiteral("good.zip")));
        zip.add(QStringLiteral("a/theme.xml"), "fine", false).add(QStringLiteral("z/late.txt"), "fine too", false);
        ASSERT_TRUE(zip.close());
        QFile file(archive(QStringLiteral("good.zip")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        good = file.readAll();
    }
    // Spoils the signature of the first directory entry and leaves the end record whole, so the
    // archive is found but its directory cannot be read.
    QByteArray brokenDirectory = good;
    brokenDirectory.replace(brokenDirectory.indexOf("PK\x01\x02"), 4, "XXXX");
    // Ends 10 bytes into the last directory entry, so the rest of that entry and the end record
    // are gone.
    QByteArray cutShort = good.first(good.lastIndexOf("PK\x01\x02") + 10);
    // The sizes are chosen around the bound of 1024 MB. 0xF0000000 is 3840 MB and too much alone;
    // 0x30000000 is 768 MB, which passes alone, while two of them make 1536 MB and do not.
    const struct
    {
        const char* what;
        // The third value of an entry, where it has one, is the unpacked size it declares,
        // whatever the length of its data.
        QList<RawZipEntry> raw; // empty: bytes below
        QByteArray bytes;
        const char* error;
    } cases[] = {
        { "a duplicate entry", { { QStringLiteral("a/theme.xml"), "one" }, { QStringLiteral("a/theme.xml"), "two" } },
            {}, "压缩文件中有重复的文件：a/theme.xml" },
        { "a duplicate entry spelled with a backslash",
            { { QStringLiteral("a/theme.xml"), "one" }, { QStringLiteral("a\\theme.xml"), "two" } }, {},
            "压缩文件中有重复的文件：a\\theme.xml" },
        // Whichever of a file and a folder of one path came second would be left out, or fail alone.
        { "a file where another entry writes a folder",
            { { QStringLiteral("a/b/c.txt"), "one" }, { QStringLiteral("a/b"), "two" } }, {},
            "压缩文件中有与文件夹同名的文件：a/b" },
        { "a file before the folder its path is for another entry",
            { { QStringLiteral("a/b"), "two" }, { QStringLiteral("a/b/c.txt"), "one" } }, {},
            "压缩文件中有与文件夹同名的文件：a/b" },
        { "a folder entry and a file of its name", { { QStringLiteral("a/"), "" }, { QStringLiteral("a"), "two" } }, {},
            "压缩文件中有与文件夹同名的文件：a" },
        { "a zip bomb declaring a huge size",
            { { QStringLiteral("a/theme.xml"), "one" }, { QStringLiteral("a/big.bin"), "small", 0xF0000000LL } }, {},
            "压缩文件解压后超过1024MB，不能解压" },
        { "entries adding up past the bound",
            { { QStringLiteral("a/1.bin"), "x", 0x30000000LL }, { QStringLiteral("a/2.bin"), "y", 0x30000000LL } }, {},
            "压缩文件解压后超过1024MB，不能解压" },
        { "a corrupt central directory", {}, brokenDirectory, "不能打开压缩文件" },
        { "a central directory cut short", {}, cutShort, "不能打开压缩文件" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        QFile::remove(archive());
        if (c.raw.isEmpty()) {
            // The file is a local of this block, so it is flushed and closed before the unpacker
            // opens it.
            QFile file(archive());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        } else {
            ASSERT_TRUE(WriteRawZip(archive(), c.raw));
        }
        unzip.setZipFile(archive());
        unzip.Directory();
        unzip.setUnzipFolder(target());
        unzip.setUseFolderNames(true);
        EXPECT_FALSE(unzip.Unzip());
        // The whole text is compared: each refusal must come for its own reason and name the entry
        // as it is spelled, backslash included.
        EXPECT_EQ(unzip.LastError(), QString::fromUtf8(c.error));
        EXPECT_TRUE(unzip.ExtractedPaths().isEmpty());
        // good.zip was made at the start and stays through every round, so it belongs to the
        // expected list.
        EXPECT_EQ(filesEverywhere(), (QStringList { QStringLiteral("good.zip"), QStringLiteral("pack.zip") }));
    }

    // An entry longer than it declared is written no further than that and fails.
    QDir(target()).removeRecursively();
    // Holds 200000 bytes and declares 10, so the check of the declared sizes lets it through and
    // only the writing can stop it.
    ASSERT_TRUE(WriteRawZip(archive(), { { QStringLiteral("a/long.bin"), QByteArray(200000, 'z'), 10 } }));
    unzip.setZipFile(archive());
    unzip.Directory();
    // Uses the target folder and the folder names left set by the last round above.
    EXPECT_FALSE(unzip.Unzip());
    EXPECT_LE(QFileInfo(target() + QStringLiteral("/a/long.bin")).size(), 10);
    unzip.RemoveExtracted();
    EXPECT_EQ(filesEverywhere(), (QStringList { QStringLiteral("good.zip"), QStringLiteral("pack.zip") }));

    // A well-formed archive of the same writer unpacks, so the refusals above are the archives' own.
    ASSERT_TRUE(
        WriteRawZip(archive(), { { QStringLiteral("a/one.txt"), "one" }, { QStringLiteral("b/two.txt"), "two" } }));
    unzip.setZipFile(archive());
    unzip.Directory();
    EXPECT_TRUE(unzip.Unzip()) << unzip.LastError().toStdString();
    EXPECT_EQ(read(QStringLiteral("b/two.txt")), QByteArray("two"));
}

TEST_F(UnzipTest, AFolderLinkAlreadyInTheTargetIsNotFollowed)
{
    // Stands for a folder the archive has no business in; being a second temporary folder, it is
    // deleted with the test.
    QTemporaryDir outside;
    QDir().mkpath(target());
    // The link bears the name of the folder a in the archive, so a/theme.xml written by its plain
    // path would land in outside.
    ASSERT_TRUE(QFile::link(outside.path(), target() + QStringLiteral("/a")));
    threeFiles();
    unzip.setUnzipFolder(target());
    unzip.setUseFolderNames(true);
    EXPECT_FALSE(unzip.Unzip());
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

TEST_F(UnzipTest, EncryptedEntriesAreNotExtracted)
{
    ZipBuilder zip(archive());
    zip.add(QStringLiteral("a/open.txt"), "open").addEncrypted(QStringLiteral("a/locked.txt"), "hidden");
    ASSERT_TRUE(zip.close());
    int asked = 0;
    // The handler answers nothing and leaves both arguments as they came, so the entry has no
    // password to be opened with.
    QObject::connect(&unzip, &cUnzip::PasswordRequest, [&](QString&, bool&) { ++asked; });
    unzip.setZipFile(archive());
    unzip.Directory();
    unzip.setUnzipFolder(target());
    unzip.setUseFolderNames(true);
    // Unlike an unsuitable name, an encrypted entry does not stop the whole archive: open.txt is
    // written, and only the result tells that something was left out.
    EXPECT_FALSE(unzip.Unzip());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral("/a/locked.txt")));
    EXPECT_EQ(read(QStringLiteral("a/open.txt")), QByteArray("open"));
}

TEST_F(UnzipTest, NamesWithoutTheUtf8FlagAreReadAsGbkThenAsCp437)
{
    struct Case
    {
        const char* what;
        // The bytes of the name as they stand in the archive, before any decoding.
        QByteArray raw;
        bool utf8Flag;
        QString folder; // as listed; the file is always "a.txt"
    };
    // The slash after C4 also ends the hex escape; a letter from a to f in its place would be read
    // into it.
    const QByteArray gbkName = QByteArray("\xD6\xD0\xCE\xC4/a.txt"); // 中文 in GBK
    // The cases follow the order of the attempts: bytes that are valid UTF-8 are taken as such
    // even without the flag, then GBK is tried, then CP437. In the last one 0x82 could begin a GBK
    // character, but the slash, 0x2F, cannot end one, so it is read as é.
    const Case cases[] = {
        { "flagged UTF-8", QStringLiteral("Ä/a.txt").toUtf8(), true, QStringLiteral("Ä") },
        { "UTF-8 without the flag", QStringLiteral("Ä/a.txt").toUtf8(), false, QStringLiteral("Ä") },
        { "GBK", gbkName, false, QStringLiteral("中文") },
        // 0x8E is "Ä" in CP437 and begins no GBK character before "/": read as GBK it was lost.
        { "CP437", QByteArray("\x8E/a.txt"), false, QStringLiteral("Ä") },
        { "CP437 in a word", QByteArray("caf\x82/a.txt"), false, QStringLiteral("café") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        // The name is given as raw bytes with the flag beside it, and the text name is left empty.
        // The -1 declares no size of its own.
        ASSERT_TRUE(WriteRawZip(archive(), { { QString(), "text", -1, c.raw, c.utf8Flag } }));
        unzip.setZipFile(archive());
        unzip.Directory();
        ASSERT_EQ(unzip.FileCount(), 1);
        EXPECT_EQ(unzip.FileDirectory(1), c.folder);
        EXPECT_EQ(unzip.FileName(1), QStringLiteral("a.txt"));
        EXPECT_TRUE(unzip.FileNameReadable(1));
        unzip.setUnzipFolder(target());
        unzip.setUseFolderNames(true);
        EXPECT_TRUE(unzip.Unzip()) << unzip.LastError().toStdString();
        // The decoded name is used for writing as well, so the file is found under the folder that
        // was listed.
        EXPECT_EQ(read(c.folder + QStringLiteral("/a.txt")), "text");
    }
}

TEST_F(UnzipTest, SomethingThatIsNoArchiveListsNothing)
{
    QFile file(archive());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip at all");
    file.close();
    // A file with other contents and a file that does not exist must behave alike: an empty list,
    // nothing found and a failed unzip, with no difference a caller would have to handle.
    for (const QString& path : { archive(), folder.filePath(QStringLiteral("missing.zip")) }) {
        unzip.setZipFile(path);
        unzip.Directory();
        EXPECT_EQ(unzip.FileCount(), 0);
        EXPECT_FALSE(unzip.IsExistFile(QStringLiteral("theme.xml")));
        unzip.setUnzipFolder(target());
        EXPECT_FALSE(unzip.Unzip());
    }
}

TEST_F(UnzipTest, GivesTheZipLibrarysVersion)
{
    // The starting values are ones no version has, so a number that was not set would show.
    qint32 major = -1, minor = -1, revision = -1;
    const QDateTime before(QDate(2001, 2, 3), QTime(4, 5));
    QDateTime date = before;
    QString extra = QStringLiteral("x");
    unzip.GetVersion(major, minor, revision, date, extra);
    // extra is what follows the three numbers in libzip's own version text, so joining the four
    // must give that text again; the x put in beforehand has to be gone.
    EXPECT_EQ(QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision) + extra,
        QString::fromLatin1(zip_libzip_version()));
    // The date is the one argument that comes back as it went in.
    EXPECT_EQ(date, before);
}

} // namespace
