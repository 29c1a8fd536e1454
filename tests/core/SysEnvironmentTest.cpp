#include "core/LibDb.h"
#include "core/SysEnvironment.h"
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
    const QString samples[] = {QString(), QStringLiteral("a"), QStringLiteral("tiger"), QStringLiteral("P@ss w0rd!"), all};
    for (const QString& s : samples) {
        const QString scrambled = ScramblePassword(s);
        EXPECT_EQ(UnscramblePassword(scrambled), s) << s.toStdString();
        EXPECT_GE(scrambled.size(), s.size());
        for (QChar c : scrambled)
            EXPECT_TRUE(c == u' ' || (c.unicode() >= 33 && c.unicode() <= 126));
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
    for (const QByteArray& text : { QByteArray(), QByteArray("[LIB-DATA]\r\nLIB_SERVER=X\r\n[X]\r\nDSN=\r\n") }) {
        folder.writeFile(QStringLiteral("ostrel.ini"), text);
        ASSERT_EQ(GetSysEnvironment(), 0);
        problem = DatabaseConfigurationProblem();
        EXPECT_TRUE(problem.contains(QStringLiteral("没有指定数据库"))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(file)) << problem.toStdString();
    }
    ASSERT_TRUE(WriteConfigFile(folder.path(), QStringLiteral("LIB"), QStringLiteral("lib.db"), QString(), QString()));
    ASSERT_EQ(GetSysEnvironment(), 0);
    EXPECT_EQ(DatabaseConfigurationProblem(), QString());
}
