#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// The TCP sockets of this machine as the system lists them (/proc/net/tcp and tcp6): the local and the
// remote port, and whether a process still holds the socket (one whose process ended or closed it stays
// listed a while, held by none).
struct TcpSocketRow
{
    int localPort = 0;
    int remotePort = 0;
    bool held = false;
    qulonglong inode = 0; // the socket's, as a process's descriptors name it ("socket:[inode]")
};
QList<TcpSocketRow> MachineTcpSockets();

// The local ports of the TCP connections the process holds (read while it still runs).
QList<int> ClientPortsOf(qint64 pid);

// A port for a server of the tests' own on loopback: outside the kernel's range of ephemeral ports, where
// every outgoing connection of the machine takes its local port (so that one there may be taken by the
// time the server binds it, or binds it again after a restart), and in use by no socket now. 0 when none
// is to be had.
int FreePortOutsideEphemeralRange();

// A port of loopback (127.0.0.1, and ::1 where the machine has it) that nothing listens on while the
// object lives: a socket of the test's own is bound there and never listens, so that a connect there is
// refused at once and no other program can listen there meanwhile. A fixed port ("port 1") may have a
// listener on another machine.
class ClosedLoopbackPort
{
public:
    ClosedLoopbackPort(); // throws std::runtime_error when no port can be bound
    ~ClosedLoopbackPort();
    ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;

    int port() const { return m_port; }
    // "127.0.0.1:<port>"
    QString address() const;

private:
    int m_ipv4 = -1;
    int m_ipv6 = -1;
    int m_port = 0;
};

// A server of the test's own listening on 127.0.0.1, at a port the system gives, served on a thread of its
// own: the thread runs the function started, which accepts on socket() and returns once stopping() says so
// (it polls with a short timeout, so that the stop is seen). stop() (or the end of the object) makes it
// stop and waits for the thread; an owner whose serving function reads its members calls stop() first
// thing in its destructor.
class LoopbackListener
{
public:
    explicit LoopbackListener(int backlog);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // False when it could not listen; nothing is started then.
    bool listening() const { return m_socket >= 0; }
    int socket() const { return m_socket; }
    quint16 port() const { return m_port; }

    void start(std::function<void()> serve);
    bool stopping() const { return m_stop; }
    void stop();

private:
    int m_socket = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// Sends every byte on the socket (never a SIGPIPE); false when the peer is gone first.
bool SendAll(int socket, const char* bytes, qsizetype size);
