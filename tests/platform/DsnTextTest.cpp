// What a DSN names (a PostgreSQL connection in every form libpq reads, or a SQLite file), how it is
// shown (its password masked), when two name the same database, and what a refused connect is called.
#include "platform/db/DsnText.h"
#include "platform/db/Connection.h"
#include "platform/db/PgConnection.h"
#include "support/FakePgServer.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(DsnText, EveryFormLibpqReadsIsAConnectionAndAnythingElseWithEqualsNoFile)
{
    const struct
    {
        const char* dsn;
        db::DsnForm form;
    } cases[] = {
        { "lib.db", db::DsnForm::SqliteFile },
        { "data/lib.db", db::DsnForm::SqliteFile },
        { "file:lib.db?mode=ro", db::DsnForm::SqliteFile },
        { "postgresql://h/db", db::DsnForm::PgConnection },
        { "POSTGRES://h/db", db::DsnForm::PgConnection },
        { "postgresql://h/db?no_such_option=1", db::DsnForm::PgConnection }, // the connect says why
        { "host=h dbname=db", db::DsnForm::PgConnection },
        { " host = h  port=5433 dbname='my db' user=lib password='Geheim 99' ", db::DsnForm::PgConnection },
        { "service=library", db::DsnForm::PgConnection },
        { "hots=h dbname=db password=Geheim99", db::DsnForm::UnreadableConnection },
        { "host=h dbname='db", db::DsnForm::UnreadableConnection },
        { "lib=2024.db", db::DsnForm::UnreadableConnection },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn);
        QString why;
        EXPECT_EQ(db::dsnForm(QString::fromUtf8(c.dsn), &why), c.form);
        EXPECT_EQ(db::Connection::isPostgresDsn(QString::fromUtf8(c.dsn)), c.form == db::DsnForm::PgConnection);
        if (c.form == db::DsnForm::UnreadableConnection) {
            EXPECT_FALSE(why.isEmpty());
            EXPECT_FALSE(why.contains(QLatin1String("Geheim99"))) << why.toStdString();
        }
    }
}

