/*
 * Runs cProfile against a setting.ini in a temporary folder and checks what its reads and writes
 * answer. Values go in through SetValue, which answers 0 on failure, and come back through
 * GetValueS or GetValueI, which take the default to fall back on. The last test starts two child
 * programs that write to the same file at once, then reads it back to see that no value was lost.
 */
#include "infocentre/cProfile.h"
#include "support/ChildJobs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ProfileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared above it. The file itself does not exist until a
    // test creates it.
    QString path = dir.filePath(QStringLiteral("setting.ini"));
};

} // namespace

TEST_F(ProfileTest, AnEmptyValueReadsAsTheDefaultLikeAnAbsentKey)
{
    cProfile profile;
    // The temporary QFile closes at the end of this statement, so an empty file is left with no
    // handle open on it.
    ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
    profile.setFile(path);
    ASSERT_NE(profile.SetValue(QStringLiteral("News"), QStringLiteral("Empty"), QString()), 0);
    EXPECT_EQ(
        profile.GetValueS(QStringLiteral("News"), QStringLiteral("Empty"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(
        profile.GetValueS(QStringLiteral("News"), QStringLiteral("Absent"), QStringLiteral("d")), QStringLiteral("d"));
    // An empty value gives the default 7, not the 0 that text which is no number gives.
    EXPECT_EQ(profile.GetValueI(QStringLiteral("News"), QStringLiteral("Empty"), 7), 7);
}

TEST_F(ProfileTest, ALongValueComesBackCutTo254Characters)
{
    cProfile profile;
    profile.setFile(path);
    // 300 characters in all, so the cut at 254 keeps the 150 letters and 104 of the Chinese
    // characters: the limit counts characters, not encoded bytes.
    const QString value = QString(150, u'a') + QString(150, u'书');
    ASSERT_NE(profile.SetValue(QStringLiteral("News"), QStringLiteral("Long"), value, true), 0);
    EXPECT_EQ(profile.GetValueS(QStringLiteral("News"), QStringLiteral("Long"), QString()), value.left(254));
}

TEST_F(ProfileTest, NumbersReadAsNumbersAndAnythingElseAsZero)
{
    cProfile profile;
    profile.setFile(path);
    const struct
    {
        const char* value;
        short expected;
    } cases[] = { { "42", 42 }, { "-3", -3 }, { "12abc", 0 }, { "abc", 0 }, { "70000", 0 } };
    for (const auto& c : cases) {
        ASSERT_NE(profile.SetValue(QStringLiteral("S"), QStringLiteral("K"), QString::fromLatin1(c.value)), 0);
        EXPECT_EQ(profile.GetValueI(QStringLiteral("S"), QStringLiteral("K"), 5), c.expected) << c.value;
    }
    EXPECT_EQ(profile.GetValueI(QStringLiteral("S"), QStringLiteral("Absent"), 5), 5);
}

TEST_F(ProfileTest, ReadFileOfAMissingPathAnswersFalseAndStillTakesThePath)
{
    cProfile profile;
    EXPECT_FALSE(profile.ReadFile(path));
    EXPECT_EQ(profile.File(), path);
    EXPECT_FALSE(profile.Read());
    // The first write creates the file, so Read succeeds from here on.
    ASSERT_NE(profile.SetValue(QStringLiteral("S"), QStringLiteral("LastNewsTime"), QStringLiteral("2026-01-02")), 0);
    EXPECT_TRUE(profile.Read());
    EXPECT_TRUE(cProfile().ReadFile(path));
}

TEST_F(ProfileTest, AFileThatCannotBeWrittenAnswersZero)
{
    cProfile profile;
    // No file has been set yet.
    EXPECT_EQ(profile.SetValue(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")), 0);
    profile.setFile(dir.filePath(QStringLiteral("no/such/folder/setting.ini")));
    EXPECT_EQ(profile.SetValue(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")), 0);
    EXPECT_EQ(profile.GetValueS(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
}

// The message manager of another workstation working in the same program folder, writing setting.ini
// value by value.
OSTREL_CHILD_JOB(SetProfileValues)
{
    cProfile profile;
    // Read before the other program has written, so a later SetValue that saved this early state
    // would wipe out the other's keys.
    profile.ReadFile(arguments.value(0));
    ChildJobReady();
    for (int n = 0; n < 40; ++n)
        if (profile.SetValue(QStringLiteral("NewsChannel"), arguments.value(1) + QString::number(n), QStringLiteral("1"))
            == 0)
            return 1;
    return 0;
}

TEST_F(ProfileTest, TwoProgramsWritingTheSettingsAtOnceKeepEachOthersValues)
{
    ChildProgram a(QStringLiteral("SetProfileValues"), { path, QStringLiteral("A") });
    ChildProgram b(QStringLiteral("SetProfileValues"), { path, QStringLiteral("B") });
    ASSERT_TRUE(a.waitReady() && b.waitReady()) << a.errors().toStdString() << b.errors().toStdString();
    // Both children are ready before either is let go, so that their writes overlap.
    a.go();
    b.go();
    EXPECT_TRUE(a.finish()) << a.errors().toStdString();
    EXPECT_TRUE(b.finish()) << b.errors().toStdString();
    cProfile profile;
    ASSERT_TRUE(profile.ReadFile(path));
    QStringList missing;
    for (const QString& program : { QStringLiteral("A"), QStringLiteral("B") })
        for (int n = 0; n < 40; ++n)
            if (profile.GetValueS(QStringLiteral("NewsChannel"), program + QString::number(n), QString()).isEmpty())
                missing << program + QString::number(n);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
}
