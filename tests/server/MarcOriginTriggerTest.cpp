// The import wizard's origins (marc_origin) kept by the database itself against what other clients of the
// library write in marc with plain SQL: a record stored new under a number takes away the origin its
// number held; a record changed or deleted, or stored under another number, leaves it. On the shared
// server the client works as a workstation's role with no right on marc_origin, and a session whose own
// search path names another table of that name first changes nothing in it.
#include "platform/db/PgConnection.h"
#include "server/SqliteTableRemake.h"
#include "support/ServerRole.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kHeld = QStringLiteral("0000000101"); // a record the wizard stored, with its origin
const QString kFreed = QStringLiteral("0000000102"); // a number whose record was deleted since, its origin left
const QString kOther = QStringLiteral("0000000103"); // a number no origin names

QString insertRecord(const QString& recno)
{
    return QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type, m_title) VALUES ('%1', 'C', '别的程序的')")
        .arg(recno);
}

class MarcOriginTrigger : public BackendTest
{
protected:
    // On the shared server a database of the owner's, who lets the other client's role connect to it.
    MarcOriginTrigger() { ownDatabase = true; }

    // The wizard's two records and their origins, as it leaves them: the record first, then its origin.
    void storeTheWizardsRecords(db::Connection& owner)
    {
        for (const QString& recno : { kHeld, kFreed })
            ASSERT_TRUE(owner.exec(insertRecord(recno))
                && owner.exec(QStringLiteral("INSERT INTO marc_origin (marc_rec_no, origin) VALUES (?, ?)"),
                    { recno, QStringLiteral("origin-of-") + recno }))
                << owner.lastError().toStdString();
        ASSERT_TRUE(owner.exec(QStringLiteral("DELETE FROM marc WHERE marc_rec_no = ?"), { kFreed }))
            << owner.lastError().toStdString();
    }

    static QStringList originNumbers(db::Connection& conn, const QString& table = QStringLiteral("marc_origin"))
    {
        db::RowSet rs;
        EXPECT_TRUE(conn.query(QStringLiteral("SELECT marc_rec_no FROM %1 ORDER BY marc_rec_no").arg(table), rs))
            << conn.lastError().toStdString();
        QStringList numbers;
        for (const QVector<QVariant>& row : std::as_const(rs.rows))
            numbers << row.value(0).toString();
        return numbers;
    }
};

struct ClientWrite
{
    const char* name;
    QString sql;
    QStringList originsAfter;
};

} // namespace

// Each write another client makes, on a fresh pair of the wizard's records: only a record stored new
// under a number takes its origin away.
TEST_P(MarcOriginTrigger, OnlyARecordStoredNewUnderItsNumberTakesAnOriginAway)
{
    const ClientWrite writes[] = {
        { "a new record under the freed number", insertRecord(kFreed), { kHeld } },
        { "a new record under a number no origin names", insertRecord(kOther), { kHeld, kFreed } },
        { "the wizard's record changed", QStringLiteral("UPDATE marc SET m_title = '改过' WHERE marc_rec_no = '%1'").arg(kHeld),
            { kHeld, kFreed } },
        { "the wizard's record deleted", QStringLiteral("DELETE FROM marc WHERE marc_rec_no = '%1'").arg(kHeld),
            { kHeld, kFreed } },
    };
    // On the shared server the other client is a workstation's role made as the program makes it, without
    // any right on marc_origin: its insert must not fail for that.
    std::unique_ptr<ServerRole> client;
    if (GetParam() == TestBackend::Postgres && !TestOwnerRole().isEmpty()) {
        client = std::make_unique<ServerRole>("ostrel_cataloguing_", "LOGIN");
        ASSERT_TRUE(client->error().isEmpty()) << client->error().toStdString();
        auto owner = database->openConnection();
        ASSERT_TRUE(owner && client->grantWorkstationRights(*owner)) << client->error().toStdString();
        ASSERT_TRUE(owner->exec(QStringLiteral("REVOKE ALL ON marc_origin FROM %1").arg(client->name())))
            << owner->lastError().toStdString();
    }
    for (const ClientWrite& write : writes) {
        SCOPED_TRACE(write.name);
        auto owner = database->openConnection();
        ASSERT_TRUE(owner);
        ASSERT_TRUE(owner->exec(QStringLiteral("DELETE FROM marc_origin")) && owner->exec(QStringLiteral("DELETE FROM marc")))
            << owner->lastError().toStdString();
        ASSERT_NO_FATAL_FAILURE(storeTheWizardsRecords(*owner));

        db::ConnectInfo info = database->connectInfo();
        if (client)
            info.dsn = UriAsRole(database->programDsn(), client->name());
        QString error;
        auto other = db::Connection::open(info, &error);
        ASSERT_TRUE(other) << error.toStdString();
        if (client) {
            db::RowSet rs;
            ASSERT_FALSE(other->query(QStringLiteral("SELECT count(*) FROM marc_origin"), rs))
                << "the client's role reads marc_origin";
        }
        EXPECT_TRUE(other->exec(write.sql)) << other->lastError().toStdString();
        EXPECT_EQ(originNumbers(*owner), write.originsAfter);
    }
    database.reset(); // before the role its grants name
}

