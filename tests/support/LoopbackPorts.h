#pragma once

#include <QList>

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
