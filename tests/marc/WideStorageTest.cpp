// The helpers of the wide-character storage mode and the dump-decoding select.
#include "MarcTestSupport.h"

#include "core/LibDb.h"
#include "marc/WideStorage.h"
#include "support/TestDatabase.h"

TEST(WideStorage, UnistrEscapes)
{
    EXPECT_EQ(ToUnistrEscapes(QStringLiteral("中文")), QStringLiteral("\\4E2D\\6587"));
    EXPECT_EQ(ToUnistrEscapes(QStringLiteral("A")), QStringLiteral("\\0041"));
    EXPECT_EQ(ToUnistrEscapes(QStringLiteral("ab'c")), QStringLiteral("\\0061\\0062\\0027\\0063"));
    EXPECT_EQ(ToUnistrEscapes(QString()), QString());
}

TEST(WideStorage, DumpToText)
{
    struct Case
    {
        QString dump;
        QString text;
    } cases[] = {
        { QStringLiteral("Typ=1 Len=4: 4e,2d,65,87"), QStringLiteral("中文") },
        { QStringLiteral("Typ=1 Len=4: 4E,2D,65,87"), QStringLiteral("中文") },
        { QStringLiteral("NULL"), QString() },
        { QString(), QString() },
        { QStringLiteral("Typ=1 Len=2: 0,9"), QStringLiteral("\x09") }, // a one-digit byte reads as 09
        { QStringLiteral("Typ=1 Len=3: 0,41,42"), QStringLiteral("A") + QChar(0x4200) },
        { QStringLiteral("Typ=1 Len=2: 0,20  "), QStringLiteral(" ") },
        { QStringLiteral("no colon"), QString() },
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(DumpToText(c.dump, &ok), c.text) << c.dump.toStdString();
        EXPECT_TRUE(ok) << c.dump.toStdString();
    }
    for (const char* bad : { "Typ=1 Len=2: 0,zz", "Typ=1 Len=2: 0,,41", "Typ=1 Len=2: 0,141" }) {
        bool ok = true;
        DumpToText(QString::fromLatin1(bad), &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

namespace {

class SelectDumpTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    }
};

} // namespace

TEST_P(SelectDumpTest, DecodesDumpCellsOnlyInWideMode)
{
    const QString sql = QStringLiteral("SELECT dump(NULL, 16), dump('中 ', 16), 'plain', 'Typ=1 Len=2: 0,41  ', 7");
    {
        StorageMode wide(true);
        ResultShape rs;
        ASSERT_EQ(LIB_DB_SelectDump(sql, rs), 0) << gErrDesc.toStdString();
        EXPECT_EQ(rs.text(0, 0), QString());
        EXPECT_EQ(rs.text(1, 0), QStringLiteral("中 ")); // the blank is in the dump, so it stays
        EXPECT_EQ(rs.text(2, 0), QStringLiteral("plain"));
        EXPECT_EQ(rs.text(3, 0), QStringLiteral("A"));
        EXPECT_EQ(rs.number(4, 0), 7);
    }
    StorageMode plain(false);
    ResultShape rs;
    ASSERT_EQ(LIB_DB_SelectDump(sql, rs), 0);
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("NULL"));
    EXPECT_TRUE(rs.text(1, 0).startsWith(QLatin1String("Typ=1 Len=4: 4e,2d,0,20")));
}

TEST_P(SelectDumpTest, AnUnreadableDumpFailsTheSelect)
{
    StorageMode wide(true);
    ResultShape rs;
    ASSERT_EQ(LIB_DB_SelectDump(QStringLiteral("SELECT 'kept'"), rs), 0);
    ClearErrorRecord();
    EXPECT_EQ(LIB_DB_SelectDump(QStringLiteral("SELECT 'Typ=1 Len=2: 0,zz'"), rs), -1);
    EXPECT_EQ(gErrKind, ErrKind::Select);
    EXPECT_EQ(gErrSource, QStringLiteral("LIB_DB_Select"));
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("kept"));
    EXPECT_EQ(LIB_DB_SelectDump(QStringLiteral("SELECT x FROM nowhere"), rs), -1);
    EXPECT_EQ(gErrSource, QStringLiteral("LIB_DB_Select"));
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("kept"));
}

OSTREL_BOTH_BACKENDS(SelectDumpTest);

TEST(WideStorage, MarcTextArguments)
{
    {
        StorageMode plain(false);
        EXPECT_EQ(MarcTextArgument(u"ab'c"), QStringLiteral("'ab''c'"));
        EXPECT_EQ(MarcTextArgument(u""), QStringLiteral("''"));
    }
    StorageMode wide(true);
    EXPECT_EQ(MarcTextArgument(u"ab'c"), QStringLiteral("unistr('\\0061\\0062\\0027\\0063')"));
    EXPECT_EQ(MarcTextArgument(u"中文"), QStringLiteral("unistr('\\4E2D\\6587')"));
    EXPECT_EQ(MarcTextArgument(u""), QStringLiteral("''"));
}
