/*
 * Runs the LIB_DB_* calls against real test databases and checks three things: the short they
 * return (0 or -1), the rows that end up stored, and the global error record in gErrKind,
 * gOraCode, gErrSource, gErrSql and gErrDesc. The parameterised cases start from a connected
 * program and an empty table lib_t, whose primary key makes a second equal value fail. The plain
 * cases at the end check the text helpers without a database, and the connect failures with a
 * folder or database of their own. The record and the session are globals, so a case clears the
 * record before a failure it examines closely.
 */
#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "support/OtherWorkstation.h"
#include "support/TestDatabase.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class LibDbTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // GTEST_SKIP and ASSERT_* in the base only return from the base's SetUp. Without this
        // check the lines below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
        // setUpAsOwner answers with an error text, so the empty string means success. The primary
        // key matters: the batch test provokes its server failure by storing one value twice.
        ASSERT_EQ(database->setUpAsOwner(
                      QStringLiteral("CREATE TABLE lib_t (a VARCHAR(20), CONSTRAINT PK_LIB_T PRIMARY KEY (a))")),
            QString());
        ClearErrorRecord();
    }

    // Reads through the program's own calls, in key order and not in the order of insertion, so
    // expected lists must be sorted. A failed select is noted as a test failure, but the reading
    // goes on.
    QStringList values()
    {
        ResultShape rs;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT a FROM lib_t ORDER BY a"), rs), 0);
        QStringList out;
        for (int i = 0; i < rs.recordCount(); ++i)
            out << rs.text(0, i);
        return out;
    }
};

} // namespace

TEST_P(LibDbTest, ConnectProbesTheSchema)
{
    // The test sets none of these globals itself: they are checked as SetUp's connect left them
    // for the test schema.
    EXPECT_FALSE(gUnicodeMarc);
    EXPECT_TRUE(gMarcSummary);
    EXPECT_EQ(gIdxContLen, 60);
    EXPECT_TRUE(gClassGroup);
}

TEST_P(LibDbTest, ModeOneSendsEmptyLiteralsAsOneBlankAndKeepsDoubledApostrophes)
{
    // The second argument 1 is the mode under test: the empty literal '' goes to the server as '
    // '.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_t VALUES ('')"), 1), 0);
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("  INSERT INTO lib_t VALUES ('O''Brien')  "), 1), 0);
    // Four apostrophes are one literal holding a single apostrophe: opening, doubled pair,
    // closing. Replacing every '' by ' ' without looking at its place would spoil this row and
    // O''Brien above.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_t VALUES ('''')"), 1), 0);
    ResultShape rs;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT a, length(a) FROM lib_t ORDER BY a"), rs), 0);
    ASSERT_EQ(rs.recordCount(), 3);
    // Cells are addressed as column first, then row: (1, 0) is length(a) of the first row. A
    // length of 1 tells the stored blank from an empty text, which the trimmed text(0, 0) alone
    // could not.
    EXPECT_EQ(rs.number(1, 0), 1); // the blank, stored as one blank and read back trimmed
    EXPECT_EQ(rs.text(0, 0), QString());
    EXPECT_EQ(rs.text(0, 1), QStringLiteral("'"));
    EXPECT_EQ(rs.text(0, 2), QStringLiteral("O'Brien"));
}

TEST_P(LibDbTest, FailuresFillTheErrorRecord)
{
    struct Case
    {
        // The call is wrapped so that it runs inside the loop, after the record has been cleared,
        // and not while the table is being built.
        std::function<short()> call;
        int kind;
        // The Oracle number without its leading zeros, so ORA-00942 is 942, expected on either
        // backend. The procedure call with no blank after its name fails with -1, the value that
        // stands for no server error.
        int oraCode;
        const char* source;
    } cases[] = {
        { [] { return LIB_DB_Execute(QStringLiteral("INSERT INTO nowhere VALUES (1)")); }, ErrKind::Execute, 942,
            "LIB_DB_Execute" },
        { [] { return LIB_DB_CallProc(QStringLiteral("NO_SUCH_PROC 'a'")); }, ErrKind::Execute, 6550,
            "LIB_DB_CallProc" },
        { [] { return LIB_DB_CallProc(QStringLiteral("NOBLANK")); }, ErrKind::Execute, -1, "LIB_DB_CallProc" },
        { [] {
             ResultShape r;
             return LIB_DB_Select(QStringLiteral("SELECT * FROM nowhere"), r);
         },
            ErrKind::Select, 942, "LIB_DB_Select" },
    };
    for (const auto& c : cases) {
        // Without this, a call that failed but left the record alone could pass on what the case
        // before it had written.
        ClearErrorRecord();
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(gErrKind, c.kind) << c.source;
        EXPECT_EQ(gOraCode, c.oraCode) << c.source;
        EXPECT_EQ(gErrSource, QString::fromLatin1(c.source));
    }
    // A later success does not clear the record: only the reporter does.
    EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_t VALUES ('ok')")), 0);
    // This relies on the select case standing last in the table. If another kind of failure is
    // added after it, the expected kind here changes too.
    EXPECT_EQ(gErrKind, ErrKind::Select);
}

