#include "platform/text/Gbk.h"
#include "support/SharedData.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

TEST(Gbk, CountsChineseAsTwoBytesAndAsciiAsOne)
{
    struct Case
    {
        QString text;
        qsizetype bytes;
    } cases[] = {
        { QString(), 0 },
        { QStringLiteral("abc"), 3 },
        { QStringLiteral("中文"), 4 },
        { QStringLiteral("图书馆 Library 2009"), 6 + 1 + 7 + 1 + 4 },
        { QStringLiteral("（全角）"), 8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(gbk::byteLength(c.text), c.bytes) << c.text.toStdString();
}

TEST(Gbk, RoundTripsThroughBytes)
{
    const QString text = QStringLiteral("中华人民共和国 CNMARC 200$a");
    const QByteArray bytes = gbk::encode(text);
    EXPECT_EQ(bytes.size(), gbk::byteLength(text));
    EXPECT_EQ(gbk::decode(bytes), text);
    EXPECT_EQ(bytes.left(2), QByteArray("\xd6\xd0"));
}

TEST(Gbk, LeftBytesNeverSplitsACharacter)
{
    const QString text = QStringLiteral("a中文b");
    EXPECT_EQ(gbk::leftBytes(text, 0), QString());
    EXPECT_EQ(gbk::leftBytes(text, 2), QStringLiteral("a"));
    EXPECT_EQ(gbk::leftBytes(text, 3), QStringLiteral("a中"));
    EXPECT_EQ(gbk::leftBytes(text, 4), QStringLiteral("a中"));
    EXPECT_EQ(gbk::leftBytes(text, 99), text);
}

// Every byte read from a file comes back when the text is written again: a lead byte without its
// trail byte (at the end of a field, before 0x1E, before a blank) is kept as a character of its own.
TEST(Gbk, DecodingNeverDropsAByte)
{
    const QByteArray cases[] = {
        QByteArray("\xD6"),
        QByteArray("abc\xD6"),
        QByteArray("\xD6\xD0\xD6"), // 中 and a lone lead byte
        QByteArray("\xD6\x1E\x1D"),
        QByteArray("\xD6 x"),
        QByteArray("\x81\x7F"), // 0x7F is no trail byte
        QByteArray("\xFE\x30"),
        QByteArray("\x80\xFF"),
    };
    for (const QByteArray& bytes : cases) {
        const QString text = gbk::decode(bytes);
        EXPECT_EQ(gbk::encode(text), bytes) << bytes.toHex().toStdString();
        EXPECT_EQ(gbk::byteLength(text), bytes.size()) << bytes.toHex().toStdString();
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << bytes.toHex().toStdString();
        EXPECT_LT(gbk::firstMissing(text), 0) << "a decoded byte is text GBK holds";
    }
    EXPECT_EQ(gbk::decode("\xD6").size(), 1);
    EXPECT_EQ(gbk::decode("\xD6\xD0\xD6").left(1), QStringLiteral("中"));
    // Runs of ASCII of every length around the sixteen bytes widened at a time, with Chinese, a lone
    // lead byte and a control byte at every place after them.
    for (int run = 0; run <= 34; ++run) {
        SCOPED_TRACE(run);
        const QByteArray ascii(run, 'a');
        EXPECT_EQ(gbk::decode(ascii + "\xD6\xD0" + ascii), QString(ascii) + QStringLiteral("中") + QString(ascii));
        EXPECT_EQ(gbk::decode(ascii + "\xD6"), QString(ascii) + gbk::decode("\xD6"));
        EXPECT_EQ(gbk::decode(ascii + "\x1F" + ascii + "\x1E"), QString(ascii) + u'\x1F' + QString(ascii) + u'\x1E');
    }

    // Any bytes at all, as a damaged file might hold them.
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int n = 0; n < 2000; ++n) {
        QByteArray bytes(int(next() % 40), Qt::Uninitialized);
        // Every other run mostly ASCII, as MARC data is, so that long runs of it meet every other byte.
        const bool mostlyAscii = n % 2 == 1;
        for (char& b : bytes)
            b = char(mostlyAscii && next() % 8 != 0 ? (next() >> 16) & 0x7F : (next() >> 16) & 0xFF);
        ASSERT_EQ(gbk::encode(gbk::decode(bytes)), bytes) << bytes.toHex().toStdString();
    }
}

// Every two bytes read as the converter reads them alone: the one character it gives them, or else the
// first byte read on its own and the second afresh.
TEST(Gbk, EveryPairReadsAsTheConverterReadsItAlone)
{
    QStringDecoder converter("GBK");
    ASSERT_TRUE(converter.isValid());
    int pairs = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const char bytes[2] = { char(lead), char(trail) };
            converter.resetState();
            const QString alone = converter.decode(QByteArrayView(bytes, 2));
            const bool pair = lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F
                && alone.size() == 1 && alone[0] != QChar::ReplacementCharacter;
            pairs += pair ? 1 : 0;
            const QString expected
                = pair ? alone : gbk::decode(QByteArrayView(bytes, 1)) + gbk::decode(QByteArrayView(bytes + 1, 1));
            ASSERT_EQ(gbk::decode(QByteArrayView(bytes, 2)), expected) << lead << " " << trail;
        }
    }
    EXPECT_GT(pairs, 20000);
}

