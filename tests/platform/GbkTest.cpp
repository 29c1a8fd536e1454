#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

TEST(Gbk, CountsChineseAsTwoBytesAndAsciiAsOne)
{
    struct Case
    {
        QString text;
        qsizetype bytes;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("中文"), 4},
        {QStringLiteral("图书馆 Library 2009"), 6 + 1 + 7 + 1 + 4},
        {QStringLiteral("（全角）"), 8},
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