TEST_P(LibDbTest, CallProcBuildsTheBlock)
{
    // "P  'a'" keeps the second blank inside the parentheses; here the block reaches SYS_GetServerDate's
    // argument checks, which proves it was read as a call with one argument.
    gOraDatabase->Parameters().Add(QStringLiteral("SVRDATE"), QString(), OraParam::Output, OraParam::ServerVarchar);
    // Blanks before the name, after the argument and doubled between them are all accepted. The
    // output parameter has to be added first, because the text refers to it by name as :SVRDATE.
    EXPECT_EQ(LIB_DB_CallProc(QStringLiteral("  SYS_GetServerDate  :SVRDATE ")), 0) << gErrDesc.toStdString();
    // 19 characters is the length of a date and time such as 2000-01-01 00:00:00: 10 for the date,
    // 1 blank, 8 for the time.
    EXPECT_EQ(gOraDatabase->Parameters().Value(QStringLiteral("SVRDATE")).toString().size(), 19);
    EXPECT_EQ(LIB_DB_CallProc(QStringLiteral("SYS_GetServerDate :SVRDATE, 'extra'")), -1);
    // PLS-00306 is the complaint about a wrong number or types of arguments, so the text after the
    // first blank was passed whole, comma included, as two arguments.
    EXPECT_TRUE(gErrDesc.contains(QLatin1String("PLS-00306")));
}

TEST_P(LibDbTest, CallProcArgsBindsTheValuesAndReportsAFailure)
{
    const QString name = QStringLiteral("XT_circ_type_code");
    // The values are bound and not pasted into the statement, so the apostrophe is not doubled,
    // and the semicolon and dashes stay plain data.
    ASSERT_EQ(LIB_DB_CallProcArgs(
                  name, { QStringLiteral("Q1"), QStringLiteral("O'Brien's; --"), QString(), QStringLiteral("'") }),
        0)
        << gErrDesc.toStdString();
    ResultShape rs;
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT circ_type_name, remark IS NULL, code_use_flag FROM circ_type_code "
                                           "WHERE circ_type_code = 'Q1'"),
                  rs),
        0);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("O'Brien's; --"));
    EXPECT_EQ(rs.number(1, 0), 1); // the empty text went as NULL
    EXPECT_EQ(rs.text(2, 0), QStringLiteral("'"));

    // An empty key is NULL to the procedure, which refuses it; the call's text is left for the log.
    ClearErrorRecord();
    EXPECT_EQ(LIB_DB_CallProcArgs(name, { QString(), QStringLiteral("x"), QString(), QString() }), -1);
    EXPECT_EQ(gErrKind, ErrKind::Execute);
    // ORA-01400 is the refusal to insert NULL, which shows that the empty first argument arrived
    // as NULL and not as an empty text.
    EXPECT_EQ(gOraCode, 1400);
    EXPECT_TRUE(gErrSql.contains(name)) << gErrSql.toStdString();
}

