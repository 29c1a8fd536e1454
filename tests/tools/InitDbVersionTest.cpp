// The database holds the version of its schema. The tool builds only in an empty database or one of the
// system's own no newer than itself, upgrades an older one to its own version (one made before the
// version mark is recognised by its shape), and a refused run leaves the database and the program
// folder as they were. The program works only on a database of its own version.
#include "InitDb.h"

#include "core/ErrorRecord.h"
#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "server/DatabaseBuilder.h"
#include "server/WorkstationRights.h"
#include "support/OlderSchemas.h"
#include "support/OtherWorkstation.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Every file and folder below folder with its bytes' digest; empty when the folder is not there.
QStringList contentsOf(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString entry = QDir(folder).relativeFilePath(path);
        QFile file(path);
        if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
            entry += u' '
                + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
        out << entry;
    }
    out.sort();
    return out;
}

// The database's own files are compared by what they hold, not by their bytes (SQLite's log moves).
QStringList programFilesOf(const QString& folder)
{
    QStringList out;
    for (const QString& entry : contentsOf(folder)) {
        if (!entry.startsWith(QLatin1String("ostrel.db")))
            out << entry;
    }
    return out;
}

class InitDbVersionTest : public BackendTest
{
protected:
    // The sessions on the shared server's database are the test's alone.
    InitDbVersionTest() { ownDatabase = true; }

    InitDbOptions options(const QString& programFolder) const
    {
        const db::ConnectInfo info = database->connectInfo();
        InitDbOptions o;
        o.programFolder = programFolder;
        o.dsn = info.dsn;
        o.user = info.user;
        o.dbPassword = info.password;
        o.rootPassword = QStringLiteral("rootpw");
        o.changeBackend = true;
        o.lockWaitMs = 300;
        return o;
    }

    // The version the database holds, -1 without one.
    int markedVersion()
    {
        auto conn = database->openConnection();
        db::RowSet rs;
        if (!conn || !conn->tableNames().contains(QStringLiteral("sys_schema_version"))
            || !conn->query(QStringLiteral("SELECT version FROM sys_schema_version"), rs) || rs.rows.size() != 1)
            return -1;
        return rs.rows[0][0].toInt();
    }

    // The names of the indexes the database holds, in lower case.
    QStringList indexNames()
    {
        auto conn = database->openConnection();
        db::RowSet rs;
        QStringList names;
        if (!conn
            || !conn->query(conn->backend() == db::Backend::Postgres
                    ? QStringLiteral("SELECT lower(indexname) FROM pg_indexes WHERE schemaname = current_schema()")
                    : QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index'"),
                rs))
            return names;
        for (const auto& row : rs.rows)
            names << row.value(0).toString();
        return names;
    }

    // Whether a record stored new under a number with plain SQL, as any client stores it, takes away the
    // import origin the number held; the database is left as it was.
    bool newRecordClearsOrigin()
    {
        auto conn = database->openConnection();
        db::RowSet rs;
        const bool cleared = conn
            && conn->exec(QStringLiteral("INSERT INTO marc_origin (marc_rec_no, origin) VALUES ('0000009901', 'x')"))
            && conn->exec(QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type) VALUES ('0000009901', 'C')"))
            && conn->query(QStringLiteral("SELECT count(*) FROM marc_origin WHERE marc_rec_no = '0000009901'"), rs)
            && rs.rows.value(0).value(0).toInt() == 0;
        EXPECT_TRUE(conn && conn->exec(QStringLiteral("DELETE FROM marc WHERE marc_rec_no = '0000009901'"))
            && conn->exec(QStringLiteral("DELETE FROM marc_origin WHERE marc_rec_no = '0000009901'")));
        conn.reset();
        EXPECT_TRUE(database->awaitNoSessions());
        return cleared;
    }

    void prepare(const std::function<bool(db::Connection&)>& change)
    {
        auto conn = database->openConnection();
        ASSERT_TRUE(conn);
        ASSERT_TRUE(change(*conn)) << conn->lastError().toStdString();
        // The older library's workstations hold what the page gave them on the tables it had.
        if (conn->backend() == db::Backend::Postgres && !TestDeskRole().isEmpty()) {
            ASSERT_TRUE(server::RegrantWorkstations(*conn, { TestDeskRole() })) << conn->lastError().toStdString();
        }
        conn.reset();
        ASSERT_TRUE(database->awaitNoSessions());
    }

