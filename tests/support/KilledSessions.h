#pragma once

#include <QList>
#include <QString>

class QProcess;

// A client killed in the middle of its work may have sent its last statements, its commit among them,
// before it died: the server carries them out and ends the session only when it finds the client gone.
// What a test counts after a kill is what the kill left only once that session has ended.
//
// On the test server (OSTREL_TEST_PG) this waits until the server has no session of the client ports
// given (ClientPortsOf the killed program, read before the kill), or, without ports (a program that
// killed itself), none whose client's connection is gone from this machine; without a server it returns
// at once. A session waiting for a lock is not waited for: it commits nothing until the lock's holder lets
// it go, and then may (its COMMIT sent in the same pipeline): a test that reads the database while another
// program holds such a lock settles the killed run's log first (the run's mark is read only once its
// session is at rest) or lets the holder end. False when the wait ran out (a minute), with why in *why.
bool AwaitSessionsOfEndedClients(QString* why = nullptr, const QList<int>& clientPorts = {});

// Kills the program at once (SIGKILL), wherever it is, waits until it is gone and then as
// AwaitSessionsOfEndedClients waits for the sessions of the connections it held.
bool KillAndAwaitItsSessions(QProcess& program, QString* why = nullptr);
