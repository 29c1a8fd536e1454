// The reader of ISO 2709 files over broken and hostile files: what it hands out, piece by piece.
#include "MarcTestSupport.h"

#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

QByteArray record(const QString& id, const QString& title = QStringLiteral("题名"))
{
    return gbk::encode(BuildIso(
        { { QStringLiteral("001"), id }, { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', title) } }));
}

struct ReadResult
{
    QList<IsoFilePiece> pieces;
    QString error;
};

ReadResult readAll(const QString& path)
{
    ReadResult result;
    IsoFileReader reader(path);
    QString why;
    EXPECT_TRUE(reader.open(&why)) << why.toStdString();
    IsoFilePiece piece;
    while (reader.next(piece))
        result.pieces.append(piece);
    result.error = reader.error();
    return result;
}

// A piece in short: "R" and the record's 001 for a record that parses, "R!" for bytes that begin a
// record but do not parse, "N" for bytes that are no record, "L" for a record too long to be one;
// then "@" and the line.
QString summary(const IsoFilePiece& piece)
{
    QString kind;
    if (!piece.isRecord) {
        kind = piece.fault.isEmpty() ? QStringLiteral("N") : QStringLiteral("L");
    } else {
        MarcRecord r;
        QString why;
        kind = IsoBytesToMarc(piece.bytes, r, &why) == 0
            ? QStringLiteral("R") + FieldList(r).value(0).section(u'|', 1).remove(QChar(0x1E))
            : QStringLiteral("R!");
    }
    return kind + u'@' + QString::number(piece.line);
}

} // namespace

class IsoFileTest : public ::testing::Test
{
protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = folder.filePath(QStringLiteral("in.iso"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
};

// Every broken file reads to an end: what begins with a record's head is handed out as a record (and
// parses or is refused by the parser), the rest (a head cut short or lying about its size among it)
// as pieces that are no record; nothing after a fault is lost.
TEST_F(IsoFileTest, BrokenFilesReadToTheEndAndLoseNothingAfterAFault)
{
    const QByteArray a = record(QStringLiteral("A1"));
    const QByteArray b = record(QStringLiteral("B2"));
    QByteArray lyingBase = a;
    lyingBase.replace(12, 5, "00099");
    QByteArray lyingDirectory = a;
    lyingDirectory.replace(24 + 12 + 7, 5, "09000"); // the second field starts past the end
    QByteArray lyingLength = a;
    lyingLength.replace(0, 5, "00030");
    const QByteArray hugeRecord = a.first(a.size() - 2) + QByteArray(300000, 'x') + "\x1E\x1D";
    QByteArray binary;
    for (int i = 0; i < 3 * (1 << 20); ++i)
        binary += char(0x80 + (i * 7) % 0x7F);

    const struct
    {
        const char* what;
        QByteArray file;
        QStringList pieces;
    } cases[] = {
        { "an empty file", QByteArray(), {} },
        { "only line breaks and filling", QByteArray("\r\n\n\x1A\0 \r\n", 8), {} },
        { "truncated in its head", a + "\r\n" + a.first(a.size() / 2),
            { QStringLiteral("RA1@1"), QStringLiteral("N@2") } },
        { "truncated after its head", a + "\r\n" + a.first(a.size() - 5),
            { QStringLiteral("RA1@1"), QStringLiteral("R!@2") } },
        { "truncated then another line", a.first(40) + "\r\n" + b + "\r\n",
            { QStringLiteral("N@1"), QStringLiteral("RB2@2") } },
        { "a base address that lies", lyingBase + b, { QStringLiteral("N@1"), QStringLiteral("RB2@1") } },
        { "a directory entry past the end", lyingDirectory + b, { QStringLiteral("R!@1"), QStringLiteral("RB2@1") } },
        { "a record length that lies", lyingLength + b, { QStringLiteral("RA1@1"), QStringLiteral("RB2@1") } },
        { "no record terminator, records one after another", a.chopped(1) + b.chopped(1) + a,
            { QStringLiteral("RA1@1"), QStringLiteral("RB2@1"), QStringLiteral("RA1@1") } },
        { "no record terminator at the end of a line", a.chopped(1) + "\r\n" + b.chopped(1),
            { QStringLiteral("RA1@1"), QStringLiteral("RB2@2") } },
        { "a huge single record", hugeRecord + b, { QStringLiteral("L@1"), QStringLiteral("RB2@1") } },
        { "a huge record without terminator to the end", a.chopped(1) + QByteArray(3000000, 'y'),
            { QStringLiteral("L@1") } },
        { "a binary file", binary + b, { QStringLiteral("N@1"), QStringLiteral("RB2@1") } },
        { "a binary stretch between records", a + binary + "\r\n" + b,
            { QStringLiteral("RA1@1"), QStringLiteral("N@1"), QStringLiteral("RB2@2") } },
        { "NULs between records", a + QByteArray(2000000, '\0') + b,
            { QStringLiteral("RA1@1"), QStringLiteral("RB2@1") } },
        { "digits between records", a + "12" + b + "\r\n0" + a,
            { QStringLiteral("RA1@1"), QStringLiteral("N@1"), QStringLiteral("RB2@1"), QStringLiteral("N@2"),
                QStringLiteral("RA1@2") } },
        // A stretch read over several slices is one stretch, handed out once, whatever it holds.
        { "terminated junk longer than a slice", a + QByteArray("007TIS\x1E\x1D").repeated(400000) + b,
            { QStringLiteral("RA1@1"), QStringLiteral("N@1"), QStringLiteral("RB2@1") } },
        { "NULs over a slice, then junk", a + QByteArray(1500000, '\0') + "junk\x1D" + b,
            { QStringLiteral("RA1@1"), QStringLiteral("N@1"), QStringLiteral("RB2@1") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult result = readAll(write(c.file));
        EXPECT_TRUE(result.error.isEmpty());
        QStringList got;
        for (const IsoFilePiece& piece : result.pieces) {
            got << summary(piece);
            EXPECT_LE(piece.bytes.size(), IsoFileReader::kMaxRecordBytes);
        }
        EXPECT_EQ(got, c.pieces);
    }
}

// Digits before a record are no part of it: they are handed out as a piece of their own, bytes as
// they stand, for the run to count and log, and the record after them reads whole.
TEST_F(IsoFileTest, DigitsBeforeARecordAreHandedOutOnTheirOwn)
{
    const QByteArray a = record(QStringLiteral("A1"));
    const QByteArray b = record(QStringLiteral("B2"));
    const ReadResult result = readAll(write(a + "12" + b));
    ASSERT_EQ(result.pieces.size(), 3);
    EXPECT_EQ(result.pieces[0].bytes, a);
    EXPECT_FALSE(result.pieces[1].isRecord);
    EXPECT_EQ(result.pieces[1].bytes, QByteArray("12"));
    EXPECT_EQ(NoRecordReason(result.pieces[1]), QStringLiteral("有不是MARC记录的内容"));
    EXPECT_EQ(result.pieces[2].bytes, b);
}

// After a stretch of bytes longer than a slice that begins no record, a record whose leader lies
// across the end of the slice is still found, wherever the end falls in it.
TEST_F(IsoFileTest, ARecordAfterALongStrayStretchIsFoundWhereverTheSliceEnds)
{
    const QByteArray b = record(QStringLiteral("B2"));
    for (const qsizetype before : { 1, 5, 6, 12, 17, 18, 30 }) {
        SCOPED_TRACE(before);
        const QByteArray stray(IsoFileReader::kSliceBytes - before, 'x');
        const ReadResult result = readAll(write(stray + b));
        QStringList got;
        for (const IsoFilePiece& piece : result.pieces)
            got << summary(piece);
        EXPECT_EQ(got, (QStringList { QStringLiteral("N@1"), QStringLiteral("RB2@1") }));
        ASSERT_EQ(result.pieces.size(), 2);
        EXPECT_EQ(result.pieces[1].bytes, b);
    }
}

// A last line without its break that ends in a 0x1D where a slice ends (the file is as long as a
// slice): the stretch after its last record is no record, handed out when the file ends, whatever it
// is made of.
TEST_F(IsoFileTest, AStrayStretchThatEndsTheFileIsHandedOut)
{
    const QByteArray a = record(QStringLiteral("A1"));
    for (const char stray : { 'x', '\x1D' }) {
        SCOPED_TRACE(int(stray));
        const QByteArray tail = QByteArray(IsoFileReader::kSliceBytes - a.size() - 1, stray) + '\x1D';
        const ReadResult result = readAll(write(a + tail));
        QStringList got;
        for (const IsoFilePiece& piece : result.pieces)
            got << summary(piece);
        EXPECT_EQ(got, (QStringList { QStringLiteral("RA1@1"), QStringLiteral("N@1") }));
        EXPECT_TRUE(result.error.isEmpty());
    }
}

// Records whose leaders other systems filled with blanks where the standard has digits (indicator
// count, subfield code length, a base address written with blanks): the parser reads them, so the
// reader hands each out whole, between others, on a line of its own, and after a stray stretch longer
// than a slice wherever the slice ends in its head.
TEST_F(IsoFileTest, RecordsWithBlanksInTheirLeadersAreHandedOutWhole)
{
    const QByteArray a = record(QStringLiteral("A1"));
    QByteArray odd = record(QStringLiteral("C3"));
    odd.replace(8, 16, "    " + QByteArray::number(odd.mid(12, 5).toInt()).rightJustified(5, ' ') + "       ");
    const ReadResult result = readAll(write(a + odd + a + "\r\n" + odd + "\r\n"));
    QStringList got;
    for (const IsoFilePiece& piece : result.pieces)
        got << summary(piece);
    EXPECT_EQ(got, (QStringList { "RA1@1", "RC3@1", "RA1@1", "RC3@2" }));
    for (const qsizetype before : { 1, 12, 17, 30, 48, 49, 50 }) {
        SCOPED_TRACE(before);
        const QByteArray stray(IsoFileReader::kSliceBytes - before, 'x');
        const ReadResult late = readAll(write(stray + odd));
        ASSERT_EQ(late.pieces.size(), 2);
        EXPECT_FALSE(late.pieces[0].isRecord);
        EXPECT_EQ(late.pieces[1].bytes, odd);
    }
}

// A file without line breaks, as other systems write them, far longer than what is read at a time:
// the records straddling the slices come out whole and in order, as splitting the whole file gives.
TEST_F(IsoFileTest, RecordsStraddlingTheSlicesOfALongLineComeOutWhole)
{
    QByteArray file;
    QList<QByteArray> records;
    for (int i = 0; file.size() < 3 * IsoFileReader::kSliceBytes; ++i) {
        records << record(QStringLiteral("N%1").arg(i), QString(i % 97, u'题'));
        file += records.last();
        if (i % 5 == 0)
            file += '\x1A'; // filling between some of them
    }
    const ReadResult result = readAll(write(file));
    ASSERT_EQ(result.pieces.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        ASSERT_TRUE(result.pieces[i].isRecord) << i;
        ASSERT_EQ(result.pieces[i].bytes, records[i]) << i;
    }
}

TEST_F(IsoFileTest, AFolderOrAMissingFileIsNoFileToRead)
{
    for (const QString& path : { folder.path(), folder.filePath(QStringLiteral("missing.iso")) }) {
        IsoFileReader reader(path);
        QString why;
        EXPECT_FALSE(reader.open(&why));
        EXPECT_FALSE(why.isEmpty());
        IsoFilePiece piece;
        EXPECT_FALSE(reader.next(piece));
    }
}

// A value may hold a line feed (or CR LF): ISO 2709 allows it, and the record is read whole by its
// leader's length, wherever the lines break. Several records to a line, CR LF between records, and a
// record without its 0x1D stay as they were read, and the lines after a record that spans some keep
// their numbers.
TEST_F(IsoFileTest, ARecordWhoseValueHoldsALineFeedIsReadWholeByItsLength)
{
    const QByteArray a = record(QStringLiteral("A1"));
    const QByteArray lf = record(QStringLiteral("B2"), QStringLiteral("上\n下"));
    const QByteArray crlf = record(QStringLiteral("C3"), QStringLiteral("一\r\n二\n三"));
    const QByteArray d = record(QStringLiteral("D4"));
    QByteArray noEnd = d;
    noEnd.chop(1); // its 0x1D lost: it ends at its line
    // A head, then more than is read at a time before its 0x1D.
    const QByteArray tooLong = noEnd + QByteArray(IsoFileReader::kSliceBytes + 100, 'x') + '\x1D';
    const struct
    {
        const char* name;
        QByteArray bytes;
        QStringList pieces;
    } cases[] = {
        { "a line feed", a + "\r\n" + lf + "\r\n" + d + "\r\n", { "RA1@1", "RB2@2", "RD4@4" } },
        { "CR LF and two line feeds", lf + crlf + "\r\n" + d, { "RB2@1", "RC3@1", "RD4@5" } },
        { "several to a line", a + lf + d + "\n" + a, { "RA1@1", "RB2@1", "RD4@1", "RA1@3" } },
        { "the last of the file", a + "\n" + crlf, { "RA1@1", "RC3@2" } },
        { "before a record without its end", lf + "\r\n" + noEnd + "\r\n" + a, { "RB2@1", "RD4@3", "RA1@4" } },
        // However far into its line the record begins: after more stray bytes than are read at a time.
        { "after a long stray stretch", QByteArray(IsoFileReader::kSliceBytes + 100, 'x') + lf + "\r\n" + d,
            { "N@1", "RB2@1", "RD4@3" } },
        { "after a record too long to be one", tooLong + lf + "\r\n" + d, { "L@1", "RB2@1", "RD4@3" } },
    };
    for (const auto& c : cases) {
        const ReadResult read = readAll(write(c.bytes));
        QStringList got;
        for (const IsoFilePiece& piece : read.pieces)
            got << summary(piece);
        EXPECT_EQ(got, c.pieces) << c.name;
        EXPECT_TRUE(read.error.isEmpty()) << c.name;
    }
    // The record's bytes are as stored, the line feed inside them.
    const ReadResult read = readAll(write(a + "\r\n" + lf + "\r\n"));
    ASSERT_EQ(read.pieces.size(), 2);
    EXPECT_EQ(read.pieces[1].bytes, lf);
}

// A record cut short at a line break whose leader promises more is not glued to the next line's
// record: the leader's length must end on the record's own 0x1D.
TEST_F(IsoFileTest, ALeaderThatPromisesMoreThanItsLineGluesNothing)
{
    QByteArray cut = record(QStringLiteral("A1"), QStringLiteral("长长的题名"));
    cut.truncate(cut.size() - 8); // the end of its data and its 0x1D gone
    const QByteArray b = record(QStringLiteral("B2"));
    const ReadResult read = readAll(write(cut + "\r\n" + b + "\r\n"));
    QStringList got;
    for (const IsoFilePiece& piece : read.pieces)
        got << summary(piece);
    EXPECT_EQ(got, (QStringList { "R!@1", "RB2@2" }));
}
