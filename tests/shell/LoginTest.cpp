/*
 * Drives the login window against a database of prepared operators and checks what each attempt
 * leaves behind: the messages, the global session, the window's state and the stored password. The
 * fixture replaces the opener of the main window with one that records the current session in
 * opened, so its size tells how often a login got that far. A test prepares the tables and any
 * earlier session first, then fills a window and creates ScriptedMessages before it clicks,
 * because the click runs the whole login and its messages go to that script. The derived fixtures
 * repeat the setup on a chosen backend or with database settings.
 */
#include "ShellFixture.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "shell/OperatorLogin.h"
#include "shell/ShellHooks.h"

#include <QSysInfo>
#include <QTest>

namespace {

// Takes the first column of every row, the column index coming first in text(). The values are
// sorted so that a comparison does not depend on the order in which the database returned the
// rows; no rows give an empty list.
QStringList column(const ResultShape& rs)
{
    QStringList values;
    for (int i = 0; i < rs.recordCount(); ++i)
        values << rs.text(0, i);
    values.sort();
    return values;
}

// A started program with a few operators: ROOT, LIB1 on this computer with the admission right,
// NORI without it, OFF disabled, AWAY registered on another computer only.
class LoginTest : public ShellTest
{
protected:
    // The default argument lets TEST_F create the fixture without arguments, on SQLite; the
    // derived fixtures name their backend here.
    explicit LoginTest(TestBackend backend = TestBackend::Sqlite)
        : ShellTest(backend)
    {
    }
    LoginTest(TestBackend backend, const QStringList& databaseSettings)
        : ShellTest(backend, databaseSettings)
    {
    }
    void SetUp() override
    {
        ShellTest::SetUp();
        // A skip inside the base SetUp returns only from that function. Without this check the
        // inserts below would run although the base class gave up preparing the test.
        if (IsSkipped())
            return;
        startProgram();
        // ROOT gets no right, workstation or location anywhere below, so a login of ROOT that
        // succeeds shows that those checks do not apply to it.
        execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code2, wkr_flag) VALUES "
                               "('ROOT', %1, '系统管理员', '1', '1')")
                    .arg(QuoteSqlText(HashPassword(QStringLiteral("rootpw")))));
        addOperator(QStringLiteral("LIB1"), QStringLiteral("lib1pw"), QStringLiteral("1"), QStringLiteral("1"));
        addOperator(QStringLiteral("NORI"), QStringLiteral("noripw"));
        addOperator(QStringLiteral("OFF"), QStringLiteral("offpw"), QStringLiteral("0"));
        addOperator(QStringLiteral("AWAY"), QStringLiteral("awaypw"));
        for (const char* id : { "LIB1", "NORI", "OFF", "AWAY" })
            grant(QString::fromLatin1(id), QStringLiteral("6000"));
        // NORI keeps its workstation row but loses the right, while AWAY has the right but no row
        // for this computer. Each thus fails one check only, and the expected codes ECM504 and
        // ECM503 cannot be confused.
        execute(QStringLiteral("DELETE FROM user_auth_lst WHERE wkr_no = 'NORI'"));
        grant(QStringLiteral("LIB1"), QStringLiteral("6001"));
        // A second workstation with another location: a login that took the wrong one of LIB1's
        // rows would show A01 instead of B02.
        allowWorkstation(QStringLiteral("LIB1"), QStringLiteral("OTHER-PC"), QStringLiteral("A01"));
        // Stored in lower case, while the program asks with the host name as the system spells it.
        // A comparison that respects case would miss the row wherever that name has a capital
        // letter.
        execute(QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('LIB1', %1)")
                    .arg(QuoteSqlText(thisComputer().toLower())));
        // The location belongs to the computer and not to the operator, so this one row serves
        // everyone who logs in here.
        execute(QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name) VALUES ('B02', %1)")
                    .arg(QuoteSqlText(thisComputer().toLower())));
        execute(QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('NORI', %1)")
                    .arg(QuoteSqlText(thisComputer().toLower())));
        execute(QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('AWAY', 'OTHER-PC')"));
        execute(QStringLiteral("INSERT INTO user_location (wkr_no, location) VALUES ('LIB1', 'A01'), ('LIB1', 'B02')"));
        // The session is copied at the moment of opening, which lets a test see whether it was
        // already current then. Returning true reports a loaded main window; tests that need
        // another outcome set their own opener after SetUp.
        SetMainWindowOpener([this] {
            opened << CurrentOperatorSession();
            return true;
        });
    }

    // This computer's name in another letter case than the name registered for it.
    static QString thisComputer() { return GetComputerNameText().toUpper(); }

    // A session that was current before the login.
    static OperatorSessionData earlierSession()
    {
        // The password and the computer name are values no real login produces, and the single
        // right differs from the two LIB1 has. A login that replaced even part of this session
        // would therefore show, also when it is LIB1 who logs in.
        OperatorSessionData s;
        s.operatorId = QStringLiteral("LIB1");
        s.password = QStringLiteral("stored-hash");
        s.workLocation = QStringLiteral("B02");
        s.computerName = QStringLiteral("EARLIER");
        s.rights.reset(1, 1);
        s.rights.setCell(0, 2, QStringLiteral("6000"));
        return s;
    }

    QVector<OperatorSessionData> opened; // the session at each opening of the main window
};

} // namespace

