/*
 * These tests put a real login window on the screen and check its layouts, its answers to keys,
 * links and focus changes, and a complete login typed by key. SetMode takes the Chinese caption of
 * a layout and decides which named controls are visible; visibleControls reads that back as a
 * sorted list of names, to be compared with the lists below. Messages go to a ScriptedMessages
 * object, which gives the prepared answers and records what was asked, while openers set by a test
 * take the place of the main window and the release notes. Tests that depend on focus first wait
 * until their window is active, since the focus widget is not settled before that.
 */
#include "ShellFixture.h"

#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "core/WindowHelpers.h"
#include "shell/IdBoxKeys.h"
#include "shell/OperatorLogin.h"
#include "shell/ProgramInfo.h"
#include "shell/ShellHooks.h"
#include "support/GridActions.h"
#include "support/GridActions.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <functional>

namespace {

// The names of the controls each layout shows, beyond the picture, its border and the status line.
const QStringList kLoginControls = { "lblUpdate", "lblExit", "lblUser", "cboUser", "lblPwd", "txtPwd", "cmdLogin" };
// The user and password boxes are missing here on purpose: this layout hides them, yet their text
// must survive the change, as EachLayoutShowsItsControls checks.
const QStringList kPasswordChangeControls
    = { "lblNewPwd", "txtNewPwd", "lblPwdConfirm", "txtPwdConfirm", "cmdSave", "cmdCancel" };
// The window has five labels named lblAbout, but the name stands here once because visibleControls
// drops repeated names.
const QStringList kAboutControls
    = { "lblAbout", "lblModule", "lblVersion", "lblRights", "lblIssue", "lblViewUpdate" }; // no home page set
// These stay visible in each layout, even for a mode text the window does not know, so the tests
// add them to the list they expect.
const QStringList kAlwaysShown = { "imgLogo", "shpBorder", "lblStatus" };

// The named controls of the window that are visible.
QStringList visibleControls(frmSysLogo& window)
{
    // A child counts as visible only while its window is shown, so a test has to call show() first
    // or the list comes back empty. Looking at direct children alone keeps out the inner parts of
    // controls, such as the line edit inside the cboUser box.
    QStringList names;
    for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isVisible() && !names.contains(w->objectName()))
            names << w->objectName();
    }
    // findChildren returns the controls in the order of the window's child list; sorting both
    // sides makes the comparison independent of it.
    names.sort();
    return names;
}

// Works on a copy taken by value, so the shared constant lists keep their order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

class LoginWindowTest : public ShellTest
{
};

// Catches the web addresses the program opens.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // QDesktopServices calls the receiver by method name, so "open" must stay a slot with this
    // exact name and a QUrl parameter. The handlers hold for the whole process, not just for the
    // window under test.
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    // Without this the process-wide handlers would stay registered for an object that is gone.
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

// The revision is padded with zeros to four digits but not cut: 27 becomes 0027, while 12345 keeps
// its five digits.
TEST(ProgramInfo, TheVersionHasAFourDigitRevision)
{
    EXPECT_EQ(FormatProgramVersion(3, 5, 0), QStringLiteral("3.5.0000"));
    EXPECT_EQ(FormatProgramVersion(3, 5, 27), QStringLiteral("3.5.0027"));
    EXPECT_EQ(FormatProgramVersion(10, 0, 12345), QStringLiteral("10.0.12345"));
}

