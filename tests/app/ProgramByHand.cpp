/*
 * Starts the wired program inside the test process and works it through real mouse and key events.
 * The login helper stores a ROOT worker, sets the exit handler, wires the program, runs its start
 * and types the credentials into the login window. The click helpers then act on the main window,
 * so they need a login that succeeded, while stored values are read over the program's own
 * database connection. The destructor takes the window and the global hooks down again for the
 * next test.
 */
#include "ProgramByHand.h"

#include "app/ProgramWiring.h"
#include "core/LibDb.h"
#include "core/PasswordHash.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/NavigationTree.h"
#include "platform/widgets/SideBar.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"
#include "shell/frmSysLogo.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

frmSysLogo* loginWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* logo = qobject_cast<frmSysLogo*>(w); logo && logo->isVisible())
            return logo;
    return nullptr;
}

// The focus widget is asked for anew for each call, because Return moves on from the user box to
// the password box.
void typeAndEnter(const QString& text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

} // namespace

ProgramByHand::ProgramByHand() = default;

ProgramByHand::~ProgramByHand()
{
    // The window goes first, while the hooks and the exit handler it was opened with are still in
    // place.
    delete MainForm();
    ClearWindowRegistry();
    SetMarcIndexParamsLoader({});
    SetMainWindowOpener({});
    // The handler set at login captures this object, so it must be replaced before the object is
    // gone.
    SetExitHandler([](int) { ADD_FAILURE() << "the program ended outside a test"; });
}

frmMain* ProgramByHand::logInAsRoot()
{
    EXPECT_TRUE(database.connectProgram()) << gErrDesc.toStdString();
    EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code2, wkr_flag) "
                                            "VALUES ('ROOT', %1, '系统管理员', '1', '1')")
                                 .arg(QuoteSqlText(HashPassword(QStringLiteral("pw"))))),
        0);
    SetExitHandler([this](int code) { exits.push_back(code); });
    WireProgram();
    Main();
    frmSysLogo* logo = loginWindow();
    EXPECT_NE(logo, nullptr);
    if (!logo)
        return nullptr;
    // Typing goes to the application's focus widget, which exists only once the window is active.
    logo->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(logo));
    typeAndEnter(QStringLiteral("root"));
    typeAndEnter(QStringLiteral("pw"));
    frmMain* main = MainForm();
    EXPECT_NE(main, nullptr);
    if (main) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
    }
    return main;
}

void ClickNode(NavigationTree* tree, const QString& key)
{
    QTreeWidgetItem* node = tree->node(key);
    ASSERT_NE(node, nullptr) << key.toStdString();
    MainForm()->sbLeft->setCurrentWidget(tree->parentWidget());
    // Lets the newly shown page be laid out; the node's rectangle is read only after that and
    // after scrolling, or the click could miss it.
    QCoreApplication::processEvents();
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

void ClickToolbarButton(const QString& key)
{
    QTest::mouseClick(MainForm()->tbToolbar->widgetForItem(key), Qt::LeftButton);
}

QString StoredValue(const QString& sql)
{
    ResultShape result;
    EXPECT_EQ(LIB_DB_Select(sql, result), 0) << gErrDesc.toStdString();
    return result.text(0, 0);
}
