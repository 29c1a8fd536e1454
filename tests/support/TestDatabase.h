#pragma once

#include "platform/db/Connection.h"
#include "server/DatabaseBuilder.h"
#include "support/QtPrinters.h"
#include "support/TestProgramFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

enum class TestBackend
{
    Sqlite,
    Postgres
};
inline void PrintTo(TestBackend b, std::ostream* os)
{
    *os << (b == TestBackend::Sqlite ? "Sqlite" : "Postgres");
}

// The PostgreSQL server the tests may use (OSTREL_TEST_PG, a connection URI, as its superuser), or "".
QString TestPostgresUri();
// The roles docs/postgresql.md has a library make on the test server (scripts/pg-test-server makes them):
// the owner of the system's tables, which ostrel-initdb runs as (OSTREL_TEST_PG_OWNER), and the
// workstations' role with the rights on the rows only (OSTREL_TEST_PG_DESK). "" when the server has none:
// the tests then work as the superuser.
QString TestOwnerRole();
QString TestDeskRole();

// Test programs run side by side, and the server refuses a grant on an object that another session's
// grant changes at the same moment (two roles given CONNECT on one database: "tuple concurrently
// updated"). The grant is made again after a moment; true once it went through.
bool GrantRetryingConcurrentUpdates(db::Connection& conn, const std::function<bool()>& grant);
// The URI with the role as its user (the URI as it is for "").
QString UriAsRole(const QString& uri, const QString& role);

// A fresh database for one test, built from the program's schema and seed rows, in a program
// folder of its own: a SQLite file, or a schema of its own on the test PostgreSQL server (or on the server
// serverUri names, such as a test's own OwnPgServer). On the test server the database is built, and the
// test's own connections (connectInfo, openConnection) work, as the owner role; the program
// (connectProgram, programDsn) works as the workstations' role, granted what docs/postgresql.md grants it.
class TestDatabase
{
public:
    explicit TestDatabase(
        TestBackend backend = TestBackend::Sqlite, server::SchemaOptions options = {}, QString serverUri = {});
    // A PostgreSQL database of its own on the test server (rather than a schema), whose sessions start
    // with the given settings ("standard_conforming_strings = off"), as a library's server may be set up.
    static std::unique_ptr<TestDatabase> postgresWithSettings(const QStringList& settings);
    // The same, held by value: a database of its own, whose DSN names no schema, so that the program
    // works in the system's default schema as a library's workstation does.
    struct OwnDatabase
    {
    };
    TestDatabase(OwnDatabase, const QStringList& settings = {});
    ~TestDatabase();

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    TestBackend backend() const { return m_backend; }
    const TestProgramFolder& folder() const { return m_folder; }

    db::ConnectInfo connectInfo() const;
    // The DSN the program's ostrel.ini names: the workstations' role on the test server, else connectInfo's.
    QString programDsn() const;
    // A connection as the program's, with the workstations' role.
    db::ConnectInfo programConnectInfo() const;
    // A connection as the test server's superuser to the test's database, for what a test sets up by
    // hand that the owner role may not (end another role's session); connectInfo's elsewhere.
    db::ConnectInfo superuserConnectInfo() const;
    // The SQLite database's file, its full path; "" on PostgreSQL.
    QString sqliteFile() const;
    // A connection of the test's own, beside the program's.
    std::unique_ptr<db::Connection> openConnection() const;
    // Makes by hand the state a test sets up (a table dropped, renamed or made, a column altered, a
    // trigger): statements, ";"-separated. On the server as the owner role, since only the owner may
    // change the system's tables and the program works as the workstations' role; then the owner grants
    // the workstations' role again what the pages grant it, as the page has it done after tables were added. On the
    // embedded database through the program's connection while it is connected (a second connection would wait on the
    // program's transaction), else through a connection of its own. "" once done, else the error.
    QString setUpAsOwner(const QString& sql) const;
    // Writes ostrel.ini for this database, reads it and connects the program (LIB_DB_Connect).
    bool connectProgram();
    // The same with the owner role, for what docs/postgresql.md has a library do with it (the table
    // optimisation).
    bool connectProgramAsOwner();
    // A PostgreSQL database of its own (postgresWithSettings): waits until no session is connected to it
    // (a closed connection's server process ends a moment after the close). True once none is, false
    // after 10 s; true at once for any other database.
    bool awaitNoSessions() const;
    // Connects the program and loads what the start-up loads: the message and parameter caches
    // and the code-table caches.
    bool startProgram();
    // Makes the program's connection fail as a lost one: on PostgreSQL the server ends the program's
    // session; on SQLite, which has no session to end, every read of table fails with the lost
    // connection's error until restoreAfterLoss.
    bool loseProgramConnection(const QString& table);
    void restoreAfterLoss(const QString& table);
    // Makes the server end the program's session in the middle of its work: at the program's
    // statement that writes to table (inserts, updates or deletes) after the first `after` such
    // statements, whatever the transaction did before is gone with the session. Other sessions, and
    // the program's own after a reconnect, write as before. PostgreSQL only (SQLite has no session to
    // end): false elsewhere.
    bool loseProgramConnectionAtWrite(const QString& table, int after = 0);
    // The same at the program's first read of a row of table (the table is then read through a view
    // of it that stays). PostgreSQL only.
    bool loseProgramConnectionAtRead(const QString& table);
    // The same for whichever session reads a row of table first: for a program that connects after
    // this, as a start does. PostgreSQL only.
    bool loseFirstReaderOf(const QString& table);
    // Gives the workstations' role the rights docs/postgresql.md gives it on the schema, on what is there
    // (and no default privilege on what is made later); run as the owner or the superuser (a test whose tool run
    // made the schema anew does it as the page says, after the run). True at once without the role.
    bool grantWorkstationRights(db::Connection& conn, const QString& schema);

private:
    void build(const server::SchemaOptions& options);
    // Ends the session that reads a row of table while the SQL condition holds in it.
    bool loseSessionAtRead(const QString& table, const QString& condition);

