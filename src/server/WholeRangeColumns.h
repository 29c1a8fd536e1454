#pragma once

#include "platform/db/Connection.h"

namespace server {

// A number column whose values come from outside the program or grow without a bound the program
// sets: record-number registers (a record's 001 may be any ten-digit number), loan counters, the copy
// counts of the other clients. The embedded database's INTEGER holds 64 bits; such a column is a
// BIGINT, so that the shared server holds the same.
struct WholeRangeColumn
{
    const char* table;
    const char* column;
};

// Every such column of the schema, as the schema declares it (BIGINT).
const QVector<WholeRangeColumn>& WholeRangeColumns();

// The upgrade step for databases made before these columns were BIGINT: each column still declared
// narrower is made a BIGINT with its rows kept (ALTER ... TYPE on the shared server; on the embedded
// database, whose INTEGER already holds the values, the table is made again under the new declaration
// with its rows and indexes). A column already a BIGINT is left alone, so the step runs at every build.
// Runs inside the build's transaction; false with conn.lastError() when a statement failed.
bool WidenWholeRangeColumns(db::Connection& conn);

// Whether a column of the list is still declared narrower than BIGINT (a database made before the
// step). False, with conn.lastError(), when the schema could not be read.
bool HasNarrowWholeRangeColumns(db::Connection& conn, bool* narrow);

} // namespace server
