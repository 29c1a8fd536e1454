// The program on a library's shared server beside other roles: what another role creates where it may
// is never run by the program, and a workstation works with a role that holds the rights on the rows
// only, told in the program's words where a tool needs more. PostgreSQL only: the embedded database has
// neither roles nor schemas.
#include "ByHandSupport.h"
#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "locations/LocationPanel.h"
#include "locations/LocationTree.h"
#include "locations/frmLocation.h"
#include "maintenance/TableGroups.h"
#include "maintenance/frmSysTool.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/LibText.h"
#include "shell/frmMain.h"
#include "support/GridActions.h"
#include "support/ServerRole.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A branch and location 01 in it, made in the location editor as the librarian makes them: the save
// grants the location to every system operator.
void makeLocation(frmMain* main)
{
    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemLocation"));
    auto* window = qobject_cast<frmLocation*>(main->ActiveChildForm());
    ASSERT_NE(window, nullptr);
    LocationTree* tree = window->trvLoca;
    ClickTreeNode(tree, QStringLiteral("R"));
    ClickToolbarButton(QStringLiteral("New"));
    auto* label = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(label, nullptr);
    TypeInto(label, QStringLiteral("东区分馆"));
    QTest::keyClick(label, Qt::Key_Return);
    QCoreApplication::processEvents();
    ClickToolbarButton(QStringLiteral("New"));
    TypeInto(window->fraList->txtLocaField[0], QStringLiteral("01"));
    TypeInto(window->fraList->txtLocaField[1], QStringLiteral("东区书库"));
    ClickToolbarButton(QStringLiteral("Save"));
}

} // namespace

// A role that may create in public (as every role may on servers before 15) puts functions there under
// the names the program's SQL calls, each matching the program's arguments better than the system's
// own or the server's built-in, and each leaving a trace when run with the caller's rights. The program
// logs in and saves a location, whose save grants it to the system operators through instr(): the
// system's own functions ran, and none of the role's.
TEST(ServerRolesByHand, FunctionsAnotherRolePutInPublicAreNeverRunByTheProgram)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    ServerRole planter("ostrel_planter_", "NOLOGIN");
    ASSERT_EQ(planter.error(), QString());
    ProgramByHand program(TestDatabase::OwnDatabase {}, [&](TestDatabase& database) {
        // Set up by hand as the server's administrator, who may act as the other role.
        QString error;
        auto admin = db::Connection::open(database.superuserConnectInfo(), &error);
        ASSERT_TRUE(admin) << error.toStdString();
        const QString plant
            = QStringLiteral("GRANT USAGE, CREATE ON SCHEMA public TO %1;"
                             "SET ROLE %1;"
                             "CREATE TABLE public.planted_calls (name text);"
                             "GRANT INSERT ON public.planted_calls TO PUBLIC;"
                             "CREATE FUNCTION public.instr(varchar, varchar) RETURNS integer LANGUAGE sql AS "
                             "$$ INSERT INTO public.planted_calls VALUES ('instr'); SELECT 1 $$;"
                             "CREATE FUNCTION public.nvl(varchar, varchar) RETURNS varchar LANGUAGE sql AS "
                             "$$ INSERT INTO public.planted_calls VALUES ('nvl'); SELECT $1 $$;"
                             "CREATE FUNCTION public.to_number(varchar) RETURNS numeric LANGUAGE sql AS "
                             "$$ INSERT INTO public.planted_calls VALUES ('to_number'); SELECT 0::numeric $$;"
                             "CREATE FUNCTION public.upper(varchar) RETURNS varchar LANGUAGE sql AS "
                             "$$ INSERT INTO public.planted_calls VALUES ('upper'); SELECT $1 $$;"
                             "CREATE FUNCTION public.trim(varchar) RETURNS varchar LANGUAGE sql AS "
                             "$$ INSERT INTO public.planted_calls VALUES ('trim'); SELECT $1 $$;"
                             "RESET ROLE;")
                  .arg(planter.name());
        ASSERT_TRUE(admin->execScript(plant)) << admin->lastError().toStdString();
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, wkr_name, code1, code2, wkr_flag) "
                                                "VALUES ('0002', '流通员', '4', '0', '1')")),
            0);
    });
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);

    makeLocation(main);
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT location_name FROM location_lst WHERE location='01'")),
        QStringLiteral("东区书库"));
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT string_agg(wkr_no, ',' ORDER BY wkr_no) FROM user_location "
                                         "WHERE location='01'")),
        QStringLiteral("ROOT"));
    // The trace is read as the administrator who planted it: the workstations' role the program works as
    // may not read another role's table, nor need it.
    QString error;
    auto admin = db::Connection::open(program.database->superuserConnectInfo(), &error);
    ASSERT_TRUE(admin) << error.toStdString();
    db::RowSet planted;
    ASSERT_TRUE(admin->query(QStringLiteral("SELECT count(*) FROM public.planted_calls"), planted))
        << admin->lastError().toStdString();
    EXPECT_EQ(planted.rows.value(0).value(0).toLongLong(), 0);
    EXPECT_TRUE(program.messages.arguments().isEmpty()) << program.messages.texts().join(u'\n').toStdString();
    EXPECT_TRUE(program.exits.empty());
}