OSTREL_BOTH_BACKENDS(MarcOriginTrigger);

// A session whose search path names, before the system's schema, a schema with a marc_origin table of its
// own (a role's "$user" schema, a schema another role may write): a record it stores new in the system's
// marc takes away the system's origin, and the other table keeps its rows.
TEST(MarcOriginTriggerOnServer, ASessionsOwnPathLeadsTheDeleteNowhereElse)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    TestDatabase database(TestBackend::Postgres);
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    QString error;
    auto superuser = db::Connection::open(database.superuserConnectInfo(), &error);
    ASSERT_TRUE(superuser) << error.toStdString();
    const QString system = dynamic_cast<db::PgConnection&>(*superuser).systemSchema();
    const QString own = system + QStringLiteral("_own");
    struct DropOwn
    {
        db::Connection& conn;
        QString schema;
        ~DropOwn() { conn.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema)); }
    } dropOwn { *superuser, own };
    ASSERT_TRUE(superuser->execScript(
        QStringLiteral("CREATE SCHEMA %1; GRANT ALL ON SCHEMA %1 TO PUBLIC; "
                       "CREATE TABLE %1.marc_origin (marc_rec_no VARCHAR(10), origin VARCHAR(32)); "
                       "GRANT ALL ON %1.marc_origin TO PUBLIC; "
                       "INSERT INTO %1.marc_origin VALUES ('%2', 'its own');"
                       "INSERT INTO %3.marc_origin VALUES ('%2', 'the wizard''s');")
            .arg(own, kFreed, system)))
        << superuser->lastError().toStdString();

    auto session = db::Connection::open(database.programConnectInfo(), &error);
    ASSERT_TRUE(session) << error.toStdString();
    ASSERT_TRUE(session->exec(QStringLiteral("SET search_path = %1, %2").arg(own, system)))
        << session->lastError().toStdString();
    EXPECT_TRUE(session->exec(QStringLiteral("INSERT INTO %1.marc (marc_rec_no, marc_type) VALUES ('%2', 'C')")
                                  .arg(system, kFreed)))
        << session->lastError().toStdString();
    session.reset();

    db::RowSet rs;
    ASSERT_TRUE(superuser->query(QStringLiteral("SELECT (SELECT count(*) FROM %1.marc_origin), "
                                                "(SELECT count(*) FROM %2.marc_origin)")
                                     .arg(system, own),
        rs))
        << superuser->lastError().toStdString();
    EXPECT_EQ(rs.rows.value(0).value(0).toInt(), 0) << "the system's origin stays";
    EXPECT_EQ(rs.rows.value(0).value(1).toInt(), 1) << "the session's own table lost its row";
}

// The embedded database makes a table again to change a column's declared type or a key's name: marc made
// so keeps the rule, and the rows it takes over are no new records.
TEST(MarcOriginTriggerEmbedded, MarcMadeAgainKeepsTheRule)
{
    TestDatabase database(TestBackend::Sqlite);
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    auto conn = database.openConnection();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->exec(insertRecord(kHeld))
        && conn->exec(QStringLiteral("INSERT INTO marc_origin (marc_rec_no, origin) VALUES (?, 'a'), (?, 'b')"),
            { kHeld, kFreed }))
        << conn->lastError().toStdString();
    ASSERT_TRUE(conn->begin());
    ASSERT_TRUE(server::RemakeSqliteTable(*conn, QStringLiteral("marc"), [](QString& definition) {
        definition.replace(QRegularExpression(QStringLiteral("m_isbn\\s+VARCHAR\\(40\\)")), QStringLiteral("m_isbn VARCHAR(41)"));
    })) << conn->lastError().toStdString();
    ASSERT_TRUE(conn->commit()) << conn->lastError().toStdString();
    db::RowSet rs;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT type FROM pragma_table_info('marc') WHERE name = 'm_isbn'"), rs));
    ASSERT_EQ(rs.rows.value(0).value(0).toString(), QStringLiteral("VARCHAR(41)")) << "made again";

    ASSERT_TRUE(conn->exec(insertRecord(kFreed))) << conn->lastError().toStdString();
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT marc_rec_no FROM marc_origin ORDER BY 1"), rs));
    ASSERT_EQ(rs.rows.size(), 1);
    EXPECT_EQ(rs.rows[0].value(0).toString(), kHeld);
}
