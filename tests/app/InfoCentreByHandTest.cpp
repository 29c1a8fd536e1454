// A librarian reads the release notes of the program from the help menu, and the messages from the
// tool menu.
#include "ByHandSupport.h"
#include "core/SysEnvironment.h"
#include "infocentre/frmLastUpdating.h"
#include "infocentre/frmNewsManager.h"
#include "platform/widgets/CommandBar.h"
#include "shell/frmMain.h"
#include "shell/frmSysLogo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

TEST(InfoCentreByHand, TheHelpMenuShowsTheReleaseNotesOfThisProgram)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    const QString folder = gPaths.value(PathIndex::Program) + QStringLiteral("Update/系统管理");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The notes must be on disk before the menu command, because the watch reads the grid the
    // first time it finds the window modal.
    QFile notes(folder + QStringLiteral("/2026-12.xml"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    // The 发布时间 value becomes the text of a top-level row in the grid and the item's subject starts
    // a row under it, which is why the test expects the date first and the subject second.
    notes.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><notes><properties>"
                               "<property name=\"数字签名\" value=\"qz.ostrel.sys\"/>"
                               "<property name=\"发布时间\" value=\"2026-12-01\"/></properties>"
                               "<item subject=\"读者类型可以复制\" catalog=\"新增\"/></notes>")
                    .toUtf8());
    notes.close();

    QStringList seen;
    // The timer has to run before the menu command: a modal window can hold that call in its own
    // event loop until it closes, and only something already scheduled can then look at the window
    // and close it.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* window = qobject_cast<frmLastUpdating*>(QApplication::activeModalWidget());
        if (!window)
            return;
        // Stopping first keeps a later tick from adding the same rows twice, and an inactive timer
        // is the sign the wait below looks for.
        watch.stop();
        QTreeWidget* grid = window->vsUpdating;
        for (int i = 0; i < grid->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = grid->topLevelItem(i);
            seen << group->text(0);
            for (int j = 0; j < group->childCount(); ++j)
                seen << group->child(j)->text(1).section(u'\n', 0, 0);
        }
        window->close();
    });
    watch.start();
    ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, QStringLiteral("mnuLastUpdating"), MenuHand::Mouse));
    // A guard against a hang, not a pace: the window comes up however long a loaded machine takes.
    (void)QTest::qWaitFor([&watch] { return !watch.isActive(); }, 60000); // what was seen is checked below
    // If the window never came, the timer is still running here and seen is empty, so the
    // comparison below fails.
    watch.stop();
    EXPECT_EQ(seen, (QStringList { "2026-12-01", "读者类型可以复制" }));
}

// A librarian opens the message manager from the tool menu, reads a stored message and asks for new
// ones: no channel is set in this system.
TEST(InfoCentreByHand, TheToolMenuOpensTheMessageManager)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    const QString folder = gPaths.value(PathIndex::Program) + QStringLiteral("InfoCenter/News/m1");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile news(folder + QStringLiteral("/news.xml"));
    ASSERT_TRUE(news.open(QIODevice::WriteOnly));
    news.write(QStringLiteral("<News><NewsID>m1</NewsID><Subject>系统升级</Subject><Content>今晚升级。</Content>"
                              "<NewsType>T</NewsType><IssueTime>2026-12-01 09:00</IssueTime>"
                              "<IssueOrgName>信息中心</IssueOrgName></News>")
                   .toUtf8());
    news.close();

    ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, QStringLiteral("mnuToolNews"), MenuHand::Mouse));
    // No watch is needed here: the command returns with the window still open, and the window is
    // found as a child of the main one.
    auto* window = main->findChild<frmNewsManager*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("消息管理器"));
    ASSERT_EQ(window->lvTree->topLevelItemCount(), 1);
    EXPECT_EQ(window->lvTree->topLevelItem(0)->text(0), QStringLiteral("系统升级"));
    // The text is there without a click on the row, so opening the window already shows a message.
    EXPECT_EQ(window->txtNews->toPlainText(), QStringLiteral("今晚升级。"));

    QTest::mouseClick(
        window->tbStandard->widgetForAction(window->toolbarAction(QStringLiteral("Check"))), Qt::LeftButton);
    EXPECT_EQ(program.messages.texts(), QStringList { QStringLiteral("没有设定消息频道！") });
    EXPECT_TRUE(window->picProcess->isHidden());
    window->close();
}

// Escape closes the message manager and the About window, as it closes every other tool window,
// wherever the focus stands in them.
TEST(InfoCentreByHand, EscapeClosesTheMessageManagerAndTheAboutWindow)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);

    ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, QStringLiteral("mnuToolNews"), MenuHand::Mouse));
    // The window may delete itself on closing; the guarded pointer then turns null, and the last
    // check takes either null or hidden as closed.
    QPointer<frmNewsManager> news = main->findChild<frmNewsManager*>();
    ASSERT_NE(news, nullptr);
    // QApplication::focusWidget gives null while no window of the program is active, so the window
    // must be active before the key is sent.
    news->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(news));
    news->lvTree->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(!news || !news->isVisible());

    ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, QStringLiteral("mnuHelpAbout"), MenuHand::Mouse));
    QPointer<frmSysLogo> about = main->findChild<frmSysLogo*>();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    // The About window may have no child with the focus, and then the key goes to the window
    // itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about.data(), Qt::Key_Escape);
    EXPECT_TRUE(!about || !about->isVisible());
}
