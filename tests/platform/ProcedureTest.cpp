// Stored-procedure blocks: how the layer reads "Begin NAME(args); end;", binds output
// parameters, runs the registered body as one unit and reports what the server would.
#include "platform/db/OraObjects.h"
#include "platform/db/Procedures.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The arguments of the latest TEST_Echo call whose body ran. A block refused before that leaves
// the earlier values here.
QVector<QVariant> gEchoed;

// Adds the procedures the tests call. The registry is a single shared instance and SetUp runs
// before each test, so the static flag lets only the first call add them.
void registerTestProcedures()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    auto& reg = db::ProcedureRegistry::instance();
    // Accepts from 0 to 20 arguments, whereas the procedures below give one number and need
    // exactly that many.
    reg.add(QStringLiteral("TEST_Echo"), 0, 20, [](db::ProcContext& ctx) {
        gEchoed.clear();
        for (int i = 0; i < ctx.argCount(); ++i)
            gEchoed << ctx.value(i);
        return true;
    });
    // Writes a row, then fails when asked to: the row must not survive.
    reg.add(QStringLiteral("TEST_WriteThenFail"), 2, [](db::ProcContext& ctx) {
        // The insert comes before the check for "fail", so there is a row to undo when the body
        // fails.
        if (!ctx.db().exec(QStringLiteral("INSERT INTO proc_t VALUES (?)"), {ctx.value(0)}))
            return false;
        if (ctx.text(1) == QLatin1String("fail"))
            return ctx.fail(20001, QStringLiteral("asked to fail"));
        return true;
    });
    // Doubles its first argument into its second; positions count from 0, so 21 in the first gives
    // 42 in the second.
    reg.add(QStringLiteral("TEST_Out"), 2, [](db::ProcContext& ctx) {
        ctx.setOut(1, ctx.value(0).toLongLong() * 2);
        return true;
    });
}

class ProcedureTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A return or a fatal failure inside the base SetUp leaves only that function, so its
        // outcome is checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        registerTestProcedures();
        QString error;
        ora = session.OpenDatabase(database->connectInfo().dsn, QStringLiteral("/"), 0, database->folder().path(), &error);
        ASSERT_TRUE(ora) << error.toStdString();
        ASSERT_TRUE(ora->ExecuteSQL(QStringLiteral("CREATE TABLE proc_t (a VARCHAR(10))")));
    }

    // Gives -1 when the query fails, which cannot be mistaken for an empty table.
    qint64 rows()
    {
        auto ds = ora->CreateDynaset(QStringLiteral("SELECT count(*) FROM proc_t"));
        return ds ? ds->FieldValue(0).toLongLong() : -1;
    }

    // Declared before ora, so it is destroyed after it.
    OraSession session;
    std::shared_ptr<OraDatabase> ora;
};

} // namespace

TEST_P(ProcedureTest, ReadsTheArgumentLiterals)
{
    // Ten arguments, although the last holds a comma and parentheses: inside quotes they separate
    // nothing. A doubled quote stands for one, and 1+2 arrives already worked out as 3.
    ASSERT_TRUE(ora->ExecuteSQL(QStringLiteral(
        "Begin TEST_Echo('a', 'O''Brien', '', NULL, 12, -1.5, unistr('\\4E2D\\6587'), ' ', 1+2, 'x,(y)'); end;")))
        << ora->LastServerErrText().toStdString();
    // Fatal, because the lines below index up to 9.
    ASSERT_EQ(gEchoed.size(), 10);
    EXPECT_EQ(gEchoed[0].toString(), QStringLiteral("a"));
    EXPECT_EQ(gEchoed[1].toString(), QStringLiteral("O'Brien"));
    EXPECT_TRUE(gEchoed[2].isNull()); // the server takes '' as NULL
    EXPECT_TRUE(gEchoed[3].isNull());
    EXPECT_EQ(gEchoed[4].toLongLong(), 12);
    EXPECT_DOUBLE_EQ(gEchoed[5].toDouble(), -1.5);
    EXPECT_EQ(gEchoed[6].toString(), QStringLiteral("中文"));
    EXPECT_EQ(gEchoed[7].toString(), QStringLiteral(" "));
    EXPECT_EQ(gEchoed[8].toInt(), 3);
    EXPECT_EQ(gEchoed[9].toString(), QStringLiteral("x,(y)"));

    // The name in another case, no parentheses and extra blanks. The call above left ten values,
    // so an empty list shows that this body ran.
    ASSERT_TRUE(ora->ExecuteSQL(QStringLiteral("  begin   test_echo ;   END;  ")));
    EXPECT_TRUE(gEchoed.isEmpty());
}

