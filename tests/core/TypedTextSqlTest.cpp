// Patterns built from text an operator typed into a search box, on both backends: "%" and "_" act as
// the wildcards they are in a LIKE, the backslash (an escape by default on one backend, none on the
// other) matches only itself, and an apostrophe stays inside its literal.
#include "core/TypedTextSql.h"
#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class TypedTextPatterns : public ConnectedBackendTest
{
};

} // namespace

TEST_P(TypedTextPatterns, AWildcardPrefixFindsWhatALikeOfItFinds)
{
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("CREATE TABLE typed_text (t VARCHAR(20))")), QString());
    execute(QStringLiteral("INSERT INTO typed_text VALUES ('ab'), ('a_b'), ('c\\d'), ('c\\'), ('cd'), ('50%off'), "
                           "('500'), ('O''Brien')"));
    const struct
    {
        const char* typed;
        QStringList found;
    } cases[] = {
        { "a_", { "a_b", "ab" } },
        { "c%", { "c\\", "c\\d", "cd" } },
        { "c\\", { "c\\", "c\\d" } },
        { "c\\d", { "c\\d" } },
        { "50%", { "50%off", "500" } },
        { "O'", { "O'Brien" } },
        { "", { "50%off", "500", "O'Brien", "a_b", "ab", "c\\", "c\\d", "cd" } },
    };
    for (const auto& c : cases) {
        QStringList found = column(QStringLiteral("SELECT t FROM typed_text WHERE t LIKE ")
            + LikePrefixWildcardPattern(QString::fromUtf8(c.typed)));
        found.sort();
        EXPECT_EQ(found, c.found) << c.typed;
    }
}

OSTREL_BOTH_BACKENDS(TypedTextPatterns);