TEST_P(LibDbTest, ABatchThatEndsTheTransactionCommitsItOrRollsItAllBack)
{
    // The transaction is opened outside the batch, so the row 'before' belongs to the same unit of
    // work. LIB_DB_BatchCommit runs the callback inside it and then ends it: 0 from the callback
    // leads to the commit, -1 to the rollback.
    LIB_DB_BeginTrans();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_t VALUES ('before')")), 0);
    EXPECT_EQ(LIB_DB_BatchCommit([] {
        return LIB_DB_ExecuteArgs(QStringLiteral("INSERT INTO lib_t VALUES (?)"), { QStringLiteral("in") });
    }),
        0)
        << gErrDesc.toStdString();
    EXPECT_FALSE(gOraDatabase->connection().inTransaction());
    EXPECT_EQ(values(), QStringList({ QStringLiteral("before"), QStringLiteral("in") }));

    // The server's failure in the batch (a key stored twice) undoes the work before it as well.
    LIB_DB_BeginTrans();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_t VALUES ('gone')")), 0);
    ClearErrorRecord();
    EXPECT_EQ(LIB_DB_BatchCommit([] {
        const QString insert = QStringLiteral("INSERT INTO lib_t VALUES (?)");
        // The || stops at the first failure. Here 'new' goes in, then 'in' meets the row committed
        // above and gives -1, so there is work both before and inside the batch to undo.
        return short(LIB_DB_ExecuteArgs(insert, { QStringLiteral("new") }) < 0
                    || LIB_DB_ExecuteArgs(insert, { QStringLiteral("in") }) < 0
                ? -1
                : 0);
    }),
        -1);
    EXPECT_EQ(gErrKind, ErrKind::Execute);
    // ORA-00001 is the violated unique constraint.
    EXPECT_EQ(gOraCode, 1);
    EXPECT_FALSE(gOraDatabase->connection().inTransaction());
    // Neither 'gone', written before the batch, nor 'new', written inside it, is left; the rows
    // committed earlier are untouched.
    EXPECT_EQ(values(), QStringList({ QStringLiteral("before"), QStringLiteral("in") }));

    // A failure of the commit itself (a deferred check) is reported and rolls everything back.
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("CREATE TABLE lib_child (a VARCHAR(20), CONSTRAINT "
                                                    "FK_CHILD_REFERENCE_LIB FOREIGN KEY (a) REFERENCES lib_t (a) "
                                                    "DEFERRABLE INITIALLY DEFERRED)")),
        QString());
    LIB_DB_BeginTrans();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_t VALUES ('kept?')")), 0);
    ClearErrorRecord();
    EXPECT_EQ(LIB_DB_BatchCommit([] {
        return LIB_DB_ExecuteArgs(QStringLiteral("INSERT INTO lib_child VALUES (?)"), { QStringLiteral("orphan") });
    }),
        -1);
    EXPECT_EQ(gErrKind, ErrKind::Execute);
    EXPECT_FALSE(gOraDatabase->connection().inTransaction());
    EXPECT_EQ(values(), QStringList({ QStringLiteral("before"), QStringLiteral("in") }));
}

// The tests' second workstation commits its held write once the program waits for it, however long
// the program takes to get there (a loaded machine): until then the program sees none of it.
TEST_P(LibDbTest, AnotherWorkstationsHeldWriteLandsOnlyOnceTheProgramWaitsForIt)
{
    OtherWorkstation other(*database);
    // The keys of the two workstations differ, so both rows can be stored and the test is about
    // waiting, not about a duplicate.
    ASSERT_TRUE(other.hold({ QStringLiteral("INSERT INTO lib_t VALUES ('other')") }))
        << other.lastError().toStdString();
    QStringList beforeWaiting;
    ASSERT_TRUE(other.commitWhileProgramWaits([&] {
        // The pause gives a commit that came too early time to show itself: its row would then
        // appear in beforeWaiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        // The read has to stand before the write. The write is where the program waits, and by the
        // time it returns the other row has been committed.
        beforeWaiting = values();
        EXPECT_EQ(LIB_DB_ExecuteAlone(QStringLiteral("INSERT INTO lib_t VALUES ('program')")), 0)
            << gErrDesc.toStdString();
    }));
    EXPECT_EQ(beforeWaiting, QStringList {});
    // The order is that of the key, 'other' before 'program', and says nothing about which was
    // committed first.
    EXPECT_EQ(values(), (QStringList { QStringLiteral("other"), QStringLiteral("program") }));
}

