// What the database layer says when the database's storage fails (a full disk, a broken disk, a file
// that cannot be opened or written, a damaged file) or the server refuses the logon, the files it
// creates, and how it takes a PostgreSQL URI apart.
#include "platform/db/Connection.h"
#include "platform/db/DsnText.h"
#include "platform/db/PgConnection.h"
#include "platform/db/SqliteFiles.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

namespace {

// Opens the SQLite databases of these tests. A null result is a failed open, and error then holds
// the text the tests take the code and the words from. dsn may be a path with an empty folder, or
// a bare name such as new.db, which is found in folder.
std::unique_ptr<db::Connection> openSqlite(const QString& dsn, const QString& folder, bool create, QString* error)
{
    db::ConnectInfo info;
    info.dsn = dsn;
    info.baseFolder = folder;
    info.createSqlite = create;
    return db::Connection::open(info, error);
}

// A database of a few pages of rows, its log folded in and closed.
void makeDatabase(const QString& path)
{
    QString error;
    auto conn = openSqlite(path, QString(), true, &error);
    ASSERT_TRUE(conn) << error.toStdString();
    // The hex of 300 random bytes is 600 characters, so 200 rows come to about 120,000 characters,
    // far more than one page of 4096 bytes. The full-disk case needs rows whose copy cannot fit in
    // the pages already there, and the damage case needs a second page to spoil.
    ASSERT_TRUE(conn->execScript(
        QStringLiteral("CREATE TABLE t (n INTEGER, v VARCHAR(2000));"
                       "INSERT INTO t WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 200) "
                       "SELECT n, hex(randomblob(300)) FROM c;")))
        << conn->lastError().toStdString();
}

// True only when every bit of kOwnerOnly is set and no bit of the group or of others is. The User
// bits, which Qt reports as well, are not among those refused, since they repeat the owner's when
// the owner is the one asking.
bool ownerOnly(const QString& path)
{
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const auto p = QFile::permissions(path);
    return (p & kOwnerOnly) == kOwnerOnly && !(p & others);
}

} // namespace