    // The program's connect: "" when it connects, else the reason it gives.
    QString programRefusal()
    {
        const bool connected = database->connectProgram();
        const QString why = connected ? QString() : gErrDesc;
        gOraDatabase.reset();
        gOraSession.reset();
        ClearErrorRecord();
        EXPECT_TRUE(database->awaitNoSessions());
        return why;
    }
};

struct OlderCase
{
    const char* name;
    std::function<bool(db::Connection&)> make;
};

} // namespace

// A database older than the program: the program refuses it and sends the administrator to
// ostrel-initdb, which brings it to its own version; the program then works on it.
TEST_P(InitDbVersionTest, AnOlderDatabaseIsRefusedByTheProgramAndUpgradedByTheTool)
{
    const OlderCase cases[] = {
        { "made before the version mark", [](db::Connection& c) { return ForgetSchemaVersion(c); } },
        { "marked with the version before",
            [](db::Connection& c) { return MarkSchemaVersion(c, server::SchemaVersion() - 1); } },
        { "marked with the version before, without the indexes of loans, items and fines by reader and copy",
            [](db::Connection& c) {
                return MarkSchemaVersion(c, server::SchemaVersion() - 1)
                    && c.execScript(QStringLiteral("DROP INDEX LEND_LST_PROP_NO; DROP INDEX LEND_LST_CERT_ID; "
                                                   "DROP INDEX ITEM_CERT_ID; DROP INDEX ITEM_PREG_CERT_ID; "
                                                   "DROP INDEX EXCEED_FINE_PROP_NO;"));
            } },
        { "made before the mark, its first table shape",
            [](db::Connection& c) {
                return ForgetSchemaVersion(c)
                    && c.execScript(FirstVersionsCallNumbersTable()
                        + QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ('A/1', '01', "
                                         "'0000000001');"));
            } },
        { "marked with the version before, whose new records left their numbers' import origins",
            [](db::Connection& c) {
                return MarkSchemaVersion(c, 9)
                    && c.execScript(c.backend() == db::Backend::Postgres
                            ? QStringLiteral("DROP TRIGGER MARC_NEW_RECORD_CLEARS_ORIGIN ON marc; "
                                             "DROP FUNCTION marc_new_record_clears_origin();")
                            : QStringLiteral("DROP TRIGGER MARC_NEW_RECORD_CLEARS_ORIGIN;"));
            } },
    };
    for (const OlderCase& c : cases) {
        SCOPED_TRACE(c.name);
        database.reset();
        database = GetParam() == TestBackend::Postgres ? TestDatabase::postgresWithSettings({})
                                                       : std::make_unique<TestDatabase>(TestBackend::Sqlite);
        ASSERT_TRUE(database->ok()) << database->error().toStdString();
        prepare(c.make);
        ASSERT_FALSE(HasFatalFailure());

        const QString refused = programRefusal();
        EXPECT_TRUE(refused.contains(QString::fromUtf8("请先运行 ostrel-initdb 升级数据库"))) << refused.toStdString();

        const InitDbResult upgraded = InitializeDatabase(options(database->folder().path()));
        ASSERT_TRUE(upgraded.ok) << upgraded.message.toStdString();
        EXPECT_TRUE(upgraded.createdTables.isEmpty()) << upgraded.createdTables.join(u' ').toStdString();
        EXPECT_EQ(markedVersion(), server::SchemaVersion());
        // The rows a repair job moves with a reader's or a copy's key are found through an index.
        const QStringList indexes = indexNames();
        for (const char* index :
            { "lend_lst_prop_no", "lend_lst_cert_id", "item_cert_id", "item_preg_cert_id", "exceed_fine_prop_no" })
            EXPECT_TRUE(indexes.contains(QLatin1String(index))) << index;
        EXPECT_TRUE(newRecordClearsOrigin()) << "a new record leaves its number's import origin";
        EXPECT_EQ(programRefusal(), QString());
    }
}

