// The program's start as main() wires it: a fresh database reaches the login, a damaged stopword
// table ends the start with the initialisation failure.
#include "app/ProgramWiring.h"
#include "commands/frmFindText.h"
#include "core/LibDb.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"
#include "shell/WindowRegistry.h"
#include "shell/frmSysLogo.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QApplication>

#include <vector>

#include <gtest/gtest.h>

TEST(ProgramStart, TheMarcIndexParametersDecideTheLastStep)
{
    // The sound database runs first, then the damaged one, each on a fresh database with its own
    // list of exits.
    for (bool damaged : { false, true }) {
        SCOPED_TRACE(damaged);
        TestDatabase database;
        ASSERT_TRUE(database.connectProgram());
        if (damaged) {
            // Removes only the stopword rows with a type above 2; the helper returns an empty
            // string when the statement succeeded.
            ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DELETE FROM stopword WHERE stopword_type > 2")), QString());
        }
        std::vector<int> exits;
        // Must be set before the start runs, so that the failing start is recorded as exit code 1
        // instead of reaching the handler left from before.
        SetExitHandler([&](int code) { exits.push_back(code); });
        WireProgram();
        ScriptedMessages messages;
        Main();
        EXPECT_EQ(messages.arguments(),
                  damaged ? QStringList {QStringLiteral("系统初始化出错，启动失败！")} : QStringList {});
        EXPECT_EQ(exits, damaged ? std::vector<int> { 1 } : std::vector<int> {});
        QList<frmSysLogo*> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* logo = qobject_cast<frmSysLogo*>(w))
                windows << logo;
        }
        // One logo window exists in both cases. Its mode tells them apart: it is set only when the
        // start got as far as the login.
        EXPECT_EQ(windows.size(), 1);
        for (frmSysLogo* logo : windows) {
            EXPECT_EQ(logo->Mode(), damaged ? QString() : QStringLiteral("登录"));
            // Deleted here so that the next pass counts only its own window.
            delete logo;
        }
        SetMarcIndexParamsLoader({});
        // The recording handler refers to a list local to this pass, so it is replaced before the
        // list goes.
        SetExitHandler([](int) { ADD_FAILURE() << "the program ended outside a test"; });
    }
}

// Wiring alone is enough for the command to work; neither the start nor a login is run.
TEST(ProgramStart, TheMainMenuFindCommandOpensTheFindDialog)
{
    WireProgram();
    QWidget owner;
    owner.show();
    EXPECT_TRUE(RunMenuCommand(QStringLiteral("mnuFindText"), &owner));
    frmFindText* dialog = frmFindText::instance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parentWidget(), &owner);
    ClearWindowRegistry();
    SetMainWindowCommandSteps({});
    SetMarcIndexParamsLoader({});
}
