#pragma once

#include "platform/db/Connection.h"

#include <QString>

// A role of the test server for one test, dropped at its end (declare it before the test's database,
// so that the database, and the rights granted on it, are gone first).
class ServerRole
{
public:
    ServerRole(const char* prefix, const char* attributes);
    ~ServerRole();
    ServerRole(const ServerRole&) = delete;
    ServerRole& operator=(const ServerRole&) = delete;

    const QString& name() const { return m_name; }
    const QString& error() const { return m_error; }
    // Grants the role, through the owner's connection to the library's database, what a workstation's
    // role is given there (docs/postgresql.md, server::WorkstationGrantStatements): the rights on the rows
    // of the tables the program writes, the reading of the others, the use of its schema, sequences and
    // functions. False with the server's words in error().
    bool grantWorkstationRights(db::Connection& owner);

private:
    QString m_name;
    QString m_error;
};