TEST_F(LoginWindowTest, AfterLoadingOnlyThePictureItsBorderAndTheStatusLineShow)
{
    // No SetMode call comes before the checks: a new window has an empty mode and shows none of
    // the three layouts.
    frmSysLogo window;
    window.show();
    EXPECT_EQ(visibleControls(window), sorted(kAlwaysShown));
    EXPECT_EQ(window.Mode(), QString());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ostrel3.5登录 - 系统管理"));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    // The window is exactly as large as its picture, the border goes round it and the status line
    // sits at the bottom, right-aligned, 50 twips off the edges.
    auto* picture = window.findChild<QLabel*>(QStringLiteral("imgLogo"));
    EXPECT_EQ(picture->pos(), QPoint(0, 0));
    EXPECT_EQ(window.size(), picture->pixmap().size());
    EXPECT_EQ(window.findChild<QFrame*>(QStringLiteral("shpBorder"))->geometry(), window.rect());
    // The geometry of shpBorder does not prove that a line is drawn, so the window is painted into
    // an image and one pixel of the top edge and one of the right edge are tested for black.
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(window.width() / 2, 0), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(window.width() - 1, window.height() / 2), QColor(Qt::black));
    LogoControls c(window);
    window.ShowStatus(QStringLiteral("连接数据库..."));
    EXPECT_EQ(c.status(), QStringLiteral("连接数据库..."));
    // At 15 twips to the pixel, 50 twips are 3.33 and give 3 whole pixels. QRect::bottom() and
    // right() name the last pixel inside the rectangle, hence the 1 added to get the edge itself.
    EXPECT_EQ(c.lblStatus->geometry().bottom() + 1, window.height() - 3);
    EXPECT_EQ(c.lblStatus->geometry().right() + 1, window.width() - 3);
    EXPECT_TRUE(c.lblStatus->alignment() & Qt::AlignRight);
}

TEST_F(LoginWindowTest, EachLayoutShowsItsControls)
{
    frmSysLogo window;
    window.show();
    // One window goes through all rows in turn, so a layout must also hide what the layout before
    // it showed. The last row is an unknown mode, which leaves just the permanent controls.
    const struct
    {
        QString mode;
        QStringList controls;
    } cases[] = {
        { QStringLiteral("登录"), kLoginControls },
        { QStringLiteral("修改密码"), kPasswordChangeControls },
        { QStringLiteral("关于"), kAboutControls },
        { QStringLiteral("anything else"), {} },
    };
    LogoControls c(window);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode.toStdString());
        // The boxes are filled again before each change of mode, so that each row proves the same
        // rule: SetMode empties the two new-password boxes and leaves the user and the old
        // password alone.
        c.cboUser->setEditText(QStringLiteral("LIB1"));
        c.txtPwd->setText(QStringLiteral("pw"));
        c.txtNewPwd->setText(QStringLiteral("new"));
        c.txtPwdConfirm->setText(QStringLiteral("new"));
        window.SetMode(k.mode);
        EXPECT_EQ(visibleControls(window), sorted(kAlwaysShown + k.controls));
        EXPECT_EQ(c.txtNewPwd->text(), QString());
        EXPECT_EQ(c.txtPwdConfirm->text(), QString());
        EXPECT_EQ(c.cboUser->currentText(), QStringLiteral("LIB1"));
        EXPECT_EQ(c.txtPwd->text(), QStringLiteral("pw"));
    }
}

