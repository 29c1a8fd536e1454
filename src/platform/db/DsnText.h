#pragma once

#include <QString>
#include <QStringList>

// What the text of a DSN names, and how it may be shown: the rules that keep a PostgreSQL connection
// string from becoming a file name, its password from reaching a screen or a log, and stored credentials
// from reaching another server.
namespace db {

enum class DsnForm
{
    SqliteFile, // a path, or a SQLite "file:" URI
    PgConnection, // a "postgresql://" or "postgres://" URI, or libpq's "key=value" string
    UnreadableConnection, // holds "=", as a "key=value" string does, yet libpq cannot read it
};

// What a DSN names, told as libpq itself tells a connection string from a database name: text that
// begins with "postgresql://" or "postgres://" is a connection URI (one libpq cannot read included: the
// connect says why), text that holds "=" a "key=value" string when libpq reads it, and
// UnreadableConnection when it does not (*why then gives libpq's reason, passwords masked). Anything else
// is a SQLite file, as is text that begins with "file:".
DsnForm dsnForm(const QString& dsn, QString* why = nullptr);

// The DSN as it may be printed: every password it holds (in a URI's user part, its "password" or
// "sslpassword" parameter however its name is percent-encoded, or a "password=" or "sslpassword=" of a
// "key=value" string) written "***". A text
// libpq cannot read is masked where such a password would stand; a SQLite file is shown as it is.
QString maskedDsn(const QString& dsn);
// The text (an error that may quote the DSN) with every password the DSN holds written "***".
QString maskDsnPasswords(const QString& text, const QString& dsn);

// The hosts of a PostgreSQL DSN on another computer (not a socket folder, not localhost nor a loopback
// address) when the connection does not ask for a verified TLS connection (sslmode=verify-full, in the
// DSN or PGSSLMODE): a password goes there to whoever answers at the address, and in clear when it asks
// so. Empty when none, or when the connection is verified.
QStringList hostsReachedWithoutVerifiedTls(const QString& dsn);

// Whether the DSN holds a password, or the password of the client's key, in any form libpq reads (a
// text libpq cannot read: where one would stand).
bool dsnHoldsPassword(const QString& dsn);

// Whether two PostgreSQL DSNs name the same database on the same server: the same hosts (names in any
// letter case), host addresses, ports, database and service, as libpq reads them. Anything libpq cannot
// read names no server.
bool samePgDatabase(const QString& a, const QString& b);

} // namespace db
