/*
 * Checks how GBK-encoded INI files are read, changed and saved, both through a PrivateProfile
 * object and through the one-call functions GetPrivateProfileText and WritePrivateProfileText.
 * Each test works in its own temporary folder, usually on a file written there from a literal, and
 * then compares the values read or the exact bytes left on disk, so line ends, order and spacing
 * count. Edits made on an object are saved before the disk is compared. Where a save must be
 * refused, the test also checks that the file's bytes did not change.
 */
#include "platform/profile/PrivateProfile.h"
#include "platform/text/Gbk.h"
#include "support/DiskRoom.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes the text as GBK and returns the path. The file is opened without the Text flag, so the
// \r\n in the literals reaches the disk unchanged, and QFile's destructor closes it before the
// caller reads it. The file lasts only as long as dir does.
QString writeIni(const QTemporaryDir& dir, const QString& text)
{
    const QString name = dir.filePath(QStringLiteral("t.ini"));
    QFile f(name);
    f.open(QIODevice::WriteOnly);
    f.write(gbk::encode(text));
    return name;
}

// Returns the raw bytes with \r\n intact, so that comparisons see what is really on disk. A file
// that cannot be opened gives an empty array.
QByteArray readBytes(const QString& name)
{
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(PrivateProfile, ReadsAsWindowsDoes)
{
    QTemporaryDir dir;
    const QString file = writeIni(dir, QStringLiteral("; comment\r\n"
                                                      "[LIB-DATA]\r\n"
                                                      "LIB_SERVER = Main \r\n"
                                                      "[main]\r\n"
                                                      "dsn=\"library db\"\r\n"
                                                      "Name=图书馆\r\n"
                                                      "Empty=\r\n"
                                                      "[Other]\r\n"
                                                      "dsn=wrong\r\n"));
    PrivateProfile ini(file);
    // Section and key are looked up in any letter case, blanks around a value and its enclosing
    // quotes are dropped, and dsn is taken from its own section, not from [Other]. The last two
    // rows ask for a key and a section that do not exist and get the default back.
    struct Case
    {
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"LIB-DATA", "LIB_SERVER", QStringLiteral("Main")},
        {"lib-data", "lib_server", QStringLiteral("Main")},
        {"MAIN", "DSN", QStringLiteral("library db")},
        {"Main", "name", QStringLiteral("图书馆")},
        {"Main", "Empty", QString()},
        {"Main", "missing", QStringLiteral("dflt")},
        {"Nowhere", "dsn", QStringLiteral("dflt")},
    };
    for (const auto& c : cases) {
        // The Empty row passes a null default, while the others pass "dflt". QString's == treats
        // null and empty as equal.
        const QString dflt = QString::fromLatin1(c.key) == QLatin1String("Empty") ? QString() : QStringLiteral("dflt");
        EXPECT_EQ(ini.value(QString::fromLatin1(c.section), QString::fromLatin1(c.key), dflt), c.expected)
            << c.section << "/" << c.key;
    }
    // Sections come in file order with the spelling the file gives them. The three keys of [main]
    // include Empty, so a key without a value still counts.
    EXPECT_EQ(ini.sections(), (QStringList {QStringLiteral("LIB-DATA"), QStringLiteral("main"), QStringLiteral("Other")}));
    EXPECT_EQ(ini.keys(QStringLiteral("main")).size(), 3);
    // The limit of 4 applies after the quotes are taken off: "library db" gives libr, where
    // cutting first would have kept the opening quote.
    EXPECT_EQ(GetPrivateProfileText(QStringLiteral("main"), QStringLiteral("dsn"), QString(), file, 4),
              QStringLiteral("libr"));
}

