#include "core/SysEnvironment.h"
#include "core/LibDb.h"
#include "support/DiskRoom.h"
#include "support/TestProgramFolder.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

TEST(SysEnvironment, ReadsTheNamedSection)
{
    TestProgramFolder folder;
    ASSERT_TRUE(WriteConfigFile(folder.path(), QStringLiteral("LIB"), QStringLiteral("postgresql://h/lib"),
        QStringLiteral("lib"), QStringLiteral("Secret#1")));
    EXPECT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(gDbName, QStringLiteral("postgresql://h/lib"));
    EXPECT_EQ(gDbUser, QStringLiteral("lib"));
    EXPECT_EQ(gDbPassword, QStringLiteral("Secret#1"));
}

TEST(SysEnvironment, MissingSectionGivesEmptyValues)
{
    TestProgramFolder folder;
    folder.writeFile(QStringLiteral("ostrel.ini"), "[OTHER]\r\nDSN=x\r\n");
    gDbName = QStringLiteral("stale");
    EXPECT_EQ(GetSysEnvironment(), 0);
    EXPECT_TRUE(gDbName.isEmpty());
    EXPECT_TRUE(gDbUser.isEmpty());
    EXPECT_TRUE(gDbPassword.isEmpty());
}

TEST(SysEnvironment, ProgramPathsEndWithASlash)
{
    const QStringList p = BuildProgramPaths(QStringLiteral("/opt/app"));
    ASSERT_EQ(p.size(), 11);
    EXPECT_EQ(p[PathIndex::Program], QStringLiteral("/opt/app/"));
    EXPECT_EQ(p[PathIndex::Log], QStringLiteral("/opt/app/LOG/"));
    EXPECT_EQ(p[PathIndex::Z3950], QStringLiteral("/opt/app/CFG/BM/Z3950/"));
    EXPECT_EQ(p[PathIndex::BaseParam], QStringLiteral("/opt/app/CFG/BM/BaseParam/"));
}

TEST(SysEnvironment, ScramblingRoundTripsAndDetectsTampering)
{
    QString all;
    for (char16_t c = 33; c <= 126; ++c)
        all += QChar(c);
    const QString samples[]
        = { QString(), QStringLiteral("a"), QStringLiteral("tiger"), QStringLiteral("P@ss w0rd!"), all };
    for (const QString& s : samples) {
        const QString scrambled = ScramblePassword(s);
        EXPECT_EQ(UnscramblePassword(scrambled), s) << s.toStdString();
        EXPECT_GE(scrambled.size(), s.size());
        for (QChar c : scrambled)
            EXPECT_TRUE(c.unicode() >= 33 && c.unicode() <= 126);
    }
    EXPECT_NE(ScramblePassword(QStringLiteral("tiger")), QStringLiteral("tiger"));

    // Change a filler character: the text no longer unscrambles.
    const QString scrambled = ScramblePassword(all);
    ASSERT_GT(scrambled.size(), all.size());
    bool tampered = false;
    for (qsizetype i = 0; i < scrambled.size() && !tampered; ++i) {
        QString t = scrambled;
        t[i] = t[i] == u'!' ? u'"' : u'!';
        if (UnscramblePassword(t).isEmpty())
            tampered = true;
    }
    EXPECT_TRUE(tampered);
}

// No character of a password stands in PWD as typed, blanks and Chinese characters included; what
// earlier versions wrote still reads as the password it was.
TEST(SysEnvironment, NoCharacterOfAPasswordIsStoredAsTyped)
{
    const QString samples[]
        = { QStringLiteral("图书馆2024"), QStringLiteral("Lib 2024"), QStringLiteral(" "), QStringLiteral("~~"),
              QStringLiteral("~~ab"), QStringLiteral("密码"), QStringLiteral("é\tß"), QStringLiteral("😀 emoji") };
    for (const QString& plain : samples) {
        SCOPED_TRACE(plain.toStdString());
        const QString scrambled = ScramblePassword(plain);
        EXPECT_EQ(UnscramblePassword(scrambled), plain);
        for (QChar c : scrambled)
            EXPECT_TRUE(c.unicode() >= 33 && c.unicode() <= 126) << scrambled.toStdString();
        for (QChar c : plain) {
            if (c.unicode() < 33 || c.unicode() > 126) {
                EXPECT_FALSE(scrambled.contains(c)) << scrambled.toStdString();
            }
        }
    }
    // As earlier versions scrambled them, and as passwords of the cycle alone still are.
    const struct
    {
        QString stored;
        QString plain;
    } earlier[] = {
        { QStringLiteral(";'馆书图?'"), QStringLiteral("图书馆2024") },
        { QStringLiteral(" Pm^W=B%~=F)~"), QStringLiteral("Lib 2024") },
        { QStringLiteral(" PmV "), QStringLiteral(" ab ") },
    };
    for (const auto& e : earlier)
        EXPECT_EQ(UnscramblePassword(e.stored), e.plain) << e.stored.toStdString();
    // A password of the cycle alone is written as it always was, for the clients that read it.
    EXPECT_EQ(ScramblePassword(QStringLiteral("tiger")), QStringLiteral("Zr^b!`}"));
}

