#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL server of the test's own, in a temporary folder, that the test may stop at once (as a
// crash or an administrator's "immediate" stop does: every session ends without a goodbye) and start
// again on the same port, which the shared test server must never suffer. Built from the server
// programs that pg_config names; unusable (skip the test) without a test server (OSTREL_TEST_PG unset
// means the run has no PostgreSQL) or without those programs.
class OwnPgServer
{
public:
    OwnPgServer();
    ~OwnPgServer();
    OwnPgServer(const OwnPgServer&) = delete;
    OwnPgServer& operator=(const OwnPgServer&) = delete;

    // Why the server cannot serve the test, "" when it runs.
    const QString& unusable() const { return m_unusable; }
    // "postgresql://postgres@127.0.0.1:<port>/postgres"
    QString uri() const;
    // Ends the server at once; true once it has stopped.
    bool stopImmediately();
    // Starts it again on the same port; true once it takes connections.
    bool start();

private:
    bool run(const QStringList& arguments, QString* output = nullptr) const;
    QString m_bin;
    std::unique_ptr<QTemporaryDir> m_folder;
    int m_port = 0;
    bool m_running = false;
    QString m_unusable;
};
