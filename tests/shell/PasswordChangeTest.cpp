#include "ShellFixture.h"

#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "shell/OperatorLogin.h"
#include "shell/ShellHooks.h"
#include "support/BackendCases.h"
#include "support/OtherWorkstation.h"
#include "support/StoredRows.h"
#include "support/TestProgramFolder.h"

#include <QTest>

#include <tuple>

namespace {

// LIB1 works on this computer; its password is "lib1pw".
class PasswordChangeTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        startProgram();
        addOperator(QStringLiteral("LIB1"), QStringLiteral("lib1pw"));
        grant(QStringLiteral("LIB1"), QStringLiteral("6000"));
        allowWorkstation(QStringLiteral("LIB1"), GetComputerNameText(), QStringLiteral("A01"));
        // LIB2 may work on this computer but is not admitted to this program.
        addOperator(QStringLiteral("LIB2"), QStringLiteral("lib2pw"));
        execute(QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('LIB2', %1)")
                    .arg(QuoteSqlText(GetComputerNameText())));
        SetMainWindowOpener([] { return true; });
        storedBefore = storedPassword(QStringLiteral("LIB1"));
        lib2Before = storedPassword(QStringLiteral("LIB2"));
    }

    // A login window switched to the password change for LIB1.
    std::unique_ptr<frmSysLogo> changeWindow()
    {
        auto window = loginWindow(QStringLiteral("lib1"), QStringLiteral("lib1pw"));
        window->lblUpdate_Click();
        EXPECT_EQ(window->Mode(), QStringLiteral("修改密码"));
        return window;
    }

    QString storedBefore;
    QString lib2Before;
};

} // namespace

TEST_F(PasswordChangeTest, TheLinkChecksTheOperatorFirst)
{
    struct Case
    {
        const char* id;
        const char* password;
        QStringList arguments;
    } cases[] = {
        { "", "", { QStringLiteral("请输入正确的名称以及口令！") } },
        { "LIB1", "", { QStringLiteral("ECM502") } }, // only the id typed
        { "LIB9", "x", { QStringLiteral("ECM500") } },
        { "LIB2", "lib2pw", { QStringLiteral("ECM504") } }, // refused at login, so here too
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        auto window = loginWindow(QString::fromUtf8(k.id), QString::fromUtf8(k.password));
        ScriptedMessages messages;
        window->lblUpdate_Click();
        EXPECT_EQ(messages.arguments(), k.arguments);
        EXPECT_EQ(window->Mode(), QStringLiteral("登录"));
        // Nothing is stored for an operator the check refused, whatever is typed afterwards.
        LogoControls c(*window);
        c.txtNewPwd->setText(QStringLiteral("taken"));
        c.txtPwdConfirm->setText(QStringLiteral("taken"));
        EXPECT_FALSE(window->SaveNewPassword());
        EXPECT_EQ(storedPassword(QStringLiteral("LIB2")), lib2Before);
        if (QString::fromUtf8(k.id).isEmpty()) {
            EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
            EXPECT_EQ(messages.last().icon, PromptIcon::Warning);
        }
    }
}

TEST_F(PasswordChangeTest, AnAdmittedOperatorGetsEmptyNewPasswordBoxesAndNoSession)
{
    auto window = loginWindow(QStringLiteral("lib1"), QStringLiteral("lib1pw"));
    LogoControls c(*window);
    window->SetMode(QStringLiteral("修改密码"));
    c.txtNewPwd->setText(QStringLiteral("left over"));
    window->SetMode(QStringLiteral("登录"));
    ScriptedMessages messages;
    window->lblUpdate_Click();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(window->Mode(), QStringLiteral("修改密码"));
    EXPECT_TRUE(c.txtNewPwd->isVisible());
    EXPECT_FALSE(c.txtPwd->isVisible());
    EXPECT_EQ(c.txtNewPwd->text(), QString());
    // Passing the check is not a login.
    EXPECT_EQ(gOperator, QString());
}

TEST_F(PasswordChangeTest, ANewPasswordIsStoredAsTheHashOfItsTrimmedUpperCaseForm)
{
    auto window = changeWindow();
    LogoControls c(*window);
    c.txtNewPwd->setText(QStringLiteral(" neu pw "));
    c.txtPwdConfirm->setText(QStringLiteral(" neu pw "));
    ScriptedMessages messages;
    window->cmdSave_Click();
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("I成功修改登录口令！") });
    EXPECT_EQ(messages.last().icon, PromptIcon::Information);
    const QString stored = storedPassword(QStringLiteral("LIB1"));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("NEU PW"), stored));
    EXPECT_EQ(window->Mode(), QStringLiteral("登录"));
    EXPECT_EQ(c.txtPwd->text(), QStringLiteral("neu pw"));
    // The operator logs in at once with it.
    window->cmdLogin_Click();
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
    EXPECT_EQ(gOperatorPwd, stored);
}