// Each failure of the file says what happened and names the file; none of them is a lost connection
// (3113), which would have the operator reconnect to a disk that is still full.
TEST(SqliteStorage, FailuresOfTheFileSayWhatHappenedAndNameTheFile)
{
    TestProgramFolder folder;
    const QString path = folder.filePath(QStringLiteral("lib.db"));
    makeDatabase(path);
    // An ASSERT inside makeDatabase returns from that function alone, so the test has to ask
    // whether one failed and stop by itself.
    if (HasFatalFailure())
        return;
    // One way for the storage to fail, with the code and the wording it must be reported as.
    struct Case
    {
        const char* what;
        // The number oraCodeOf must find in the error text.
        int code;
        const char* words;
        // The failure: at connect when it gives no connection, else at a statement on conn.
        std::function<QString(std::unique_ptr<db::Connection>& conn)> fail;
    };
    // Copies the 200 rows back into the table as n + 1000, so that 1 becomes 1001. The result of
    // exec is dropped because the cases compare the error text; an insert that got through would
    // show below as 400 rows instead of 200.
    auto write = [](db::Connection& c) {
        c.exec(QStringLiteral("INSERT INTO t SELECT n + 1000, v FROM t"));
        return c.lastError();
    };
    // The damage has to stay last: it is done to lib.db itself, which the loop opens anew for each
    // case and which the earlier cases must find whole.
    const Case cases[] = {
        { "a full disk", 1237, "the disk is full",
            [&](std::unique_ptr<db::Connection>& c) {
                db::RowSet pages;
                EXPECT_TRUE(c->query(QStringLiteral("PRAGMA page_count"), pages));
                // SQLite answers SQLITE_FULL when a database would grow past max_page_count, the
                // same result a full disk gives. With the limit set to the present count, the
                // first new page the insert asks for is refused.
                c->execScript(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.rows[0][0].toLongLong()));
                return write(*c);
            } },
        { "a disk that fails a write", 1114, "IO error writing",
            [&](std::unique_ptr<db::Connection>& c) {
                // The switch is a free function, not a setting of c, so it has to be put back to
                // -1 before the case returns; the row count below and the later cases write and
                // read through the same program.
                db::FailLogWriteForTest(0);
                const QString e = write(*c);
                db::FailLogWriteForTest(-1);
                return e;
            } },
        { "a file that cannot be written", 16000, "cannot be written",
            [&](std::unique_ptr<db::Connection>& c) {
                // With query_only on, SQLite refuses a write with its read-only error, so the case
                // needs no change to the permissions of the file, which would not stop a test run
                // as root.
                c->execScript(QStringLiteral("PRAGMA query_only = ON"));
                return write(*c);
            } },
        { "a file opened for reading only", 16000, "cannot be written",
            [&](std::unique_ptr<db::Connection>& c) {
                QString e;
                // Here the open itself must fail. The new open runs while c still holds the first
                // connection, which is closed only when the result is assigned; c is then null and
                // the row count below is skipped.
                c = openSqlite(QStringLiteral("file:%1?mode=ro").arg(path), QString(), false, &e);
                return e;
            } },
        { "a folder in the file's place", 1157, "cannot open",
            [&](std::unique_ptr<db::Connection>& c) {
                QString e;
                // The folder has to exist under the very name that is opened, or the case would
                // test a missing file instead.
                EXPECT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("dir.db"))));
                c = openSqlite(QStringLiteral("dir.db"), folder.path(), false, &e);
                return e;
            } },
        { "a file that is no database", 1122, "not a database file",
            [&](std::unique_ptr<db::Connection>& c) {
                // SQLite expects its own header string at the start of a file. A full page of x
                // has the length of a database but not the header, which gives the not-a-database
                // error and not the one for damage.
                folder.writeFile(QStringLiteral("text.db"), QByteArray(4096, 'x'));
                QString e;
                c = openSqlite(QStringLiteral("text.db"), folder.path(), false, &e);
                return e;
            } },
        { "a damaged file", 1578, "is damaged",
            [&](std::unique_ptr<db::Connection>& c) {
                // The connection is closed before the file is changed: an open one could answer
                // from its page cache and never read the spoiled bytes.
                c.reset();
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::ReadWrite));
                // With pages of 4096 bytes the second one starts at byte 4096, and its b-tree
                // header takes at least 8 bytes. The 64 bytes of 0xFF therefore fall on the
                // pointers that follow, each of which then leads outside the page or the file.
                file.seek(4096 + 8); // the cells of the table's second page
                file.write(QByteArray(64, '\xFF'));
                file.close();
                QString e;
                c = openSqlite(path, QString(), false, &e);
                // Whether the damage shows at connect or only at the query depends on what the
                // opening reads, so both ways are taken.
                if (!c)
                    return e;
                db::RowSet rs;
                // The sum needs the text of every row, so the walk through the table cannot miss
                // the spoiled page.
                c->query(QStringLiteral("SELECT sum(length(v)) FROM t"), rs);
                return c->lastError();
            } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.code == 1114 && !db::SqliteFileLayerInUse())
            continue; // the broken disk is played by the program's own file layer, left out in this run
        QString error;
        // A connection of its own for each case means that max_page_count and query_only, which
        // SQLite keeps per connection, end with the case that set them.
        auto conn = openSqlite(path, QString(), false, &error);
        ASSERT_TRUE(conn) << error.toStdString();
        const QString text = k.fail(conn);
        EXPECT_EQ(db::oraCodeOf(text), k.code) << text.toStdString();
        EXPECT_TRUE(db::isStorageError(db::oraCodeOf(text)));
        EXPECT_TRUE(text.contains(QLatin1String(k.words))) << text.toStdString();
        // Every file used here has a name ending in .db, so this one check serves lib.db, dir.db
        // and text.db.
        EXPECT_TRUE(text.contains(QStringLiteral(".db"))) << "names the file: " << text.toStdString();
        // A case that failed at connect left conn null, and the damaged table cannot be counted;
        // the others must find the rows as they were.
        if (conn && k.code != 1578) { // nothing of the failed write was stored
            db::RowSet rs;
            conn->execScript(QStringLiteral("PRAGMA query_only = OFF"));
            ASSERT_TRUE(conn->query(QStringLiteral("SELECT count(*) FROM t"), rs)) << conn->lastError().toStdString();
            EXPECT_EQ(rs.rows[0][0].toInt(), 200);
        }
    }
}