TEST_F(LoginWindowTest, TheAboutLayoutShowsTheProgramsValues)
{
    frmSysLogo window;
    window.SetMode(QStringLiteral("关于"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblModule"))->text(), ApplicationTitle());
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("3.5.0000"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblIssue"))->text(), QStringLiteral("2008-01-01"));
    // The five caption labels share one name and are collected in child order, so the expected
    // list fixes their order as well as their texts. The window need not be shown for this, as
    // only texts are read.
    QStringList captions;
    for (QLabel* label : window.findChildren<QLabel*>(QStringLiteral("lblAbout")))
        captions << label->text();
    EXPECT_EQ(captions,
        (QStringList { QStringLiteral("模块名称："), QStringLiteral("版本信息："), QStringLiteral("技术支持："),
            QStringLiteral("版权声明："), QStringLiteral("模块发布：") }));
}

TEST_F(LoginWindowTest, TheExitLinkAsksAndEndsTheProgramOnlyAtTheFirstLogin)
{
    // Each pass builds its own window, but exits belongs to the fixture and must be emptied, or
    // the 0 recorded by the first login would still be there in the second pass.
    for (bool reLogin : { false, true }) {
        SCOPED_TRACE(reLogin);
        exits.clear();
        auto window = loginWindow(QStringLiteral("LIB1"), QStringLiteral("pw"));
        window->m_bReLogin = reLogin;
        LogoControls c(*window);
        ScriptedMessages messages;
        // The first click is answered with Cancel and must change nothing: window open, id kept,
        // no exit. The second is answered with Ok and closes the window.
        messages.answer({ PromptAnswer::Cancel, PromptAnswer::Ok });
        window->lblExit_Click();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(c.cboUser->currentText(), QStringLiteral("LIB1"));
        EXPECT_TRUE(exits.empty());
        window->lblExit_Click();
        EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM501"), QStringLiteral("QCM501") }));
        EXPECT_FALSE(window->isVisible());
        // At the first login an Ok ends the program with exit code 0; with m_bReLogin set it
        // closes the window and the program goes on.
        EXPECT_EQ(exits, reLogin ? std::vector<int> {} : std::vector<int> { 0 });
    }
}

TEST_F(LoginWindowTest, F1InTheAboutLayoutRunsThePasswordChangeLink)
{
    frmSysLogo window;
    window.show();
    window.SetMode(QStringLiteral("关于"));
    ScriptedMessages messages;
    // No name or password has been typed, so the password-change link stops at this message, and
    // the message is the proof that F1 reached it.
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("请输入正确的名称以及口令！") });
    // Escape closes the About layout, and only that one: the login has no Cancel to stand for.
    window.SetMode(QStringLiteral("登录"));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    window.SetMode(QStringLiteral("关于"));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// Escape in the password-change layout is its 取消: back to the login, the new password boxes emptied,
// the window open; Enter on its focused 取消 does the same, never 保存.
TEST_F(LoginWindowTest, EscapeAndEnterOnCancelLeaveThePasswordChangeForTheLogin)
{
    frmSysLogo window;
    window.show();
    LogoControls c(window);
    ScriptedMessages messages;
    // Each key starts from the same state, a password-change layout with both new boxes filled, so
    // that the empty box afterwards is the work of the key and not left over from the run before.
    const auto backToLogin = [&](const std::function<void()>& key) {
        window.SetMode(QStringLiteral("修改密码"));
        c.txtNewPwd->setText(QStringLiteral("NEW"));
        c.txtPwdConfirm->setText(QStringLiteral("NEW"));
        c.txtNewPwd->setFocus();
        key();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(visibleControls(window), sorted(kAlwaysShown + kLoginControls));
        EXPECT_EQ(c.txtNewPwd->text(), QString());
    };
    // Escape goes to the widget that has the focus, as a real key would; the window itself takes
    // it when the program has no focus widget.
    backToLogin(
        [&] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape); });
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    ASSERT_NE(cancel, nullptr);
    // The key function runs after backToLogin has put the focus in txtNewPwd, so it must move the
    // focus to cmdCancel itself before it presses Enter.
    backToLogin([&] {
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
    });
    EXPECT_TRUE(messages.arguments().isEmpty()) << "保存 was never pressed";
}

TEST_F(LoginWindowTest, TheAboutWindowClosesWhenItLosesTheFocusButNotForItsReleaseNotes)
{
    // A second window of the same program, there to take the focus away from the About window.
    QWidget other;
    other.show();
    frmSysLogo about;
    about.SetMode(QStringLiteral("关于"));
    about.show();
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));

    QString signature, loadPath;
    QWidget* parent = nullptr;
    bool stayedOpen = false;
    // This opener takes the place of the release notes. Waiting for the notes window to become
    // active runs the event loop, so the About window learns of its lost focus while the opener is
    // still running. That is why stayedOpen is read in here, before the notes window goes away.
    SetReleaseNotesOpener([&](const QString& s, const QString& path, QWidget* p) {
        signature = s;
        loadPath = path;
        parent = p;
        QWidget notes;
        notes.show();
        notes.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&notes));
        stayedOpen = about.isVisible();
    });
    about.lblViewUpdate_Click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(signature, QStringLiteral("qz.ostrel.sys"));
    EXPECT_EQ(loadPath, gPaths[PathIndex::Program] + QStringLiteral("Update/系统管理"));
    EXPECT_EQ(parent, &about);

    // The exception holds just while the release notes open: once the About window is active
    // again, losing the focus to an ordinary window closes it.
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(about.isVisible());
}

