// The three tools open from the main window's menu as modal dialogs, the rebuild tool only with its
// right, and each opening is a fresh window.
#include "marctools/MarcJobRun.h"
#include "marctools/MarcToolWindows.h"
#include "marctools/frmRebuiltMarc.h"

#include "commands/MenuDispatch.h"
#include "shell/WindowRegistry.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

namespace {

// Each test logs a user in, then drives the menu through launch(), which opens, inspects and
// closes one modal window per call, so nothing is left open for the next step.
class MarcToolLaunch : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterMarcToolWindows();
    }
    // Runs the menu command and returns the title of the modal window it showed ("" for none),
    // after closing that window.
    QString launch(const QString& menuKey, const std::function<void(QWidget*)>& inside = {})
    {
        QString title;
        // Queued before the dispatch because a modal dialog holds that call in its own event loop;
        // the zero timer fires inside that loop, where the window is active and can be closed.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                title = w->windowTitle();
                if (inside)
                    inside(w);
                // Closing ends the dialog's loop and lets the dispatch below return; without it
                // the test would hang there. The callback has to run first, while the window is
                // still open.
                w->close();
            }
        });
        DispatchMenuCommand(mainWindow(), menuKey);
        // When the command is refused and no dialog runs, the timer may still be pending. It fires
        // here, finds no modal window and leaves the title empty, while the locals it captured by
        // reference still exist.
        QApplication::processEvents();
        return title;
    }
};

TEST_F(MarcToolLaunch, TheMenuOpensEachToolAndTheRebuildToolNeedsItsRight)
{
    ScriptedMessages messages;
    logIn(QStringLiteral("LIB1"));
    EXPECT_EQ(launch(QStringLiteral("L31")), QString());
    EXPECT_EQ(messages.codes(), QStringList { QStringLiteral("ECM504") });
    EXPECT_EQ(launch(QStringLiteral("L32")), QStringLiteral("MARC字段转换"));
    EXPECT_EQ(launch(QStringLiteral("L33")), QStringLiteral("MARC字段增删"));

    logIn(QStringLiteral("LIB2"), { QStringLiteral("6006") });
    EXPECT_EQ(launch(QStringLiteral("L31")), QStringLiteral("MARC索引重组"));
    // Still the single ECM504 from LIB1's refused L31: right 6006 opened the tool without another
    // message.
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(MarcToolLaunch, TheFileToolsOpenFromTheMenuAndTheImportNeedsItsRight)
{
    ScriptedMessages messages;
    logIn(QStringLiteral("LIB1"));
    EXPECT_EQ(launch(QStringLiteral("L34")), QStringLiteral("MARC子字段导出"));
    EXPECT_EQ(launch(QStringLiteral("L36")), QStringLiteral("MARC文件字段导出"));
    EXPECT_EQ(launch(QStringLiteral("L38")), QString());
    EXPECT_EQ(messages.codes(), QStringList { QStringLiteral("ECM504") });

    logIn(QStringLiteral("LIB2"), { QStringLiteral("6009") });
    bool importOff = false;
    EXPECT_EQ(launch(QStringLiteral("L38"),
                  [&](QWidget* w) { importOff = !w->findChild<QWidget*>(QStringLiteral("cmdImport"))->isEnabled(); }),
        QStringLiteral("三种MARC标准导入程序"));
    // Starts false, so it also fails if the window never opened and the callback did not run.
    EXPECT_TRUE(importOff);
}

TEST_F(MarcToolLaunch, TheListsStartEmptyAtEveryOpening)
{
    ScriptedMessages messages;
    logIn(QStringLiteral("ROOT"));
    // Starts at -1 so that a second launch that shows no window cannot pass for an empty list.
    int entries = -1;
    launch(QStringLiteral("L33"),
        [](QWidget* w) { static_cast<frmRebuiltMarc*>(w)->lstMarcFieldDel->addItem(QStringLiteral("200")); });
    launch(QStringLiteral("L33"),
        [&](QWidget* w) { entries = static_cast<frmRebuiltMarc*>(w)->lstMarcFieldDel->count(); });
    EXPECT_EQ(entries, 0);
}

// A tool's run goes with its window: opened and closed again and again, the tools leave nothing behind.
TEST_F(MarcToolLaunch, EachToolsRunGoesWithItsWindow)
{
    ScriptedMessages messages;
    logIn(QStringLiteral("ROOT"));
    for (const QString key : { "L31", "L32", "L33", "L34", "L36", "L38" }) {
        QPointer<QWidget> window;
        QPointer<MarcJobRun> run;
        // Kept apart from the pointers, which end up null both for a destroyed window and for one
        // that never opened.
        bool opened = false;
        launch(key, [&](QWidget* w) {
            window = w;
            run = w->findChild<MarcJobRun*>();
            opened = !run.isNull();
        });
        // Carries out pending deleteLater() calls now, so the null checks below don't depend on a
        // later return to an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(opened) << key.toStdString() << ": a window with its run";
        EXPECT_TRUE(window.isNull()) << key.toStdString() << ": the window is gone once closed";
        EXPECT_TRUE(run.isNull()) << key.toStdString() << ": its run with it";
    }
    // ROOT is given no rights explicitly, yet L31 and L38, refused to LIB1, open without a
    // message.
    EXPECT_EQ(messages.count(), 0);
}

} // namespace