TEST(DsnText, APrintedDsnHasItsPasswordMasked)
{
    const struct
    {
        const char* dsn;
        const char* shown;
    } cases[] = {
        { "lib.db", "lib.db" },
        { "postgresql://h/db", "postgresql://h/db" },
        { "postgresql://lib:Geheim99@h1,h2/db", "postgresql://lib:***@h1,h2/db" },
        { "postgres://h/db?sslmode=disable&password=Geheim99", "postgres://h/db?sslmode=disable&password=***" },
        // libpq decodes a parameter's name as it decodes its value; a keyword may follow a quote directly.
        { "postgresql://h/db?pass%77ord=Geheim99", "postgresql://h/db?pass%77ord=***" },
        { "postgresql://h/db?pass%77ord=Geheim99&no_such_option=1", "postgresql://h/db?pass%77ord=***&no_such_option=1" },
        { "host='h'password=Geheim99 dbname=db", "host='h'password=*** dbname=db" },
        { "host='h'password=Geheim 99 dbname=db", "host='h'password=***" },
        { "host=h password=Geheim99 dbname=db", "host=h password=*** dbname=db" },
        { "host=h password='Geheim 99' dbname=db", "host=h password=*** dbname=db" },
        // libpq cannot read it, so where the password ends is unknown: all after it is masked.
        { "hots=h password=Geheim 99 dbname=db", "hots=h password=***" },
        { "postgresql://lib:Geheim99@[::1/db", "postgresql://lib:***@[::1/db" },
        // A "password=" inside the user part's password is masked with it, never past its "@": the
        // masked text still names the host and the database.
        { "postgresql://lib:x?password=Geheim99@h/db", "postgresql://lib:***@h/db" },
        { "postgresql://lib:x&password=Geheim99@h/db?password=Other", "postgresql://lib:***@h/db?password=***" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn);
        EXPECT_EQ(db::maskedDsn(QString::fromUtf8(c.dsn)), QString::fromUtf8(c.shown));
    }
    // libpq reads a text up to its first NUL; what follows it never comes to stand in the masked user part.
    const QString withNul = QStringLiteral("postgresql://lgb:0") + QChar(0) + QStringLiteral("a?password=Ge2@")
        + QChar(0) + QStringLiteral("c!sh&p@&pass?password=Ge3");
    EXPECT_EQ(db::maskedDsn(withNul),
        QStringLiteral("postgresql://lgb:***@") + QChar(0) + QStringLiteral("c!sh&p@&pass?password=***"));
    // A mask that took in the "/" before an "@" would make the masked text read with a user part, and
    // a password no mask stands for: such a text is shown as libpq reads it, without its password.
    const QString slashMasked = QStringLiteral("postgresql://ll:0&password=://x@h/db&passwo@h2?password=Ge");
    ASSERT_FALSE(db::dsnWithoutPassword(slashMasked).isEmpty());
    EXPECT_EQ(db::maskedDsn(slashMasked), db::dsnWithoutPassword(slashMasked));
    EXPECT_FALSE(db::maskedDsn(slashMasked).contains(QLatin1String("Ge"))) << db::maskedDsn(slashMasked).toStdString();
    // libpq's own reason may quote the text, or a word of an unreadable one.
    const QString unreadable = QStringLiteral("host=h password=Geheim 99");
    QString why;
    ASSERT_EQ(db::dsnForm(unreadable, &why), db::DsnForm::UnreadableConnection);
    EXPECT_FALSE(why.contains(QLatin1String("99"))) << why.toStdString();
    const QString uri = QStringLiteral("postgresql://lib:Geheim99@[::1/db");
    const db::PgUriParts parts = db::splitPgUri(uri, false);
    ASSERT_FALSE(parts.ok);
    ASSERT_TRUE(parts.error.contains(QLatin1String("Geheim99"))) << "libpq quotes the whole URI";
    EXPECT_FALSE(db::maskDsnPasswords(parts.error, uri).contains(QLatin1String("Geheim99")));
    // libpq's reason quotes a password as libpq finds it: a parameter after the "?", though the path
    // before it holds "&password=" too.
    const QString path = QStringLiteral("postgresql://h/db_&password=x?pass%77ord=Geheim%zz99");
    const db::PgUriParts refused = db::splitPgUri(path, false);
    ASSERT_TRUE(refused.error.contains(QLatin1String("\"Geheim%zz99\""))) << refused.error.toStdString();
    EXPECT_FALSE(db::maskDsnPasswords(refused.error, path).contains(QLatin1String("Geheim")))
        << db::maskDsnPasswords(refused.error, path).toStdString();
    // libpq quotes the parameter where it stopped; here it is the end of what stands where a password
    // does, without its start, and is masked whole.
    const QString stopped = QStringLiteral("postgresql://h/d&password=x?Geheim99");
    const db::PgUriParts cut = db::splitPgUri(stopped, false);
    ASSERT_TRUE(cut.error.contains(QLatin1String("\"Geheim99\""))) << cut.error.toStdString();
    EXPECT_FALSE(db::maskDsnPasswords(cut.error, stopped).contains(QLatin1String("Geheim")))
        << db::maskDsnPasswords(cut.error, stopped).toStdString();
    // A last password, decoded, without the blanks that end the DSN.
    EXPECT_EQ(db::maskDsnPasswords(QStringLiteral("password \"Gehe/im99\" refused"),
                  QStringLiteral("postgresql://h/db?no_such_option=1&password=Gehe%2Fim99 ")),
        QStringLiteral("password \"***\" refused"));
}

