// What a DSN names (a PostgreSQL connection in every form libpq reads, or a SQLite file), how it is
// shown (its password masked), when two name the same database, and what a refused connect is called.
#include "platform/db/DsnText.h"
#include "platform/db/Connection.h"
#include "platform/db/PgConnection.h"
#include "platform/db/PgErrorStates.h"
#include "support/FakePgServer.h"
#include "support/LoopbackPorts.h"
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
        { "postgresql://h/db?pass%77ord=Geheim99&no_such_option=1",
            "postgresql://h/db?pass%77ord=***&no_such_option=1" },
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
        // The password of the client's key is a password too.
        { "postgresql://h/db?sslmode=verify-full&sslpassword=KeyPass99",
            "postgresql://h/db?sslmode=verify-full&sslpassword=***" },
        { "postgresql://h/db?sslpass%77ord=KeyPass99&sslmode=require",
            "postgresql://h/db?sslpass%77ord=***&sslmode=require" },
        { "host=h sslpassword='Key Pass99' dbname=db", "host=h sslpassword=*** dbname=db" },
        { "hots=h sslpassword=Key Pass99", "hots=h sslpassword=***" },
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
    // A password holding a quote: libpq's reason quotes the token from its start to the end of the text,
    // and the quotes are not paired in order.
    for (const QString& quoted : { QStringLiteral("postgresql://lib:Geheim\"9%zz@db/lib"),
             QStringLiteral("postgresql://lib:Ge\"he\"im%zz99@db/lib"),
             QStringLiteral("postgresql://db/lib?password=Geh\"eim%zz99") }) {
        const db::PgUriParts broken = db::splitPgUri(quoted, false);
        ASSERT_FALSE(broken.ok) << quoted.toStdString();
        const QString shown = db::maskDsnPasswords(broken.error, quoted);
        for (const char* piece : { "Geheim", "9%zz", "im%zz", "eim%zz99" })
            EXPECT_FALSE(shown.contains(QLatin1String(piece))) << shown.toStdString();
    }
    // A message that quotes such a password as percent-decoded: the quotes inside it are pieces libpq
    // may have quoted too, and masking them must not cut the password so that its start stays shown.
    const QString decodedQuotes = QStringLiteral("postgresql://db/lib?password=Geheim99%?\"\"\"\"&x=1");
    ASSERT_FALSE(db::splitPgUri(decodedQuotes, false).ok);
    for (const QString& password :
        { QStringLiteral("Geheim99%?\"\"\"\""), QUrl::fromPercentEncoding(QByteArrayLiteral("Geheim99%?\"\"\"\"")) }) {
        const QString shown
            = db::maskDsnPasswords(QStringLiteral("password \"%1\" refused").arg(password), decodedQuotes);
        EXPECT_FALSE(shown.contains(QLatin1String("Geheim"))) << shown.toStdString();
    }
    // A last password, decoded, without the blanks that end the DSN.
    EXPECT_EQ(db::maskDsnPasswords(QStringLiteral("password \"Gehe/im99\" refused"),
                  QStringLiteral("postgresql://h/db?no_such_option=1&password=Gehe%2Fim99 ")),
        QStringLiteral("password \"***\" refused"));
}