// The database holds every operator's password hash: a new file, and the -wal and -shm files beside it,
// are readable by their owner only. A file made readable by the library stays as it is.
TEST(SqliteStorage, ANewDatabaseAndItsLogFilesAreReadableByTheOwnerOnly)
{
    TestProgramFolder folder;
    const QString path = folder.filePath(QStringLiteral("new.db"));
    QString error;
    auto conn = openSqlite(QStringLiteral("new.db"), folder.path(), true, &error);
    ASSERT_TRUE(conn) << error.toStdString();
    ASSERT_TRUE(conn->execScript(QStringLiteral("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);")));
    // The check runs while conn is open, because SQLite removes the -wal and -shm files when the
    // last connection closes. The insert before it makes sure that there is something in the log.
    for (const QString& file : { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm") }) {
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        // The mode is printed in hex because Qt keeps one hex digit for each class: 0x40 is read
        // for the group and 0x4 read for others.
        EXPECT_TRUE(ownerOnly(file)) << file.toStdString() << " " << std::hex << int(QFile::permissions(file));
        EXPECT_FALSE(ReadableByOthers(file));
    }
    conn.reset();

    const auto shared = kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path, shared));
    // The open asks for creation again although the file exists; the owner-only mode is for a file
    // that is new, so the wider mode set above must survive.
    conn = openSqlite(QStringLiteral("new.db"), folder.path(), true, &error);
    ASSERT_TRUE(conn) << error.toStdString();
    EXPECT_TRUE(ReadableByOthers(path));
    // Masked with shared, because QFile::permissions also reports the User bits, which were not
    // set here and would spoil a plain comparison.
    EXPECT_EQ(QFile::permissions(path) & shared, shared);
}

TEST(OwnerOnlyFiles, NewFilesAreTheOwnersAndReplacedOnesKeepTheirPermissions)
{
    TestProgramFolder folder;
    const auto shared = kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Each round has its own names, plain-0.txt and plain-1.txt, so the round for existing files
    // does not depend on what the first one left.
    for (bool exists : { false, true }) {
        SCOPED_TRACE(exists ? "a file that was there" : "a new file");
        const QString plain = folder.filePath(QStringLiteral("plain-%1.txt").arg(exists));
        const QString saved = folder.filePath(QStringLiteral("saved-%1.txt").arg(exists));
        if (exists) {
            folder.writeFile(QFileInfo(plain).fileName(), "old");
            folder.writeFile(QFileInfo(saved).fileName(), "old");
            QFile::setPermissions(plain, shared);
            QFile::setPermissions(saved, shared);
        }
        // Both ways of writing are tried because they treat the file differently: QFile appends to
        // it in place, while QSaveFile writes a temporary file and renames it over the target at
        // commit. Without care for the mode, the second could change the permissions of a file
        // that was there.
        QFile file(plain);
        ASSERT_TRUE(OpenOwnerOnly(file, QIODevice::Append));
        file.write("line\n");
        file.close();
        QSaveFile save(saved);
        ASSERT_TRUE(OpenOwnerOnly(save, QIODevice::WriteOnly));
        save.write("whole\n");
        ASSERT_TRUE(save.commit());
        for (const QString& f : { plain, saved }) {
            // The two checks are opposites: a new file is the owner's alone, and one that was
            // there with mode shared is still readable by others.
            EXPECT_EQ(ReadableByOthers(f), exists) << f.toStdString();
            EXPECT_EQ(ownerOnly(f), !exists) << f.toStdString();
        }
    }
    const QString made = folder.filePath(QStringLiteral("made.db"));
    EXPECT_TRUE(CreateOwnerOnly(made));
    EXPECT_TRUE(ownerOnly(made));
    EXPECT_TRUE(CreateOwnerOnly(made)) << "one that exists is there";
    QString why;
    // The parent folder is missing and is not made on the way, so the call fails and puts the
    // reason in why.
    EXPECT_FALSE(CreateOwnerOnly(folder.filePath(QStringLiteral("no-folder/x.db")), &why));
    EXPECT_FALSE(why.isEmpty());
}