TEST(SysEnvironment, EveryPasswordSurvivesTheConfigurationFile)
{
    TestProgramFolder folder;
    // "z2" scrambles to a pair of apostrophes, which an INI reader takes for quotes around nothing.
    QStringList passwords { QStringLiteral("z2"), QStringLiteral(" lead"), QStringLiteral("trail "),
        QStringLiteral("\"q\""), QStringLiteral("'q'"), QStringLiteral("a=b;c") };
    QRandomGenerator random(20261212);
    for (int i = 0; i < 500; ++i) {
        QString p;
        const int length = 1 + random.bounded(24);
        for (int k = 0; k < length; ++k)
            p += QChar(char16_t(32 + random.bounded(95)));
        passwords << p;
    }
    int lost = 0;
    for (const QString& p : passwords) {
        ASSERT_TRUE(
            WriteConfigFile(folder.path(), QStringLiteral("LIB"), QStringLiteral("lib.db"), QStringLiteral("u"), p));
        ASSERT_EQ(GetSysEnvironment(), 0);
        if (gDbPassword != p && ++lost <= 5)
            ADD_FAILURE() << "[" << p.toStdString() << "] read back as [" << gDbPassword.toStdString() << "]";
    }
    EXPECT_EQ(lost, 0);
}

TEST(SysEnvironment, TheConfigurationFileIsReadableByItsOwnerOnly)
{
    TestProgramFolder folder;
    ASSERT_TRUE(WriteConfigFile(
        folder.path(), QStringLiteral("LIB"), QStringLiteral("lib.db"), QString(), QStringLiteral("pw")));
    const QString file = folder.filePath(QStringLiteral("ostrel.ini"));
    EXPECT_EQ(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A file an earlier version left open to everyone is closed when it is written again.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    ASSERT_TRUE(WriteConfigFile(
        folder.path(), QStringLiteral("LIB"), QStringLiteral("lib.db"), QString(), QStringLiteral("pw")));
    EXPECT_FALSE(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
}

TEST(SysEnvironment, AMissingOrEmptyConfigurationSaysWhereItWasLookedFor)
{
    TestProgramFolder folder;
    const QString file = folder.filePath(QStringLiteral("ostrel.ini"));
    ASSERT_EQ(GetSysEnvironment(), 0);
    QString problem = DatabaseConfigurationProblem();
    EXPECT_TRUE(problem.contains(QStringLiteral("找不到配置文件"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(file)) << problem.toStdString();
    // An empty file is what a set-up killed before its save left in older versions: as good as none.
    const struct
    {
        QByteArray text;
        QString said;
    } cases[] = { { QByteArray(), QStringLiteral("找不到配置文件") },
        { QByteArray("[LIB-DATA]\r\nLIB_SERVER=X\r\n[X]\r\nDSN=\r\n"), QStringLiteral("没有指定数据库") } };
    for (const auto& c : cases) {
        folder.writeFile(QStringLiteral("ostrel.ini"), c.text);
        ASSERT_EQ(GetSysEnvironment(), 0);
        problem = DatabaseConfigurationProblem();
        EXPECT_TRUE(problem.contains(c.said)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(file)) << problem.toStdString();
    }
    ASSERT_TRUE(WriteConfigFile(folder.path(), QStringLiteral("LIB"), QStringLiteral("lib.db"), QString(), QString()));
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(DatabaseConfigurationProblem(), QString());
}

// A connection of several hosts is longer than the 255 characters a profile string was once cut at.
TEST(SysEnvironment, TheWholeConnectionIsReadAsItWasWritten)
{
    TestProgramFolder folder;
    QStringList hosts;
    for (int i = 0; i < 16; ++i)
        hosts << QStringLiteral("db%1.library.example:5432").arg(i);
    const QString dsn = QStringLiteral("postgresql://%1/library").arg(hosts.join(u','));
    const QString password = QStringLiteral("p").repeated(300);
    ASSERT_TRUE(WriteConfigFile(folder.path(), QStringLiteral("LIB"), dsn, QStringLiteral("lib"), password));
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(gDbName, dsn);
    EXPECT_EQ(gDbPassword, password);
}

// What ostrel.ini cannot hold is refused before the file is touched: no empty file is left behind that
// would name no database, and one that was there stays as it was. A password is scrambled into
// characters the file holds, whatever it holds (a character GBK lacks, a line break).
TEST(SysEnvironment, AValueTheFileCannotHoldWritesNothing)
{
    const struct
    {
        const char* what;
        QString dsn;
        QString user;
        QString password;
        const char* says;
    } cases[] = {
        { "a DSN GBK lacks", QStringLiteral("lib\u00F6.db"), QString(), QString(), "ostrel.ini 存不下DSN：字符" },
        { "a line break in the user", QStringLiteral("lib.db"), QStringLiteral("lib\r\nPWD=x"), QString(),
            "ostrel.ini 存不下用户名：其中有换行符或 NUL 字符。" },
    };
    for (const QString& password : { QStringLiteral("pw\U0001F511x"), QStringLiteral("a\nb"), QStringLiteral("a\r\0b") }) {
        TestProgramFolder folder;
        QString why;
        ASSERT_TRUE(WriteConfigFile(folder.path(), QStringLiteral("LIB"), QStringLiteral("lib.db"), QString(), password, &why))
            << why.toStdString();
        ASSERT_EQ(GetSysEnvironment(), 0);
        EXPECT_EQ(gDbPassword, password);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgramFolder folder;
        const QString file = folder.filePath(QStringLiteral("ostrel.ini"));
        QString why;
        EXPECT_FALSE(WriteConfigFile(folder.path(), QStringLiteral("LIB"), c.dsn, c.user, c.password, &why));
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.says))) << why.toStdString();
        EXPECT_FALSE(why.contains(QStringLiteral("\U0001F511")));
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(ConfigFileProblem(QStringLiteral("LIB"), c.dsn, c.user, c.password), why);

        folder.writeFile(QStringLiteral("ostrel.ini"), "[LIB-DATA]\r\nLIB_SERVER=LIB\r\n[LIB]\r\nDSN=old.db\r\n");
        EXPECT_FALSE(WriteConfigFile(folder.path(), QStringLiteral("LIB"), c.dsn, c.user, c.password));
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("[LIB-DATA]\r\nLIB_SERVER=LIB\r\n[LIB]\r\nDSN=old.db\r\n"));
    }
}

// A disk without room for the new ostrel.ini: the write says why, and the configuration the program
// starts from stays as it was, never an empty or cut file that names no database.
TEST(SysEnvironment, AConfigurationTheDiskHasNoRoomForKeepsTheOldOne)
{
    TestProgramFolder folder;
    const QString file = folder.filePath(QStringLiteral("ostrel.ini"));
    QString why;
    ASSERT_TRUE(WriteConfigFile(
        folder.path(), QStringLiteral("LIB"), QStringLiteral("lib.db"), QString(), QStringLiteral("pw"), &why))
        << why.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray before = written.readAll();
    written.close();
    {
        DiskRoomLimit room(before.size() + 10);
        ASSERT_TRUE(room.ok());
        EXPECT_FALSE(WriteConfigFile(folder.path(), QStringLiteral("LIB"),
            QStringLiteral("data/") + QString(500, u'd') + QStringLiteral(".db"), QString(), QStringLiteral("pw"),
            &why));
    }
    EXPECT_TRUE(why.contains(QStringLiteral("ostrel.ini"))) << why.toStdString();
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), before);
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(gDbName, QStringLiteral("lib.db"));
}
