#pragma once

#include "platform/db/Connection.h"

#include <QString>

#include <functional>

namespace server {

// The embedded database keeps a table's constraint names and declared types only in the table's
// definition: to change them the table is made again. change rewrites the definition (CREATE TABLE
// ...); when it changed anything, the table is made again under the new definition, its rows copied
// over in their order of columns, and its indexes and triggers made again. A missing table, or a definition change
// leaves as it was, is left alone. Runs in the caller's transaction; false with conn.lastError() when
// a statement failed.
bool RemakeSqliteTable(db::Connection& conn, const QString& table, const std::function<void(QString&)>& change);

} // namespace server
