#pragma once

#include "support/LoopbackPorts.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class TestDatabase;

// A relay on 127.0.0.1 between the program and a PostgreSQL server, passing every byte both ways, that can
// keep the answer to a COMMIT from the program: at the server's "COMMIT" (its CommandComplete) it closes
// both sides of that connection, so the server has committed and the program never hears it, as a network
// cut or a server restart right after the commit leaves it. A request for encryption it declines itself,
// so that it reads the answers whatever the connection asks. It runs on a thread of its own.
class CommitAnswerRelay
{
public:
    // Relays to the server the URI names (its host and port).
    explicit CommitAnswerRelay(const QString& serverUri);
    ~CommitAnswerRelay();
    CommitAnswerRelay(const CommitAnswerRelay&) = delete;
    CommitAnswerRelay& operator=(const CommitAnswerRelay&) = delete;

    // False when it could not listen.
    bool listening() const { return m_listener.listening(); }
    // The URI with the relay's host and port in place of the server's.
    QString relayed(const QString& uri) const;
    // The n-th answer to a COMMIT from now on (1: the next one), on any connection, is kept from the
    // program; the others pass.
    void dropCommitAnswer(int n) { m_remaining = n; }
    // How many answers it kept from the program.
    int answersDropped() const { return m_dropped; }

private:
    void serve();

    QByteArray m_host;
    quint16 m_serverPort = 0;
    std::atomic<int> m_remaining { 0 };
    std::atomic<int> m_dropped { 0 };
    LoopbackListener m_listener { 16 };
};

// The program (its ostrel.ini in the program folder OSTREL_HOME names, else the database's) connected again
// to its database, through the relay. False when it could not connect (gErrDesc says why).
bool ConnectProgramThrough(const CommitAnswerRelay& relay, const TestDatabase& database);

// A relay to the server of the test's database, and the program connected again through it; null, with a
// failure added, when the relay could not listen or the program could not connect.
std::unique_ptr<CommitAnswerRelay> ConnectProgramThroughRelay(const TestDatabase& database);
