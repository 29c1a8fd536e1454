// The helpers of the wide-character storage mode and the dump-decoding select.
#include "MarcTestSupport.h"

#include "core/LibDb.h"
#include "marc/RecordLoading.h"
#include "marc/WideStorage.h"
#include "support/TestDatabase.h"

// Every UTF-16 code unit becomes a backslash and four uppercase hex digits, plain ASCII included,
// so A (0x41) gives \0041.
TEST(WideStorage, UnistrEscapes)
{
    EXPECT_EQ(ToUnistrEscapes(QStringLiteral("中文")), QStringLiteral("\\4E2D\\6587"));
    EXPECT_EQ(ToUnistrEscapes(QStringLiteral("A")), QStringLiteral("\\0041"));
    // The apostrophe turns into \0027, so no quote is left in the result that would need doubling
    // inside an SQL literal.
    EXPECT_EQ(ToUnistrEscapes(QStringLiteral("ab'c")), QStringLiteral("\\0061\\0062\\0027\\0063"));
    EXPECT_EQ(ToUnistrEscapes(QString()), QString());
}

TEST(WideStorage, DumpToText)
{
    // The bytes after the colon are hex, high byte first, two to a code unit: 4e,2d is 0x4E2D. An
    // odd last byte is the high half of a unit whose low half is zero, so 0,41,42 gives 0x0041 and
    // 0x4200. NULL, an empty dump and text without a colon all give empty text and still count as
    // success.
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
        // The flag starts at the opposite of what is expected, here and in the loop below, so a
        // call that never sets it fails the test.
        bool ok = false;
        EXPECT_EQ(DumpToText(c.dump, &ok), c.text) << c.dump.toStdString();
        EXPECT_TRUE(ok) << c.dump.toStdString();
    }
    // The refused bytes are one that is not hex, an empty one between two commas, and 141, which
    // is too large for a byte.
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
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before connecting.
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
        // This cell is a plain literal, not the result of dump(), yet it is decoded: the look of
        // the text decides, and 'plain' above stays as it is.
        EXPECT_EQ(rs.text(3, 0), QStringLiteral("A"));
        EXPECT_EQ(rs.number(4, 0), 7);
    }
    StorageMode plain(false);
    ResultShape rs;
    ASSERT_EQ(LIB_DB_SelectDump(sql, rs), 0);
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("NULL"));
    // Two code units make four bytes: 4e,2d for the character and 0,20 for its blank.
    EXPECT_TRUE(rs.text(1, 0).startsWith(QLatin1String("Typ=1 Len=4: 4e,2d,0,20")));
}

TEST_P(SelectDumpTest, AnUnreadableDumpFailsTheSelect)
{
    StorageMode wide(true);
    ResultShape rs;
    // A first good select fills the result, so the checks below can tell that a failed one leaves
    // the old rows in place.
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

// The loaders read the chunks as stored; read through dump slices of 500 characters, as wide storage
// was read before, they must come out the same to the code unit.
TEST_P(SelectDumpTest, StoredChunksReadAsTheirDumpSlicesDecode)
{
    StorageMode wide(true);
    const QString pair = QString::fromUtf16(u"\U0001F600"); // one character, two code units
    const QVariant null;
    // Lengths sit around the slice borders. In the third record 499 x and the pair make exactly
    // 500 characters but 501 code units, so a slice counted in units would cut the pair in two.
    // The 1501 q of the fourth put a single character in the last slice.
    const QList<QList<QVariantList>> records { // rows of three chunks each
        { { QStringLiteral("中文abc"), null, QString() } },
        { { QString(500, u'书'), QString(500, u'a') + u' ', null } },
        { { QString(499, u'x') + pair + u'y', pair + QString(499, u'y'), QString(498, u'z') + pair + pair } },
        { { QString(1498, u'字') + pair + QString(480, u'z') + u' ', QString(1501, u'q'), QStringLiteral("  ") } },
        { { QStringLiteral("'引号'\\u4E2D"), null, pair }, { null, null, null }, { QStringLiteral("次行 "), null, null } },
        { { null, null, null } },
    };
    // The last slice has no length and takes everything from character 1501 on. One arg call fills
    // all four %1 with the same column name.
    const QString dumps = QStringLiteral(
        "dump(substr(%1,1,500),16),dump(substr(%1,501,500),16),dump(substr(%1,1001,500),16),dump(substr(%1,1501),16)");
    const QString select = QStringLiteral("SELECT %1,%2,%3 FROM marc_data WHERE marc_rec_no='%4' ORDER BY data_serial");
    for (qsizetype n = 0; n < records.size(); ++n) {
        const QString recno = QStringLiteral("%1").arg(n + 1, 10, 10, QLatin1Char('0'));
        QString stored;
        for (qsizetype row = 0; row < records[n].size(); ++row) {
            const QVariantList& chunks = records[n][row];
            ASSERT_TRUE(gOraDatabase->connection().exec(QStringLiteral("INSERT INTO marc_data (marc_rec_no, "
                                                                       "data_serial, marc01, marc02, marc03) "
                                                                       "VALUES (?,?,?,?,?)"),
                { recno, int(row), chunks[0], chunks[1], chunks[2] }))
                << gOraDatabase->connection().lastError().toStdString();
            for (const QVariant& c : chunks)
                stored += c.toString();
        }
        ResultShape rs;
        // Each of the three columns expands to four slices, so a row comes back as twelve cells,
        // which are joined row by row in data_serial order.
        ASSERT_EQ(LIB_DB_SelectDump(select.arg(dumps.arg(QStringLiteral("marc01")), dumps.arg(QStringLiteral("marc02")),
                                        dumps.arg(QStringLiteral("marc03")), recno),
                      rs),
            0)
            << gErrDesc.toStdString();
        QString dumped;
        for (int r = 0; r < rs.recordCount(); ++r) {
            for (int c = 0; c < rs.fieldCount(); ++c)
                dumped += rs.text(c, r);
        }
        const std::optional<QString> read = ReadStoredMarcText(0, recno);
        ASSERT_TRUE(read.has_value()) << n;
        EXPECT_EQ(*read, dumped) << n;
        EXPECT_EQ(*read, stored) << n;
    }
    // An empty optional would not equal an empty string, so a record without rows must read as
    // present but empty text.
    EXPECT_EQ(ReadStoredMarcText(0, QStringLiteral("0000000099")), QString());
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
    // Empty text stays a bare pair of quotes in wide mode too, with no unistr call around it.
    EXPECT_EQ(MarcTextArgument(u""), QStringLiteral("''"));
}
