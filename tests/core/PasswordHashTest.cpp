#include "core/PasswordHash.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(PasswordHash, VerifiesWithoutRegardToCaseAndOuterBlanks)
{
    const QString h = HashPassword(QStringLiteral("Secret"));
    EXPECT_TRUE(IsPasswordHash(h));
    EXPECT_FALSE(h.contains(QLatin1String("SECRET")));
    EXPECT_TRUE(VerifyPassword(QStringLiteral(" secret "), h));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("secret2"), h));
    EXPECT_NE(HashPassword(QStringLiteral("Secret")), h); // salted
    EXPECT_FALSE(IsPasswordHash(QStringLiteral("PLAIN")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("PLAIN"), QStringLiteral("PLAIN")));
    EXPECT_LE(h.size(), 128); // fits lib_worker.password
}

// The count, salt and digest a stored hash holds are taken only as this program writes them: any other is
// a damaged hash, never verified (nothing is derived from it) and never taken for a plain password.
TEST(PasswordHash, AHashNotAsThisProgramWritesItIsDamaged)
{
    const QStringList sound = HashPassword(QStringLiteral("Secret")).split(u'$');
    ASSERT_EQ(sound.size(), 4);
    const auto stored = [&](const QString& count, const QString& salt, const QString& digest) {
        return QStringList { sound[0], count, salt, digest }.join(u'$');
    };
    const QString shortSalt = QString::fromLatin1(QByteArray(8, 'x').toBase64());
    const struct
    {
        QString stored;
        bool damaged;
    } cases[] = {
        { stored(sound[1], sound[2], sound[3]), false },
        { stored(QStringLiteral("480000"), sound[2], sound[3]), false }, // the most a stored hash may hold
        { stored(QStringLiteral("480001"), sound[2], sound[3]), true },
        { stored(QStringLiteral("2000000000"), sound[2], sound[3]), true },
        { stored(QStringLiteral("99999999999"), sound[2], sound[3]), true },
        { stored(QStringLiteral("999"), sound[2], sound[3]), true },
        { stored(QStringLiteral("0"), sound[2], sound[3]), true },
        { stored(QStringLiteral("-120000"), sound[2], sound[3]), true },
        { stored(QStringLiteral("1e5"), sound[2], sound[3]), true },
        { stored(sound[1], shortSalt, sound[3]), true },
        { stored(sound[1], sound[2], sound[3].left(20)), true },
        { stored(sound[1], QStringLiteral("!!not base64!!"), sound[3]), true },
        { sound.mid(0, 3).join(u'$'), true },
        { stored(sound[1], sound[2], sound[3]) + QStringLiteral("$x"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_TRUE(IsPasswordHash(c.stored));
        // Stopped at the first wrong answer: a count of billions taken for sound would be derived next.
        ASSERT_EQ(IsDamagedPasswordHash(c.stored), c.damaged);
        if (c.damaged) {
            EXPECT_FALSE(VerifyPassword(QStringLiteral("Secret"), c.stored));
        }
    }
    EXPECT_TRUE(VerifyPassword(QStringLiteral("Secret"), cases[0].stored));
    EXPECT_FALSE(IsDamagedPasswordHash(QStringLiteral("PLAIN")));
}