TEST_P(ProcedureTest, UnknownProceduresAndBadCallsFailAsTheServerWould)
{
    // In order: a name nobody registered, one argument where two are needed, a quote never closed,
    // a parameter never added, and a missing comma. For the last, only the ORA- prefix is
    // required.
    struct Case
    {
        QString block;
        QString expected;
    } cases[] = {
        {QStringLiteral("Begin NO_SUCH_PROC('a'); end;"), QStringLiteral("must be declared")},
        {QStringLiteral("Begin TEST_WriteThenFail('a'); end;"), QStringLiteral("PLS-00306")},
        {QStringLiteral("Begin TEST_Echo('a); end;"), QStringLiteral("ORA-06550")},
        {QStringLiteral("Begin TEST_Out(1, :NOT_BOUND); end;"), QStringLiteral("ORA-01008")},
        {QStringLiteral("Begin TEST_Echo('a' 'b'); end;"), QStringLiteral("ORA-")},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ora->ExecuteSQL(c.block)) << c.block.toStdString();
        EXPECT_TRUE(ora->LastServerErrText().contains(c.expected))
            << c.block.toStdString() << " gave " << ora->LastServerErrText().toStdString();
    }
}

TEST_P(ProcedureTest, ABodyThatFailsLeavesNothingAndTheTransactionGoesOn)
{
    // The failing call must undo its own row only. The 'kept' row before it and the 'kept2' row
    // after it are both committed, which makes 2.
    session.BeginTrans();
    ASSERT_TRUE(ora->ExecuteSQL(QStringLiteral("Begin TEST_WriteThenFail('kept', 'ok'); end;")));
    EXPECT_FALSE(ora->ExecuteSQL(QStringLiteral("Begin TEST_WriteThenFail('lost', 'fail'); end;")));
    EXPECT_TRUE(ora->LastServerErrText().startsWith(QLatin1String("ORA-20001: asked to fail")));
    ASSERT_TRUE(ora->ExecuteSQL(QStringLiteral("Begin TEST_WriteThenFail('kept2', 'ok'); end;")));
    ASSERT_TRUE(session.CommitTrans());
    EXPECT_EQ(rows(), 2);

    // Outside a transaction a call is its own transaction.
    EXPECT_FALSE(ora->ExecuteSQL(QStringLiteral("Begin TEST_WriteThenFail('gone', 'fail'); end;")));
    // Still 2: with no transaction open, the failed call takes its row with it.
    EXPECT_EQ(rows(), 2);
}

TEST_P(ProcedureTest, OutputParametersAreBoundByName)
{
    // Added as RESULT, written as :result in the block and read back as result, so names match in
    // any letter case.
    ora->Parameters().Add(QStringLiteral("RESULT"), QVariant(), OraParam::Output, OraParam::ServerNumber);
    ASSERT_TRUE(ora->DbExecuteSQL(QStringLiteral("Begin TEST_Out(21, :result); end;")));
    EXPECT_EQ(ora->Parameters().Value(QStringLiteral("result")).toInt(), 42);

    ora->Parameters().Add(QStringLiteral("SVRDATE"), QString(), OraParam::Output, OraParam::ServerVarchar);
    ASSERT_TRUE(ora->DbExecuteSQL(QStringLiteral("Begin SYS_GetServerDate(:SVRDATE); end;")))
        << ora->LastServerErrText().toStdString();
    // The pattern is anchored at both ends, so a fraction of a second or a time zone after the
    // seconds would fail.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    EXPECT_TRUE(form.match(ora->Parameters().Value(QStringLiteral("SVRDATE")).toString()).hasMatch())
        << ora->Parameters().Value(QStringLiteral("SVRDATE")).toString().toStdString();
}

// The TEST_P bodies above run only once the suite is instantiated with its parameters.
OSTREL_BOTH_BACKENDS(ProcedureTest);

// After C++ unescaping, each escape is one backslash and four hex digits, and a doubled backslash
// stands for one. Three digits or letters that are not hex give nullopt for the whole text, not a
// partial result.
TEST(Unistr, DecodesEscapes)
{
    EXPECT_EQ(db::decodeUnistr(QStringLiteral("\\4E2D\\6587")), QStringLiteral("中文"));
    EXPECT_EQ(db::decodeUnistr(QStringLiteral("a\\\\b")), QStringLiteral("a\\b"));
    EXPECT_EQ(db::decodeUnistr(QStringLiteral("\\4E2")), std::nullopt);
    EXPECT_EQ(db::decodeUnistr(QStringLiteral("\\ZZZZ")), std::nullopt);
}