TEST_F(LoginTest, TheComputerNameIsTheHostName)
{
    EXPECT_EQ(GetComputerNameText(), QSysInfo::machineHostName());
    // SetUp registers this name as a workstation; with an empty one the workstation tests would
    // compare blanks and prove nothing.
    ASSERT_FALSE(thisComputer().isEmpty());
}

TEST_F(LoginTest, AnAdmittedOperatorGetsTheSessionAndTheMainWindow)
{
    // The blank before the name and the letter case of both fields differ from what was
    // registered: ' lib1' has to become LIB1, and LIB1PW has to match the password lib1pw.
    auto window = loginWindow(QStringLiteral(" lib1"), QStringLiteral("LIB1PW"));
    LogoControls c(*window);
    ScriptedMessages messages;
    window->cmdLogin_Click();
    EXPECT_EQ(messages.count(), 0) << messages.arguments().join(u',').toStdString();
    ASSERT_EQ(opened.size(), 1);
    // The session is current when the main window loads.
    EXPECT_EQ(opened[0].operatorId, QStringLiteral("LIB1"));
    EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
    // The session carries the stored hash, not the text typed into the window.
    EXPECT_EQ(gOperatorPwd, storedPassword(QStringLiteral("LIB1")));
    EXPECT_TRUE(IsPasswordHash(gOperatorPwd));
    EXPECT_EQ(gOperatorEmail, QStringLiteral("lib1@library.example"));
    EXPECT_EQ(gOperatorTele, QStringLiteral("0571-1234"));
    EXPECT_TRUE(gWorkerCode2);
    EXPECT_EQ(gComputerName, GetComputerNameText());
    // Of its two workstations, the row of this computer, matched without regard to case.
    EXPECT_EQ(gWorkLocation, QStringLiteral("B02"));
    EXPECT_EQ(column(gRights), (QStringList { QStringLiteral("6000"), QStringLiteral("6001") }));
    EXPECT_EQ(column(gUserLocations), (QStringList { QStringLiteral("A01"), QStringLiteral("B02") }));
    EXPECT_EQ(c.status(), QStringLiteral("用户成功登录，正在初始化主窗体..."));
    EXPECT_TRUE(gDialogOK);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(exits.empty());
}

TEST_F(LoginTest, RootLogsInOnAnyComputerWithoutALocation)
{
    // Here the blank follows the name, so both ends are trimmed.
    auto window = loginWindow(QStringLiteral("root "), QStringLiteral("RootPW"));
    ScriptedMessages messages;
    window->cmdLogin_Click();
    EXPECT_EQ(messages.count(), 0);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(gOperator, QStringLiteral("ROOT"));
    // The login succeeds although no location and no right were found for ROOT; both stay empty.
    EXPECT_EQ(gWorkLocation, QString());
    EXPECT_EQ(gRights.recordCount(), 0);
    EXPECT_TRUE(gDialogOK);
}

