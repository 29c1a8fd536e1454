#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

namespace server {

// The rights a workstation's role holds on the shared server, table by table: what the program uses and
// no more. It reads every table and view of the system's schema, writes the tables the program writes
// (docs/write-paths), and only reads those the program never writes: a workstation that could write the
// schema's version, the messages or the list of modules could make every program refuse the database, or
// show any text in every box. The same statements serve docs/postgresql.md, ostrel-initdb --grant-to and
// the tests' roles.

// The tables and views of the system's schema the program only reads, in lower case.
const QStringList& TablesWorkstationsOnlyRead();

// The statements that give role what the program uses in database, whose system's schema is schema:
// CONNECT on the database, the use of the schema, SELECT on every table and view, INSERT, UPDATE and
// DELETE on every table but those it only reads, the use of its sequences and the calls of its functions.
// Run by the owner of the schema's objects, after the schema is built; again after an upgrade that adds
// tables. Each is safe to run again.
QStringList WorkstationGrantStatements(const QString& database, const QString& schema, const QString& role);

// Runs them on conn (the owner's connection to the library's database, in its system's schema), in one
// transaction. False with the server's words in conn.lastError().
bool GrantWorkstationRights(db::Connection& conn, const QString& role);

// What role holds beyond what the statements give, one line each: the role's own powers (superuser,
// creating roles or databases), the server's roles it is a member of that reach further than this
// database (pg_read_all_stats, pg_signal_backend ...), the owner's role, CREATE or TEMPORARY on the
// database, CREATE on the system's schema, and any right on a table other than those given. False when a
// look-up failed (conn.lastError()).
bool WorkstationRightsBeyond(db::Connection& conn, const QString& role, QStringList* beyond);

// The warning when PUBLIC, that is every role of the server, may still connect to the library's database
// or make temporary tables in it (as createdb leaves a database): with the statements that take it away.
// "" when it may do neither. False when the look-up failed.
bool PublicDatabaseRightsWarning(db::Connection& conn, QString* warning);

} // namespace server
