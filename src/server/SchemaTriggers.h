#pragma once

#include "platform/db/Connection.h"

#include <QStringList>

namespace server {

// Installs, after the schema's text, the functions and triggers through which the database keeps its
// rules for every client that writes to it: on the shared server its functions text (functions.pg.sql,
// its trigger functions' search path fixed on the system's schema), on the embedded database its
// triggers text (triggers.sqlite.sql). Runs in the caller's transaction; false with conn.lastError().
bool InstallFunctionsAndTriggers(db::Connection& conn);

// The triggers those texts make on the system's tables, in lower case.
QStringList SchemaTriggers();

} // namespace server
