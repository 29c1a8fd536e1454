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