TEST_F(LoginTest, EachRefusalIsShownAndLeavesTheWindowAndTheSession)
{
    struct Case
    {
        const char* id;
        const char* password;
        const char* message;
        const char* focus;
    } cases[] = {
        { "NOBO", "x", "ECM500", "cboUser" },
        { "off", "offpw", "ECM501", "cboUser" },
        { "LIB1", "wrong", "ECM502", "txtPwd" },
        { "AWAY", "awaypw", "ECM503", "cboUser" },
        { "NORI", "noripw", "ECM504", "cboUser" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id + std::string(" ") + k.message);
        const QString typedId = QString::fromUtf8(k.id);
        const QString typedPassword = QString::fromUtf8(k.password);
        // Renewed for each case together with the window, so that a case which damaged the session
        // cannot make the following ones fail too.
        MakeSessionCurrent(earlierSession());
        auto window = loginWindow(typedId, typedPassword);
        LogoControls c(*window);
        ScriptedMessages messages;
        window->cmdLogin_Click();
        EXPECT_EQ(messages.arguments(), QStringList { QString::fromUtf8(k.message) });
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Mode(), QStringLiteral("登录"));
        // The fields keep the text as typed: 'off' stays in small letters although the operator is
        // looked up as OFF.
        EXPECT_EQ(c.cboUser->currentText(), typedId);
        EXPECT_EQ(c.txtPwd->text(), typedPassword);
        EXPECT_TRUE(c.focused(window->findChild<QWidget*>(QString::fromUtf8(k.focus))));
        EXPECT_EQ(c.status(), QStringLiteral("用户登录"));
        EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
        EXPECT_FALSE(gDialogOK);
        // In the case of LIB1 with a wrong password the operator alone would prove nothing, being
        // the same before and after. The hash and the computer name of the earlier session settle
        // it.
        EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
        EXPECT_EQ(gOperatorPwd, QStringLiteral("stored-hash"));
        EXPECT_EQ(gComputerName, QStringLiteral("EARLIER"));
        EXPECT_EQ(gWorkLocation, QStringLiteral("B02"));
        EXPECT_EQ(gRights.recordCount(), 1);
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(LoginTest, ARefusedReLoginKeepsTheSessionAndASuccessfulOneOnlyRenewsIt)
{
    MakeSessionCurrent(earlierSession());
    // Cleared first, so that the true at the end can come only from the successful login.
    gDialogOK = false;
    auto window = loginWindow(QStringLiteral("AWAY"), QStringLiteral("awaypw"));
    // Must be set before the click. It changes the status text after a refusal and keeps a
    // successful login from opening the main window again.
    window->m_bReLogin = true;
    LogoControls c(*window);
    ScriptedMessages messages;
    window->cmdLogin_Click();
    // The same window is used for all three attempts, as a user would retry in it. The messages
    // add up, so the comparison below holds both refusals in their order.
    window->findChild<QComboBox*>(QStringLiteral("cboUser"))->setEditText(QStringLiteral("NORI"));
    c.txtPwd->setText(QStringLiteral("noripw"));
    window->cmdLogin_Click();
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("ECM503"), QStringLiteral("ECM504") }));
    EXPECT_EQ(c.status(), QStringLiteral("用户重新登录"));
    EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
    EXPECT_EQ(gWorkLocation, QStringLiteral("B02"));
    EXPECT_EQ(gComputerName, QStringLiteral("EARLIER"));
    EXPECT_FALSE(gDialogOK);

    c.cboUser->setEditText(QStringLiteral("ROOT"));
    c.txtPwd->setText(QStringLiteral("rootpw"));
    window->cmdLogin_Click();
    EXPECT_EQ(gOperator, QStringLiteral("ROOT"));
    // ROOT has no location, so B02 of the earlier session must be gone: a successful login
    // replaces the session as a whole and leaves no remains of the former operator.
    EXPECT_EQ(gWorkLocation, QString());
    EXPECT_TRUE(gDialogOK);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(opened.isEmpty()); // the main window is already open
    EXPECT_EQ(c.status(), QStringLiteral("正在登录..."));
}