// libpq's own reading of a URI: the password goes out of it in every form libpq accepts, the rest of the
// connection stays as it was.
TEST(PgUri, ThePasswordComesOutOfEveryFormOfUri)
{
    struct Case
    {
        // Either a URI or libpq's keyword=value text; both come out as a URI.
        const char* dsn;
        const char* uri; // without user and password
        const char* withUser; // the same keeping the user
        // Decoded, and empty when the dsn names no user; the same holds for the password.
        const char* user;
        const char* password;
    } cases[] = {
        { "postgresql://lib:s3cr%3Aet%40x@h1:5432,h2:5432/libdb", "postgresql://h1:5432,h2:5432/libdb",
            "postgresql://lib@h1:5432,h2:5432/libdb", "lib", "s3cr:et@x" },
        { "postgres://dbhost/library?password=pw2&sslmode=disable", "postgresql://dbhost/library?sslmode=disable",
            "postgresql://dbhost/library?sslmode=disable", "", "pw2" },
        { "postgresql://u@h1,h2:6000/db?target_session_attrs=read-write&password=p%26q",
            "postgresql://h1,h2:6000/db?target_session_attrs=read-write",
            "postgresql://u@h1,h2:6000/db?target_session_attrs=read-write", "u", "p&q" },
        { "postgresql://[::1]:5433/db?user=x", "postgresql://[::1]:5433/db", "postgresql://x@[::1]:5433/db", "x", "" },
        { "postgresql:///libdb?host=%2Fvar%2Frun%2Fpostgresql&password=pw",
            "postgresql:///libdb?host=%2Fvar%2Frun%2Fpostgresql", "postgresql:///libdb?host=%2Fvar%2Frun%2Fpostgresql",
            "", "pw" },
        { "postgresql://h:5432,h2:5433/db", "postgresql://h:5432,h2:5433/db", "postgresql://h:5432,h2:5433/db", "",
            "" },
        { "postgresql://h/%E5%9B%BE%E4%B9%A6", "postgresql://h/%E5%9B%BE%E4%B9%A6", "postgresql://h/%E5%9B%BE%E4%B9%A6",
            "", "" },
        // An IPv6 address with its zone: the zone's "%" is written "%25" in the authority, which libpq decodes.
        { "host=fe80::1%eth0 dbname=lib password=pw", "postgresql://[fe80::1%25eth0]/lib",
            "postgresql://[fe80::1%25eth0]/lib", "", "pw" },
        { "postgresql://u:pw@[fe80::1%25eth0]:5433,[::1]/lib", "postgresql://[fe80::1%25eth0]:5433,[::1]/lib",
            "postgresql://u@[fe80::1%25eth0]:5433,[::1]/lib", "u", "pw" },
        // A host or port that ends with a line break is no name: it goes as a parameter, encoded, and no
        // line break reaches ostrel.ini.
        { "host='h\n' port='5433\n' dbname=db", "postgresql:///db?host=h%0A&port=5433%0A",
            "postgresql:///db?host=h%0A&port=5433%0A", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsn);
        // With false the URI loses the user as well, with true it keeps it, while parts.user and
        // parts.password are filled from the dsn. In the first case s3cr%3Aet%40x is decoded to
        // s3cr:et@x, and lib:s3cr%3Aet%40x@ disappears from before h1.
        const db::PgUriParts parts = db::splitPgUri(QString::fromUtf8(c.dsn), false);
        ASSERT_TRUE(parts.ok) << parts.error.toStdString();
        EXPECT_EQ(parts.uri, QString::fromUtf8(c.uri));
        EXPECT_EQ(parts.user, QString::fromUtf8(c.user));
        EXPECT_EQ(parts.password, QString::fromUtf8(c.password));
        // A user given as a parameter comes back in front of the host: ?user=x on [::1]:5433
        // becomes x@[::1]:5433.
        EXPECT_EQ(db::splitPgUri(QString::fromUtf8(c.dsn), true).uri, QString::fromUtf8(c.withUser));
        EXPECT_EQ(db::dsnWithoutPassword(QString::fromUtf8(c.dsn)), QString::fromUtf8(c.withUser));
        // What comes out reads back as the same connection.
        const db::PgUriParts again = db::splitPgUri(parts.uri, false);
        // Splitting a result again must change nothing, otherwise a stored URI would drift each
        // time it is read and saved.
        EXPECT_TRUE(again.ok && again.uri == parts.uri) << again.uri.toStdString() << again.error.toStdString();
        // parts.uri has no user or password while the dsn may have both, so the comparison must
        // not count them.
        EXPECT_TRUE(db::samePgDatabase(parts.uri, QString::fromUtf8(c.dsn)));
    }
    // libpq refuses a parameter it does not know and names it, and that name has to reach the
    // caller's error.
    const db::PgUriParts bad = db::splitPgUri(QStringLiteral("postgresql://h/db?no_such_option=1&password=x"), false);
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.error.contains(QLatin1String("no_such_option"))) << bad.error.toStdString();
    EXPECT_EQ(db::dsnWithoutPassword(QStringLiteral("postgresql://h/db?no_such_option=1&password=x")), QString())
        << "a text libpq cannot read is not handed on: it may hold a password";
    // A text that is no PostgreSQL connection, such as the name of an SQLite file, comes back
    // unchanged.
    EXPECT_EQ(db::dsnWithoutPassword(QStringLiteral("lib.db")), QStringLiteral("lib.db"));
}

