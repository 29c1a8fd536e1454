// The functions the program's SQL calls, the same on both backends.
#include "server/ServerFunctions.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class ServerFunctionsTest : public BackendTest
{
protected:
    // The first call opens the connection and the later ones reuse it. A failed query is recorded
    // with its text but does not stop the test: value(0).value(0) then gives an invalid QVariant
    // instead of reading past an empty result.
    QVariant eval(const QString& expr)
    {
        if (!conn)
            conn = database->openConnection();
        db::RowSet rs;
        EXPECT_TRUE(conn->query(QStringLiteral("SELECT ") + expr, rs)) << expr.toStdString() << ": "
                                                                         << conn->lastError().toStdString();
        return rs.rows.value(0).value(0);
    }
    std::unique_ptr<db::Connection> conn;
};

} // namespace

TEST_P(ServerFunctionsTest, AnswerAsTheProgramExpects)
{
    // dump lists UTF-16 code units, high byte first and without leading zeros: '中A' is U+4E2D
    // U+0041, so 4 bytes, 4e,2d,0,41 in hexadecimal and 78,45,0,65 in decimal.
    struct Case
    {
        QString expr;
        QVariant expected;
    } cases[] = {
        { QStringLiteral("dump('中A', 16)"), QStringLiteral("Typ=1 Len=4: 4e,2d,0,41") },
        { QStringLiteral("dump(NULL, 16)"), QStringLiteral("NULL") },
        { QStringLiteral("dump('', 16)"), QStringLiteral("NULL") },
        { QStringLiteral("dump(substr('图书馆', 2, 1), 16)"), QStringLiteral("Typ=1 Len=2: 4e,66") },
        { QStringLiteral("dump('a😀', 16)"), QStringLiteral("Typ=1 Len=6: 0,61,d8,3d,de,0") }, // a surrogate pair
        { QStringLiteral("dump('中A')"), QStringLiteral("Typ=1 Len=4: 78,45,0,65") },
        { QStringLiteral("unistr('\\4E2D\\6587 a\\\\')"), QStringLiteral("中文 a\\") },
        { QStringLiteral("nvl(NULL, 'x')"), QStringLiteral("x") },
        { QStringLiteral("instr('abcabc', 'c')"), 3 },
        { QStringLiteral("instr('abc', 'z')"), 0 },
        { QStringLiteral("to_number('12.5') + 1"), 13.5 },
        { QStringLiteral("chr(39) || 'x'"), QStringLiteral("'x") },
    };
    for (const auto& c : cases) {
        const QVariant v = eval(c.expr);
        // The type of the expected value picks the comparison: the int 3 and the double 13.5 are
        // both compared as doubles, whatever numeric type a backend returns.
        if (c.expected.typeId() == QMetaType::QString)
            EXPECT_EQ(v.toString(), c.expected.toString()) << c.expr.toStdString();
        else
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble()) << c.expr.toStdString();
    }
    // isEmpty() holds for NULL as well as for empty text, so either answer passes.
    EXPECT_TRUE(eval(QStringLiteral("unistr('')")).toString().isEmpty());
}

OSTREL_BOTH_BACKENDS(ServerFunctionsTest);

TEST(ServerFunctions, DumpsInDecimalByDefault)
{
    EXPECT_EQ(server::DumpValue(QStringLiteral("A"), 10), QStringLiteral("Typ=1 Len=2: 0,65"));
}
