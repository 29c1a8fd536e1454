#pragma once

namespace server {

// Registers what the database server holds beside its tables: the stored procedures and, for the
// embedded database, the SQL functions. Every program and test calls it once before connecting;
// calling it again does nothing.
void InstallServer();

} // namespace server
