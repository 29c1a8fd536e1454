// What docs/postgresql.md says a workstation's role reaches, checked against a real server: the page's
// grants given to a role of the test's own as the page gives them, then each statement the page says the
// role may run, and each it says the role may not.
#include "PageBlocks.h"

#include "core/LibDb.h"
#include "platform/db/Connection.h"
#include "shell/OperatorLogin.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QRandomGenerator>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString kPage = QStringLiteral(OSTREL_CHECKOUT "/docs/postgresql.md");

// A login role made by the page's own createuser line, dropped at the end with what it was granted.
struct PageRole
{
    QString name = QStringLiteral("ostrel_rp_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    ~PageRole()
    {
        db::ConnectInfo admin;
        admin.dsn = TestPostgresUri();
        QString error;
        if (auto conn = db::Connection::open(admin, &error))
            conn->execScript(QStringLiteral("DROP ROLE IF EXISTS %1").arg(name));
    }
};

// The statements of a block, one a line.
QStringList statements(const PageBlock& block)
{
    QStringList lines = block.lines;
    lines.removeAll(QString());
    return lines;
}

} // namespace

TEST(WorkstationRolePage, TheRoleReachesWhatThePageSaysAndNoMore)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    PageRole role; // dropped after the database, which holds its rights
    const auto database = TestDatabase::postgresWithSettings({});
    ASSERT_TRUE(database->ok()) << database->error().toStdString();
    const QString name = QUrl(database->connectInfo().dsn).path().mid(1);
    const QList<QPair<QString, QString>> names { { QStringLiteral("library"), name },
        { QStringLiteral("librarian"), TestOwnerRole() }, { QStringLiteral("desk"), role.name } };

    // The page's grants, as written: the role made by createuser (its password asked twice), the rights
    // given by the owner.
    const QList<PageBlock> grants = BlocksUnder(FencedBlocks(kPage), QStringLiteral("A workstation's role"));
    ASSERT_FALSE(grants.isEmpty());
    ASSERT_TRUE(grants[0].lines.join(u'\n').contains(QLatin1String("GRANT"))) << "the page's first block grants";
    QStringList grantLines;
    for (const QString& line : grants[0].lines)
        grantLines << WithNames(line, names);
    const ShellRun granted = RunShellLines(grantLines, QDir::tempPath(), TestServerEnvironment(), "Pw-1234\nPw-1234\n");
    ASSERT_TRUE(granted.finished && granted.exitCode == 0) << granted.output.toStdString();

    const QList<PageBlock> reach
        = BlocksUnder(FencedBlocks(kPage), QStringLiteral("What a workstation's role reaches beyond the program"));
    ASSERT_EQ(reach.size(), 2) << "the statements the role may run, and those it may not";
    db::ConnectInfo asRole;
    asRole.dsn = UriAsRole(database->connectInfo().dsn, role.name);
    QString error;
    auto conn = db::Connection::open(asRole, &error);
    ASSERT_TRUE(conn) << error.toStdString();
    for (const QString& statement : statements(reach[0])) {
        SCOPED_TRACE(statement.toStdString());
        ASSERT_TRUE(conn->begin());
        EXPECT_TRUE(conn->exec(WithNames(statement, names).chopped(1))) << conn->lastError().toStdString();
        conn->rollback();
    }
    for (const QString& statement : statements(reach[1])) {
        SCOPED_TRACE(statement.toStdString());
        ASSERT_TRUE(conn->begin());
        EXPECT_FALSE(conn->exec(WithNames(statement, names).chopped(1)));
        EXPECT_EQ(db::oraCodeOf(conn->lastError()), 1031) << conn->lastError().toStdString();
        conn->rollback();
    }
}

// The page's setting for plain passwords, made as the page makes it by the administrator, is the one the login
// takes; the same name set by the workstations' role for itself is not.
TEST(WorkstationRolePage, ThePlainPasswordSettingIsTheAdministratorsAlone)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    const auto database = TestDatabase::postgresWithSettings({});
    ASSERT_TRUE(database->ok()) << database->error().toStdString();
    const QString name = QUrl(database->connectInfo().dsn).path().mid(1);
    const QList<PageBlock> blocks = BlocksUnder(FencedBlocks(kPage), QStringLiteral("Passwords other clients store"));
    ASSERT_EQ(blocks.size(), 1);
    QStringList lines;
    for (const QString& line : blocks[0].lines)
        lines << WithNames(
            line, { { QStringLiteral("library"), name }, { QStringLiteral("librarian"), TestOwnerRole() } });

    ASSERT_TRUE(database->startProgram());
    // The role may set the name for its own session (a default for itself the server refuses it).
    ASSERT_GE(LIB_DB_Execute(QStringLiteral("SET ostrel.plain_passwords = 'accept'"), 0), 0) << gErrDesc.toStdString();
    EXPECT_EQ(PlainPasswordsAccepted(), 0);

    const ShellRun run = RunShellLines(lines, QDir::tempPath(), TestServerEnvironment());
    ASSERT_TRUE(run.finished && run.exitCode == 0) << run.output.toStdString();
    EXPECT_EQ(PlainPasswordsAccepted(), 1);
}