TEST_P(LibDbTest, TransactionsRollBackAndAFailedCommitIsReported)
{
    LIB_DB_BeginTrans();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_t VALUES ('gone')")), 0);
    EXPECT_EQ(LIB_DB_Rollback(), 0);
    EXPECT_TRUE(values().isEmpty());

    // The deferred check lets both inserts below succeed, although lib_t holds no 'orphan', and
    // moves the failure to LIB_DB_CommitTrans.
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("CREATE TABLE lib_child (a VARCHAR(20), CONSTRAINT "
                                                    "FK_CHILD_REFERENCE_LIB FOREIGN KEY (a) REFERENCES lib_t (a) "
                                                    "DEFERRABLE INITIALLY DEFERRED)")),
        QString());
    LIB_DB_BeginTrans();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_t VALUES ('kept?')")), 0);
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_child VALUES ('orphan')")), 0);
    EXPECT_EQ(LIB_DB_CommitTrans(), -1);
    EXPECT_EQ(gErrKind, ErrKind::Execute);
    EXPECT_TRUE(values().isEmpty()); // the whole sequence was rolled back
}

TEST_P(LibDbTest, TheLastErrorIsClearedBeforeEveryStatement)
{
    EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO nowhere VALUES (1)")), -1);
    EXPECT_EQ(GetOraErrorCode(), 942);
    EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_t VALUES ('x')")), 0);
    // This code follows the latest statement and falls back to -1 after a success, unlike the
    // gErrKind record, which outlives later successes.
    EXPECT_EQ(GetOraErrorCode(), -1);
}

// GoogleTest runs TEST_P cases only through an instantiation, which this line supplies for the
// fixture. The TEST cases below take no backend parameter.
OSTREL_BOTH_BACKENDS(LibDbTest);

