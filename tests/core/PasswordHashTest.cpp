#include "core/PasswordHash.h"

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
