// A client killed right after it sent its last statements, a commit among them: the server carries them
// out and ends the session only afterwards. What a kill test counts once AwaitSessionsOfEndedClients has
// seen that session end is what the kill left: the commit is in.
#include "platform/db/Connection.h"
#include "support/ChildJobs.h"
#include "support/KilledSessions.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<db::Connection> connectKilledClientTest(const QString& uri)
{
    db::ConnectInfo info;
    info.dsn = uri;
    QString error;
    return db::Connection::open(info, &error);
}

} // namespace

// Inserts a row and waits a while in one batch, which commits at its end; the test kills it meanwhile.
OSTREL_CHILD_JOB(InsertInALongBatch)
{
    auto conn = connectKilledClientTest(arguments.value(0));
    if (!conn)
        return 1;
    ChildJobReady();
    conn->execScript(QStringLiteral("INSERT INTO %1 VALUES (1); SELECT pg_sleep(3);").arg(arguments.value(1)));
    return 0;
}

TEST(KilledClient, ItsLastBatchIsInOnceItsSessionHasEnded)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    auto conn = connectKilledClientTest(TestPostgresUri());
    ASSERT_TRUE(conn);
    const QString table = QStringLiteral("public.killed_client_%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(conn->exec(QStringLiteral("CREATE TABLE %1 (n integer)").arg(table)))
        << conn->lastError().toStdString();
    {
        ChildProgram client(QStringLiteral("InsertInALongBatch"), { TestPostgresUri(), table });
        ASSERT_TRUE(client.waitReady()) << client.errors().toStdString();
        client.go();
        // The batch is at the server: its session runs it.
        bool running = false;
        for (QDeadlineTimer deadline(60000); !running && !deadline.hasExpired(); QThread::msleep(5)) {
            db::RowSet rs;
            ASSERT_TRUE(conn->query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                                   "AND query LIKE ?"),
                rs, { QStringLiteral("INSERT INTO %1 VALUES%").arg(table) }));
            running = rs.rows.value(0).value(0).toLongLong() > 0;
        }
        ASSERT_TRUE(running);
        client.kill(); // waits for the session to end
    }
    db::RowSet rows;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT count(*) FROM %1").arg(table), rows));
    EXPECT_EQ(rows.rows.value(0).value(0).toLongLong(), 1) << "the batch committed after the kill";
    conn->exec(QStringLiteral("DROP TABLE %1").arg(table));
}
