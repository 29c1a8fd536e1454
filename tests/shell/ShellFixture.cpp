/*
 * Resets the program's global hooks and session around each shell test, and gives the tests short
 * ways to store operators and fill a login window. SetUp runs first, then startProgram connects,
 * and only then can the helpers that run SQL work, as they use the program's own connection.
 * Windows are found through the application's list, so those opened by the program are cleared
 * too.
 */
#include "ShellFixture.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "shell/OperatorLogin.h"
#include "shell/ShellHooks.h"

#include <QApplication>

// A lookup yields null when the window has no child of that name and type. The window owns the
// controls, so this object must not outlive it.
LogoControls::LogoControls(frmSysLogo& window)
    : cboUser(window.findChild<QComboBox*>(QStringLiteral("cboUser")))
    , txtPwd(window.findChild<QLineEdit*>(QStringLiteral("txtPwd")))
    , txtNewPwd(window.findChild<QLineEdit*>(QStringLiteral("txtNewPwd")))
    , txtPwdConfirm(window.findChild<QLineEdit*>(QStringLiteral("txtPwdConfirm")))
    , cmdLogin(window.findChild<QPushButton*>(QStringLiteral("cmdLogin")))
    , lblStatus(window.findChild<QLabel*>(QStringLiteral("lblStatus")))
    , m_window(window)
{
}

bool LogoControls::focused(QWidget* control) const
{
    // focusWidget() answers even while the window is not the active one, where hasFocus() would be
    // false.
    QWidget* focus = m_window.focusWidget();
    auto* combo = qobject_cast<QComboBox*>(control);
    return focus == control || (combo && focus == combo->lineEdit());
}

void ShellTest::SetUp()
{
    // The skip returns from this function only, so a derived SetUp must test IsSkipped() before it
    // goes on.
    if (database.backend() == TestBackend::Postgres && TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    SetExitHandler([this](int code) { exits.push_back(code); });
    SetMarcIndexParamsLoader({});
    SetMainWindowOpener({});
    SetReleaseNotesOpener({});
    MakeSessionCurrent(OperatorSessionData());
    gDialogOK = false;
}

void ShellTest::TearDown()
{
    DeleteLoginWindows();
    SetMarcIndexParamsLoader({});
    SetMainWindowOpener({});
    SetReleaseNotesOpener({});
    // The handler from SetUp holds a pointer to this fixture, so it is replaced before the fixture
    // is destroyed.
    SetExitHandler([](int) { ADD_FAILURE() << "the program ended outside a test"; });
}

void ShellTest::startProgram()
{
    ASSERT_TRUE(database.startProgram()) << gErrDesc.toStdString();
}

void ShellTest::execute(const QString& sql)
{
    // A failed ASSERT leaves only this helper; the calling test runs on, marked as failed.
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << " " << gErrDesc.toStdString();
}

void ShellTest::addOperator(const QString& id, const QString& password, const QString& flag, const QString& code2)
{
    // A single arg() call fills all six places in one pass, so a value that itself contains "%2"
    // stays as it is.
    execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, wkr_tele, wkr_email, code2, wkr_flag) "
                           "VALUES (%1, %2, %3, '0571-1234', %4, %5, %6)")
                .arg(QuoteSqlText(id), QuoteSqlText(HashPassword(password)), QuoteSqlText(QStringLiteral("操作员")),
                    QuoteSqlText(id.toLower() + QStringLiteral("@library.example")), QuoteSqlText(code2),
                    QuoteSqlText(flag)));
}

void ShellTest::grant(const QString& id, const QString& right)
{
    execute(QStringLiteral("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES (%1, %2)")
                .arg(QuoteSqlText(right), QuoteSqlText(id)));
}

void ShellTest::allowWorkstation(const QString& id, const QString& computer, const QString& location)
{
    execute(QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES (%1, %2, NULL)")
                .arg(QuoteSqlText(location), QuoteSqlText(computer)));
    execute(QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES (%1, %2)")
                .arg(QuoteSqlText(id), QuoteSqlText(computer)));
}

QString ShellTest::storedPassword(const QString& id)
{
    ResultShape rs;
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(
        LIB_DB_Select(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = ") + QuoteSqlText(id), rs), 0);
    return rs.text(0, 0);
}

std::unique_ptr<frmSysLogo> ShellTest::loginWindow(const QString& id, const QString& password)
{
    auto window = std::make_unique<frmSysLogo>();
    window->show();
    window->SetMode(QStringLiteral("登录"));
    LogoControls c(*window);
    c.cboUser->setEditText(id);
    c.txtPwd->setText(password);
    return window;
}

QList<frmSysLogo*> LoginWindows()
{
    QList<frmSysLogo*> windows;
    // Hidden windows are listed as well as visible ones.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* logo = qobject_cast<frmSysLogo*>(w))
            windows << logo;
    }
    return windows;
}

void DeleteLoginWindows()
{
    // The loop runs over a separate list, so deleting is harmless to it. A window still held by a
    // unique_ptr would be deleted twice.
    for (frmSysLogo* w : LoginWindows())
        delete w;
}