TEST_F(PasswordChangeTest, AConfirmationThatDiffersIsRefusedAndKeepsTheTexts)
{
    auto window = changeWindow();
    LogoControls c(*window);
    c.txtNewPwd->setText(QStringLiteral("abc"));
    c.txtPwdConfirm->setText(QStringLiteral("ABC"));
    ScriptedMessages messages;
    window->cmdSave_Click();
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("ECM510") });
    EXPECT_EQ(window->Mode(), QStringLiteral("修改密码"));
    EXPECT_EQ(c.txtNewPwd->text(), QStringLiteral("abc"));
    EXPECT_EQ(c.txtPwdConfirm->text(), QStringLiteral("ABC"));
    EXPECT_EQ(storedPassword(QStringLiteral("LIB1")), storedBefore);
    // Cancel goes back with the old password still typed.
    window->cmdCancel_Click();
    EXPECT_EQ(window->Mode(), QStringLiteral("登录"));
    EXPECT_EQ(c.txtPwd->text(), QStringLiteral("lib1pw"));
    EXPECT_EQ(c.cboUser->currentText(), QStringLiteral("lib1"));
    EXPECT_EQ(c.txtNewPwd->text(), QString());
    EXPECT_EQ(c.txtPwdConfirm->text(), QString());
    EXPECT_EQ(storedPassword(QStringLiteral("LIB1")), storedBefore);
}

TEST_F(PasswordChangeTest, EmptyNewPasswordsStoreAnEmptyPassword)
{
    auto window = changeWindow();
    LogoControls c(*window);
    ScriptedMessages messages;
    window->cmdSave_Click();
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("I成功修改登录口令！") });
    EXPECT_TRUE(VerifyPassword(QString(), storedPassword(QStringLiteral("LIB1"))));
    EXPECT_EQ(c.txtPwd->text(), QString());
    window->cmdLogin_Click();
    EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
}

TEST_F(PasswordChangeTest, AFailedUpdateIsReportedAndRolledBack)
{
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("CREATE TRIGGER no_password_change BEFORE UPDATE ON lib_worker "
                                                   "BEGIN SELECT RAISE(ABORT, 'password changes are blocked'); END")),
        QString());
    auto window = changeWindow();
    LogoControls c(*window);
    c.txtNewPwd->setText(QStringLiteral("secret"));
    c.txtPwdConfirm->setText(QStringLiteral("secret"));
    ScriptedMessages messages;
    window->cmdSave_Click();
    EXPECT_EQ(messages.argumentCodes(), QStringList { QStringLiteral("ECM012") });
    EXPECT_EQ(window->Mode(), QStringLiteral("修改密码"));
    EXPECT_EQ(c.txtNewPwd->text(), QStringLiteral("secret"));
    EXPECT_EQ(storedPassword(QStringLiteral("LIB1")), storedBefore);
    // The failed statement is logged with its value masked: no password or hash in the log, the
    // buffer or a box.
    const QString log = TodaysLogLines().join(u'\n');
    EXPECT_TRUE(log.contains(QLatin1String("UPDATE lib_worker SET password='******' WHERE wkr_no='LIB1'")))
        << log.toStdString();
    for (const QString& text : { log, gErrSql, messages.texts().join(u'\n') }) {
        EXPECT_FALSE(text.contains(QLatin1String("pbkdf2"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("secret"), Qt::CaseInsensitive)) << text.toStdString();
    }
    // No transaction is left open: the next statement commits on its own.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DROP TRIGGER no_password_change")), QString());
    window->cmdSave_Click();
    EXPECT_TRUE(VerifyPassword(QStringLiteral("secret"), storedPassword(QStringLiteral("LIB1"))));
}

TEST_F(PasswordChangeTest, ChangingTheCurrentOperatorsPasswordRenewsTheStoredHash)
{
    auto login = loginWindow(QStringLiteral("LIB1"), QStringLiteral("lib1pw"));
    login->cmdLogin_Click();
    ASSERT_EQ(gOperator, QStringLiteral("LIB1"));
    auto window = changeWindow();
    LogoControls c(*window);
    c.txtNewPwd->setText(QStringLiteral("again"));
    c.txtPwdConfirm->setText(QStringLiteral("again"));
    ScriptedMessages messages;
    window->cmdSave_Click();
    EXPECT_EQ(gOperatorPwd, storedPassword(QStringLiteral("LIB1")));
}

TEST_F(PasswordChangeTest, F1RunsTheLinkAndEnterInTheConfirmationSaves)
{
    auto window = loginWindow(QStringLiteral("LIB1"), QStringLiteral("lib1pw"));
    LogoControls c(*window);
    ScriptedMessages messages;
    QTest::keyClick(c.txtPwd, Qt::Key_F1);
    ASSERT_EQ(window->Mode(), QStringLiteral("修改密码"));
    QTest::keyClicks(c.txtNewPwd, QStringLiteral("pw2"));
    QTest::keyClicks(c.txtPwdConfirm, QStringLiteral("pw2"));
    QTest::keyClick(c.txtPwdConfirm, Qt::Key_Return);
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("I成功修改登录口令！") });
    EXPECT_EQ(window->Mode(), QStringLiteral("登录"));
    EXPECT_EQ(c.txtPwd->text(), QStringLiteral("pw2"));
}