TEST_F(LoginTest, APlainStoredPasswordIsComparedAsTypedOnceAndThenReplacedByItsHash)
{
    execute(QStringLiteral("UPDATE lib_worker SET password = 'Old1' WHERE wkr_no = 'LIB1'"));
    {
        // Only the blank at the end is wrong here, since case does not count. Unlike the
        // operator's name, the password is not trimmed, and a refused attempt leaves the plain
        // text as it was.
        auto window = loginWindow(QStringLiteral("LIB1"), QStringLiteral("old1 "));
        ScriptedMessages messages;
        window->cmdLogin_Click();
        EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("ECM502") });
        EXPECT_EQ(storedPassword(QStringLiteral("LIB1")), QStringLiteral("Old1"));
    }
    // 'oLD1' matches the stored 'Old1' because case is ignored. The hash that replaces it is
    // checked below with 'old1', so passwords go on working in any case after the change.
    auto window = loginWindow(QStringLiteral("LIB1"), QStringLiteral("oLD1"));
    ScriptedMessages messages;
    window->cmdLogin_Click();
    EXPECT_EQ(messages.count(), 0);
    const QString stored = storedPassword(QStringLiteral("LIB1"));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("old1"), stored));
    // The session must hold the new hash; the plain text read at the start of the login is no
    // longer what the database has.
    EXPECT_EQ(gOperatorPwd, stored);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(LoginTest, AFailedSelectIsReportedAndRefusesTheLogin)
{
    MakeSessionCurrent(earlierSession());
    // The login reads this table for the operator's locations, so everything up to that read can
    // succeed and the failure comes late. The owner drops it, and an empty answer means the
    // statement worked.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DROP TABLE user_location")), QString());
    auto window = loginWindow(QStringLiteral("LIB1"), QStringLiteral("lib1pw"));
    LogoControls c(*window);
    ScriptedMessages messages;
    window->cmdLogin_Click();
    EXPECT_EQ(messages.argumentCodes(), QStringList { QStringLiteral("ECM012") });
    EXPECT_EQ(c.status(), QStringLiteral("用户登录"));
    EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
    // One right, as in the earlier session: LIB1's two were not put in its place before the login
    // was known to succeed.
    EXPECT_EQ(gRights.recordCount(), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(LoginTest, WithoutAMainWindowTheLoginDoesNotPretendToOpenOne)
{
    // An empty function stands for a program without a main window. The login itself still
    // succeeds and makes the session current, but gDialogOK stays false and the window stays open.
    SetMainWindowOpener({});
    auto window = loginWindow(QStringLiteral("LIB1"), QStringLiteral("lib1pw"));
    LogoControls c(*window);
    ScriptedMessages messages;
    window->cmdLogin_Click();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(gDialogOK);
    EXPECT_FALSE(c.status().contains(QStringLiteral("正在初始化主窗体")));
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    // The window is not left busy: its exit link still asks.
    messages.answer(PromptAnswer::Cancel);
    window->lblExit_Click();
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("QCM501") });
}

TEST_F(LoginTest, AMainWindowThatFailsToLoadIsReportedAndEndsTheProgram)
{
    // The opener reports its failure in two steps: it sets the runtime error, then returns false.
    // The login is expected to show that error as ECM206 and to end the program with code 1, which
    // the fixture records in exits.
    SetMainWindowOpener([] {
        SetRuntimeError(RuntimeErr::ObjectNotSet, QStringLiteral("main window"), QStringLiteral("frmMain"));
        return false;
    });
    auto window = loginWindow(QStringLiteral("LIB1"), QStringLiteral("lib1pw"));
    ScriptedMessages messages;
    window->cmdLogin_Click();
    EXPECT_EQ(messages.argumentCodes(), QStringList { QStringLiteral("ECM206") });
    EXPECT_EQ(exits, std::vector<int> { 1 });
    EXPECT_FALSE(gDialogOK);
}

TEST_F(LoginTest, ASecondClickWhileTheLoginRunsIsIgnored)
{
    auto window = loginWindow(QStringLiteral("LIB1"), QStringLiteral("lib1pw"));
    SetMainWindowOpener([&] {
        // The opener runs inside the first login, so this call is nested in it. If it were let
        // through, it would come back to this opener and click again without end; being ignored,
        // it leaves one entry in opened.
        window->cmdLogin_Click(); // arrives while the first login runs
        opened << CurrentOperatorSession();
        return true;
    });
    ScriptedMessages messages;
    window->cmdLogin_Click();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(messages.count(), 0);
}

namespace {

class LoginOnServerTest : public LoginTest
{
protected:
    // Fixed to PostgreSQL, since these tests need a server that can end a session or hold a
    // setting for a database.
    LoginOnServerTest()
        : LoginTest(TestBackend::Postgres)
    {
    }
};

} // namespace

