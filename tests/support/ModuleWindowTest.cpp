/*
 * Brings up the program around a single test and takes it down again, and gives tests an
 * operator's login, toolbar clicks and statements on the program's connection. SetUp goes from
 * database to session to window; the toolbar helpers rely on that window, the SQL helpers on the
 * started program.
 */
#include "support/ModuleWindowTest.h"

#include "commands/MainWindowCommands.h"
#include "core/LibDb.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandItem.h"
#include "shell/AddinFramework.h"
#include "shell/OperatorLogin.h"
#include "shell/ShellHooks.h"
#include "shell/WindowRegistry.h"

#include <QTest>

void ModuleWindowTest::SetUp()
{
    if (database.backend() == TestBackend::Postgres && TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    ASSERT_TRUE(database.startProgram()) << gErrDesc.toStdString();
    // An exit is recorded for the test to check; the handler captures this, so TearDown must
    // replace it.
    SetExitHandler([this](int code) { exits.push_back(code); });
    ClearWindowRegistry();
    InstallMainWindowCommands();
    logIn(QStringLiteral("ROOT"));
    m_main = std::make_unique<frmMain>();
    m_main->Form_Load();
    m_main->resize(1100, 760);
    m_main->show();
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
}

// GoogleTest calls this after a failed or skipped SetUp too, when m_main may still be null. The
// window goes first, while the registry and session it worked with still stand.
void ModuleWindowTest::TearDown()
{
    m_main.reset();
    ClearWindowRegistry();
    SetMainWindowCommandSteps({});
    SetExitHandler([](int) { ADD_FAILURE() << "the program ended outside a test"; });
    MakeSessionCurrent(OperatorSessionData());
}

void LogInTestOperator(const QString& id, const QStringList& rights, const QString& workLocation)
{
    OperatorSessionData session;
    session.operatorId = id;
    session.workLocation = workLocation;
    session.rights.reset(int(rights.size()), 1);
    // Two rights are written at (0, 2) and (0, 3): the index starts at 2 here, while text() in
    // column() counts from 0.
    for (int i = 0; i < rights.size(); ++i)
        session.rights.setCell(0, i + 2, rights[i]);
    MakeSessionCurrent(session);
}

void ModuleWindowTest::logIn(const QString& id, const QStringList& rights, const QString& workLocation)
{
    LogInTestOperator(id, rights, workLocation);
}

bool ModuleWindowTest::enabled(const QString& key) const
{
    // A key without a button counts as not enabled.
    const CommandItem* button = m_main->tbToolbar->item(key);
    return button && button->isEnabled();
}

QStringList ModuleWindowTest::enabledButtons() const
{
    QStringList on;
    for (const char* key : { "New", "Delete", "Save", "Cancel" })
        if (enabled(QString::fromLatin1(key)))
            on << QString::fromLatin1(key);
    return on;
}

void ModuleWindowTest::click(const QString& key)
{
    CommandItem* button = m_main->tbToolbar->item(key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    // A disabled button would swallow the click unnoticed, so the test fails here instead. ASSERT
    // leaves only this function; the caller runs on.
    ASSERT_TRUE(button->isEnabled() && button->isVisible()) << key.toStdString() << " is not offered";
    QTest::mouseClick(m_main->tbToolbar->widgetForItem(key), Qt::LeftButton);
}

void ModuleWindowTest::execute(const QString& sql)
{
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
}

QStringList ModuleWindowTest::column(const QString& sql)
{
    ResultShape result;
    // ASSERT needs a function returning void, so a failed select is reported by EXPECT and the
    // function still returns a list.
    EXPECT_EQ(LIB_DB_Select(sql, result), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
    QStringList values;
    for (int i = 0; i < result.recordCount(); ++i)
        values.append(result.text(0, i));
    return values;
}
