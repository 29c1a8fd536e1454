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

// Why role may not be given a workstation's rights by this connection, "" when it may: a role that is
// not there (createuser first), a role that owns the system's tables or is a member of their owner's role
// (the grants would take writes from the owner, whose upgrades need them), a superuser; and a connection
// whose role does not own the tables (only the owner grants on them). Looked at before any grant, so a
// refused run changes nothing and the server prints no warning. False when a look-up failed.
bool WorkstationGrantRefusal(db::Connection& conn, const QString& role, QString* refusal);

// The roles other than the owner that hold a workstation's rights now: the use of the system's schema
// and the writing of its parameters (sys_comm_para), given by a grant. An upgrade gives them, once it has
// added its tables, the rights on those too (RegrantWorkstations). False when the look-up failed.
bool WorkstationRoles(db::Connection& conn, QStringList* roles);

// Within the caller's transaction (an upgrade's), as the owner: every role given a workstation's rights
// again, on the tables the upgrade added or made anew as on the others. False with the server's words.
bool RegrantWorkstations(db::Connection& conn, const QStringList& roles);

// The rights the connection's own role lacks on the system's tables for the program's work: the reading
// of every table and view, the writing of those the program writes, the use of the sequences. One entry
// a table, "job_run_mark（INSERT、UPDATE、DELETE）"; tables limits the look to those (all of the schema's
// when empty). Nothing is missing on the embedded database. False when the look-up failed.
bool MissingWorkstationRights(db::Connection& conn, const QStringList& tables, QStringList* missing);

// The program's words for missing rights: the role, what it lacks, what is not done, and the fix (the
// owner's ostrel-initdb --grant-to). what says what cannot be done ("程序不能工作", "作业没有开始").
QString MissingRightsText(const QString& role, const QStringList& missing, const QString& what);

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