TEST(PrivateProfile, MissingFileReadsDefaults)
{
    QTemporaryDir dir;
    PrivateProfile ini(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.value(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x")), QStringLiteral("x"));
}

TEST(PrivateProfile, WritingKeepsTheOtherLines)
{
    QTemporaryDir dir;
    const QString file = writeIni(dir, QStringLiteral("; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"));
    PrivateProfile ini(file);
    // Differs in case from both [A] and x, yet must change that line instead of adding one.
    ini.setValue(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("中"));
    // A new key goes after the last key of its section, ahead of the blank line that separates it
    // from [B].
    ini.setValue(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3"));
    // A section the file lacks is added at the end together with its key.
    ini.setValue(QStringLiteral("C"), QStringLiteral("w"), QStringLiteral("4"));
    // y is the only key of [B]; the header stays when it goes.
    ini.removeKey(QStringLiteral("B"), QStringLiteral("y"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(gbk::decode(readBytes(file)),
              QStringLiteral("; keep me\r\n[A]\r\nx=中\r\nz=3\r\n\r\n[B]\r\n[C]\r\nw=4\r\n"));
    ini.removeSection(QStringLiteral("b"));
    ASSERT_TRUE(ini.save());
    // A fresh object reads the disk, so these checks do not depend on what ini holds in memory.
    PrivateProfile again(file);
    EXPECT_FALSE(again.hasSection(QStringLiteral("B")));
    EXPECT_EQ(again.value(QStringLiteral("C"), QStringLiteral("W")), QStringLiteral("4"));
}

// A key set in another letter case keeps the name the file gives it: only its value changes, as
// another program writing the file changes it. A key the section lacks is written as the caller spells it.
TEST(PrivateProfile, SettingAKeyKeepsItsStoredSpelling)
{
    // The file before, the call's section and key, and the file after the value is set to 2. In
    // the second row the changed line also loses its indent and the blanks around =, while x=1
    // below it is untouched.
    const struct
    {
        const char* file;
        const char* section;
        const char* key;
        const char* written;
    } cases[] = {
        { "[Main]\r\na=1\r\n", "Main", "A", "[Main]\r\na=2\r\n" },
        { "[Main]\r\n  Dsn = lib.db \r\nx=1\r\n", "MAIN", "DSN", "[Main]\r\nDsn=2\r\nx=1\r\n" },
        { "[Main]\r\nDSN=lib.db\r\n", "main", "dsn", "[Main]\r\nDSN=2\r\n" },
        // The same name in another section is another key.
        { "[Other]\r\nkey=1\r\n[Main]\r\n", "Main", "KEY", "[Other]\r\nkey=1\r\n[Main]\r\nKEY=2\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString file = writeIni(dir, QString::fromUtf8(c.file));
        ASSERT_TRUE(WritePrivateProfileText(
            QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("2"), file));
        EXPECT_EQ(gbk::decode(readBytes(file)), QString::fromUtf8(c.written));
        EXPECT_EQ(GetPrivateProfileText(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString(), file),
            QStringLiteral("2"));
    }
}

// The file is GBK: a value GBK cannot hold is refused with the reason, and the file stays as it was.
TEST(PrivateProfile, AValueGbkLacksIsRefusedNotReplaced)
{
    QTemporaryDir dir;
    const QString file = writeIni(dir, QStringLiteral("[A]\r\nx=1\r\n"));
    const QByteArray before = readBytes(file);
    // A Latin letter, Hangul, and a character that takes two UTF-16 units. Each round builds its
    // own object, so a refused value is not carried into the next one.
    for (const QString& value : { QStringLiteral("Schröder"), QStringLiteral("한국"), QStringLiteral("\U0001F600") }) {
        PrivateProfile ini(file);
        ini.setValue(QStringLiteral("A"), QStringLiteral("name"), value);
        QString error;
        EXPECT_FALSE(ini.save(&error)) << value.toStdString();
        // firstMissing finds the position of the offending character and describeChar words it;
        // the reason given by save must contain that wording.
        EXPECT_TRUE(error.contains(gbk::describeChar(value, gbk::firstMissing(value)))) << error.toStdString();
        EXPECT_EQ(readBytes(file), before);
    }
    // Here the key already exists, so the old x=1 must survive the refused replacement.
    EXPECT_FALSE(WritePrivateProfileText(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("ß"), file));
    EXPECT_EQ(readBytes(file), before);
}

// A byte that begins no GBK character (a value cut inside a Chinese character by another program)
// survives a rewrite of the file.
TEST(PrivateProfile, RewritingKeepsBytesThatAreNoCharacter)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.ini"));
    {
        // Written as raw bytes because writeIni encodes text, and no text stands for half a
        // character. The block closes the file before PrivateProfile reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The last \xD6 would start a two-byte character, but the \r after it is below 0x40, where
        // GBK's second bytes begin, so it stands alone.
        f.write("[A]\r\ncut=\xD6\xD0\xD6\r\n");
    }
    PrivateProfile ini(file);
    ini.setValue(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("2"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readBytes(file), QByteArray("[A]\r\ncut=\xD6\xD0\xD6\r\ny=2\r\n"));
}

// A disk without room for the new file: the save says why and the file stays as it was, never cut short
// (the last bytes of a short file are written only as it is put in place).
TEST(PrivateProfile, ASaveTheDiskHasNoRoomForKeepsTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString file = writeIni(dir, QStringLiteral("[Main]\r\nDSN=lib.db\r\n"));
    PrivateProfile ini(file);
    // Long enough to outgrow the limit of 1000 set below.
    ini.setValue(QStringLiteral("Main"), QStringLiteral("Note"), QString(3000, u'n'));
    QString why;
    {
        DiskRoomLimit room(1000);
        ASSERT_TRUE(room.ok());
        EXPECT_FALSE(ini.save(&why));
    }
    EXPECT_TRUE(why.startsWith(QDir::toNativeSeparators(file) + QStringLiteral("不能写入："))) << why.toStdString();
    EXPECT_EQ(readBytes(file), QByteArray("[Main]\r\nDSN=lib.db\r\n"));
    // Hidden files are listed too, so a temporary file left by the failed save would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("t.ini") });
    // The object still holds the unsaved change, so saving again without the limit writes it with
    // no second setValue.
    EXPECT_TRUE(ini.save(&why)) << why.toStdString();
    EXPECT_EQ(PrivateProfile(file).value(QStringLiteral("Main"), QStringLiteral("Note")), QString(3000, u'n'));
}
