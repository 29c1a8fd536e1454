#pragma once

#include "support/LoopbackPorts.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>

// A stand-in for a PostgreSQL server on 127.0.0.1 that answers a connect the way a test tells it, and
// nothing after: it asks for the password in clear text and records what it is given (then refuses it),
// or refuses the connect at once with the error state and message given. It runs on a thread of its own,
// so the test may connect from its own thread and wait.
class FakePgServer
{
public:
    enum class Answer
    {
        AskPassword, // asks for the password in clear text, records it, and refuses the logon (28P01)
        Refuse, // refuses the connect with state and message
    };

    explicit FakePgServer(
        Answer answer, QByteArray state = "28P01", QByteArray message = "password authentication failed for user");
    ~FakePgServer();
    FakePgServer(const FakePgServer&) = delete;
    FakePgServer& operator=(const FakePgServer&) = delete;

    // False when it could not listen.
    bool listening() const { return m_listener.listening(); }
    quint16 port() const { return m_listener.port(); }
    // "postgresql://127.0.0.1:<port>/<database>"
    QString uri(const QString& database) const;

    // The passwords connects gave it, in order.
    QStringList passwordsGiven() const;
    // The connects that sent a startup message.
    int startups() const { return m_startups; }

private:
    void serve();
    void answer(int socket);

    Answer m_answer;
    QByteArray m_state;
    QByteArray m_message;
    std::atomic<int> m_startups { 0 };
    mutable QMutex m_mutex;
    QStringList m_passwords;
    LoopbackListener m_listener { 8 };
};