// A database newer than the program: the program asks to be updated, and the tool changes nothing in
// it, nor in the folder.
TEST_P(InitDbVersionTest, ANewerDatabaseIsRefusedByTheProgramAndTheTool)
{
    prepare([](db::Connection& c) { return MarkSchemaVersion(c, server::SchemaVersion() + 1); });
    ASSERT_FALSE(HasFatalFailure());
    const QString refused = programRefusal();
    EXPECT_TRUE(refused.contains(QString::fromUtf8("请把程序更新到新的版本"))) << refused.toStdString();

    const QString folder = database->folder().path();
    const QStringList before = programFilesOf(folder);
    const InitDbResult result = InitializeDatabase(options(folder));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(
        result.message.contains(QStringLiteral("比这个 ostrel-initdb（版本 %1）新").arg(server::SchemaVersion())))
        << result.message.toStdString();
    EXPECT_EQ(markedVersion(), server::SchemaVersion() + 1);
    EXPECT_EQ(programFilesOf(folder), before);
}

// Every table of a schema of the shared server but the version mark, with its rows' count and digest.
QStringList tableContents(db::Connection& conn, const QString& schema)
{
    QStringList out;
    db::RowSet tables;
    if (!conn.query(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = ? AND c.relkind = 'r' AND c.relname <> 'sys_schema_version' "
                                   "ORDER BY 1"),
            tables, { schema }))
        return { conn.lastError() };
    for (const auto& row : tables.rows) {
        const QString table = row.value(0).toString();
        db::RowSet rs;
        if (!conn.query(QStringLiteral("SELECT count(*), md5(COALESCE(string_agg(t::text, '|' ORDER BY t::text), '')) "
                                       "FROM \"%1\".\"%2\" t")
                            .arg(schema, table),
                rs))
            return { conn.lastError() };
        out << QStringLiteral("%1 %2 %3").arg(table, rs.rows[0][0].toString(), rs.rows[0][1].toString());
    }
    return out;
}

// A database of the shared server made before the system had a schema of its own: its tables, views and
// functions in public, with a library's rows, beside another program's table. ostrel-initdb moves every
// one of the system's into the system's schema with every row as it was, leaves the other program's
// table where it is, and names the schema in the database's default search path, so that another
// client that names the tables alone still finds them. The program then works on it.
TEST_P(InitDbVersionTest, ADatabaseInPublicMovesIntoTheSystemsSchemaWithEveryRow)
{
    if (GetParam() != TestBackend::Postgres)
        GTEST_SKIP() << "the embedded database has no schemas";
    db::ConnectInfo inPublic = database->connectInfo();
    QUrl url(inPublic.dsn);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("options"), QStringLiteral("-csearch_path=public"));
    url.setQuery(query);
    inPublic.dsn = url.toString(QUrl::FullyEncoded);
    QStringList before;
    {
        auto admin = database->openConnection();
        ASSERT_TRUE(admin
            && admin->execScript(QStringLiteral(
                "DROP SCHEMA ostrel CASCADE; DO $$ BEGIN EXECUTE format('ALTER DATABASE %I RESET search_path', "
                "current_database()); END $$;")))
            << admin->lastError().toStdString();
        QString error;
        auto old = db::Connection::open(inPublic, &error);
        ASSERT_TRUE(old) << error.toStdString();
        ASSERT_TRUE(server::BuildDatabase(*old, {}) && MarkSchemaVersion(*old, 5)
            && old->execScript(
                QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code1) VALUES ('ROOT', "
                               "'stored-hash', 'ROOT', '6');"
                               "INSERT INTO reader (cert_id, redr_name) VALUES ('R1', '张三'), ('R2', NULL);"
                               "INSERT INTO location_lst (location, location_name) VALUES ('01', '书库');"
                               "INSERT INTO user_location (wkr_no, location) VALUES ('ROOT', '01');"
                               "CREATE TABLE other_app (id integer PRIMARY KEY); INSERT INTO other_app VALUES (7);")))
            << old->lastError().toStdString();
        before = tableContents(*admin, QStringLiteral("public"));
        // The workstations held the rights on the rows where the tables were.
        ASSERT_TRUE(database->grantWorkstationRights(*admin, QStringLiteral("public")))
            << database->error().toStdString();
    }
    ASSERT_TRUE(database->awaitNoSessions());
    EXPECT_TRUE(programRefusal().contains(QString::fromUtf8("请先运行 ostrel-initdb 升级数据库")));

    const InitDbResult upgraded = InitializeDatabase(options(database->folder().path()));
    ASSERT_TRUE(upgraded.ok) << upgraded.message.toStdString();
    EXPECT_TRUE(upgraded.createdTables.isEmpty()) << upgraded.createdTables.join(u' ').toStdString();
    EXPECT_FALSE(upgraded.rootCreated);
    EXPECT_EQ(markedVersion(), server::SchemaVersion());

    auto admin = database->openConnection();
    ASSERT_TRUE(admin);
    QStringList expected = before;
    expected.removeIf([](const QString& t) { return t.startsWith(QLatin1String("other_app ")); });
    EXPECT_EQ(tableContents(*admin, QStringLiteral("ostrel")), expected);
    // As docs/postgresql.md has the owner do once ostrel-initdb made the system's schema.
    ASSERT_TRUE(database->grantWorkstationRights(*admin, QStringLiteral("ostrel"))) << database->error().toStdString();
    const QStringList left = tableContents(*admin, QStringLiteral("public"));
    ASSERT_EQ(left.size(), 1) << left.join(u'\n').toStdString();
    EXPECT_TRUE(left[0].startsWith(QLatin1String("other_app 1 "))) << left[0].toStdString();
    db::RowSet rs;
    ASSERT_TRUE(admin->query(QStringLiteral("SELECT n.nspname || '.' || p.proname FROM pg_proc p JOIN pg_namespace n "
                                            "ON n.oid = p.pronamespace WHERE p.proname IN ('nvl', 'instr', "
                                            "'to_number', 'dump', 'dump_code_unit') AND n.nspname = 'public'"),
        rs));
    EXPECT_TRUE(rs.rows.isEmpty()) << rs.rows.value(0).value(0).toString().toStdString();

    // Another client of the database, with the database's default search path, names the tables and
    // functions alone.
    ASSERT_TRUE(admin->execScript(QStringLiteral("RESET search_path")));
    ASSERT_TRUE(admin->query(QStringLiteral("SELECT count(*), nvl(NULL::text, 'none') FROM reader"), rs))
        << admin->lastError().toStdString();
    EXPECT_EQ(rs.rows.value(0).value(0).toString(), QStringLiteral("2"));
    admin.reset();
    ASSERT_TRUE(database->awaitNoSessions());
    EXPECT_EQ(programRefusal(), QString());

    // A run on the database now in its schema changes nothing.
    const InitDbResult again = InitializeDatabase(options(database->folder().path()));
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    admin = database->openConnection();
    EXPECT_EQ(tableContents(*admin, QStringLiteral("ostrel")), expected);
}