namespace {

// LIB1, checked by the window, is deleted, given another password or disabled by another workstation
// before the new password is saved.
struct PasswordRace
{
    const char* name;
    const char* other;
    const char* message;
};

void PrintTo(const PasswordRace& race, std::ostream* os)
{
    *os << race.name;
}

class PasswordChangeRaceTest : public ShellTest,
                               public ::testing::WithParamInterface<std::tuple<PasswordRace, TestBackend>>
{
protected:
    // On the server in a database whose setting takes plain passwords, as the upgrade's
    // race needs one.
    PasswordChangeRaceTest()
        : ShellTest(std::get<1>(GetParam()), { QStringLiteral("ostrel.plain_passwords = 'accept'") })
    {
    }
    void SetUp() override
    {
        ShellTest::SetUp();
        if (IsSkipped())
            return;
        startProgram();
        addOperator(QStringLiteral("LIB1"), QStringLiteral("lib1pw"));
        grant(QStringLiteral("LIB1"), QStringLiteral("6000"));
        allowWorkstation(QStringLiteral("LIB1"), GetComputerNameText(), QStringLiteral("A01"));
        SetMainWindowOpener([] { return true; });
    }
    const PasswordRace& race() const { return std::get<0>(GetParam()); }
    QStringList worker() { return StoredRows(database, QStringLiteral("lib_worker"), QStringLiteral("wkr_no='LIB1'")); }
};

const PasswordRace kRaces[] = {
    { "Deleted", "DELETE FROM lib_worker WHERE wkr_no='LIB1'", "用户“LIB1”已被其他工作站删除" },
    { "PasswordChanged", "UPDATE lib_worker SET password='OTHER' WHERE wkr_no='LIB1'", "用户“LIB1”已被其他工作站修改" },
    { "Disabled", "UPDATE lib_worker SET wkr_flag='0' WHERE wkr_no='LIB1'", "用户“LIB1”已被其他工作站修改" },
};

} // namespace

// The password is written only while the operator is stored as the check found it: nothing is written
// for one deleted meanwhile (the update would find no row and report success), nor over a password or
// a flag changed meanwhile, even when that change is still open as the save begins; the login checks
// the operator again.
TEST_P(PasswordChangeRaceTest, APasswordIsWrittenOnlyOverTheOneChecked)
{
    auto window = loginWindow(QStringLiteral("lib1"), QStringLiteral("lib1pw"));
    window->lblUpdate_Click();
    ASSERT_EQ(window->Mode(), QStringLiteral("修改密码"));
    LogoControls c(*window);
    c.txtNewPwd->setText(QStringLiteral("neu"));
    c.txtPwdConfirm->setText(QStringLiteral("neu"));
    // The other workstation's change is still open when the operator saves: the save waits for the
    // operator's row and checks it again once the change is committed.
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ QString::fromUtf8(race().other) })) << other.lastError().toStdString();
    const QStringList left
        = StoredRows(other.connection(), QStringLiteral("lib_worker"), QStringLiteral("wkr_no='LIB1'"));
    ScriptedMessages messages;
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { window->cmdSave_Click(); }));
    EXPECT_EQ(messages.texts(), QStringList { QString::fromUtf8(race().message) });
    EXPECT_EQ(worker(), left) << "nothing is written";
    EXPECT_EQ(window->Mode(), QStringLiteral("登录"));
}

// The login's upgrade of a plain password stored by an older tool writes the hash only over that plain
// password. The other workstation's change is still open when the operator clicks 登录: the check reads the
// plain password as committed, the upgrade waits for the operator's row, and once the change is committed
// it finds the row deleted or changed, writes nothing, says so and in the day's log, and refuses the
// login: a plain password serves only the login that replaces it, and the operator checked is no longer
// the one stored.
TEST_P(PasswordChangeRaceTest, TheUpgradeOfAPlainPasswordWritesOnlyOverIt)
{
    execute(QStringLiteral("UPDATE lib_worker SET password='lib1pw' WHERE wkr_no='LIB1'"));
    auto window = loginWindow(QStringLiteral("lib1"), QStringLiteral("lib1pw"));
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ QString::fromUtf8(race().other) })) << other.lastError().toStdString();
    const QStringList left
        = StoredRows(other.connection(), QStringLiteral("lib_worker"), QStringLiteral("wkr_no='LIB1'"));
    ScriptedMessages messages;
    EXPECT_TRUE(
        other.commitWhileProgramWaits([&] { QTest::mouseClick(LogoControls(*window).cmdLogin, Qt::LeftButton); }));
    EXPECT_EQ(messages.texts(), QStringList { QString::fromUtf8(race().message) });
    EXPECT_EQ(worker(), left) << "nothing is written over the other workstation's change";
    EXPECT_NE(gOperator, QStringLiteral("LIB1"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(TodaysLogLines().join(u'\n').contains(
        QStringLiteral("用户LIB1的口令未能改存为散列值：已被其他工作站删除或修改")))
        << TodaysLogLines().join(u'\n').toStdString();
}

OSTREL_BOTH_BACKENDS_OF_CASES(
    PasswordChangeRaceTest, ::testing::ValuesIn(kRaces), [](const PasswordRace& race) { return race.name; });
