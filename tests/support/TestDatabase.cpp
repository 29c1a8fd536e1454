/*
 * Makes a throwaway database for a test on SQLite or PostgreSQL, connects the program to it,
 * breaks that connection on demand and clears up afterwards. A SQLite test copies a prebuilt
 * template file, while a PostgreSQL test builds a schema or a whole database on the server. The
 * constructors leave failures in m_error, so ok() has to be checked before the object is used. On
 * PostgreSQL three DSNs lead to the same database, for the owner, the workstations' role and the
 * superuser. The program's connection lives in the globals gOraDatabase and gOraSession, which the
 * destructor releases whichever test database they belong to.
 */
#include "support/TestDatabase.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/SysEnvironment.h"
#include "platform/db/PgConnection.h"
#include "platform/db/SqliteConnection.h"
#include "server/WorkstationRights.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

namespace {

// The SQLite database every test copies, built once per test program and schema variant. ctest
// starts a process per test, so the file is kept beside the program, named by the program's own
// build time: a process uses the one an earlier process of the same build made, and a rebuilt
// program (other schema, other code) makes its own.
QString templateFile(const server::SchemaOptions& options, QString* error)
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QDir folder(program.absolutePath() + u'/' + program.fileName() + QStringLiteral("-databases"));
    // A program modified at 1700000000000 ms and 52000 bytes long gives the stamp
    // "1700000000000-52000" and the file "1700000000000-52000-plain.db". Both schema variants
    // begin with the stamp, so the clean-up at the end spares them. It also passes over files
    // still being built, whose names end in a process id and not in ".db".
    const QString stamp
        = QString::number(program.lastModified().toMSecsSinceEpoch()) + u'-' + QString::number(program.size());
    const QString name = stamp + (options.wideMarc ? QStringLiteral("-wide.db") : QStringLiteral("-plain.db"));
    if (folder.exists(name))
        return folder.filePath(name);
    if (!folder.mkpath(QStringLiteral(".")))
        *error = QStringLiteral("cannot create %1").arg(folder.path());
    // Built under a name of this process's own and renamed whole, so another test never copies half a file.
    const QString building = folder.filePath(name + u'.' + QString::number(QCoreApplication::applicationPid()));
    {
        db::ConnectInfo info;
        info.dsn = building;
        info.createSqlite = true;
        auto conn = db::Connection::open(info, error);
        if (!conn)
            return QString();
        if (!server::BuildDatabase(*conn, options)) {
            *error = conn->lastError();
            // The error text is read before this, while the connection still exists. The
            // connection is closed before the removal because some platforms refuse to delete an
            // open file.
            conn.reset();
            QFile::remove(building);
            return QString();
        }
        // In WAL mode committed pages may still sit in the side file. The checkpoint moves them
        // into the main file, the only one that is renamed and later copied. The block ends here
        // so that the connection is closed before the rename.
        conn->execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    }
    // Put in place in one step, over a copy another test may have finished meanwhile (the same file):
    // QFile::rename refuses an existing name and, when the name appears between its check and its
    // rename, falls back to copying into it, which cuts short a file other tests are copying.
    if (::rename(QFile::encodeName(building).constData(), QFile::encodeName(folder.filePath(name)).constData()) != 0)
        QFile::remove(building);
    // The files of earlier builds of the program.
    for (const QString& old : folder.entryList({ QStringLiteral("*.db") }, QDir::Files))
        if (!old.startsWith(stamp))
            folder.remove(old);
    return folder.filePath(name);
}

