/*
 * Starts the whole program inside a test, logs in by keyboard and offers mouse and keyboard
 * actions on its windows. A fresh database goes through start(), which prepares it and then calls
 * logIn(); a database named by the program folder goes to logIn() directly. The hooks and the
 * window registry are global, and the destructor resets them, so only one program may live at a
 * time. Failures are recorded as test failures and main() stays nullptr when no main window
 * appears.
 */
#include "ByHandSupport.h"

#include "app/ProgramWiring.h"
#include "core/LibDb.h"
#include "core/PasswordHash.h"
#include "locations/LocationTree.h"
#include "maintenance/frmSysTool.h"
#include "maintenance/frmTableOptimize.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/NavigationTree.h"
#include "platform/widgets/SideBar.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"
#include "shell/frmSysLogo.h"

#include "support/GridActions.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Counts only a visible window, so a login window that is merely hidden gives nullptr.
frmSysLogo* loginWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* logo = qobject_cast<frmSysLogo*>(w); logo && logo->isVisible())
            return logo;
    return nullptr;
}

// Types into whatever has the focus, so the login window must be active, and Return on the
// operator's id must move the focus to the password box before the next call.
void typeAndEnter(const QString& text)
{
    TypeText(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

} // namespace

ProgramByHand::ProgramByHand(const std::function<void(TestDatabase&)>& beforeStart)
    : ProgramByHand(TestBackend::Sqlite, beforeStart)
{
}

ProgramByHand::ProgramByHand(TestBackend backend, const std::function<void(TestDatabase&)>& beforeStart)
    : database(std::in_place, backend)
{
    start(beforeStart);
}

ProgramByHand::ProgramByHand(TestDatabase::OwnDatabase own, const std::function<void(TestDatabase&)>& beforeStart)
    : database(std::in_place, own)
{
    start(beforeStart);
}

// Leaves `database` empty and skips start(), so no operator is inserted and `who` must already
// exist there.
ProgramByHand::ProgramByHand(FolderDatabase, const LoginAs& who)
{
    logIn(who);
}

// The order matters: the insert needs the connection, beforeStart may build on both, and the login
// needs the ROOT row. The password is stored hashed, while logIn() types the plain "pw".
void ProgramByHand::start(const std::function<void(TestDatabase&)>& beforeStart)
{
    EXPECT_TRUE(database->ok()) << database->error().toStdString();
    EXPECT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    EXPECT_EQ(
        LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code1, code2, wkr_flag) "
                                      "VALUES ('ROOT', %1, '系统管理员', '6', '1', '1')")
                           .arg(QuoteSqlText(HashPassword(QStringLiteral("pw"))))),
        0);
    // Calling an empty std::function would throw, and the default argument is empty.
    if (beforeStart)
        beforeStart(*database);
    logIn(LoginAs {});
}

void ProgramByHand::logIn(const LoginAs& who)
{
    // Installed before Main() so that an exit asked for during the start is recorded in `exits`
    // too.
    SetExitHandler([this](int code) { exits.push_back(code); });
    WireProgram();
    Main();

    frmSysLogo* logo = loginWindow();
    if (!logo) {
        ADD_FAILURE() << "no login window";
        return;
    }
    logo->activateWindow();
    // Without an active window there is no focus widget to receive the keys.
    EXPECT_TRUE(QTest::qWaitForWindowActive(logo));
    typeAndEnter(who.id);
    if (!who.wrongPasswordFirst.isEmpty()) {
        // Counted beforehand, because the refusal is proved by a new box while the login window
        // stays and no main window appears.
        const qsizetype boxesBefore = messages.shown().size();
        typeAndEnter(who.wrongPasswordFirst);
        EXPECT_EQ(MainForm(), nullptr) << "a wrong password was taken";
        EXPECT_EQ(loginWindow(), logo) << "the refusal closed the login window";
        EXPECT_GT(messages.shown().size(), boxesBefore) << "the refusal showed no box";
        auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!box) {
            ADD_FAILURE() << "no password box has the focus after the refusal";
            return;
        }
        // Replaces the content instead of adding to it, so remains of the wrong password cannot
        // spoil the right one.
        TypeInto(box, who.password);
        QTest::keyClick(box, Qt::Key_Return);
    } else {
        typeAndEnter(who.password);
    }
    m_main = MainForm();
    if (!m_main) {
        ADD_FAILURE() << "no main window";
        return;
    }
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_main));
}

// The windows go first, then the registry and hooks they may rely on. The exit handler captured
// this object, so it must be replaced before the object is gone; the new one turns a late exit
// into a test failure.
ProgramByHand::~ProgramByHand()
{
    delete m_main;
    // A login window left open by a failed login would take the next program's keys.
    if (frmSysLogo* logo = loginWindow())
        delete logo;
    ClearWindowRegistry();
    SetMarcIndexParamsLoader({});
    SetMainWindowOpener({});
    SetReleaseNotesOpener({});
    SetExitHandler([](int) { ADD_FAILURE() << "the program ended outside a test"; });
}

// Needs a logged-in program, as it goes through MainForm().
void ClickToolbarButton(const QString& key)
{
    QTest::mouseClick(MainForm()->tbToolbar->widgetForItem(key), Qt::LeftButton);
}

// Reads row 0, column 0 only, so the select should single out one value. A failing select is
// recorded but does not stop the test.
QString StoredValue(const QString& sql)
{
    ResultShape result;
    EXPECT_EQ(LIB_DB_Select(sql, result), 0) << gErrDesc.toStdString();
    return result.text(0, 0);
}

void ClickTreeNode(LocationTree* tree, const QString& key)
{
    QTreeWidgetItem* node = tree->node(key);
    ASSERT_NE(node, nullptr) << key.toStdString();
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

void TypeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    TypeText(box, text);
}

// The timer is armed before the clicks because a modal tool keeps the double click from returning;
// `act` runs inside the tool's event loop. `act` receives nullptr when the active modal window is
// no QDialog, so it must check. The click on cmdExit then ends the loop.
void OpenSysTool(frmSysTool* panel, const QString& caption, const std::function<void(QDialog*)>& act)
{
    QList<QListWidgetItem*> found = panel->lstSysTool->findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << caption.toStdString();
    QWidget* sheet = panel->lstSysTool->viewport();
    const QPoint at = panel->lstSysTool->visualItemRect(found[0]).center();
    bool acted = false;
    QTimer::singleShot(0, [&] {
        acted = true;
        QDialog* tool = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        act(tool);
        if (tool)
            QTest::mouseClick(tool->findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
    });
    QTest::mouseClick(sheet, Qt::LeftButton, {}, at);
    QTest::mouseDClick(sheet, Qt::LeftButton, {}, at);
    // `acted` stays false when no event loop ran during the clicks, which means no tool came up.
    EXPECT_TRUE(acted) << caption.toStdString() << " did not open";
}

QStringList AnalyseTablesByHand(frmSysTool* panel, ScriptedMessages& messages)
{
    QStringList analysed;
    OpenSysTool(panel, QStringLiteral("物理表优化"), [&](QDialog* tool) {
        auto* statistics = qobject_cast<frmTableOptimize*>(tool);
        ASSERT_NE(statistics, nullptr);
        // Connected before the start button is clicked, so no table is missed; tables reported as
        // not ok are left out of the result.
        QObject::connect(statistics, &frmTableOptimize::tableAnalysed, [&](const QString& table, bool ok) {
            if (ok)
                analysed << table;
        });
        messages.answer(PromptAnswer::Ok);
        QTest::mouseClick(statistics->cmdBegin, Qt::LeftButton);
    });
    return analysed;
}
