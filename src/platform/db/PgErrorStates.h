#pragma once

#include <QString>

// PostgreSQL's errors in Oracle's form, chosen by the error's SQLSTATE through one table: each state gets
// the Oracle number and words that name its cause, followed by the server's own words, so that the error
// reporter sends the operator to the cause (a database that does not exist, a server whose connections are
// all taken) and not to a server that does not run.
namespace db {

// A statement the server refused: its SQLSTATE, the server's message and the constraint it names ("" when
// none). A state the table does not know is ORA-20000 with the server's words.
QString PgStatementError(const QString& state, const QString& message, const QString& constraint);

// A connect that failed. state is the SQLSTATE the server refused it with. Without one, libpq's message
// tells: no server answered (nothing listens, the host is away, the time ran out) is ORA-12541, "no
// listener"; a host name no address was found for is ORA-12545; a server that answered without a state
// (TLS refused or failed, not the kind of server target_session_attrs asks for, the connection closed)
// is ORA-12537. A password the server asked for and was not given is ORA-01017, whatever else was said.
QString PgConnectError(const QString& state, const QString& message, bool passwordNeeded);

// A connect libpq gave up on before it reached any server: a setting it does not take (an sslmode it
// does not know, a number that is none) is ORA-12154 with libpq's reason; a host name no address was
// found for (ORA-12545) or a socket where nothing listens (ORA-12541) is said as PgConnectError says it.
QString PgUnusableSettingsError(const QString& message);

// The SQLSTATE in libpq's messages of a connect made with verbose errors (the last one, when several hosts
// were tried), "" when none holds one. The messages are left as libpq's default verbosity words them: the
// state and the server's source location taken out.
QString TakeStateFromVerboseMessage(QString& message);

// libpq's own words for a message it writes (its English text, as in its sources, without a line break
// at its end), in the language it speaks here: from its message catalogue, the English text itself where
// the catalogue has none.
QString LibpqWords(const char* english);

} // namespace db