QString withSearchPath(const QString& uri, const QString& schema)
{
    QUrl url(uri);
    QUrlQuery query(url);
    // libpq hands the options item to the server as a command-line switch. With schema t_ab, a
    // session opened with this URI starts with its search_path set to t_ab, so unqualified table
    // names resolve there. Items already in the URI's query are kept.
    query.addQueryItem(QStringLiteral("options"), QStringLiteral("-csearch_path=") + schema);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

// An unset variable reads as an empty string, which is what the callers test for. The two role
// functions below work the same way.
QString TestPostgresUri()
{
    return qEnvironmentVariable("OSTREL_TEST_PG");
}

QString TestOwnerRole()
{
    return qEnvironmentVariable("OSTREL_TEST_PG_OWNER");
}

QString TestDeskRole()
{
    return qEnvironmentVariable("OSTREL_TEST_PG_DESK");
}

QString UriAsRole(const QString& uri, const QString& role)
{
    if (role.isEmpty())
        return uri;
    // Replaces the user alone: host, database, query and a password, if the URI has one, stay as
    // they are.
    QUrl url(uri);
    url.setUserName(role);
    return url.toString(QUrl::FullyEncoded);
}

bool GrantRetryingConcurrentUpdates(db::Connection& conn, const std::function<bool()>& grant)
{
    // Attempts run from 0 to 50, so the grant is tried at most 51 times, with a random wait of 10
    // to 49 ms in between, about 2.5 s at the longest. The random part keeps two programs from
    // colliding again in step. Another error ends the loop at once. The grant must run on conn,
    // since its last error decides whether to go on.
    for (int attempt = 0;; ++attempt) {
        if (grant())
            return true;
        if (attempt == 50 || !conn.lastError().contains(QLatin1String("tuple concurrently updated")))
            return false;
        QThread::msleep(10 + QRandomGenerator::global()->bounded(40));
    }
}

bool TestDatabase::grantWorkstationRights(db::Connection& conn, const QString& schema)
{
    const QString desk = TestDeskRole();
    if (desk.isEmpty())
        return true;
    db::RowSet database;
    // Asked of the connection because the database is the shared one in one constructor and a new
    // one in the other.
    if (!conn.query(QStringLiteral("SELECT current_database()"), database)) {
        m_error = conn.lastError();
        return false;
    }
    // What docs/postgresql.md and ostrel-initdb --grant-to give, table by table, and nothing more: no
    // default privilege on the tables made later, which the page never gives either (a table an upgrade
    // adds is the workstations' only once they are granted again).
    const QStringList statements
        = server::WorkstationGrantStatements(database.rows.value(0).value(0).toString(), schema, desk);
    for (const QString& statement : std::as_const(statements)) {
        if (!GrantRetryingConcurrentUpdates(conn, [&] { return conn.exec(statement); })) {
            m_error = conn.lastError();
            return false;
        }
    }
    return true;
}

TestDatabase::TestDatabase(TestBackend backend, server::SchemaOptions options, QString serverUri)
    : m_backend(backend)
    , m_serverUri(serverUri.isEmpty() ? TestPostgresUri() : serverUri)
{
    if (backend == TestBackend::Sqlite) {
        const QString source = templateFile(options, &m_error);
        if (source.isEmpty())
            return;
        // Only the file's name: connectInfo supplies the folder as baseFolder, and sqliteFile
        // joins the two. The other DSNs stay empty on SQLite, which makes programDsn and
        // superuserConnectInfo fall back to this one.
        m_dsn = QStringLiteral("ostrel.db");
        if (!QFile::copy(source, m_folder.filePath(m_dsn)))
            m_error = QStringLiteral("cannot copy the template database");
        return;
    }
    const QString uri = m_serverUri;
    if (uri.isEmpty()) {
        m_error = QStringLiteral("OSTREL_TEST_PG is not set");
        return;
    }
    // A random 64-bit number in hexadecimal keeps test programs that share the server apart. The
    // "t_" in front makes the name start with a letter, so it can stand unquoted in the SQL below.
    m_schema = QStringLiteral("t_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    db::ConnectInfo admin;
    admin.dsn = uri;
    auto conn = db::Connection::open(admin, &m_error);
    if (!conn)
        return;
    // The library's roles on the test server only; another server (a test's own) knows none of them.
    const bool roles = serverUri.isEmpty();
    // For a server named by the caller both role names stay empty. UriAsRole then leaves the URI
    // alone, the three DSNs below are equal, and no grants are made.
    const QString owner = roles ? TestOwnerRole() : QString();
    const QString desk = roles ? TestDeskRole() : QString();
    if (!conn->execScript(QStringLiteral("CREATE SCHEMA %1%2")
                              .arg(m_schema, owner.isEmpty() ? QString() : QStringLiteral(" AUTHORIZATION ") + owner))) {
        m_error = conn->lastError();
        return;
    }
    // Set before build, which connects through m_dsn: the tables then belong to the owner role,
    // and the workstations' role has nothing on them until the grants.
    m_superuserDsn = withSearchPath(uri, m_schema);
    m_dsn = withSearchPath(UriAsRole(uri, owner), m_schema);
    m_programDsn = withSearchPath(UriAsRole(uri, desk), m_schema);
    build(options);
    // As docs/postgresql.md has the owner do once ostrel-initdb built the schema.
    if (ok() && roles)
        grantWorkstationRights(*conn, m_schema);
}

TestDatabase::TestDatabase(OwnDatabase, const QStringList& settings)
    : m_backend(TestBackend::Postgres)
    , m_serverUri(TestPostgresUri())
{
    const QString uri = TestPostgresUri();
    if (uri.isEmpty()) {
        m_error = QStringLiteral("OSTREL_TEST_PG is not set");
        return;
    }
    db::ConnectInfo admin;
    admin.dsn = uri;
    auto conn = db::Connection::open(admin, &m_error);
    if (!conn)
        return;
    // The name stands unquoted in the SQL, where PostgreSQL folds it to lower case. It is all
    // lower case already, so awaitNoSessions can compare it with datname as it is.
    const QString name = QStringLiteral("ostrel_t_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    const QString owner = TestOwnerRole();
    if (!conn->execScript(QStringLiteral("CREATE DATABASE %1%2")
                              .arg(name, owner.isEmpty() ? QString() : QStringLiteral(" OWNER ") + owner))) {
        m_error = conn->lastError();
        return;
    }
    // Recorded as soon as the database exists, so that the destructor drops it even when one of
    // the next steps fails.
    m_ownDatabase = name;
    // As the page has the owner do: only the library's roles connect, none makes temporary tables.
    if (!owner.isEmpty()
        && !conn->execScript(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(name))) {
        m_error = conn->lastError();
        return;
    }
    // Database settings reach only sessions that start later. They are made before build, so the
    // session that creates the schema runs under them as well.
    for (const QString& setting : settings) {
        if (!conn->execScript(QStringLiteral("ALTER DATABASE %1 SET %2").arg(name, setting))) {
            m_error = conn->lastError();
            return;
        }
    }
    QUrl url(uri);
    // The path of a connection URI names the database, so this turns the server's URI into one for
    // the new database. No search_path is added.
    url.setPath(u'/' + name);
    m_superuserDsn = url.toString(QUrl::FullyEncoded);
    m_dsn = UriAsRole(m_superuserDsn, owner);
    m_programDsn = UriAsRole(m_superuserDsn, TestDeskRole());
    build({});
    if (!ok())
        return;
    // As docs/postgresql.md has the owner do once ostrel-initdb built the schema.
    auto built = openConnection();
    if (!built)
        m_error = QStringLiteral("cannot connect to the test database");
    else
        grantWorkstationRights(*built, QStringLiteral("ostrel"));
}

std::unique_ptr<TestDatabase> TestDatabase::postgresWithSettings(const QStringList& settings)
{
    return std::unique_ptr<TestDatabase>(new TestDatabase(OwnDatabase {}, settings));
}

void TestDatabase::build(const server::SchemaOptions& options)
{
    // Connects as the owner, since whoever creates the tables owns them.
    auto conn = openConnection();
    if (!conn) {
        m_error = QStringLiteral("cannot connect to the test database");
        return;
    }
    if (!server::BuildDatabase(*conn, options))
        m_error = conn->lastError();
}

TestDatabase::~TestDatabase()
{
    // The program's connection goes first: a transaction left open in it would hold locks on which
    // DROP SCHEMA waits. A test that has two of these objects alive loses the program's connection
    // when either one is destroyed.
    gOraDatabase.reset();
    gOraSession.reset();
    if (m_backend == TestBackend::Postgres && !m_schema.isEmpty()) {
        db::ConnectInfo admin;
        admin.dsn = m_serverUri;
        QString error;
        if (auto conn = db::Connection::open(admin, &error))
            conn->execScript(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
    }
    // A database cannot be dropped from a session connected to it, hence the connection through
    // the server's own URI. FORCE ends the sessions that are still in it, which would otherwise
    // make the drop fail.
    if (!m_ownDatabase.isEmpty()) {
        db::ConnectInfo admin;
        admin.dsn = m_serverUri;
        QString error;
        if (auto conn = db::Connection::open(admin, &error))
            conn->execScript(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_ownDatabase));
    }
}

db::ConnectInfo TestDatabase::connectInfo() const
{
    // programConnectInfo and superuserConnectInfo start from this and change only the DSN, so a
    // new setting belongs here to reach all roles.
    db::ConnectInfo info;
    info.dsn = m_dsn;
    info.baseFolder = m_folder.path();
    info.lockTimeoutMs = 300;
    return info;
}

QString TestDatabase::programDsn() const
{
    return m_programDsn.isEmpty() ? m_dsn : m_programDsn;
}

db::ConnectInfo TestDatabase::programConnectInfo() const
{
    db::ConnectInfo info = connectInfo();
    info.dsn = programDsn();
    return info;
}

db::ConnectInfo TestDatabase::superuserConnectInfo() const
{
    db::ConnectInfo info = connectInfo();
    if (!m_superuserDsn.isEmpty())
        info.dsn = m_superuserDsn;
    return info;
}

QString TestDatabase::sqliteFile() const
{
    if (m_backend != TestBackend::Sqlite)
        return QString();
    return QDir(m_folder.path()).absoluteFilePath(m_dsn);
}

std::unique_ptr<db::Connection> TestDatabase::openConnection() const
{
    // The reason for a failure is dropped here. Callers see just a null pointer and put a text of
    // their own in its place.
    QString error;
    return db::Connection::open(connectInfo(), &error);
}

QString TestDatabase::setUpAsOwner(const QString& sql) const
{
    // On this path the script runs inside whatever transaction the program has open, and a
    // rollback by the program can take the set-up with it.
    if (m_backend == TestBackend::Sqlite && gOraDatabase && gOraDatabase->connection().isConnected()) {
        db::Connection& program = gOraDatabase->connection();
        return program.execScript(sql) ? QString() : program.lastError();
    }
    auto owner = openConnection();
    if (!owner)
        return QStringLiteral("cannot connect to the test database as its owner");
    // A lock the program holds (an open transaction on the table) fails the set-up rather than
    // leaving the test waiting on itself.
    if (m_backend == TestBackend::Postgres && !owner->exec(QStringLiteral("SET lock_timeout = '10s'")))
        return owner->lastError();
    if (!owner->execScript(sql))
        return owner->lastError();
    // What the owner made, the workstations' role is given as the page has the owner give it after adding
    // tables: by the grants again.
    const bool workstationRole = m_backend == TestBackend::Postgres && programDsn() != m_dsn;
    if (workstationRole && !GrantRetryingConcurrentUpdates(*owner, [&] {
            return server::RegrantWorkstations(*owner, { TestDeskRole() });
        }))
        return owner->lastError();
    return QString();
}

bool TestDatabase::connectProgram()
{
    if (!WriteConfigFile(m_folder.path(), QStringLiteral("TEST"), programDsn(), QString(), QString()))
        return false;
    return GetSysEnvironment() == 0 && LIB_DB_Connect() == 0;
}

bool TestDatabase::connectProgramAsOwner()
{
    // Lets go of a connection made as the workstations' role before the configuration names the
    // owner's DSN.
    gOraDatabase.reset();
    gOraSession.reset();
    if (!WriteConfigFile(m_folder.path(), QStringLiteral("TEST"), m_dsn, QString(), QString()))
        return false;
    return GetSysEnvironment() == 0 && LIB_DB_Connect() == 0;
}

bool TestDatabase::startProgram()
{
    // The order matters: both loaders read from the database and need the connection made first.
    // The first step that fails stops the rest.
    return connectProgram() && InitBaseData() == 0 && LoadCodeTables() == 0;
}

bool TestDatabase::loseProgramConnection(const QString& table)
{
    if (!gOraDatabase)
        return false;
    if (m_backend == TestBackend::Postgres) {
        // The cast is unchecked. It holds as long as the program is connected to this test
        // database, whose backend m_backend tells.
        const int pid = static_cast<db::PgConnection&>(gOraDatabase->connection()).backendPid();
        // The workstation's session is another role's: only the superuser may end it.
        QString error;
        auto killer = db::Connection::open(superuserConnectInfo(), &error);
        return killer && killer->exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    }
    auto& conn = static_cast<db::SqliteConnection&>(gOraDatabase->connection());
    // The function is registered on the program's connection alone, so the view made below can be
    // read nowhere else. When called it returns no value but reports error 3113, the one Oracle
    // gives for a broken connection.
    conn.createFunction(QStringLiteral("ostrel_lost_connection"), 0, [](const QVariantList&, QString* error) {
        *error = db::oraText(3113, QStringLiteral("end-of-file on communication channel"));
        return QVariant();
    });
    // For a table reader, the rows move to reader_kept and a view takes the name reader. The
    // program's statements stay as they are, but reading a row through the view calls the function
    // and fails.
    return conn.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_kept").arg(table))
        && conn.exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %1_kept WHERE ostrel_lost_connection() IS NULL")
                         .arg(table));
}

bool TestDatabase::loseProgramConnectionAtWrite(const QString& table, int after)
{
    if (m_backend != TestBackend::Postgres || !gOraDatabase)
        return false;
    // The process id is fixed in the trigger below. After a reconnect the program has another one,
    // so the trigger lets it through.
    const int pid = static_cast<db::PgConnection&>(gOraDatabase->connection()).backendPid();
    // The sequence counts the program's writing statements, and since nextval is not undone by a
    // rollback, statements of a rolled-back transaction stay counted. With after = 2 the values 1
    // and 2 pass and the third statement gets 3 > 2, which ends the session. The trigger fires
    // once per statement, so an insert of 100 rows counts once and an update that finds no row
    // counts too. A role may end its own sessions, so no superuser is needed here.
    const QString name = QStringLiteral("ostrel_lose_") + table;
    // The server process ends itself: the signal it sends is taken at the next check for interrupts,
    // which the sleep makes at once, so the statement never completes.
    const QString script = QStringLiteral(
        "CREATE SEQUENCE %1;"
        "CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
        "IF pg_backend_pid() = %2 AND nextval('%1') > %3 THEN "
        "PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(60); END IF; "
        "RETURN NULL; END $f$;"
        "CREATE TRIGGER %1 BEFORE INSERT OR UPDATE OR DELETE ON %4 FOR EACH STATEMENT EXECUTE FUNCTION %1();")
                               .arg(name)
                               .arg(pid)
                               .arg(after)
                               .arg(table);
    return setUpAsOwner(script).isEmpty();
}

bool TestDatabase::loseProgramConnectionAtRead(const QString& table)
{
    if (m_backend != TestBackend::Postgres || !gOraDatabase)
        return false;
    const int pid = static_cast<db::PgConnection&>(gOraDatabase->connection()).backendPid();
    return loseSessionAtRead(table, QStringLiteral("pg_backend_pid() = %1").arg(pid));
}

bool TestDatabase::loseFirstReaderOf(const QString& table)
{
    if (m_backend != TestBackend::Postgres)
        return false;
    // The first row read by any session draws 1 and ends that session; later rows draw 2, 3 and so
    // on and pass. A read by the test itself uses up the 1, so the table must be left alone
    // between this call and the program's start.
    const QString sequence = QStringLiteral("ostrel_first_reader_") + table;
    return setUpAsOwner(QStringLiteral("CREATE SEQUENCE %1;").arg(sequence)).isEmpty()
        && loseSessionAtRead(table, QStringLiteral("nextval('%1') = 1").arg(sequence));
}

bool TestDatabase::loseSessionAtRead(const QString& table, const QString& condition)
{
    // The view calls the function for the rows it reads, so an empty table ends no session.
    // VOLATILE keeps the planner from working the call out once in advance. The function returns
    // true for sessions the condition does not meet, and they see the rows unchanged. The new view
    // has no rights for the workstations' role until setUpAsOwner grants again after the script.
    const QString name = QStringLiteral("ostrel_lose_read_") + table;
    const QString script
        = QStringLiteral("CREATE FUNCTION %1() RETURNS boolean LANGUAGE plpgsql VOLATILE AS $f$ BEGIN "
                         "IF %2 THEN "
                         "PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(60); END IF; "
                         "RETURN true; END $f$;"
                         "ALTER TABLE %3 RENAME TO %3_kept;"
                         "CREATE VIEW %3 AS SELECT * FROM %3_kept WHERE %1();")
              .arg(name, condition, table);
    return setUpAsOwner(script).isEmpty();
}

void TestDatabase::restoreAfterLoss(const QString& table)
{
    // On PostgreSQL loseProgramConnection ends a session and leaves the table as it was, so there
    // is nothing to put back.
    if (m_backend == TestBackend::Postgres)
        return;
    auto conn = openConnection();
    ASSERT_TRUE(conn);
    // The view goes first because it occupies the name the table is to get back. Dropping it does
    // not call the function, which this connection does not have.
    ASSERT_TRUE(conn->exec(QStringLiteral("DROP VIEW %1").arg(table))) << conn->lastError().toStdString();
    ASSERT_TRUE(conn->exec(QStringLiteral("ALTER TABLE %1_kept RENAME TO %1").arg(table)));
}

PasswordRole::PasswordRole()
{
    if (TestPostgresUri().isEmpty()) {
        m_unusable = QStringLiteral("OSTREL_TEST_PG is not set");
        return;
    }
    db::ConnectInfo admin;
    admin.dsn = TestPostgresUri();
    auto conn = db::Connection::open(admin, &m_unusable);
    if (!conn)
        return;
    const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 16);
    m_name = QStringLiteral("ostrel_pw_") + suffix;
    // The characters : @ / ? separate the parts of a URI, so a password put into one has to be
    // percent-encoded to arrive whole. There is no quote among them, which lets the password stand
    // in the SQL literal below.
    m_password = QStringLiteral("Pw:") + suffix.left(6) + QStringLiteral("@/?");
    // Test programs run side by side: the group may have been made by another one meanwhile.
    conn->execScript(QStringLiteral("DO $$ BEGIN CREATE ROLE ostrel_password_users NOLOGIN; "
                                    "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$"));
    if (!conn->exec(
            QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE ostrel_password_users").arg(m_name, m_password))
        || !conn->execScript(QStringLiteral("CREATE DATABASE %1 OWNER %1").arg(m_name))) {
        m_unusable = conn->lastError();
        return;
    }
    // Set before the trial connection, so that role and database are removed even if the trial
    // finds the role unusable.
    m_created = true;
    QUrl url(TestPostgresUri());
    url.setUserName(m_name);
    url.setPath(u'/' + m_name);
    m_uri = url.toString(QUrl::FullyEncoded);
    // Here a refused connection is the wanted outcome, so its message is not kept. One that opens
    // without a password would make a test of the password prompt meaningless.
    db::ConnectInfo without;
    without.dsn = m_uri;
    QString refused;
    if (db::Connection::open(without, &refused))
        m_unusable = QStringLiteral("the test server lets %1 in without a password").arg(m_name);
}

PasswordRole::~PasswordRole()
{
    if (!m_created)
        return;
    db::ConnectInfo admin;
    admin.dsn = TestPostgresUri();
    QString error;
    if (auto conn = db::Connection::open(admin, &error)) {
        // The database is dropped before the role, because PostgreSQL refuses to drop a role that
        // still owns one.
        conn->execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        conn->execScript(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name));
    }
}

void BackendTest::SetUp()
{
    // The skip returns from this function with database still null. A derived SetUp goes on
    // running after it and has to check the pointer.
    if (GetParam() == TestBackend::Postgres && TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    database = ownDatabase && GetParam() == TestBackend::Postgres
        ? TestDatabase::postgresWithSettings(ownDatabaseSettings)
        : std::make_unique<TestDatabase>(GetParam());
    ASSERT_TRUE(database->ok()) << database->error().toStdString();
}

bool TestDatabase::awaitNoSessions() const
{
    if (m_ownDatabase.isEmpty())
        return true;
    // Connects through the server's URI and not to the watched database, so this session does not
    // count itself.
    db::ConnectInfo admin;
    admin.dsn = m_serverUri;
    QString error;
    auto conn = db::Connection::open(admin, &error);
    if (!conn)
        return false;
    for (int i = 0; i < 3000; ++i) {
        db::RowSet rs;
        if (!conn->query(
                QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ?"), rs, { m_ownDatabase }))
            return false;
        if (rs.rows.value(0).value(0).toLongLong() == 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

bool AwaitNoOtherSessions(db::Connection& conn)
{
    if (conn.backend() != db::Backend::Postgres)
        return true;
    // Here conn is itself connected to the database being watched, so its own process id is left
    // out of the count. Only client sessions count: a background process such as an autovacuum
    // worker would otherwise hold the test up.
    for (int i = 0; i < 3000; ++i) {
        db::RowSet rs;
        // Another role's session shows to a role without pg_read_all_stats with its kind hidden.
        if (!conn.query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                       "AND pid <> pg_backend_pid() AND (backend_type = 'client backend' "
                                       "OR (backend_type IS NULL AND usesysid IS NOT NULL))"),
                rs))
            return false;
        if (rs.rows.value(0).value(0).toLongLong() == 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

void BackendTest::TearDown()
{
    database.reset();
}

// A failed call is rolled back at once, so that the next one does not start inside a broken
// transaction. When the call succeeds, the result is that of the commit.
short ConnectedBackendTest::callInOwnTransaction(const QString& call, short mode)
{
    LIB_DB_BeginTrans();
    if (LIB_DB_CallProc(call, mode) != 0) {
        LIB_DB_Rollback();
        return -1;
    }
    return LIB_DB_CommitTrans();
}

// Becomes part of the test's name, in which GoogleTest allows only letters, digits and
// underscores.
std::string BackendName(const ::testing::TestParamInfo<TestBackend>& info)
{
    return info.param == TestBackend::Sqlite ? "Sqlite" : "Postgres";
}

void ConnectedBackendTest::SetUp()
{
    BackendTest::SetUp();
    // Null when the base class skipped the test.
    if (database) {
        ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    }
}

QStringList ConnectedBackendTest::row(const QString& sql)
{
    // A failed select is recorded and the function goes on, so the caller still gets a list. Its
    // length is the number of fields and says nothing about how many records were found.
    ResultShape result;
    EXPECT_EQ(LIB_DB_Select(sql, result), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
    QStringList cells;
    for (int col = 0; col < result.fieldCount(); ++col)
        cells << result.text(col, 0);
    return cells;
}

QStringList ConnectedBackendTest::column(const QString& sql)
{
    // One entry per record, so a select that finds nothing gives an empty list.
    ResultShape result;
    EXPECT_EQ(LIB_DB_Select(sql, result), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
    QStringList cells;
    for (int i = 0; i < result.recordCount(); ++i)
        cells << result.text(0, i);
    return cells;
}

// A fatal assertion leaves only this function. The test is marked as failed, but its body goes on
// after the call.
void ConnectedBackendTest::execute(const QString& sql)
{
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
}

// Begins no transaction and neither commits nor rolls back, unlike callInOwnTransaction; that is
// left to the test.
short ConnectedBackendTest::call(const QString& text)
{
    return LIB_DB_CallProc(text, 0);
}

bool ForgetSchemaVersion(db::Connection& conn)
{
    return conn.exec(QStringLiteral("DROP TABLE sys_schema_version"));
}

// Changes the recorded number and leaves the tables as they are. It needs the table that
// ForgetSchemaVersion drops, so it cannot follow that call on the same database.
bool MarkSchemaVersion(db::Connection& conn, int version)
{
    return conn.exec(QStringLiteral("UPDATE sys_schema_version SET version = %1").arg(version));
}