TEST_F(LoginWindowTest, TheLoginLayoutDoesNotCloseOnFocusLossAndTheLinksWithoutTargetsDoNothing)
{
    QWidget other;
    other.show();
    auto window = loginWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->lblViewUpdate_Click(); // no release-notes window yet
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(window->isVisible());
}

// The support address is the home page of the user's settings; without one no link shows.
TEST_F(LoginWindowTest, TheSupportLinkOpensTheHomePageOfTheSettingsAndIsAbsentWithoutOne)
{
    UrlCatcher catcher;
    // Each window below is made after the address has been written, so it starts with the setting
    // already in place.
    const auto setHome = [](const QString& address) {
        SaveSetting(ApplicationTitle(), QStringLiteral("Settings"), QStringLiteral("HomePage"), address);
    };
    setHome(QStringLiteral("https://library.example.net/start"));
    {
        frmSysLogo window;
        window.SetMode(QStringLiteral("关于"));
        window.show();
        auto* link = window.findChild<QLabel*>(QStringLiteral("lblWebPage"));
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->isVisible());
        EXPECT_EQ(link->text(), QStringLiteral("https://library.example.net/start"));
        QTest::mouseClick(link, Qt::LeftButton);
        // This one opened address is the base for the count further down, which must still be 1
        // after the other two settings.
        ASSERT_EQ(catcher.opened.size(), 1);
        EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("https://library.example.net/start")));
    }
    // Neither an empty setting nor a file address gives a link. The click handler is also called
    // directly, to show that it opens nothing even when the hidden label is bypassed.
    for (const char* address : { "", "file:///etc/passwd" }) {
        setHome(QString::fromLatin1(address));
        frmSysLogo window;
        window.SetMode(QStringLiteral("关于"));
        window.show();
        auto* link = window.findChild<QLabel*>(QStringLiteral("lblWebPage"));
        EXPECT_FALSE(link->isVisible()) << address;
        window.lblWebPage_Click();
        EXPECT_EQ(catcher.opened.size(), 1) << address;
    }
    // Leaves no home page behind, as kAboutControls counts on its absence.
    setHome(QString());
}

TEST(IdBoxKeys, AnIdTakesAtMostFourCharactersUnlessTypedOverASelection)
{
    // Length is counted without the blanks around the text: " LI " counts as 2 and takes another
    // letter, "LIB1" counts as 4 and does not. Control characters and the full stop pass even when
    // the box is full. Enter looks at the text with its blanks, so four blanks move on to the
    // password while an empty box does not.
    const struct
    {
        QChar typed;
        const char* text;
        bool selection;
        IdBoxKey action;
    } cases[] = {
        { u'a', "LIB", false, IdBoxKey::Pass },
        { u'a', "LIB1", false, IdBoxKey::Swallow },
        { u'a', " LI ", false, IdBoxKey::Pass }, // blanks around the id do not count
        { u'a', "LIB1", true, IdBoxKey::Pass },
        { u'.', "LIB1", false, IdBoxKey::Pass },
        { QChar(8), "LIB1", false, IdBoxKey::Pass },
        { QChar(13), "L", false, IdBoxKey::ToPassword },
        { QChar(13), "", false, IdBoxKey::Pass },
        { QChar(13), "    ", false, IdBoxKey::ToPassword },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " " + QString(k.typed).toStdString());
        EXPECT_EQ(IdBoxKeyAction(k.typed, QString::fromUtf8(k.text), k.selection), k.action);
    }
}