// A database that holds another program's tables: refused, naming what it found, before anything is
// written: the table keeps its shape, no table is added, and a program folder that was not there is
// still not there.
TEST_P(InitDbVersionTest, AnotherProgramsDatabaseIsRefusedAndNothingIsWrittenAnywhere)
{
    prepare([](db::Connection& c) {
        const bool pg = c.backend() == db::Backend::Postgres;
        for (const QString& table : c.tableNames()) {
            if (!c.exec(QStringLiteral("DROP TABLE %1%2").arg(table, pg ? QStringLiteral(" CASCADE") : QString())))
                return false;
        }
        return c.exec(QStringLiteral("CREATE TABLE reader (x INTEGER)"));
    });
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir parent;
    const QString newFolder = parent.filePath(QStringLiteral("home"));
    const QString existing = database->folder().path();
    const QStringList before = programFilesOf(existing);
    for (const QString& folder : { newFolder, existing }) {
        SCOPED_TRACE(folder.toStdString());
        InitDbOptions o = options(folder);
        if (GetParam() == TestBackend::Sqlite)
            o.dsn = database->sqliteFile();
        const InitDbResult result = InitializeDatabase(o);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8("已有另一个程序的表（reader）")))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QString::fromUtf8("没有写入任何东西"))) << result.message.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(newFolder));
    EXPECT_EQ(programFilesOf(existing), before);
    auto conn = database->openConnection();
    ASSERT_TRUE(conn);
    EXPECT_EQ(conn->tableNames(), QStringList { QStringLiteral("reader") });
    db::RowSet rs;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT * FROM reader"), rs));
    EXPECT_EQ(rs.columns.size(), 1);
}