// The server ends the session while the login reads the operator's rights: the login is refused
// without a word of success, the earlier session stays, the window stays for another try, and once
// reconnected the same click logs in.
TEST_F(LoginOnServerTest, ARightsReadLostWithTheConnectionRefusesTheLoginUntilTheReconnect)
{
    MakeSessionCurrent(earlierSession());
    auto window = loginWindow(QStringLiteral("LIB1"), QStringLiteral("lib1pw"));
    LogoControls c(*window);
    ScriptedMessages messages;
    // Armed before the click: the connection breaks when the program reads the rights table, in
    // the middle of the login.
    ASSERT_TRUE(database.loseProgramConnectionAtRead(QStringLiteral("user_auth_lst")));
    // The answer to the question whether to reconnect, queued now because the question appears
    // during the click.
    messages.answer(PromptAnswer::Ok);
    QTest::mouseClick(c.cmdLogin, Qt::LeftButton);
    EXPECT_EQ(messages.arguments(),
        (QStringList { QStringLiteral("S网络非正常中断，重新连接数据库？"), QStringLiteral("I数据库连接成功！") }));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(c.status(), QStringLiteral("用户登录"));
    EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
    EXPECT_EQ(gWorkLocation, QStringLiteral("B02"));
    EXPECT_EQ(gRights.recordCount(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(gDialogOK);

    // The list is emptied so that the second attempt is judged by its own messages alone.
    messages.clearShown();
    QTest::mouseClick(c.cmdLogin, Qt::LeftButton);
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u',').toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(column(gRights), (QStringList { QStringLiteral("6000"), QStringLiteral("6001") }));
    EXPECT_TRUE(exits.empty());
}

namespace {

class LoginGrantTest : public LoginTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    // GetParam() may be used in a constructor, as the test framework sets the parameter before it
    // creates the fixture. LoginTest is already a test class, so only the parameter interface is
    // added to it.
    LoginGrantTest()
        : LoginTest(GetParam())
    {
    }
};

} // namespace

// One grant row "A" stands for every workstation, as other clients store it and the operator editor
// keeps it: the operator logs in on every registered workstation, with that workstation's location, and
// on a computer that is not registered nowhere.
TEST_P(LoginGrantTest, AGrantOfEveryWorkstationAdmitsOnEveryRegisteredOneOnly)
{
    addOperator(QStringLiteral("ALLW"), QStringLiteral("allpw"));
    grant(QStringLiteral("ALLW"), QStringLiteral("6000"));
    execute(QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('ALLW', 'A')"));
    {
        auto window = loginWindow(QStringLiteral("allw"), QStringLiteral("allpw"));
        ScriptedMessages messages;
        QTest::mouseClick(LogoControls(*window).cmdLogin, Qt::LeftButton);
        EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u',').toStdString();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(gOperator, QStringLiteral("ALLW"));
        // ALLW's grant names no computer, so the location can only come from this computer's own
        // row in loca_comp_lst.
        EXPECT_EQ(gWorkLocation, QStringLiteral("B02")) << "the location of this computer's registration";
    }
    // The grant stays and only the computer's registration goes. The name is lowered as in SetUp,
    // because this comparison in SQL respects case and would otherwise delete nothing.
    execute(
        QStringLiteral("DELETE FROM loca_comp_lst WHERE comp_name = %1").arg(QuoteSqlText(thisComputer().toLower())));
    auto window = loginWindow(QStringLiteral("allw"), QStringLiteral("allpw"));
    ScriptedMessages messages;
    QTest::mouseClick(LogoControls(*window).cmdLogin, Qt::LeftButton);
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("ECM503") });
    // Still the one opening from the first login.
    EXPECT_EQ(opened.size(), 1);
}

OSTREL_BOTH_BACKENDS(LoginGrantTest);

namespace {

class StoredPasswordLoginTest : public LoginTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    StoredPasswordLoginTest()
        : LoginTest(GetParam())
    {
    }
};

} // namespace