    TestBackend m_backend;
    QString m_serverUri; // the PostgreSQL server the database is on
    TestProgramFolder m_folder;
    QString m_dsn;
    QString m_programDsn;
    QString m_superuserDsn;
    QString m_schema;
    QString m_ownDatabase;
    QString m_error;
};

// A login role of its own on the test server that must give its password, with a database it owns:
// the test server asks the members of ostrel_password_users for their password and trusts every other
// role. Unusable (skip the test) without a test server, or on one set up to trust this role anyway.
class PasswordRole
{
public:
    PasswordRole();
    ~PasswordRole();
    PasswordRole(const PasswordRole&) = delete;
    PasswordRole& operator=(const PasswordRole&) = delete;

    // Why the role cannot serve the test, "" when it can.
    const QString& unusable() const { return m_unusable; }
    const QString& name() const { return m_name; }
    const QString& password() const { return m_password; }
    // The URI of the role's database, naming the role, without a password.
    const QString& uri() const { return m_uri; }

private:
    QString m_name;
    QString m_password;
    QString m_uri;
    QString m_unusable;
    bool m_created = false;
};

// A test that runs once per backend; the PostgreSQL run is skipped without a test server.
class BackendTest : public ::testing::TestWithParam<TestBackend>
{
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TestDatabase> database;
    // Set before SetUp: on the shared server a database of its own rather than a schema of the shared
    // test database, so that the sessions on it are the test's alone (an upgrade of the schema is
    // refused while another program is connected).
    bool ownDatabase = false;
    // Set before SetUp: the settings of that database of its own (ALTER DATABASE ... SET), as its server's
    // administrator makes them.
    QStringList ownDatabaseSettings;
};

// On the shared server, waits until no session but conn's own is connected to its database (a closed
// connection's server process ends a moment after the close): true once none is, false after 10 s. True
// at once on the embedded database.
bool AwaitNoOtherSessions(db::Connection& conn);

// Makes the database one of those made before databases held the version of their schema: the tools
// recognise it by its shape. For fixtures that build an older shape.
bool ForgetSchemaVersion(db::Connection& conn);
// Marks the database with a version of its schema (a newer one than the program's, an older one).
bool MarkSchemaVersion(db::Connection& conn, int version);

// A backend test with the program connected to the test's database (LIB_DB_Connect), for the tests
// of stored procedures and statements as the windows send them.
class ConnectedBackendTest : public BackendTest
{
protected:
    void SetUp() override;
    // The first row of a select, every column as text.
    QStringList row(const QString& sql);
    // The first column of a select, as text.
    QStringList column(const QString& sql);
    // A statement; the test fails when it does.
    void execute(const QString& sql);
    short call(const QString& text);
    // A procedure call ("NAME args") in a transaction of its own, as a dialog makes it: 0, or -1
    // with the call rolled back and the error record filled.
    short callInOwnTransaction(const QString& call, short mode);
};

std::string BackendName(const ::testing::TestParamInfo<TestBackend>& info);
// A case's test name on one backend: "<case>_Sqlite" or "<case>_Postgres".
inline std::string CaseOnBackendName(const char* name, TestBackend backend)
{
    return std::string(name) + (backend == TestBackend::Sqlite ? "_Sqlite" : "_Postgres");
}

#define OSTREL_BOTH_BACKENDS(Suite)                                                                                    \
    INSTANTIATE_TEST_SUITE_P(                                                                                          \
        Backends, Suite, ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres), BackendName)
