/*
 * Waits until the PostgreSQL test server has dropped the sessions of clients that no longer exist.
 * Killing a program first records its client ports, then polls the server's session list for them.
 * Without given ports, the sessions are compared with the sockets this machine's processes still
 * hold.
 */
#include "support/KilledSessions.h"

#include "platform/db/Connection.h"
#include "support/LoopbackPorts.h"
#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr int kSessionsEndWaitMs = 60000;

// The local ports of this machine's connections to the server's port that a process still holds.
QSet<int> heldClientPorts(int serverPort)
{
    QSet<int> ports;
    for (const TcpSocketRow& row : MachineTcpSockets())
        if (row.remotePort == serverPort && row.held)
            ports.insert(row.localPort);
    return ports;
}

} // namespace

bool AwaitSessionsOfEndedClients(QString* why, const QList<int>& clientPorts)
{
    const QString uri = TestPostgresUri();
    if (uri.isEmpty())
        return true;
    db::ConnectInfo admin;
    admin.dsn = uri;
    QString error;
    auto conn = db::Connection::open(admin, &error);
    db::RowSet port;
    if (!conn || !conn->query(QStringLiteral("SELECT inet_server_port()"), port) || port.rows.isEmpty()) {
        if (why)
            *why = QStringLiteral("the test server cannot be asked: ") + (conn ? conn->lastError() : error);
        return false;
    }
    const int serverPort = port.rows[0][0].toInt();
    QList<int> waiting;
    for (const QDeadlineTimer deadline(kSessionsEndWaitMs); !deadline.hasExpired(); QThread::msleep(20)) {
        db::RowSet sessions;
        // Leaves out this connection itself, sessions without a TCP port and those waiting for a
        // lock. IS DISTINCT FROM keeps rows whose wait_event_type is null, which a plain <> would
        // drop.
        if (!conn->query(QStringLiteral("SELECT client_port FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                                        "AND client_port > 0 AND wait_event_type IS DISTINCT FROM 'Lock'"),
                sessions))
            break;
        // Read after the session list: a client that connects in between is not in the list, while
        // in the other order its session would seem to have no owner.
        const QSet<int> held = clientPorts.isEmpty() ? heldClientPorts(serverPort) : QSet<int>();
        waiting.clear();
        for (const QVector<QVariant>& row : sessions.rows) {
            const int port = row[0].toInt();
            // With ports 40001 and 40002 in the list and only 40001 held, 40002 is waited for.
            // Given ports are waited for whoever holds them.
            if (clientPorts.isEmpty() ? !held.contains(port) : clientPorts.contains(port))
                waiting << port;
        }
        if (waiting.isEmpty())
            return true;
    }
    if (why) {
        QStringList ports;
        for (int p : waiting)
            ports << QString::number(p);
        *why = QStringLiteral("the server still has sessions of clients that are gone (client ports %1)")
                   .arg(ports.join(u", "));
    }
    return false;
}

bool KillAndAwaitItsSessions(QProcess& program, QString* why)
{
    const qint64 pid = program.processId();
    if (pid <= 0)
        return true;
    // Held first, so that the connections read are all it has when it dies.
    ::kill(pid_t(pid), SIGSTOP);
    // Must come before the kill, as an ended process has no sockets left to list.
    const QList<int> ports = ClientPortsOf(pid);
    program.kill();
    program.waitForFinished(10000);
    // An empty list has to stop here, because AwaitSessionsOfEndedClients would take it as a
    // request to check every client.
    return ports.isEmpty() || AwaitSessionsOfEndedClients(why, ports);
}
