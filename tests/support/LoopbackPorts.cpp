/*
 * Finds, holds and serves TCP ports on loopback for tests, and reads from /proc which sockets the
 * machine has. The table read by MachineTcpSockets feeds both the search for a process's ports and
 * the choice of an unused one, while the closed port and the listener bind through one helper and
 * own the descriptors it returns. A listener is constructed, asked whether it listens, started,
 * and stopped before its socket is closed.
 */
#include "support/LoopbackPorts.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <stdexcept>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kLowestServerPort = 10000; // below it the machine's own services listen

// The tables write an address in hex, then a colon and the port in hex: "0100007F:1F90" gives
// 0x1F90, that is 8080. Text that is no hex number gives 0.
int tcpPortOf(const QByteArray& address)
{
    return address.mid(address.lastIndexOf(':') + 1).toInt(nullptr, 16);
}

// A TCP socket bound to the loopback address of the family at the port (0: one the system picks), without
// SO_REUSEADDR so that no other socket binds there while it stands; -1 with errno when it cannot be bound.
int boundLoopbackSocket(int family, int port)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int bound = -1;
    if (family == AF_INET) {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(quint16(port));
        address.sin6_addr = in6addr_loopback;
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (bound != 0) {
        // close() may overwrite errno, and ClosedLoopbackPort decides by it whether another number
        // is worth trying.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Tells which port the system picked for a socket bound at port 0; 0 means failure. The address is
// read as IPv4, so callers pass their AF_INET sockets.
int boundPortOf(int fd)
{
    sockaddr_in address {};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

} // namespace

QList<TcpSocketRow> MachineTcpSockets()
{
    QList<TcpSocketRow> rows;
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Read whole: the system gives these files no size, and a read line by line would stop at once.
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) { // after the heading
            // The columns are padded with runs of spaces; folding them keeps the indexes fixed: 1
            // local address, 2 remote address, 9 inode. The empty text after the last newline has
            // too few fields and drops out.
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() >= 10)
                rows.append({ tcpPortOf(fields[1]), tcpPortOf(fields[2]), fields[9] != "0", fields[9].toULongLong() });
        }
    }
    return rows;
}

// Joins two listings by inode: the process's descriptors give the inodes, the machine's socket
// table the port of each. Empty when the descriptors cannot be read.
QList<int> ClientPortsOf(qint64 pid)
{
    QSet<qulonglong> sockets;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    // QDir lists sockets only with the System filter.
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[256];
        // readlink() writes no terminating zero, so the name is built from n; a descriptor closed
        // meanwhile gives -1 and an empty name.
        const ssize_t n
            = ::readlink(QFile::encodeName(descriptors.filePath(fd)).constData(), target, sizeof target - 1);
        const QByteArray name(target, n > 0 ? n : 0);
        // "socket:[12345]" has 14 characters: 8 before the number and 1 after it leave 14 - 9 = 5
        // digits.
        if (name.startsWith("socket:[") && name.endsWith(']'))
            sockets.insert(name.mid(8, name.size() - 9).toULongLong());
    }
    QList<int> ports;
    for (const TcpSocketRow& row : MachineTcpSockets())
        if (row.held && sockets.contains(row.inode))
            ports << row.localPort;
    return ports;
}

// Draws random ports from the ranges above and below the ephemeral one and returns the first not
// listed as used. Nothing is bound here, so the port is free only as of that reading.
int FreePortOutsideEphemeralRange()
{
    int low = 32768;
    int high = 60999;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
        if (bounds.size() == 2) {
            low = bounds[0].toInt();
            high = bounds[1].toInt();
        }
    }
    // With 32768 to 60999 as the ephemeral range, the candidates are 61000 to 65535 and 10000 to
    // 32767.
    QList<std::pair<int, int>> ranges;
    if (high < 65535)
        ranges.append({ high + 1, 65535 });
    if (low > kLowestServerPort)
        ranges.append({ kLowestServerPort, low - 1 });
    if (ranges.isEmpty())
        return 0;
    QSet<int> used;
    for (const TcpSocketRow& row : MachineTcpSockets())
        used.insert(row.localPort);
    auto* random = QRandomGenerator::global();
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto [from, to] = ranges[random->bounded(int(ranges.size()))];
        // bounded() excludes its limit, hence the + 1: 61000 + bounded(4536) can reach 65535.
        const int port = from + random->bounded(to - from + 1);
        if (!used.contains(port))
            return port;
    }
    return 0;
}

ClosedLoopbackPort::ClosedLoopbackPort()
{
    // "localhost" names ::1 as well: the port is held there too, unless the machine has no IPv6 loopback.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_ipv4 = boundLoopbackSocket(AF_INET, 0);
        if (m_ipv4 < 0)
            break;
        m_port = boundPortOf(m_ipv4);
        m_ipv6 = boundLoopbackSocket(AF_INET6, m_port);
        if (m_port != 0 && (m_ipv6 >= 0 || errno != EADDRINUSE))
            return;
        // No destructor runs for a constructor that throws, so each failed attempt closes its own
        // sockets.
        if (m_ipv6 >= 0)
            ::close(m_ipv6);
        ::close(m_ipv4);
        m_ipv4 = m_ipv6 = -1;
    }
    throw std::runtime_error("no loopback port could be bound for a closed port");
}

ClosedLoopbackPort::~ClosedLoopbackPort()
{
    if (m_ipv6 >= 0)
        ::close(m_ipv6);
    if (m_ipv4 >= 0)
        ::close(m_ipv4);
}

QString ClosedLoopbackPort::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

// m_socket is set only after listen() succeeded, so listening() is the test for success; m_port
// may be set even when it failed.
LoopbackListener::LoopbackListener(int backlog)
{
    const int fd = boundLoopbackSocket(AF_INET, 0);
    m_port = fd < 0 ? 0 : quint16(boundPortOf(fd));
    if (fd >= 0 && (m_port == 0 || ::listen(fd, backlog) != 0)) {
        ::close(fd);
        return;
    }
    m_socket = fd;
}

LoopbackListener::~LoopbackListener()
{
    // The thread is joined before the socket closes, so the serving function never works on a
    // closed descriptor.
    stop();
    if (m_socket >= 0)
        ::close(m_socket);
}

void LoopbackListener::start(std::function<void()> serve)
{
    // No earlier thread may still be joinable here: assigning over one calls std::terminate.
    if (listening())
        m_thread = std::thread(std::move(serve));
}

// A second call finds nothing to join and does no harm. It must not come from the serving thread,
// which cannot join itself. m_stop stays set afterwards.
void LoopbackListener::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

// send() may take only part of the bytes, so the loop goes on from where it stopped. A size of 0
// sends nothing and returns true.
bool SendAll(int socket, const char* bytes, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::send(socket, bytes, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes += n;
        size -= n;
    }
    return true;
}
