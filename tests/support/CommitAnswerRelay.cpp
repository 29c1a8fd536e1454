/*
 * Sits between the program and the database server and loses the answer to a chosen COMMIT: the
 * server has committed by then, but the program sees only a broken connection. The listener runs
 * serve(), which pairs each connection taken with one of its own to the server and copies bytes
 * both ways. It has to read the server's messages in plain form, so it declines encryption while a
 * connection opens. The program gets here through a rewritten connection string, put in its
 * configuration file before it connects again.
 */
#include "support/CommitAnswerRelay.h"

#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "support/TestDatabase.h"

#include <QUrl>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

namespace {

// Either code stands where a startup message carries its protocol version, so the first eight
// bytes tell a request from a startup.
constexpr quint32 kAskedForSsl = 80877103;
constexpr quint32 kAskedForGss = 80877104;
// The server's CommandComplete of a COMMIT: 'C', its length (4 + 7), "COMMIT" and its end.
const QByteArray kCommitDone("C\0\0\0\x0b"
                             "COMMIT\0",
    12);

// One program's connection: its socket, the server's, what the program sent before the relay knew whether
// it asked for encryption, and the server's last bytes (a COMMIT's answer may come in two pieces).
struct RelayedConnection
{
    int program = -1;
    int server = -1;
    bool negotiating = true;
    QByteArray head;
    QByteArray tail;

    void close()
    {
        ::close(program);
        ::close(server);
        // The -1 marks the pair as closed, for serve() to remove at the end of its round.
        program = server = -1;
    }
};

} // namespace

CommitAnswerRelay::CommitAnswerRelay(const QString& serverUri)
{
    const QUrl url(serverUri);
    m_host = url.host().toLatin1();
    m_serverPort = quint16(url.port(5432));
    // Started last, as serve() reads the host and port set above.
    m_listener.start([this] { serve(); });
}

CommitAnswerRelay::~CommitAnswerRelay()
{
    m_listener.stop();
}

QString CommitAnswerRelay::relayed(const QString& uri) const
{
    // Only the host and port change; the user, password, database name and options stay as given,
    // and full encoding keeps their special characters readable as a URL.
    QUrl url(uri);
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_listener.port());
    return url.toString(QUrl::FullyEncoded);
}