TEST(PgConnection, ARefusedOrMissingPasswordIsALogonDenialWithTheServersWords)
{
    PasswordRole role;
    // unusable gives the reason why the role cannot serve here, and an empty text means that the
    // test can run.
    if (!role.unusable().isEmpty())
        GTEST_SKIP() << role.unusable().toStdString();
    struct Case
    {
        const char* what;
        QString password;
        const char* words; // "" when the logon is taken
    } cases[] = {
        { "a wrong password", QStringLiteral("wrong"), "password authentication failed" },
        { "no password", QString(), "no password supplied" },
        { "the right password", role.password(), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::ConnectInfo info;
        info.dsn = role.uri();
        // The password travels beside the URI and not in it, so the three cases share one dsn and
        // differ in this field alone.
        info.password = c.password;
        QString error;
        auto conn = db::Connection::open(info, &error);
        // The accepted logon leaves the loop round here, since the checks below are for refusals
        // only.
        if (*c.words == '\0') {
            EXPECT_TRUE(conn) << error.toStdString();
            continue;
        }
        EXPECT_FALSE(conn);
        // Both refusals carry the same ORA-01017 at the start, so callers can test for one code;
        // the words after it tell a wrong password from a missing one.
        EXPECT_TRUE(error.startsWith(QLatin1String("ORA-01017: invalid username/password"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.words))) << error.toStdString();
    }
}

TEST(PgConnection, TheServersStorageFailuresAreNoLostConnection)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    TestDatabase database(TestBackend::Postgres);
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    auto conn = database.openConnection();
    ASSERT_TRUE(conn);
    // PostgreSQL's condition names, which USING ERRCODE takes in place of the five-character
    // SQLSTATE.
    const struct
    {
        const char* condition;
        int code;
    } cases[] = { { "disk_full", 1237 }, { "io_error", 1114 }, { "data_corrupted", 1578 },
        { "read_only_sql_transaction", 16000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        // The block raises the error under the chosen condition, so the server reports a storage
        // failure without having one. The message is the same for all four, which leaves the
        // condition as the only thing the code can come from.
        EXPECT_FALSE(conn->execScript(QStringLiteral("DO $$ BEGIN RAISE EXCEPTION 'could not extend file \"base/1/2\"' "
                                                     "USING ERRCODE = '%1'; END $$")
                                          .arg(QLatin1String(c.condition))));
        EXPECT_EQ(db::oraCodeOf(conn->lastError()), c.code) << conn->lastError().toStdString();
        EXPECT_TRUE(conn->lastError().contains(QLatin1String("base/1/2"))) << "the server's words";
        // A raised error ends the statement and not the session: the next round uses the same
        // conn, and a connection marked as broken would send the operator to reconnect.
        EXPECT_FALSE(conn->isBroken());
    }
}