namespace {

// Bytes read one step at a time, as decoding is defined: a pair the converter reads alone as one
// character, or else one byte read on its own (gbk::decode of that byte), the next read afresh.
QString decodedStepByStep(QByteArrayView bytes, QStringDecoder& converter)
{
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const int lead = static_cast<unsigned char>(bytes[i]);
        const int trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        if (lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
            converter.resetState();
            const QString alone = converter.decode(bytes.sliced(i, 2));
            if (alone.size() == 1 && alone[0] != QChar::ReplacementCharacter) {
                out += alone;
                i += 2;
                continue;
            }
        }
        out += gbk::decode(bytes.sliced(i, 1));
        ++i;
    }
    return out;
}

} // namespace

// Whole texts decode as their bytes read step by step: GBK records written by libraries, and runs of
// ASCII and double-byte characters of every length around the places where decoding reads several
// bytes at once (runs of 8 and 16 ASCII bytes, a run of pairs), broken by bytes that begin no pair.
TEST(Gbk, RealRecordsAndMixedRunsDecodeAsReadStepByStep)
{
    QStringDecoder converter("GBK");
    ASSERT_TRUE(converter.isValid());
    QList<QByteArray> texts;
    const QByteArray pieces[] = { "a", "\xD6\xD0", "\xB9\xFA", "\x1F", "\x80", "\xFF", "\xD6", "\x81\x7F", "\xA1\x40",
        "\xFE\xFE", "\x81\x30", "\xD6\x1E" };
    for (const QByteArray& first : pieces) {
        for (const QByteArray& second : pieces) {
            for (int ascii = 0; ascii <= 34; ++ascii) {
                const QByteArray run(ascii, 'x');
                texts << run + first + run + second << first + run + second + run << first + second + run
                      << first + first + first + second + second;
            }
        }
    }
    const QString folder = SharedDataFolder() + QStringLiteral("/marc/gbk");
    if (HasSharedMarcFiles(QStringLiteral("gbk"))) {
        for (const QString& name : QDir(folder).entryList({ QStringLiteral("*.mrc") }, QDir::Files)) {
            QFile f(folder + u'/' + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray content = f.readAll();
            texts << content;
            // Every field on its own too, as the readers decode them.
            for (const QByteArray& field : content.split('\x1E'))
                texts << field;
        }
    }
    for (const QByteArray& text : texts)
        ASSERT_EQ(gbk::decode(text), decodedStepByStep(text, converter)) << text.toHex().toStdString();
}

// Text on its way to a file is refused where GBK lacks a character, and the refusal says which.
TEST(Gbk, ExactEncodingRefusesWhatGbkLacks)
{
    const struct
    {
        QString text;
        qsizetype at;
        QString named;
    } cases[] = {
        { QStringLiteral("题名\U0001F600"), 2, QStringLiteral("“\U0001F600”（U+1F600）") },
        { QStringLiteral("한국"), 0, QStringLiteral("“한”（U+D55C）") },
        { QStringLiteral("Schröder"), 4, QStringLiteral("“ö”（U+00F6）") },
        { QStringLiteral("España"), 4, QStringLiteral("“ñ”（U+00F1）") },
        { QStringLiteral("Straße"), 4, QStringLiteral("“ß”（U+00DF）") },
        { QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), 1, QStringLiteral("U+D800") },
    };
    for (const auto& c : cases) {
        QByteArray bytes("old");
        qsizetype at = -2;
        EXPECT_FALSE(gbk::encodeExact(c.text, bytes, &at)) << c.text.toStdString();
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_EQ(at, c.at) << c.text.toStdString();
        EXPECT_EQ(gbk::firstMissing(c.text), c.at);
        EXPECT_EQ(gbk::describeChar(c.text, at), c.named);
    }
    // What GBK has goes through unchanged, a question mark included.
    for (const QString& text : { QStringLiteral("中文 ABC"), QStringLiteral("€·（）…"), QStringLiteral("?"),
             QStringLiteral("ā á ǎ à"), QString() }) {
        QByteArray bytes;
        qsizetype at = -2;
        EXPECT_TRUE(gbk::encodeExact(text, bytes, &at)) << text.toStdString();
        EXPECT_EQ(at, -1);
        EXPECT_EQ(bytes, gbk::encode(text));
        EXPECT_EQ(gbk::decode(bytes), text);
    }
    EXPECT_EQ(gbk::encodeWithNumbers(QStringLiteral("a\U0001F600ö中")), QByteArray("a<U+1F600><U+00F6>\xD6\xD0"));
}

