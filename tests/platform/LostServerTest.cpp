// The shared server stopped at once, as a crash or an administrator's immediate stop ends it, and
// started again: what a connection that was open says, and what is stored, whatever it was doing.
#include "platform/db/PgConnection.h"
#include "support/OwnPgServer.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

class ServerStopped : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.unusable().isEmpty())
            GTEST_SKIP() << server.unusable().toStdString();
        auto conn = open();
        ASSERT_TRUE(conn);
        // A connection resolves names in the system's schema alone: the table goes there.
        ASSERT_TRUE(conn->execScript(QStringLiteral("CREATE SCHEMA %1; CREATE TABLE t (n INTEGER);")
                                         .arg(QLatin1String(db::kDefaultSystemSchema))))
            << conn->lastError().toStdString();
    }
    std::unique_ptr<db::Connection> open()
    {
        db::ConnectInfo info;
        info.dsn = server.uri();
        QString error;
        auto conn = db::Connection::open(info, &error);
        EXPECT_TRUE(conn) << error.toStdString();
        return conn;
    }
    qint64 stored()
    {
        auto conn = open();
        db::RowSet rs;
        if (!conn || !conn->query(QStringLiteral("SELECT count(*) FROM t"), rs))
            return -1;
        return rs.rows.value(0).value(0).toLongLong();
    }

    OwnPgServer server;
};

class NoRows : public db::RowSink
{
public:
    void columns(const QVector<db::Column>&, qsizetype) override { }
    void row(const db::CellRef*) override { }
};

const QString kInsert = QStringLiteral("INSERT INTO t VALUES (?)");

// Connections that sat idle while the server went away and came back: each one's next statement,
// whatever its kind, fails as a lost connection, the one after it finds none, and nothing is stored.
// A new connection works.
TEST_F(ServerStopped, AnIdleConnectionFailsItsNextStatementAsLostWhateverItsKindAndStoresNothing)
{
    NoRows sink;
    db::RowSet rs;
    struct Case
    {
        const char* what;
        std::function<bool(db::Connection&)> before; // run while the server is up
        std::function<bool(db::Connection&)> after;
    } cases[] = {
        { "statement", {}, [](db::Connection& c) { return c.exec(kInsert, { 1 }); } },
        { "statement in a transaction", {},
            [](db::Connection& c) { return c.begin() && c.exec(kInsert, { 1 }) && c.commit(); } },
        { "transaction begun before", [](db::Connection& c) { return c.begin() && c.exec(kInsert, { 1 }); },
            [](db::Connection& c) { return c.exec(kInsert, { 2 }) && c.commit(); } },
        { "batch committed with its transaction", {},
            [](db::Connection& c) {
                return c.begin() && c.batchedCommit([&] { return c.exec(kInsert, { 1 }) && c.exec(kInsert, { 2 }); });
            } },
        { "rows of text", {},
            [](db::Connection& c) {
                return c.insertTextRows(
                    QStringLiteral("t"), { QStringLiteral("n") }, { { QStringLiteral("1") }, { QStringLiteral("2") } });
            } },
        { "select for many records", {},
            [&](db::Connection& c) {
                return c.queryEach(QStringLiteral("SELECT ?::int"), { { 1 }, { 2 } }, sink);
            } },
        { "select out while other work runs",
            [&](db::Connection& c) { return c.queryMeanwhile(QStringLiteral("SELECT ?::int"), rs, { 1 }, [] {}); },
            [&](db::Connection& c) { return c.queryMeanwhile(QStringLiteral("SELECT ?::int"), rs, { 1 }, [] {}); } },
        { "script", {}, [](db::Connection& c) { return c.execScript(QStringLiteral("INSERT INTO t VALUES (1);")); } },
    };
    std::vector<std::unique_ptr<db::Connection>> connections;
    for (const Case& c : cases) {
        connections.push_back(open());
        ASSERT_TRUE(connections.back());
        ASSERT_TRUE(!c.before || c.before(*connections.back()))
            << c.what << ": " << connections.back()->lastError().toStdString();
    }
    ASSERT_TRUE(server.stopImmediately());
    ASSERT_TRUE(server.start());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        db::Connection& conn = *connections[i];
        EXPECT_FALSE(cases[i].after(conn));
        EXPECT_EQ(db::oraCodeOf(conn.lastError()), 3113) << conn.lastError().toStdString();
        EXPECT_TRUE(conn.isBroken());
        EXPECT_FALSE(conn.exec(kInsert, { 3 }));
        EXPECT_EQ(db::oraCodeOf(conn.lastError()), 3114) << conn.lastError().toStdString();
    }
    EXPECT_EQ(stored(), 0);
}

// The server stops while a batch is being sent, and while a statement runs: each fails as a lost
// connection, and nothing of either is stored once the server is back.
TEST_F(ServerStopped, ABatchOrAStatementTheServerStopsUnderFailsAsLostAndStoresNothing)
{
    auto batch = open();
    ASSERT_TRUE(batch && batch->begin());
    const bool batchOk = batch->batchedCommit([&] {
        for (int i = 0; i < 1200; ++i) {
            if (i == 700)
                server.stopImmediately();
            if (!batch->exec(kInsert, { i }))
                return false;
        }
        return true;
    });
    EXPECT_FALSE(batchOk);
    EXPECT_TRUE(batch->isBroken());
    EXPECT_EQ(db::oraCodeOf(batch->lastError()), 3113) << batch->lastError().toStdString();
    ASSERT_TRUE(server.start());

    auto running = open();
    ASSERT_TRUE(running && running->begin());
    ASSERT_TRUE(running->exec(kInsert, { 1 }));
    // The stop comes once the statement is seen running on the server, however long a loaded machine
    // takes to send it.
    const int runningPid = static_cast<db::PgConnection&>(*running).backendPid();
    auto watching = open();
    ASSERT_TRUE(watching);
    std::atomic<bool> returned { false };
    std::thread stopper([&] {
        db::RowSet rs;
        while (!returned
            && watching->query(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ? AND state = 'active' "
                                              "AND query LIKE 'SELECT pg_sleep%'"),
                rs, { runningPid })
            && rs.rows.isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        watching.reset();
        server.stopImmediately();
    });
    EXPECT_FALSE(running->exec(QStringLiteral("SELECT pg_sleep(60)")));
    returned = true;
    stopper.join();
    EXPECT_TRUE(running->isBroken());
    EXPECT_EQ(db::oraCodeOf(running->lastError()), 3113) << running->lastError().toStdString();
    EXPECT_FALSE(running->commit());
    ASSERT_TRUE(server.start());
    EXPECT_EQ(stored(), 0);
}

// While the server is down a connect is refused at once, as a server that does not listen.
TEST_F(ServerStopped, AConnectWhileTheServerIsDownIsRefusedAsNoListener)
{
    ASSERT_TRUE(server.stopImmediately());
    db::ConnectInfo info;
    info.dsn = server.uri();
    QString error;
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_EQ(db::oraCodeOf(error), 12541) << error.toStdString();
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(open());
}

} // namespace
