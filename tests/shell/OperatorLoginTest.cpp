/*
 * These tests run the operator check against a real database holding one operator, LIB1, and look
 * at the result status, the messages and the session it fills. CheckOperatorLogin writes to the
 * session passed in and leaves the current one alone; UpgradePlainPassword can then replace a
 * plain password by a hash, both in the table and in that session. Rows must be inserted after
 * connectProgram, because execute works on the program's own connection.
 */
#include "shell/OperatorLogin.h"
#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// A failed ASSERT leaves just this function, so addLib1 goes on with its next statement; the SQL
// and the error text are printed to show which one failed.
void execute(const QString& sql)
{
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << " " << gErrDesc.toStdString();
}

// Reads the table itself, so the session's copy of the password can be compared with what was
// really stored.
QString storedPassword()
{
    ResultShape rs;
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = 'LIB1'"), rs), 0);
    return rs.text(0, 0);
}

// LIB1, with a plain password written by an older tool, works on this computer.
void addLib1()
{
    execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, wkr_tele, wkr_email, code2, "
                           "wkr_flag) VALUES ('LIB1', 'Plain', '甲', '1', 'a@b', '1', '1')"));
    execute(QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name) VALUES ('A01', %1)")
                .arg(QuoteSqlText(GetComputerNameText())));
    execute(QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('LIB1', %1)")
                .arg(QuoteSqlText(GetComputerNameText())));
    execute(QStringLiteral("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('6000', 'LIB1')"));
    execute(QStringLiteral("INSERT INTO user_location (wkr_no, location) VALUES ('LIB1', 'A')"));
}

// The operator check's statements on each backend; on the server in a database whose setting takes the
// plain password LIB1 has.
class OperatorLoginTest : public BackendTest
{
protected:
    OperatorLoginTest()
    {
        // These are set in the constructor because BackendTest::SetUp runs after it and needs them
        // when it prepares the database.
        ownDatabase = true;
        ownDatabaseSettings = { QStringLiteral("ostrel.plain_passwords = 'accept'") };
    }
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
        addLib1();
    }
};

} // namespace

TEST_P(OperatorLoginTest, TheCheckBuildsASessionWithoutMakingItCurrent)
{
    // Starts from an empty current session, so the empty gOperator and gRights below show that the
    // check did not change them.
    MakeSessionCurrent(OperatorSessionData());
    ScriptedMessages messages;
    OperatorSessionData session;
    // Blanks around the id and the case of both entries are ignored, yet the session gets the
    // stored spellings, LIB1 and Plain.
    const LoginCheckResult result = CheckOperatorLogin(QStringLiteral(" lib1 "), QStringLiteral("pLAIN"), session);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(session.operatorId, QStringLiteral("LIB1"));
    EXPECT_EQ(session.password, QStringLiteral("Plain"));
    EXPECT_EQ(session.email, QStringLiteral("a@b"));
    EXPECT_TRUE(session.code2);
    EXPECT_EQ(session.workLocation, QStringLiteral("A01"));
    EXPECT_EQ(session.rights.text(0, 0), QStringLiteral("6000"));
    EXPECT_EQ(session.userLocations.text(0, 0), QStringLiteral("A"));
    EXPECT_TRUE(SessionHoldsRight(session, QStringLiteral("6000")));
    EXPECT_FALSE(SessionHoldsRight(session, QStringLiteral("6001")));
    EXPECT_EQ(gOperator, QString());
    EXPECT_EQ(gRights.recordCount(), 0);

    UpgradePlainPassword(session, QStringLiteral("pLAIN"));
    EXPECT_EQ(session.password, storedPassword());
    // The typed password was "pLAIN" and the hash accepts "plain", so it does not depend on case.
    EXPECT_TRUE(VerifyPassword(QStringLiteral("plain"), storedPassword()));
    // A hash is not replaced again.
    UpgradePlainPassword(session, QStringLiteral("pLAIN"));
    EXPECT_EQ(session.password, storedPassword());
}

OSTREL_BOTH_BACKENDS(OperatorLoginTest);

// A server set to read a backslash in quoted text as an escape: a backslash typed before an
// apostrophe must not end the quoted id and let the rest of the typed text run as SQL.
TEST(OperatorLoginOnAServer, AnIdThatEndsTheQuotedTextIsNoOperator)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    const auto database = TestDatabase::postgresWithSettings({ QStringLiteral("standard_conforming_strings = off") });
    ASSERT_TRUE(database->ok()) << database->error().toStdString();
    ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    addLib1();
    for (const char* typed :
        { "\\' OR WKR_NO IN (SELECT MIN(WKR_NO) FROM LIB_WORKER)--", "\\' OR 1=1 ORDER BY WKR_NO--" }) {
        SCOPED_TRACE(typed);
        ScriptedMessages messages;
        OperatorSessionData session;
        // The password is the one LIB1 really has, so the refusal has to come from the id.
        const LoginCheckResult result = CheckOperatorLogin(QString::fromUtf8(typed), QStringLiteral("Plain"), session);
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("ECM500") });
        EXPECT_TRUE(session.rights.recordCount() == 0);
    }
}
