#pragma once

namespace server {

// The server's session and lock views, v$session (sid, serial, username, status, osuser, machine,
// program, logon_time) and v$lock (sid, id1, lmode, request: 0 held, 1 waited for). PostgreSQL has
// them from functions.pg.sql over its own activity and lock tables. An embedded database has one
// session, the program's own connection, and no locks another session could wait for: each of its
// connections gets the two views when it opens.
void InstallSqliteSessionViews();

// v$session and v$lock hold the sessions of this database only (current_database()), never those of
// other databases on the same server.
//
// SYS_KillSession(sid, serial): ends the session of this database that sid and serial name together.
// It refuses with ORA-00030 when no such session exists (any more) or it belongs to another database,
// ORA-00027 for the caller's own session and ORA-00031 when the session did not end in time.
void RegisterSessionProcedures();

} // namespace server
