/*
 * Speaks just enough of the PostgreSQL protocol to take a client through its startup and end in an
 * error. The listener's thread runs serve(), which accepts connections and hands each to answer()
 * before it takes the next. What the test reads meanwhile is shared with that thread: the startup
 * count is atomic, and the passwords are kept under the mutex.
 */
#include "support/FakePgServer.h"

#include <QtEndian>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 10000;
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;

// Reads exactly size bytes; false when the peer closed, or sent nothing for a while.
bool readExactly(int socket, char* into, qsizetype size)
{
    while (size > 0) {
        pollfd waiting { socket, POLLIN, 0 };
        // The time limit starts afresh for each piece received, so it bounds a silence, not the
        // whole read.
        if (poll(&waiting, 1, kWaitMs) <= 0)
            return false;
        const ssize_t got = ::recv(socket, into, size_t(size), 0);
        if (got <= 0)
            return false;
        into += got;
        size -= got;
    }
    return true;
}

void send(int socket, const QByteArray& bytes)
{
    SendAll(socket, bytes.constData(), bytes.size());
}

QByteArray int32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A message of the protocol: its type, its length and its body.
QByteArray message(char type, const QByteArray& body)
{
    // The length counts its own four bytes but not the type: a 4-byte body is sent with length 8.
    return type + int32(quint32(body.size() + 4)) + body;
}

QByteArray errorResponse(const QByteArray& state, const QByteArray& text)
{
    QByteArray body;
    body += 'S' + QByteArray("FATAL") + '\0';
    body += 'V' + QByteArray("FATAL") + '\0';
    body += 'C' + state + '\0';
    body += 'M' + text + '\0';
    body += 'R' + QByteArray("FakeServer") + '\0';
    // Each field is a code byte and a zero-terminated string; a lone zero ends the list.
    body += '\0';
    return message('E', body);
}

} // namespace

FakePgServer::FakePgServer(Answer answer, QByteArray state, QByteArray message)
    : m_answer(answer)
    , m_state(std::move(state))
    , m_message(std::move(message))
{
    m_listener.start([this] { serve(); });
}

FakePgServer::~FakePgServer()
{
    // The thread uses this object's members, so it is stopped before they are destroyed.
    m_listener.stop();
}

QString FakePgServer::uri(const QString& database) const
{
    return QStringLiteral("postgresql://127.0.0.1:%1/%2").arg(m_listener.port()).arg(database);
}

QStringList FakePgServer::passwordsGiven() const
{
    QMutexLocker lock(&m_mutex);
    return m_passwords;
}

void FakePgServer::serve()
{
    while (!m_listener.stopping()) {
        pollfd waiting { m_listener.socket(), POLLIN, 0 };
        // The short wait brings the loop back to stopping() even when no client connects.
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int socket = ::accept(m_listener.socket(), nullptr, nullptr);
        if (socket < 0)
            continue;
        answer(socket);
        ::close(socket);
    }
}

void FakePgServer::answer(int socket)
{
    // The startup message, after any request for encryption, which is declined.
    QByteArray startup;
    while (true) {
        char head[4];
        if (!readExactly(socket, head, 4))
            return;
        const quint32 length = qFromBigEndian<quint32>(head);
        // The length includes itself, so 8 is the least that holds it and the code read below; the
        // upper bound keeps a stray length from a huge allocation.
        if (length < 8 || length > 10000)
            return;
        startup = QByteArray(int(length - 4), '\0');
        if (!readExactly(socket, startup.data(), startup.size()))
            return;
        const quint32 code = qFromBigEndian<quint32>(startup.constData());
        if (code != kSslRequest && code != kGssRequest)
            break;
        // The refusal is a bare byte, with no type or length; the client may then go on in plain
        // text on the same socket, so the loop reads again.
        send(socket, "N");
    }
    // Counted after the loop, so a connect that first asks for encryption still counts once.
    ++m_startups;
    if (m_answer == Answer::Refuse) {
        send(socket, errorResponse(m_state, m_message));
        return;
    }
    send(socket, message('R', int32(3))); // a password in clear text
    char type = 0;
    char head[4];
    if (!readExactly(socket, &type, 1) || type != 'p' || !readExactly(socket, head, 4))
        return;
    const quint32 length = qFromBigEndian<quint32>(head);
    if (length < 4 || length > 10000)
        return;
    QByteArray body(int(length - 4), '\0');
    if (!readExactly(socket, body.data(), body.size()))
        return;
    {
        QMutexLocker lock(&m_mutex);
        // The body ends in a zero byte, and reading it as a C string leaves that out of the
        // recorded password.
        m_passwords << QString::fromUtf8(body.constData());
    }
    send(socket, errorResponse(m_state, m_message));
}