// Whether a DSN holds a password in any form libpq reads (the command line refuses one), and the key's
// password is taken out with it.
TEST(DsnText, APasswordIsFoundInEveryFormLibpqReads)
{
    const struct
    {
        const char* dsn;
        bool holds;
    } cases[] = {
        { "lib.db", false },
        { "postgresql://lib:pw@[::1/db", true }, // a URI libpq cannot read
        { "postgresql://h/db", false },
        { "postgresql://lib@h/db", false },
        { "postgresql://lib:@h/db", false },
        { "postgresql://lib:pw@h/db", true },
        { "postgresql://h/db?password=pw", true },
        { "postgresql://h/db?pass%77ord=pw", true },
        { "postgresql://h/db?sslpassword=kp", true },
        { "postgresql://h/db?sslmode=verify-full&sslrootcert=%2Fetc%2Froot.crt", false },
        { "host=h dbname=db", false },
        { "host=h user=password dbname=db", false },
        { "host=h password=pw", true },
        { "host=h password = 'p w'", true },
        { "host=h sslpassword=kp", true },
        { "hots=h password=pw", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn);
        EXPECT_EQ(db::dsnHoldsPassword(QString::fromUtf8(c.dsn)), c.holds);
    }
    EXPECT_EQ(db::dsnWithoutPassword(QStringLiteral("postgresql://h/db?sslpassword=kp&sslmode=require")),
        QStringLiteral("postgresql://h/db?sslmode=require"));
    EXPECT_EQ(db::dsnWithoutPassword(QStringLiteral("host=h dbname=db sslpassword=kp password=pw")),
        QStringLiteral("postgresql://h/db"));
}