TEST(DsnText, TwoDsnsNameTheSameDatabaseOnlyWithTheSameServerPortAndName)
{
    const struct
    {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        { "postgresql://lib@h:5432/db", "postgresql://h:5432/db?password=x", true },
        { "postgresql://H/db", "host=h dbname=db", true },
        { "postgresql://h/db", "postgresql://h/other", false },
        { "postgresql://h/db", "postgresql://h:5433/db", false },
        { "postgresql://h/db", "postgresql://h2/db", false },
        { "postgresql://h1,h2/db", "postgresql://h1/db", false },
        // One port for every host, and ports left empty, as libpq reads them.
        { "host=h1,h2 port=5433 dbname=db", "postgresql://h1:5433,h2:5433/db", true },
        { "postgresql://h1,h2/db", "host=h1,h2 dbname=db", true },
        { "host=h1,h2 port=5433 dbname=db", "postgresql://h1:5433,h2/db", false },
        { "postgresql:///db?host=%2Ftmp", "postgresql:///db?host=%2FTMP", false },
        { "service=a", "service=b", false },
        { "postgresql://h/db?no_such_option=1", "postgresql://h/db?no_such_option=1", false },
        { "lib.db", "lib.db", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(db::samePgDatabase(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same);
    }
}

// A "key=value" string goes to the server it names, never to a SQLite file of that name; text with "="
// that libpq cannot read opens only a file of that name that is there.
TEST(DsnText, AConnectionStringOpensNoFile)
{
    QTemporaryDir folder;
    db::ConnectInfo info;
    info.baseFolder = folder.path();
    info.createSqlite = true;
    QString error;
    info.dsn = QStringLiteral("host=127.0.0.1 port=1 dbname=libdb password=Geheim99");
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_EQ(db::oraCodeOf(error), 12541) << error.toStdString();
    info.dsn = QStringLiteral("hots=127.0.0.1 password=Geheim99");
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_EQ(db::oraCodeOf(error), 12154) << error.toStdString();
    EXPECT_FALSE(error.contains(QLatin1String("Geheim99"))) << error.toStdString();
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    // None is made of such a name; one made before still opens.
    info.dsn = QStringLiteral("lib=2024.db");
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    {
        db::ConnectInfo plain = info;
        plain.dsn = folder.filePath(QStringLiteral("plain.db"));
        ASSERT_TRUE(db::Connection::open(plain, &error)) << error.toStdString();
    }
    ASSERT_TRUE(
        QFile::rename(folder.filePath(QStringLiteral("plain.db")), folder.filePath(QStringLiteral("lib=2024.db"))));
    info.createSqlite = false;
    EXPECT_TRUE(db::Connection::open(info, &error)) << error.toStdString();
}

// A server that refuses a connect is named for its reason, never as one that does not listen.
TEST(PgConnectErrors, EachRefusalIsLabelledByItsState)
{
    const struct
    {
        const char* state;
        const char* message;
        int code;
    } cases[] = {
        { "3D000", "database \"nope\" does not exist", 12514 },
        { "53300", "too many connections for role \"lib\"", 18 },
        { "53300", "sorry, too many clients already", 18 },
        { "57P03", "the database system is starting up", 1033 },
        { "55000", "database \"libdb\" is not currently accepting connections", 12528 },
        { "42501", "permission denied for database \"libdb\"", 1031 },
        { "28000", "no pg_hba.conf entry for host \"127.0.0.1\"", 1017 },
        { "28P01", "password authentication failed for user \"lib\"", 1017 },
        { "XX000", "something the table does not know", 20000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        FakePgServer server(FakePgServer::Answer::Refuse, c.state, c.message);
        ASSERT_TRUE(server.listening());
        db::ConnectInfo info;
        info.dsn = server.uri(QStringLiteral("libdb"));
        info.user = QStringLiteral("lib");
        QString error;
        EXPECT_FALSE(db::Connection::open(info, &error));
        EXPECT_EQ(db::oraCodeOf(error), c.code) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << "the server's words: " << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String(c.state))) << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String("LOCATION"))) << error.toStdString();
    }
    // Nothing listening, or a server that wants a password and gets none.
    QString error;
    db::ConnectInfo info;
    info.dsn = QStringLiteral("postgresql://127.0.0.1:1/libdb");
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_EQ(db::oraCodeOf(error), 12541) << error.toStdString();
    FakePgServer asking(FakePgServer::Answer::AskPassword);
    info.dsn = asking.uri(QStringLiteral("libdb"));
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_EQ(db::oraCodeOf(error), 1017) << error.toStdString();
}

// The same against the real server: a database that is not there, and a role whose connections are
// all taken.
TEST(PgConnectErrors, ARealServerNamesAMissingDatabaseAndAFullRole)
{
    PasswordRole role;
    if (!role.unusable().isEmpty())
        GTEST_SKIP() << role.unusable().toStdString();
    QUrl missing(role.uri());
    missing.setPath(QStringLiteral("/no_such_database_here"));
    db::ConnectInfo info;
    info.dsn = missing.toString(QUrl::FullyEncoded);
    info.password = role.password();
    QString error;
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_EQ(db::oraCodeOf(error), 12514) << error.toStdString();

    db::ConnectInfo admin;
    admin.dsn = TestPostgresUri();
    auto conn = db::Connection::open(admin, &error);
    ASSERT_TRUE(conn) << error.toStdString();
    ASSERT_TRUE(conn->execScript(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT 0").arg(role.name())));
    info.dsn = role.uri();
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_EQ(db::oraCodeOf(error), 18) << error.toStdString();
    EXPECT_TRUE(conn->execScript(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT -1").arg(role.name())));
}

} // namespace