// --wide-marc on a database whose MARC text is stored plain: the tool does not convert it, says so and
// what to do instead, and changes nothing; without the option the same run goes.
TEST_P(InitDbVersionTest, WideMarcOnAPlainDatabaseIsRefusedAndSaysWhatToDo)
{
    const QString folder = database->folder().path();
    const QStringList before = programFilesOf(folder);
    InitDbOptions o = options(folder);
    o.wideMarc = true;
    const InitDbResult refused = InitializeDatabase(o);
    EXPECT_FALSE(refused.ok);
    for (const char* words :
        { "--wide-marc 只在新建数据库时", "不会把它转换", "请去掉 --wide-marc", "没有写入任何东西" })
        EXPECT_TRUE(refused.message.contains(QString::fromUtf8(words))) << refused.message.toStdString();
    EXPECT_EQ(programFilesOf(folder), before);
    auto conn = database->openConnection();
    ASSERT_TRUE(conn);
    db::RowSet rs;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT marc03 FROM marc_data WHERE 1 = 0"), rs));
    EXPECT_EQ(rs.columns.value(0).size, 2000);
    conn.reset();
    o.wideMarc = false;
    const InitDbResult plain = InitializeDatabase(o);
    EXPECT_TRUE(plain.ok) << plain.message.toStdString();
}

OSTREL_BOTH_BACKENDS(InitDbVersionTest);

namespace {

// On the shared server: another program connected to a database the tool is to upgrade, idle or inside
// a transaction that read the table the upgrade changes.
struct SessionCase
{
    const char* name;
    bool inTransaction;
};

class UpgradeBesideSessionTest : public ::testing::TestWithParam<SessionCase>
{
};

} // namespace

// The upgrade is refused before it waits on anything, names the other connection and says nothing was
// changed; the column keeps its old type and the other program goes on working.
TEST_P(UpgradeBesideSessionTest, IsRefusedAtOnceAndTheOtherProgramGoesOn)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    auto database = TestDatabase::postgresWithSettings({});
    ASSERT_TRUE(database && database->ok());
    {
        auto conn = database->openConnection();
        ASSERT_TRUE(conn && ForgetSchemaVersion(*conn)
            && conn->exec(QStringLiteral("ALTER TABLE item ALTER COLUMN circ_times TYPE INTEGER"))
            && conn->exec(QStringLiteral("INSERT INTO item (prop_no, circ_times) VALUES ('P1', 7)")))
            << conn->lastError().toStdString();
    }
    ASSERT_TRUE(database->awaitNoSessions());
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.ok());
    const QString read = QStringLiteral("SELECT circ_times FROM item");
    if (GetParam().inTransaction)
        ASSERT_TRUE(other.hold({ read })) << other.lastError().toStdString();
    else
        ASSERT_TRUE(other.run({ read })) << other.lastError().toStdString();

    const db::ConnectInfo info = database->connectInfo();
    InitDbOptions o;
    o.programFolder = database->folder().path();
    o.dsn = info.dsn;
    o.user = info.user;
    o.dbPassword = info.password;
    o.rootPassword = QStringLiteral("rootpw");
    const InitDbResult result = InitializeDatabase(o);
    EXPECT_FALSE(result.ok);
    for (const char* words : { "升级到版本", "而数据库还有 1 个其他连接", "数据库没有任何改动" })
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(words))) << result.message.toStdString();
    // The tool runs as the owner role, the workstation as the workstations' role: the server hides from
    // the one all but the role and the program of the other's session, and the tool names it by them.
    if (!TestDeskRole().isEmpty()) {
        EXPECT_TRUE(result.message.contains(QStringLiteral("ostrel-sysadmin (数据库用户 %1)").arg(TestDeskRole())))
            << result.message.toStdString();
    }

    db::RowSet rs;
    ASSERT_TRUE(other.connection().query(read, rs)) << other.lastError().toStdString();
    EXPECT_EQ(rs.rows.value(0).value(0).toString(), QStringLiteral("7"));
    ASSERT_TRUE(other.connection().query(QStringLiteral("SELECT data_type FROM information_schema.columns WHERE "
                                                        "table_schema = current_schema() AND table_name = 'item' "
                                                        "AND column_name = 'circ_times'"),
        rs));
    EXPECT_EQ(rs.rows.value(0).value(0).toString(), QStringLiteral("integer"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UpgradeBesideSessionTest,
    ::testing::Values(SessionCase { "Idle", false }, SessionCase { "InATransaction", true }),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });
