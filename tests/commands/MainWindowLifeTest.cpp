// The main window's life: what its load sets up, its view switches, help, About, the re-login and
// the close with its question.
#include "MainWindowFixture.h"

#include "commands/MenuDispatch.h"
#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "core/SysEnvironment.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/SideBar.h"
#include "shell/ShellHooks.h"
#include "shell/frmSysLogo.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace {

QString programFolder()
{
    // The expected add-in paths append "addins" and "themes" directly to this value, so it has to
    // end with a separator.
    return gPaths.value(PathIndex::Program);
}

QString storedStyleId()
{
    // The "-" default makes a style id that was never written show up in a comparison, apart from
    // one stored as an empty text.
    return GetSetting(ApplicationTitle(), QStringLiteral("Settings"), QStringLiteral("StyleID"), QStringLiteral("-"));
}

// Plays the operator at the modal login window once it is up.
void atLoginWindow(std::function<void(frmSysLogo&)> act)
{
    // Call this before the command that opens the login window: that command blocks in the modal
    // loop, and the zero timer fires inside it. A failed assertion leaves only this lambda, so act
    // is skipped but the test goes on.
    QTimer::singleShot(0, [act] {
        auto* logo = qobject_cast<frmSysLogo*>(QApplication::activeModalWidget());
        ASSERT_NE(logo, nullptr) << "no modal login window";
        act(*logo);
    });
}

void typeLogin(frmSysLogo& logo, const QString& id, const QString& password)
{
    logo.findChild<QComboBox*>(QStringLiteral("cboUser"))->setEditText(id);
    logo.findChild<QLineEdit*>(QStringLiteral("txtPwd"))->setText(password);
}

void addRoot()
{
    // The row holds the hash, while the tests type the plain "rootpw". A failure here ends only
    // this helper, not the calling test.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code2, wkr_flag) "
                                            "VALUES ('ROOT', %1, '系统管理员', '1', '1')")
                                 .arg(QuoteSqlText(HashPassword(QStringLiteral("rootpw"))))),
        0);
}

} // namespace

TEST_F(MainWindowTest, TheFirstLoginOpensTheMainWindowMaximised)
{
    addRoot();
    // The login reaches the main window through this global hook. It is emptied again right after
    // the login, so that later tests do not open a window through it.
    SetMainWindowOpener(ShowMainForm);
    auto* logo = new frmSysLogo;
    logo->setAttribute(Qt::WA_DeleteOnClose);
    logo->show();
    logo->SetMode(QStringLiteral("登录"));
    typeLogin(*logo, QStringLiteral("ROOT"), QStringLiteral("rootpw"));
    ScriptedMessages messages;
    logo->cmdLogin_Click();
    SetMainWindowOpener({});
    // This window is not the fixture's own: it deletes itself on close, so only a guarded pointer
    // can be read afterwards.
    QPointer<frmMain> main = MainForm();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->isMaximized());
    EXPECT_TRUE(main->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(main->StatusPanelText(), QStringLiteral("图书馆 - ROOT"));
    EXPECT_EQ(main->ActiveModuleKey(), QStringLiteral("Nothing"));
    EXPECT_EQ(messages.count(), 0);
    // The answer is queued before close() because closing asks the exit question; up to here no
    // message may have appeared.
    messages.answer(PromptAnswer::Ok);
    main->close();
    // Delete-on-close only posts a deferred delete, and no event loop runs here to carry it out,
    // so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull()) << "the closed main window is deleted";
    EXPECT_EQ(MainForm(), nullptr);
}

TEST_F(MainWindowTest, TheLoadedWindowShowsItsAreasTheEmptyToolbarAndTheOperator)
{
    frmMain& main = openMainWindow();
    EXPECT_EQ(MainForm(), &main);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Varnel文献信息服务系统Ostrel3.5 - 系统管理"));
    EXPECT_TRUE(main.bolUnload);
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("Nothing"));
    EXPECT_EQ(main.ActiveChildForm(), nullptr);
    EXPECT_TRUE(main.cmdBar->isVisible());
    EXPECT_TRUE(main.tbBlack->isVisible());
    EXPECT_FALSE(main.tbToolbar->isVisible());
    EXPECT_TRUE(main.picMainLeft->isVisible());
    // At 15 twips to the pixel (1440 per inch, 96 pixels per inch) 2850 twips make 190 pixels. It
    // is a lower bound because long captions may widen the pane.
    EXPECT_GE(main.picMainLeft->width(), 190) << "2850 twips, or as wide as the longest caption needs";
    EXPECT_TRUE(main.sbStatusBar->isVisible());
    EXPECT_EQ(main.StatusPanelText(), QStringLiteral("图书馆 - LIB1"));
    for (const char* key : { "mnuViewToolbar", "mnuViewStatusBar", "mnuViewExplorer" })
        EXPECT_TRUE(main.cmdBar->item(QString::fromLatin1(key))->isChecked()) << key;
    EXPECT_EQ(main.sbLeft->groupCount(), 3);
    // The whole list is compared, so the order counts too: add-ins are loaded before their init
    // shortcuts run, and themes come last. No ApplyTheme follows, since the record offers no
    // installed themes.
    EXPECT_EQ(addins->calls,
        (QStringList { QStringLiteral("LoadAddins frmMain addin.xml %1addins").arg(programFolder()),
            QStringLiteral("RunAddinInitShortcuts"),
            QStringLiteral("LoadThemes 9 theme.xml %1themes").arg(programFolder()) }));
}

TEST_F(MainWindowTest, TheStoredThemeOrElseTheFirstInstalledIsAppliedAndItsIdWrittenAtExit)
{
    // The second row has a stored theme but none installed: nothing is applied, yet "Blue" is
    // written back rather than replaced by the default. In the third row nothing is stored, so the
    // first installed theme is both applied and written.
    struct Case
    {
        QStringList installed;
        QString stored; // empty: never stored
        QString applied; // empty: none
        QString written;
    } cases[] = {
        { {}, QString(), QString(), QStringLiteral("DefaultTheme") },
        { {}, QStringLiteral("Blue"), QString(), QStringLiteral("Blue") },
        { { QStringLiteral("Blue"), QStringLiteral("Green") }, QString(), QStringLiteral("Blue"),
            QStringLiteral("Blue") },
        { { QStringLiteral("Blue"), QStringLiteral("Green") }, QStringLiteral("Green"), QStringLiteral("Green"),
            QStringLiteral("Green") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed.join(u',').toStdString() + " / " + c.stored.toStdString());
        SaveSetting(ApplicationTitle(), QStringLiteral("Settings"), QStringLiteral("StyleID"), c.stored);
        // Saving an empty text still leaves a key behind, so the key is removed to get the state
        // of a program that never stored a theme.
        if (c.stored.isEmpty())
            QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ostrel"), ApplicationTitle())
                .remove(QStringLiteral("Settings/StyleID"));
        // The record is shared by all rounds; without the clear, the ApplyTheme of an earlier
        // round would be counted in this one. The themes must be set before the window opens,
        // because its load asks for them.
        addins->calls.clear();
        addins->installedThemes = c.installed;
        frmMain& main = openMainWindow();
        EXPECT_EQ(addins->calls.filter(QStringLiteral("ApplyTheme")),
            c.applied.isEmpty() ? QStringList() : QStringList { QStringLiteral("ApplyTheme ") + c.applied });
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        EXPECT_TRUE(main.close());
        EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("QCM000") });
        EXPECT_EQ(storedStyleId(), c.written);
        // Only the tail is compared, since the calls made while loading come before it. The
        // assemblies are released before removed add-ins are purged, and the collections go last.
        EXPECT_EQ(addins->calls.mid(addins->calls.size() - 3),
            (QStringList { QStringLiteral("ReleaseAddinAssemblies"), QStringLiteral("PurgeRemovedAddins"),
                QStringLiteral("ReleaseCollections") }));
    }
}

TEST_F(MainWindowTest, CancellingTheExitQuestionLeavesEveryWindowAndTheSessionAsTheyWere)
{
    registerModule(QStringLiteral("BaseCode"));
    frmMain& main = openMainWindow();
    main.OpenModule(QStringLiteral("BaseCode"));
    QDialog tool;
    tool.show();
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Cancel);
    DispatchMenuCommand(main, QStringLiteral("mnuExit"));
    EXPECT_EQ(messages.arguments(), QStringList { QStringLiteral("QCM000") });
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(module(QStringLiteral("BaseCode"))->isOpen());
    EXPECT_TRUE(tool.isVisible());
    EXPECT_EQ(gOperator, QStringLiteral("LIB1"));
    // No release call means that the shutdown had not begun when the question was cancelled.
    EXPECT_TRUE(addins->calls.filter(QStringLiteral("Release")).isEmpty());
}

TEST_F(MainWindowTest, AModuleWindowThatKeepsItsChangesKeepsTheProgramOpenUntilItLetsGo)
{
    registerModule(QStringLiteral("BaseCode"));
    frmMain& main = openMainWindow();
    main.OpenModule(QStringLiteral("BaseCode"));
    ModuleWindow::SetButtonEnabled(QStringLiteral("Cancel"), true); // the operator changed a row
    QDialog tool;
    tool.show();
    ScriptedMessages messages;
    // The answers are used in the order of the questions: Ok to leaving the program (QCM000), then
    // Cancel to the module window's unsaved changes (WCM003).
    messages.answer({ PromptAnswer::Ok, PromptAnswer::Cancel });
    DispatchMenuCommand(main, QStringLiteral("mnuExit"));
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM000"), QStringLiteral("WCM003") }));
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(module(QStringLiteral("BaseCode"))->isOpen());
    // The refusal stays readable in bolUnload, which is how the module window tells the main
    // window that it may not go.
    EXPECT_FALSE(main.bolUnload);
    EXPECT_TRUE(addins->calls.filter(QStringLiteral("Release")).isEmpty());

    // Clears the messages already shown, so that the next comparison sees just the two questions
    // of the second attempt.
    messages.clearShown();
    messages.answer({ PromptAnswer::Ok, PromptAnswer::Ok });
    DispatchMenuCommand(main, QStringLiteral("mnuExit"));
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM000"), QStringLiteral("WCM003") }));
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(module(QStringLiteral("BaseCode"))->isOpen());
    EXPECT_FALSE(tool.isVisible());
    // The filter matches by substring: ReleaseAddinAssemblies and ReleaseCollections make two,
    // while PurgeRemovedAddins does not contain the word.
    EXPECT_EQ(addins->calls.filter(QStringLiteral("Release")).size(), 2);
    EXPECT_TRUE(exits.empty()) << "the program ends when its last window has closed";
}

TEST_F(MainWindowTest, TheWindowMenuSwitchesTheToolbarTheStatusBarAndTheNavigationPane)
{
    frmMain& main = openMainWindow();
    struct Case
    {
        const char* key;
        QWidget* area;
    } cases[] = {
        { "mnuViewToolbar", main.tbBlack },
        { "mnuViewStatusBar", main.sbStatusBar },
        { "mnuViewExplorer", main.picMainLeft },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CommandItem* item = main.cmdBar->item(QString::fromLatin1(c.key));
        item->click();
        EXPECT_FALSE(item->isChecked());
        EXPECT_FALSE(c.area->isVisible());
        EXPECT_TRUE(main.cmdBar->isVisible()) << "the menu bar stays";
        item->click();
        EXPECT_TRUE(item->isChecked());
        EXPECT_TRUE(c.area->isVisible());
    }
}

TEST_F(MainWindowTest, TheWindowNeverGetsSmallerThan4000By2000Twips)
{
    frmMain& main = openMainWindow();
    main.showNormal();
    main.resize(100, 50);
    // At 15 twips to the pixel 4000 / 15 = 266.7 and 2000 / 15 = 133.3. Both are rounded up, to
    // 267 and 134, so the window never falls below the limit in twips.
    EXPECT_EQ(main.size(), QSize(267, 134));
}

TEST_F(MainWindowTest, HelpContentsSaysThereIsNoHelpAndAboutShowsTheAboutLayout)
{
    frmMain& main = openMainWindow();
    ScriptedMessages messages;
    DispatchMenuCommand(main, QStringLiteral("mnuHelpContents"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("无法显示帮助目录，该工程没有相关联的帮助。"));
    EXPECT_EQ(messages.last().title, main.windowTitle());
    EXPECT_EQ(messages.last().icon, PromptIcon::Information);

    DispatchMenuCommand(main, QStringLiteral("mnuHelpAbout"));
    QList<frmSysLogo*> abouts = main.findChildren<frmSysLogo*>();
    ASSERT_EQ(abouts.size(), 1);
    EXPECT_EQ(abouts[0]->Mode(), QStringLiteral("关于"));
    EXPECT_TRUE(abouts[0]->isVisible());
    // About is not modal, so the dispatch has returned while the window is still open and the test
    // can inspect it and close it itself.
    EXPECT_FALSE(abouts[0]->isModal());
    abouts[0]->close();
}

TEST_F(MainWindowTest, AReLoginRenewsTheSessionAndTheStatusBarButKeepsTheModuleWindow)
{
    addRoot();
    registerModule(QStringLiteral("BaseCode"));
    frmMain& main = openMainWindow();
    main.OpenModule(QStringLiteral("BaseCode"));
    ScriptedMessages messages;
    QString status;
    bool reLogin = false;
    // Scheduled before the dispatch, which does not return until the login window is done. Label
    // and flag are copied out here, while that window is certain to exist.
    atLoginWindow([&](frmSysLogo& logo) {
        status = logo.findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
        reLogin = logo.m_bReLogin;
        EXPECT_EQ(logo.Mode(), QStringLiteral("登录"));
        // The id is typed in lower case, yet the session ends up with "ROOT" as stored in the
        // table.
        typeLogin(logo, QStringLiteral("root"), QStringLiteral("rootpw"));
        logo.cmdLogin_Click();
    });
    DispatchMenuCommand(main, QStringLiteral("mnuLogin"));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(reLogin);
    EXPECT_EQ(status, QStringLiteral("用户重新登录"));
    EXPECT_EQ(gOperator, QStringLiteral("ROOT"));
    EXPECT_EQ(main.StatusPanelText(), QStringLiteral("图书馆 - ROOT"));
    EXPECT_TRUE(module(QStringLiteral("BaseCode"))->isOpen());
    // A count of 1 shows that the module window was kept as it was and not loaded again for the
    // new operator.
    EXPECT_EQ(module(QStringLiteral("BaseCode"))->loads, 1);
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("BaseCode"));
    EXPECT_TRUE(exits.empty());

    // A refused attempt, then the exit link: the session and the status bar stay.
    messages.answer(PromptAnswer::Ok);
    atLoginWindow([&](frmSysLogo& logo) {
        typeLogin(logo, QStringLiteral("root"), QStringLiteral("wrong"));
        logo.cmdLogin_Click();
        logo.lblExit_Click();
    });
    DispatchMenuCommand(main, QStringLiteral("mnuLogin"));
    // ECM502 comes from the wrong password and leaves the login window open; QCM501 is the
    // question of the exit link clicked after it.
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("ECM502"), QStringLiteral("QCM501") }));
    EXPECT_EQ(gOperator, QStringLiteral("ROOT"));
    EXPECT_EQ(main.StatusPanelText(), QStringLiteral("图书馆 - ROOT"));
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(exits.empty()) << "the exit link of a re-login closes only the login window";
}
