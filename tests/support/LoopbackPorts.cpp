#include "support/LoopbackPorts.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <unistd.h>

namespace {

constexpr int kLowestServerPort = 10000; // below it the machine's own services listen

int tcpPortOf(const QByteArray& address)
{
    return address.mid(address.lastIndexOf(':') + 1).toInt(nullptr, 16);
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
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() >= 10)
                rows.append({ tcpPortOf(fields[1]), tcpPortOf(fields[2]), fields[9] != "0", fields[9].toULongLong() });
        }
    }
    return rows;
}

QList<int> ClientPortsOf(qint64 pid)
{
    QSet<qulonglong> sockets;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[256];
        const ssize_t n
            = ::readlink(QFile::encodeName(descriptors.filePath(fd)).constData(), target, sizeof target - 1);
        const QByteArray name(target, n > 0 ? n : 0);
        if (name.startsWith("socket:[") && name.endsWith(']'))
            sockets.insert(name.mid(8, name.size() - 9).toULongLong());
    }
    QList<int> ports;
    for (const TcpSocketRow& row : MachineTcpSockets())
        if (row.held && sockets.contains(row.inode))
            ports << row.localPort;
    return ports;
}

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
        const int port = from + random->bounded(to - from + 1);
        if (!used.contains(port))
            return port;
    }
    return 0;
}