// A workstation's role holds only what the docs grant it: the rights on the rows of the system's tables
// and the use of its schema and functions. The program logs in with it through the login window and
// saves a location; the table optimisation, which only the tables' owner may run on the server, says
// that the role is not their owner and who is, and gathers nothing.
TEST(ServerRolesByHand, AWorkstationsRoleWithRightsOnTheRowsWorksAndIsToldWhatATableOwnerMustDo)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    ServerRole desk("ostrel_desk_", "LOGIN");
    ASSERT_EQ(desk.error(), QString());
    ProgramByHand program(TestDatabase::OwnDatabase {}, [&](TestDatabase& database) {
        auto admin = database.openConnection();
        ASSERT_TRUE(admin);
        ASSERT_TRUE(desk.grantWorkstationRights(*admin)) << desk.error().toStdString();
        ASSERT_TRUE(WriteConfigFile(
            database.folder().path(), QStringLiteral("TEST"), database.connectInfo().dsn, desk.name(), QString()));
        QDir().mkpath(QFileInfo(TableGroupFilePath()).path());
        QFile groups(TableGroupFilePath());
        ASSERT_TRUE(groups.open(QIODevice::WriteOnly));
        groups.write(gbk::encode(QStringLiteral("[缺省]\r\nreader\r\nitem\r\n")));
    });
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT current_user")), desk.name());

    makeLocation(main);
    EXPECT_EQ(
        StoredValue(QStringLiteral("SELECT wkr_no FROM user_location WHERE location='01'")), QStringLiteral("ROOT"));
    EXPECT_TRUE(program.messages.arguments().isEmpty()) << program.messages.texts().join(u'\n').toStdString();

    ClickSideBarNode(main->tvTools, QStringLiteral("OtherTools"));
    auto* panel = qobject_cast<frmSysTool*>(main->ActiveChildForm());
    ASSERT_NE(panel, nullptr);
    const QStringList analysed = AnalyseTablesByHand(panel, program.messages);
    EXPECT_TRUE(analysed.isEmpty()) << analysed.join(u' ').toStdString();
    ASSERT_EQ(program.messages.count(), 2); // the question, then what the role lacks
    const QString told = program.messages.texts().last();
    EXPECT_TRUE(told.contains(desk.name())) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("不是表 reader 的所有者"))) << told.toStdString();
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT reltuples FROM pg_class WHERE oid = 'reader'::regclass")),
        QStringLiteral("-1"))
        << "no statistics were gathered";
    EXPECT_TRUE(program.exits.empty());
}
