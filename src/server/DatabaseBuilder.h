#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

namespace server {

struct SchemaOptions
{
    // MARC text stored wide (national characters): wider data and index columns, which is how
    // the program recognises the mode when it connects.
    bool wideMarc = false;
};

// The schema text for the given options.
QString SchemaText(const SchemaOptions& options);

// Creates the missing tables of the schema (all of them in an empty database) with their
// starting rows, renames the keys an older version named otherwise, adds the program's own rows
// that are missing, and installs the server's functions. One transaction: on failure nothing is
// changed and conn.lastError() says why. createdTables receives the tables this call created.
bool BuildDatabase(db::Connection& conn, const SchemaOptions& options, QStringList* createdTables = nullptr);

} // namespace server