TEST(LibDb, QuoteSqlText)
{
    // A null value becomes the empty literal '' and not the keyword NULL. Numbers below are quoted
    // as text too.
    EXPECT_EQ(QuoteSqlText(QVariant()), QStringLiteral("''"));
    EXPECT_EQ(QuoteSqlText(QString()), QStringLiteral("''"));
    EXPECT_EQ(QuoteSqlText(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(QuoteSqlText(QVariant(12)), QStringLiteral("'12'"));
    EXPECT_EQ(QuoteSqlText(QVariant(1.5)), QStringLiteral("'1.5'"));
    // Each of the 40000 apostrophes is doubled to 80000, and the two enclosing quotes make 80002.
    const QString big(40000, u'\'');
    EXPECT_EQ(QuoteSqlText(big).size(), 80002); // no length limit
}

TEST(LibDb, BlankEmptyLiterals)
{
    // A pair of apostrophes counts as an empty literal only when the first one opens a literal and
    // no third follows. In 'O''Brien' the pair lies inside a literal; in '''' the opening quote is
    // followed by a doubled one. Text without a closing quote comes back unchanged.
    struct Case
    {
        QString in;
        QString out;
    } cases[] = {
        { QStringLiteral("UPDATE t SET a=''"), QStringLiteral("UPDATE t SET a=' '") },
        { QStringLiteral("X 'O''Brien', ''"), QStringLiteral("X 'O''Brien', ' '") },
        { QStringLiteral("''''"), QStringLiteral("''''") },
        { QStringLiteral("'', '','a'"), QStringLiteral("' ', ' ','a'") },
        { QStringLiteral("'unterminated"), QStringLiteral("'unterminated") },
        { QStringLiteral("no literals"), QStringLiteral("no literals") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlankEmptyLiterals(c.in), c.out) << c.in.toStdString();
}

TEST(LibDb, ConnectFailureIsKindConnect)
{
    TestProgramFolder folder;
    // LIB_DB_Connect takes its target from these globals. The bare file name is looked for in the
    // program folder, which is why the message must hold the full path.
    gDbName = QStringLiteral("missing.db");
    gDbUser.clear();
    gDbPassword.clear();
    EXPECT_EQ(LIB_DB_Connect(), -1);
    EXPECT_EQ(gErrKind, ErrKind::Connect);
    EXPECT_EQ(gErrSource, QStringLiteral("LIB_DB_Connect"));
    EXPECT_TRUE(gErrDesc.startsWith(QLatin1String("ORA-27037"))) << gErrDesc.toStdString();
    EXPECT_TRUE(gErrDesc.contains(folder.filePath(QStringLiteral("missing.db")))) << gErrDesc.toStdString();
    // The session is global and would otherwise be carried into the next test.
    gOraSession.reset();
}

TEST(LibDb, ConnectFailsWhenAProbeTableIsMissing)
{
    TestDatabase database;
    auto conn = database.openConnection();
    // The table goes before the program connects, so it is the connect itself that meets the gap.
    // The helper connection is let go first.
    ASSERT_TRUE(conn->exec(QStringLiteral("DROP TABLE max_class_serial")));
    conn.reset();
    EXPECT_FALSE(database.connectProgram());
    EXPECT_EQ(gErrKind, ErrKind::Connect);
    EXPECT_EQ(gOraCode, 942);
    EXPECT_EQ(gErrSql, QStringLiteral("select * from max_class_serial limit 1")); // the probe that failed
}

// A workstations' role the owner has not granted what docs/postgresql.md grants finds no table of the
// system, though they stand in its schema: the start says which right the role lacks (ORA-01031), never
// that the database is empty and is to be built; with the page's grants it connects.
TEST(LibDb, ARoleWithoutTheRightsOnTheSchemaIsToldWhichRightItLacks)
{
    TestDatabase database(TestBackend::Postgres);
    // Roles and schema grants need a PostgreSQL server. This check comes before ok() so that a
    // machine without one skips the test and does not fail it.
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    auto owner = database.openConnection();
    ASSERT_TRUE(owner);
    db::RowSet schemaRow;
    // The grants below must name the schema the test's tables are in, so it is asked of the
    // owner's own connection.
    ASSERT_TRUE(owner->query(QStringLiteral("SELECT current_schema()"), schemaRow));
    const QString schema = schemaRow.rows.value(0).value(0).toString();
    QString error;
    auto admin = db::Connection::open(database.superuserConnectInfo(), &error);
    ASSERT_TRUE(admin) << error.toStdString();
    // PostgreSQL roles belong to the whole server and not to one database, so a random name keeps
    // runs sharing a server apart.
    const QString role = QStringLiteral("ostrel_bare_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    // Let in, as the page lets in each of the library's roles, and granted nothing else yet.
    ASSERT_TRUE(admin->execScript(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role))) << admin->lastError().toStdString();
    // GRANT takes a name and not an expression, so the current database's name is put in through
    // format and EXECUTE. Runs at the same time may update the same catalog row, hence the retry.
    ASSERT_TRUE(GrantRetryingConcurrentUpdates(*admin, [&] {
        return admin->execScript(
            QStringLiteral("DO $$ BEGIN EXECUTE format('GRANT CONNECT ON DATABASE %I TO %1', current_database()); END $$")
                .arg(role));
    })) << admin->lastError().toStdString();
    // The rows build on one another: each adds its grant to those before it, so their order is
    // part of the test. Nothing granted lacks the schema, USAGE alone lacks the tables, and the
    // table and sequence rights complete the set.
    const struct
    {
        const char* granted; // what the owner has granted the role so far
        const char* told; // what the start says the role lacks; "" when it connects
    } cases[] = {
        { "", "没有模式 %2 的使用权（USAGE）" },
        { "GRANT USAGE ON SCHEMA %2 TO %1", "没有读模式 %2 中本系统的表的权限" },
        { "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %2 TO %1;"
          "GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %2 TO %1",
            "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.granted);
        if (*c.granted) {
            ASSERT_TRUE(owner->execScript(QString::fromUtf8(c.granted).arg(role, schema)))
                << owner->lastError().toStdString();
        }
        // The role's address reaches the program by way of the configuration file, so the file
        // must be written and then read by GetSysEnvironment before each connect.
        ASSERT_TRUE(WriteConfigFile(database.folder().path(), QStringLiteral("TEST"),
            UriAsRole(database.programDsn(), role), QString(), QString()));
        ASSERT_EQ(GetSysEnvironment(), 0);
        if (!*c.told) {
            EXPECT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
            continue;
        }
        EXPECT_EQ(LIB_DB_Connect(), -1);
        EXPECT_EQ(gErrKind, ErrKind::Connect);
        EXPECT_EQ(gOraCode, 1031);
        const QString told = QString::fromUtf8(c.told).replace(QLatin1String("%2"), schema);
        for (const QString& words : { told, role, QStringLiteral("docs/postgresql.md") })
            EXPECT_TRUE(gErrDesc.contains(words)) << words.toStdString() << " in " << gErrDesc.toStdString();
        EXPECT_FALSE(gErrDesc.contains(QStringLiteral("没有本系统的表"))) << gErrDesc.toStdString();
    }
    gOraDatabase.reset();
    gOraSession.reset();
    // PostgreSQL refuses to drop a role that still holds privileges. DROP OWNED takes them back
    // first.
    admin->execScript(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1;").arg(role));
}