// The hosts a password would go to without a verified TLS connection: another computer's, unless the DSN
// (or PGSSLMODE) asks for verify-full.
TEST(DsnText, HostsOnAnotherComputerWithoutVerifiedTlsAreNamed)
{
    qunsetenv("PGSSLMODE");
    qunsetenv("PGHOST");
    qunsetenv("PGHOSTADDR");
    const struct
    {
        const char* dsn;
        QStringList hosts;
    } cases[] = {
        { "lib.db", {} },
        { "postgresql:///db", {} },
        { "postgresql:///db?host=%2Fvar%2Frun%2Fpostgresql", {} },
        { "postgresql://localhost,127.0.0.1,[::1]/db", {} },
        { "postgresql://dbhost/db", { "dbhost" } },
        { "postgresql://dbhost/db?sslmode=require", { "dbhost" } },
        { "postgresql://dbhost/db?sslmode=verify-ca", { "dbhost" } },
        { "postgresql://dbhost/db?sslmode=verify-full&sslrootcert=root.crt", {} },
        { "host=localhost,10.0.0.5 dbname=db", { "10.0.0.5" } },
        // libpq connects to the address; the name is for the certificate.
        { "host=dbhost hostaddr=127.0.0.1 dbname=db", {} },
        { "host=localhost hostaddr=10.0.0.5 dbname=db", { "10.0.0.5" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn);
        EXPECT_EQ(db::hostsReachedWithoutVerifiedTls(QString::fromUtf8(c.dsn)), c.hosts);
    }
    qputenv("PGSSLMODE", "verify-full");
    EXPECT_EQ(db::hostsReachedWithoutVerifiedTls(QStringLiteral("postgresql://dbhost/db")), QStringList());
    qunsetenv("PGSSLMODE");
}

// The schema a DSN's options name for the system: the first real schema of the search path they set, as
// the server names it (unquoted names in lower case), in every form libpq and the server take; none
// without one.
TEST(DsnText, TheSystemsSchemaIsTheFirstOneTheOptionsSearchPathNames)
{
    const struct
    {
        const char* options;
        const char* schema;
    } cases[] = {
        { "-csearch_path=t_1", "t_1" },
        { "-c search_path=Lib,public", "lib" },
        { "--search-path=\"My\\ Lib\",public", "My Lib" },
        { "-c statement_timeout=5 -c search_path=$user,pg_catalog,lib2", "lib2" },
        { "-csearch_path=a -csearch_path=b", "b" },
        { "-c statement_timeout=5", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::schemaNamedInOptions(QString::fromUtf8(c.options)), QString::fromUtf8(c.schema)) << c.options;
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
    const ClosedLoopbackPort closed;
    info.dsn = QStringLiteral("host=127.0.0.1 port=%1 dbname=libdb password=Geheim99").arg(closed.port());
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
        { "28000", "no pg_hba.conf entry for host \"127.0.0.1\", user \"lib\", database \"libdb\", SSL encryption",
            28040 },
        { "28000", "role \"lib\" is not permitted to log in", 28040 },
        { "28000", "no pg_hba.conf entry for host \"127.0.0.1\", user \"lib\", database \"libdb\", no encryption",
            12650 },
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
    const ClosedLoopbackPort closed;
    info.dsn = QStringLiteral("postgresql://%1/libdb").arg(closed.address());
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_EQ(db::oraCodeOf(error), 12541) << error.toStdString();
    FakePgServer asking(FakePgServer::Answer::AskPassword);
    info.dsn = asking.uri(QStringLiteral("libdb"));
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_EQ(db::oraCodeOf(error), 1017) << error.toStdString();
}

// A connect that fails without a state of the server's is named for its own cause: a setting libpq does
// not take, a host no address is found for, a server that answered but with which no connection came
// about; only a server that does not answer at all is "no listener".
TEST(PgConnectErrors, AFailureWithoutAStateIsNamedForItsOwnCause)
{
    FakePgServer declining(FakePgServer::Answer::AskPassword); // declines TLS, asks for the password in clear
    ASSERT_TRUE(declining.listening());
    const QString at = declining.uri(QStringLiteral("libdb"));
    const ClosedLoopbackPort closed;
    const struct
    {
        QString dsn;
        int code;
        const char* cause;
    } cases[] = {
        { at + QStringLiteral("?sslmode=requir"), 12154, "requir" },
        { at + QStringLiteral("?connect_timeout=abc"), 12154, "abc" },
        { at + QStringLiteral("?keepalives_idle=soon"), 12154, "soon" },
        { at + QStringLiteral("?target_session_attrs=readonly"), 12154, "readonly" },
        { at + QStringLiteral("?sslmode=require"), 12537, "SSL" },
        { QStringLiteral("postgresql://no-such-host.invalid/libdb"), 12545, "no-such-host.invalid" },
        { QStringLiteral("postgresql://%1/libdb").arg(closed.address()), 12541, "127.0.0.1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn.toStdString());
        db::ConnectInfo info;
        info.dsn = c.dsn;
        info.user = QStringLiteral("lib");
        info.password = QStringLiteral("Geheim99");
        QString error;
        EXPECT_FALSE(db::Connection::open(info, &error));
        EXPECT_EQ(db::oraCodeOf(error), c.code) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.cause))) << error.toStdString();
    }
    EXPECT_EQ(declining.passwordsGiven(), QStringList()) << "no password went to a connect that asked for TLS";

    // A verified connection sends nothing to a stand-in that cannot show the server's certificate.
    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("root.crt"));
    QFile(root).open(QIODevice::WriteOnly);
    db::ConnectInfo verified;
    verified.dsn = at + QStringLiteral("?sslmode=verify-full&sslrootcert=") + QUrl::toPercentEncoding(root);
    verified.password = QStringLiteral("Geheim99");
    QString error;
    EXPECT_FALSE(db::Connection::open(verified, &error));
    EXPECT_NE(db::oraCodeOf(error), 12541) << error.toStdString();
    EXPECT_EQ(declining.passwordsGiven(), QStringList());
    // Without it, the password goes in clear to whoever answers: the reason the tool warns.
    db::ConnectInfo unverified = verified;
    unverified.dsn = at;
    EXPECT_FALSE(db::Connection::open(unverified, &error));
    EXPECT_EQ(declining.passwordsGiven(), QStringList { QStringLiteral("Geheim99") });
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

    // A primary, where the connection asks for a server that takes no writes: it answered, and is no
    // missing listener.
    info.dsn = role.uri() + QStringLiteral("?target_session_attrs=read-only");
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_EQ(db::oraCodeOf(error), 12537) << error.toStdString();
    // libpq's reason, in the language it speaks on this machine.
    EXPECT_TRUE(error.contains(db::LibpqWords("session is not read-only"))) << error.toStdString();
}

} // namespace