// Byte positions map onto the characters that lie wholly inside them, a character outside the BMP (two
// code units, one byte as GBK writes it) counting once, wherever it stands: first in the text too.
TEST(Gbk, ByteRangesMapOntoCharactersAroundSurrogatePairs)
{
    const QString smile = QString::fromUtf16(u"\U0001F600");
    const struct
    {
        QString text;
        qsizetype start, end;
        std::pair<qsizetype, qsizetype> units;
    } cases[] = {
        { smile + QStringLiteral("中a"), 0, 1, { 0, 2 } },
        { smile + QStringLiteral("中a"), 1, 3, { 2, 3 } },
        { smile + QStringLiteral("中a"), 0, 4, { 0, 4 } },
        { smile + smile, 1, 2, { 2, 4 } },
        { QStringLiteral("中") + smile + QStringLiteral("a"), 2, 3, { 1, 3 } },
        { QStringLiteral("中") + smile + QStringLiteral("a"), 1, 4, { 1, 4 } },
    };
    for (const auto& c : cases) {
        const gbk::CharIndex index(c.text);
        EXPECT_EQ(index.unitRange(c.start, c.end), c.units) << c.text.toStdString() << " " << c.start << "-" << c.end;
    }
}

// Bytes read whole as GBK when each belongs to a character: ASCII, a pair, or a GB18030 four-byte
// character; a byte that begins none (FF, a lead byte without its trail, a lone 80) makes them no GBK.
// Beside the cases, bytes made at random from the bytes that matter (leads, trails, digits, ASCII) are
// judged as Qt's GB18030 converter, a reader apart from the engine's tables, judges them.
TEST(Gbk, BytesReadWholeWhenEveryByteBelongsToACharacter)
{
    const struct
    {
        QByteArray bytes;
        bool whole;
    } cases[] = {
        { "", true },
        { "ascii only", true },
        { gbk::encode(QStringLiteral("图书馆 αβγ Гордость")), true },
        { "\x95\x32\x82\x36", true }, // U+20000
        { "\x81\x30\x8B\x32"
          "12",
            true }, // ö, then digits
        { "\xD6\xD0\xFF", false },
        { "\xD6", false }, // a lead byte at the end
        { "\xD6\x0A", false },
        { "\xED\xA0\x80x", false }, // a pair, then a lone 80
        { "\xFE\x39\xFE\x39", false }, // four bytes GB18030 gives no character
        { "\x95\x32\x82", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(gbk::readsWhole(c.bytes), c.whole) << c.bytes.toHex(' ').toStdString();

    const QByteArray alphabet(
        "\x80\x81\x84\x90\x95\xA1\xA6\xA7\xB0\xD6\xE3\xFE\xFF\x40\x7F\xA0\x30\x31\x35\x39 a\x1E\x1F", 24);
    quint32 seed = 94;
    int whole = 0;
    for (int n = 0; n < 20000; ++n) {
        QByteArray bytes;
        seed = seed * 1103515245u + 12345u;
        const int length = int(seed >> 16) % 9;
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            bytes += alphabet[int(seed >> 16) % alphabet.size()];
        }
        QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
        const QString read = gb18030(bytes);
        const bool expected = !gb18030.hasError() && !read.contains(QChar::ReplacementCharacter);
        whole += expected;
        EXPECT_EQ(gbk::readsWhole(bytes), expected) << bytes.toHex(' ').toStdString();
    }
    EXPECT_GT(whole, 1000);
}
