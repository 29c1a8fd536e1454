/*
 * Checks the interim loader of the MARC index parameters by its return value, the error record,
 * the prompts and the day's log. The parameterised tests run on each backend: they change tables
 * through the program's own connection and then call the loader, so the fixture has to connect
 * first. The last test hands the loader to the program's start and sees, through a replaced exit
 * handler and the logo window's mode, whether the login is reached or the start ends.
 */
#include "app/InterimMarcIndexParams.h"
#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"
#include "shell/frmSysLogo.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QApplication>

#include <vector>

#include <gtest/gtest.h>

namespace {

void execute(const QString& sql)
{
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << " " << gErrDesc.toStdString();
}

class InterimMarcIndexParamsTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // The base set-up can skip or fail, and its return does not stop this one, so without the
        // check a database that is not ready would be used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    }
};

} // namespace

TEST_P(InterimMarcIndexParamsTest, ANewDatabaseLoads)
{
    execute(QStringLiteral("INSERT INTO marc_idx_para (use_type, marc_type_id, marc_idx_grp, marc_idx_grp_name, "
                           "stopword_flag, marc_field) VALUES ('0', '0', '01', '题名', 1, '200a,200e')"));
    execute(QStringLiteral("INSERT INTO title_field (marc_type_id, serial, marc_field) VALUES ('0', 1, '200a')"));
    EXPECT_EQ(LoadInterimMarcIndexParams(), 0) << gErrDesc.toStdString();
    EXPECT_TRUE(TodaysLogLines().isEmpty());
}

TEST_P(InterimMarcIndexParamsTest, ThreeStopwordRowsAreEnoughAndTwoAreLogged)
{
    execute(QStringLiteral("DELETE FROM stopword WHERE stopword_type = 4"));
    EXPECT_EQ(LoadInterimMarcIndexParams(), 0);
    execute(QStringLiteral("DELETE FROM stopword WHERE stopword_type = 3"));
    EXPECT_EQ(LoadInterimMarcIndexParams(), -1);
    const QStringList log = TodaysLogLines();
    // One line in all shows that the first load, with only type 4 gone, logged nothing.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(
        LogEntryText(log[0]), QStringLiteral("初始化MARC索引参数出错，请代码管理员检查marc_idx_para数据是否正确。"));
}

TEST_P(InterimMarcIndexParamsTest, AFailedSelectFailsWithoutAMessageOrALogEntry)
{
    for (const char* table : { "title_field", "marc_idx_para" }) {
        SCOPED_TRACE(table);
        execute(QStringLiteral("DROP TABLE ") + QString::fromLatin1(table));
        ScriptedMessages messages;
        EXPECT_EQ(LoadInterimMarcIndexParams(), -1);
        EXPECT_EQ(gErrKind, ErrKind::Select);
        EXPECT_EQ(messages.count(), 0);
        EXPECT_TRUE(TodaysLogLines().isEmpty());
        // The error record would otherwise carry Select into the next pass, where the check of
        // gErrKind could pass on the old value.
        ClearErrorRecord();
    }
}

OSTREL_BOTH_BACKENDS(InterimMarcIndexParamsTest);

// The program's start with the loader it is given: a fresh database reaches the login, a damaged
// stopword table ends the start.
TEST(ProgramStart, TheInterimLoaderDecidesTheMarcStep)
{
    for (bool damaged : { false, true }) {
        SCOPED_TRACE(damaged);
        TestDatabase database;
        ASSERT_TRUE(database.connectProgram());
        if (damaged)
            execute(QStringLiteral("DELETE FROM stopword WHERE stopword_type > 2"));
        std::vector<int> exits;
        SetExitHandler([&](int code) { exits.push_back(code); });
        SetMarcIndexParamsLoader(LoadInterimMarcIndexParams);
        ScriptedMessages messages;
        Main();
        EXPECT_EQ(messages.arguments(),
            damaged ? QStringList { QStringLiteral("系统初始化出错，启动失败！") } : QStringList {});
        EXPECT_EQ(exits, damaged ? std::vector<int> { 0 } : std::vector<int> {});
        QList<frmSysLogo*> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* logo = qobject_cast<frmSysLogo*>(w))
                windows << logo;
        }
        EXPECT_EQ(windows.size(), 1);
        // Deleting the windows here lets the next pass count its own from zero.
        for (frmSysLogo* logo : windows) {
            EXPECT_EQ(logo->Mode(), damaged ? QString() : QStringLiteral("登录"));
            delete logo;
        }
        SetMarcIndexParamsLoader({});
        // The handler set above refers to exits, which ends with this pass, so it must be replaced
        // before the scope closes.
        SetExitHandler([](int) { ADD_FAILURE() << "the program ended outside a test"; });
    }
}