void CommitAnswerRelay::serve()
{
    std::vector<RelayedConnection> pairs;
    while (!m_listener.stopping()) {
        // Rebuilt each round: the listener is at 0 and pair i has its program at 1 + 2i and its
        // server at 2 + 2i, so pair 1 is at 3 and 4. The 50 ms limit below lets a stop be noticed
        // when nothing arrives.
        std::vector<pollfd> waiting { { m_listener.socket(), POLLIN, 0 } };
        for (const RelayedConnection& p : pairs) {
            waiting.push_back({ p.program, POLLIN, 0 });
            waiting.push_back({ p.server, POLLIN, 0 });
        }
        if (poll(waiting.data(), nfds_t(waiting.size()), 50) <= 0)
            continue;
        const size_t polled = pairs.size(); // a connection accepted now is read at the next round
        if (waiting[0].revents & POLLIN) {
            RelayedConnection p;
            p.program = ::accept(m_listener.socket(), nullptr, nullptr);
            p.server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(m_serverPort);
            inet_pton(AF_INET, m_host.constData(), &address.sin_addr);
            if (p.program >= 0 && p.server >= 0
                && ::connect(p.server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                pairs.push_back(p);
            else
                p.close();
        }
        for (size_t i = 0; i < polled; ++i) {
            RelayedConnection& p = pairs[i];
            const short fromProgram = waiting[1 + 2 * i].revents;
            const short fromServer = waiting[2 + 2 * i].revents;
            char buffer[65536];
            bool open = true;
            // A hang-up or an error is read as well: recv hands over what is still waiting, then
            // gives 0 or less, which closes the pair.
            if (fromProgram & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(p.program, buffer, sizeof buffer, 0);
                if (got <= 0)
                    open = false;
                else if (!p.negotiating)
                    open = SendAll(p.server, buffer, got);
                else {
                    // Requests for encryption are declined here; the startup and all after go on.
                    p.head.append(buffer, got);
                    // With fewer than 8 bytes the head waits for the next read. The loop goes
                    // round again after a declined request, since the other request or the startup
                    // may follow it.
                    while (p.negotiating && p.head.size() >= 8) {
                        const quint32 length = qFromBigEndian<quint32>(p.head.constData());
                        const quint32 code = qFromBigEndian<quint32>(p.head.constData() + 4);
                        if (length == 8 && (code == kAskedForSsl || code == kAskedForGss)) {
                            p.head.remove(0, 8);
                            open = SendAll(p.program, "N", 1);
                        } else {
                            // The first message that is no such request goes on with all that was
                            // gathered after it; from then on the program's bytes pass unread.
                            p.negotiating = false;
                            open = SendAll(p.server, p.head.constData(), p.head.size());
                            p.head.clear();
                        }
                    }
                }
            }
            if (open && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t got = ::recv(p.server, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    open = false;
                } else {
                    const QByteArray chunk(buffer, got);
                    // An answer split 5 and 7 is found here: with a full tail of 11 bytes it
                    // starts at 6, so before is 6 - 11 = -5 and nothing of this chunk is sent. The
                    // 5 bytes already passed on are no whole message, so the program still has no
                    // answer.
                    const QByteArray seen = p.tail + chunk;
                    // The count is shared by all connections: from 3, two COMMIT answers pass and
                    // the third, which brings it to 0, is cut. At 0 nothing more is cut.
                    qsizetype cut = -1;
                    // Each answer found has a byte at least in this chunk: the tail is one byte shorter.
                    for (qsizetype at = seen.indexOf(kCommitDone); at >= 0 && cut < 0 && m_remaining > 0;
                         at = seen.indexOf(kCommitDone, at + 1))
                        if (--m_remaining == 0)
                            cut = at;
                    if (cut >= 0) {
                        const qsizetype before = cut - p.tail.size();
                        // Replies that came ahead of the lost answer in the same chunk still reach
                        // the program.
                        if (before > 0)
                            SendAll(p.program, chunk.constData(), before);
                        // Counted before the sockets close, so the count is already up when the
                        // program notices the loss.
                        ++m_dropped;
                        open = false;
                    } else {
                        open = SendAll(p.program, chunk.constData(), chunk.size());
                        p.tail = seen.right(kCommitDone.size() - 1);
                    }
                }
            }
            if (!open)
                p.close();
        }
        // Removed only after the loop, since the places in waiting follow the pairs' indexes.
        std::erase_if(pairs, [](const RelayedConnection& p) { return p.program < 0; });
    }
    for (RelayedConnection& p : pairs)
        p.close();
}

bool ConnectProgramThrough(const CommitAnswerRelay& relay, const TestDatabase& database)
{
    gOraDatabase.reset();
    gOraSession.reset();
    // The program folder the program reads (a test may have made another than the database's).
    const QString home = qEnvironmentVariable("OSTREL_HOME", database.folder().path());
    // The file has to name the relay before GetSysEnvironment and LIB_DB_Connect run.
    if (!WriteConfigFile(home, QStringLiteral("TEST"), relay.relayed(database.programDsn()), QString(), QString()))
        return false;
    return GetSysEnvironment() == 0 && LIB_DB_Connect() == 0;
}

// The caller keeps the relay for as long as the program is to use the connection: destroying it
// stops the listener. Null means a failure was already added to the test.
std::unique_ptr<CommitAnswerRelay> ConnectProgramThroughRelay(const TestDatabase& database)
{
    auto relay = std::make_unique<CommitAnswerRelay>(database.programDsn());
    if (!relay->listening()) {
        ADD_FAILURE() << "the relay could not listen";
        return nullptr;
    }
    if (!ConnectProgramThrough(*relay, database)) {
        ADD_FAILURE() << "no connection through the relay: " << gErrDesc.toStdString();
        return nullptr;
    }
    return relay;
}