// ROOT's stored hash changed in the database (as the workstations' role may change it) to a count this
// program never writes, or a salt of another size: the login with the right password is refused at once
// with words that say the stored value is damaged, nothing is derived from it, and it stays as stored.
TEST_P(StoredPasswordLoginTest, AHashNotAsThisProgramWritesItIsRefusedAtOnceAsDamaged)
{
    // The stored value has four parts separated by '$'. The second is the count and the third the
    // salt; each damaged value below changes one of them and keeps the rest.
    const QStringList sound = storedPassword(QStringLiteral("ROOT")).split(u'$');
    ASSERT_EQ(sound.size(), 4);
    const QString shortSalt = QString::fromLatin1(QByteArray(8, 'x').toBase64());
    // A count of 2000000000 would keep the login busy for very long if it were used, and a
    // negative one is a number but no possible count. The short salt is valid Base64, only of 8
    // bytes.
    const QStringList damaged {
        QStringList { sound[0], QStringLiteral("2000000000"), sound[2], sound[3] }.join(u'$'),
        QStringList { sound[0], QStringLiteral("-120000"), sound[2], sound[3] }.join(u'$'),
        QStringList { sound[0], sound[1], shortSalt, sound[3] }.join(u'$'),
    };
    for (const QString& stored : damaged) {
        SCOPED_TRACE(stored.toStdString());
        execute(QStringLiteral("UPDATE lib_worker SET password = %1 WHERE wkr_no = 'ROOT'").arg(QuoteSqlText(stored)));
        auto window = loginWindow(QStringLiteral("ROOT"), QStringLiteral("rootpw"));
        ScriptedMessages messages;
        QTest::mouseClick(LogoControls(*window).cmdLogin, Qt::LeftButton);
        // The password typed is the right one, so the message has to speak of damage and not of a
        // wrong password.
        EXPECT_EQ(messages.arguments(), QStringList { DamagedPasswordHashMessage(QStringLiteral("ROOT")) });
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_NE(gOperator, QStringLiteral("ROOT"));
        EXPECT_EQ(storedPassword(QStringLiteral("ROOT")), stored);
    }
    // With the sound value back, the same operator and password log in, which shows that the
    // refusals came from the changed part alone.
    execute(QStringLiteral("UPDATE lib_worker SET password = %1 WHERE wkr_no = 'ROOT'")
                .arg(QuoteSqlText(sound.join(u'$'))));
    auto window = loginWindow(QStringLiteral("ROOT"), QStringLiteral("rootpw"));
    ScriptedMessages messages;
    QTest::mouseClick(LogoControls(*window).cmdLogin, Qt::LeftButton);
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u',').toStdString();
    EXPECT_EQ(opened.size(), 1);
}

OSTREL_BOTH_BACKENDS(StoredPasswordLoginTest);

// A workstation's role writes a plain password over ROOT's hash. On the server the login refuses it with
// words while the library has not asked for plain passwords (the database's setting), whatever the role
// sets in its own session, and it stays as stored.
TEST_F(LoginOnServerTest, APlainPasswordIsRefusedUnlessTheLibraryAskedForIt)
{
    execute(QStringLiteral("UPDATE lib_worker SET password = 'plain123' WHERE wkr_no = 'ROOT'"));
    // The same setting given to the database admits the login in PlainPasswordAskedForTest; set in
    // a session it must change nothing.
    execute(QStringLiteral("SET ostrel.plain_passwords = 'accept'"));
    auto window = loginWindow(QStringLiteral("ROOT"), QStringLiteral("plain123"));
    ScriptedMessages messages;
    QTest::mouseClick(LogoControls(*window).cmdLogin, Qt::LeftButton);
    EXPECT_EQ(messages.arguments(), QStringList { PlainPasswordRefusedMessage(QStringLiteral("ROOT")) });
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_NE(gOperator, QStringLiteral("ROOT"));
    EXPECT_EQ(storedPassword(QStringLiteral("ROOT")), QStringLiteral("plain123"));
}

namespace {

class PlainPasswordAskedForTest : public LoginTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    // The setting is handed to the fixture for the database itself, before any program session
    // starts.
    PlainPasswordAskedForTest()
        : LoginTest(GetParam(), { QStringLiteral("ostrel.plain_passwords = 'accept'") })
    {
    }
};

} // namespace

// Where the library asked for plain passwords (always on the embedded database), a plain one serves the
// login that replaces it by its hash, and then no more.
TEST_P(PlainPasswordAskedForTest, APlainPasswordServesTheLoginThatReplacesIt)
{
    execute(QStringLiteral("UPDATE lib_worker SET password = 'plain123' WHERE wkr_no = 'ROOT'"));
    // Typed in capitals, so the plain comparison ignores case here too, and the hash written
    // afterwards still answers to the small letters.
    auto window = loginWindow(QStringLiteral("ROOT"), QStringLiteral("PLAIN123"));
    ScriptedMessages messages;
    QTest::mouseClick(LogoControls(*window).cmdLogin, Qt::LeftButton);
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u',').toStdString();
    EXPECT_EQ(opened.size(), 1);
    const QString stored = storedPassword(QStringLiteral("ROOT"));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("plain123"), stored)) << stored.toStdString();
    EXPECT_EQ(gOperatorPwd, stored);
}

OSTREL_BOTH_BACKENDS(PlainPasswordAskedForTest);