// The real window, driven by keys as the operator types.
TEST_F(LoginWindowTest, TheOperatorTypesIdAndPasswordAndPressesEnter)
{
    startProgram();
    // The operator, the right 6000 and this computer as a workstation are set up before the window
    // is made, so that the login at the end of the test can succeed.
    addOperator(QStringLiteral("LIB1"), QStringLiteral("secret"));
    grant(QStringLiteral("LIB1"), QStringLiteral("6000"));
    allowWorkstation(QStringLiteral("LIB1"), GetComputerNameText(), QStringLiteral("A01"));
    int openings = 0;
    // Counts the openings and returns true for the first alone; the test expects exactly one.
    SetMainWindowOpener([&] { return ++openings == 1; });

    auto window = loginWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    LogoControls c(*window);
    ASSERT_TRUE(c.focused(c.cboUser));
    ScriptedMessages messages;

    // Keys are sent to whichever widget has the focus, not to a named box, so the later steps work
    // only if Enter has really moved the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // Enter in the empty box stays there
    EXPECT_TRUE(c.focused(c.cboUser));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lib12"));
    EXPECT_EQ(c.cboUser->currentText(), QStringLiteral("lib1")); // the fifth character is swallowed
    // Backspace turns "lib1" into "lib"; the 1 then fills the box again, and the full stop arrives
    // as a fifth character.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1."));
    EXPECT_EQ(c.cboUser->currentText(), QStringLiteral("lib1.")); // a full stop always passes
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    EXPECT_EQ(c.cboUser->currentText(), QStringLiteral("x")); // typed over the selection
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    // The rule holds for text that comes without keys: a phrase an input method commits, a paste.
    const struct
    {
        // Such text is taken whole or refused whole, not shortened: "li" plus "b12" would make
        // five and leaves "li", while "l" plus "ib1" makes four and fits. A Chinese character
        // weighs two, so 中文 fills the box with 4 and 中文字 would need 6.
        const char* kept;
        const char* arriving;
        bool pasted;
        const char* shown;
    } arrivals[] = { { "", "lib12", false, "" }, { "", "中文字", false, "" }, { "li", "b12", true, "li" },
        { "", "中文", false, "中文" }, { "", "LIB1", true, "LIB1" }, { "l", "ib1", false, "lib1" } };
    for (const auto& a : arrivals) {
        SCOPED_TRACE(a.arriving);
        c.cboUser->setEditText(QString::fromUtf8(a.kept));
        // Puts the cursor behind the kept text without selecting it, so the new text is added; a
        // selection would be replaced and change the length that counts.
        c.cboUser->lineEdit()->end(false);
        if (a.pasted)
            PasteText(c.cboUser->lineEdit(), QString::fromUtf8(a.arriving));
        else
            CommitFromInputMethod(c.cboUser->lineEdit(), QString::fromUtf8(a.arriving));
        EXPECT_EQ(c.cboUser->currentText(), QString::fromUtf8(a.shown));
    }
    c.cboUser->setEditText(QString());
    // Five keys, but the leading blank does not count, so all of them pass; the login then finds
    // the operator as LIB1.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" lib1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(c.focused(c.txtPwd));

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("wrong"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("ECM502") });
    EXPECT_TRUE(c.focused(c.txtPwd));
    QApplication::processEvents(); // the password box selects its text when it gets the focus
    // Because the rejected text is selected, SECRET replaces it instead of being added to it. The
    // stored password is "secret", so this login also shows that case does not matter.
    EXPECT_TRUE(c.txtPwd->hasSelectedText());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SECRET"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Still the one message of the failed attempt: the successful login adds none.
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(openings, 1);
    EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
    EXPECT_FALSE(window->isVisible());
}

#include "LoginWindowTest.moc"
