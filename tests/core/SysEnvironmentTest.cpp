#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "support/TestProgramFolder.h"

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
