// A statement that meets another workstation's lock on the shared server says so while it waits,
// whichever way it goes to the server, and goes through once the other workstation commits.
#include "platform/db/LockWaitNotice.h"
#include "platform/db/Connection.h"
#include "platform/db/PgConnection.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes an answer and keeps nothing of it.
class NoSink : public db::RowSink
{
public:
    void columns(const QVector<db::Column>&, qsizetype) override { }
    void row(const db::CellRef*) override { }
};

// The notice set for the test's life: each wait is counted, and lets the holder commit.
class NoticeCommits
{
public:
    explicit NoticeCommits(db::Connection& holder)
    {
        db::SetLockWaitNotice([this, &holder] {
            ++notices;
            committed = holder.commit();
        });
    }
    ~NoticeCommits() { db::SetLockWaitNotice({}); }

    int notices = 0;
    bool committed = false;
};

TEST(PgLockWait, EveryWayAStatementGoesSaysItWaitsAndGoesThroughOnceTheHolderCommits)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    TestDatabase database(TestBackend::Postgres);
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    db::ConnectInfo info = database.connectInfo();
    info.lockTimeoutMs = 60000; // a way that never told its wait would fail the case long after the notice
    QString error;
    auto program = db::Connection::open(info, &error);
    auto other = database.openConnection();
    ASSERT_TRUE(program && other) << error.toStdString();
    auto& pg = static_cast<db::PgConnection&>(*program);
    ASSERT_TRUE(program->execScript(QStringLiteral(
        "CREATE TABLE wait_t (k VARCHAR(5), v INTEGER, CONSTRAINT PK_WAIT_T PRIMARY KEY (k)); "
        "INSERT INTO wait_t VALUES ('a', 0), ('b', 0); "
        "CREATE TABLE later_t (k VARCHAR(5), CONSTRAINT UQ_LATER_T UNIQUE (k) DEFERRABLE INITIALLY DEFERRED);")))
        << program->lastError().toStdString();
    const QString bump = QStringLiteral("UPDATE wait_t SET v = v + ? WHERE k = ?");
    const QString bumpTelling = bump + QStringLiteral(" RETURNING v");
    db::RowSet answer;
    NoSink none;
    // Each statement with parameters once, so that the cases find it prepared: the lone prepared statement
    // goes without a pipeline.
    ASSERT_TRUE(program->exec(bump, { 0, QStringLiteral("b") })) << program->lastError().toStdString();
    ASSERT_TRUE(program->queryMeanwhile(bumpTelling, answer, { 0, QStringLiteral("b") }, [] {}));
    const QVector<QVariantList> bothKeys { { 0, QStringLiteral("b") }, { 1, QStringLiteral("a") } };
    ASSERT_TRUE(program->queryEach(bumpTelling, bothKeys, none));
    const QString holdA = QStringLiteral("UPDATE wait_t SET v = v + 10 WHERE k = 'a'");
    const QString valueOfA = QStringLiteral("SELECT v FROM wait_t WHERE k = 'a'");

    const struct
    {
        const char* way;
        QStringList before; // committed by the other workstation first
        QString held; // its statement left open until the program waits
        std::function<bool()> work;
        QString stored; // a select of one value
        qint64 expected; // its value afterwards
    } cases[] {
        { "a lone prepared statement", {}, holdA,
            [&] {
                return program->exec(bump, { 1, QStringLiteral("a") });
            },
            valueOfA, 12 },
        { "a lone statement without parameters", {}, holdA,
            [&] { return program->exec(QStringLiteral("UPDATE wait_t SET v = v + 1 WHERE k = 'a'")); }, valueOfA, 23 },
        { "a script", {}, holdA,
            [&] { return program->execScript(QStringLiteral("SELECT 1; UPDATE wait_t SET v = v + 1 WHERE k = 'a';")); },
            valueOfA, 34 },
        { "a script inside a transaction", {}, holdA,
            [&] {
                return program->begin()
                    && program->execScript(QStringLiteral("UPDATE wait_t SET v = v + 1 WHERE k = 'a'"))
                    && program->commit();
            },
            valueOfA, 45 },
        { "a statement out meanwhile", {}, holdA,
            [&] {
                return program->queryMeanwhile(bumpTelling, answer, { 1, QStringLiteral("a") }, [] {});
            },
            valueOfA, 56 },
        { "a statement run for many values", {}, holdA, [&] { return program->queryEach(bumpTelling, bothKeys, none); },
            valueOfA, 67 },
        { "a commit whose deferred key waits", { QStringLiteral("INSERT INTO later_t VALUES ('d')") },
            QStringLiteral("DELETE FROM later_t WHERE k = 'd'"),
            [&] {
                return program->begin() && program->exec(QStringLiteral("INSERT INTO later_t VALUES ('d')"))
                    && program->commit();
            },
            QStringLiteral("SELECT count(*) FROM later_t WHERE k = 'd'"), 1 },
        { "rows sent as a COPY", { QStringLiteral("INSERT INTO wait_t VALUES ('c', 0)") },
            QStringLiteral("DELETE FROM wait_t WHERE k = 'c'"),
            [&] {
                bool sent = false;
                return pg.copyIn(QStringLiteral("COPY wait_t (k, v) FROM STDIN"), [&](QByteArray* chunk) {
                    *chunk = "c\t5\n";
                    return !std::exchange(sent, true);
                });
            },
            QStringLiteral("SELECT v FROM wait_t WHERE k = 'c'"), 5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        for (const QString& sql : c.before)
            ASSERT_TRUE(other->exec(sql)) << other->lastError().toStdString();
        ASSERT_TRUE(other->begin());
        ASSERT_TRUE(other->exec(c.held)) << other->lastError().toStdString();
        {
            NoticeCommits notice(*other);
            EXPECT_TRUE(c.work()) << program->lastError().toStdString();
            EXPECT_EQ(notice.notices, 1) << "said while it waited";
            EXPECT_TRUE(notice.committed);
        }
        if (other->inTransaction()) {
            ASSERT_TRUE(other->rollback());
        }
        db::RowSet stored;
        ASSERT_TRUE(other->query(c.stored, stored)) << other->lastError().toStdString();
        EXPECT_EQ(stored.rows.value(0).value(0).toLongLong(), c.expected);
    }
}

} // namespace
