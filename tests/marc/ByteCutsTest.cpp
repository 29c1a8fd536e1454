// Cuts by GBK byte counts, and the byte layer they rest on.
#include "marc/ByteCuts.h"
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

TEST(ByteCuts, FitCharsToBytes)
{
    struct Case
    {
        QString text;
        int limit;
        int expected;
    } cases[] = {
        { QStringLiteral("abc"), 10, 4 }, // fits with room to spare: length + 1
        { QStringLiteral("ab  cd"), 4, 2 }, // the blanks before the cut begin the next part
        { QStringLiteral("a中"), 2, 1 }, // a double-byte character never straddles the limit
        { QStringLiteral("   x"), 3, 0 }, // blanks only
        { QStringLiteral("abc"), 0, 0 }, { QString(), 5, 1 },
        { QStringLiteral("ab  "), 4, 2 }, // exactly the limit, ending in blanks
        { QStringLiteral("中文b"), 4, 2 },
        { QStringLiteral("中文b"), 5, 3 }, // the text ends when the sum reaches the limit
        { QStringLiteral("中文b"), 6, 4 },
        { QString::fromUcs4(U"a\U00020000b"), 2, 3 }, // a surrogate pair is one character of one byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitCharsToBytes(c.text, c.limit), c.expected) << c.text.toStdString() << " / " << c.limit;
}

// Long texts whose ASCII runs, of every length around the units looked at together, meet Chinese,
// blanks, surrogate pairs and characters GBK lacks at every place; each cut and count is the one a walk
// character by character gives.
TEST(ByteCuts, RunsOfAsciiCutAndCountAsCharacterByCharacter)
{
    const auto walkedFit = [](QStringView text, int limit) {
        qint64 sum = 0;
        for (qsizetype i = 0; i < text.size();) {
            const gbk::CharSize c = gbk::charSizeAt(text, i);
            sum += c.bytes;
            qsizetype taken = sum == limit ? i + c.units : sum > limit ? i : -1;
            if (taken >= 0) {
                while (taken > 0 && text[taken - 1] == u' ')
                    --taken;
                return int(taken);
            }
            i += c.units;
        }
        return int(text.size() + 1);
    };
    const auto walkedBytes = [](QStringView text) {
        qsizetype n = 0;
        for (qsizetype i = 0; i < text.size(); i += gbk::charSizeAt(text, i).units)
            n += gbk::charSizeAt(text, i).bytes;
        return n;
    };
    const QString others[] = { QStringLiteral("中"), QStringLiteral(" "), QString::fromUcs4(U"\U00020000"),
        QStringLiteral("ö"), QStringLiteral("\x7F"), QString(QChar(0xF7D6)) };
    quint32 seed = 2009;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int n = 0; n < 400; ++n) {
        QString text;
        while (text.size() < 60) {
            text += QString(int(next() % 20), QChar(u'a' + int(next() % 26)));
            text += others[next() % std::size(others)];
        }
        ASSERT_EQ(gbk::byteLength(text), walkedBytes(text)) << text.toStdString();
        for (int limit = -1; limit <= walkedBytes(text) + 2; ++limit)
            ASSERT_EQ(FitCharsToBytes(text, limit), walkedFit(text, limit)) << text.toStdString() << " / " << limit;
    }
}

TEST(ByteCuts, MidByBytes)
{
    const QString text = QStringLiteral("中文abc");
    EXPECT_EQ(MidByBytes(text, 3, 2), QStringLiteral("文"));
    EXPECT_EQ(MidByBytes(text, 5, -1), QStringLiteral("abc"));
    EXPECT_EQ(MidByBytes(text, 1, 7), text);
    EXPECT_EQ(MidByBytes(text, 1, 99), text);
    EXPECT_EQ(MidByBytes(text, 6, 1), QStringLiteral("b"));
    EXPECT_EQ(MidByBytes(text, 20, 3), QString());
    EXPECT_EQ(MidByBytes(QString(), 1, 3), QString());
    // Positions inside a double-byte character take only whole characters.
    EXPECT_EQ(MidByBytes(text, 2, 4), QStringLiteral("文a"));
    EXPECT_EQ(MidByBytes(text, 1, 3), QStringLiteral("中"));

    // A surrogate pair is one character of one byte (what the encoder writes for it).
    const QString pair = QString::fromUcs4(U"\U00020000");
    const QString mixed = QStringLiteral("a") + pair + QStringLiteral("中b") + pair;
    EXPECT_EQ(MidByBytes(mixed, 2, 1), pair);
    EXPECT_EQ(MidByBytes(mixed, 3, 2), QStringLiteral("中"));
    EXPECT_EQ(MidByBytes(mixed, 5, -1), QStringLiteral("b") + pair);
    EXPECT_EQ(MidByBytes(mixed, 4, 2), QStringLiteral("b")); // the second byte of 中, then b
}

TEST(ByteCuts, TheByteLayerCountsAsItEncodes)
{
    const QString text = QStringLiteral("图书馆 Library ") + QString::fromUcs4(U"\U00020000") + QStringLiteral("€");
    EXPECT_EQ(gbk::byteLength(text), gbk::encode(text).size());
    EXPECT_EQ(gbk::decode(gbk::encode(QStringLiteral("plain ascii"))), QStringLiteral("plain ascii"));
    EXPECT_EQ(gbk::leftBytes(QString::fromUcs4(U"a\U00020000"), 1), QStringLiteral("a"));
}
