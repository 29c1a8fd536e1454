/*
 * Sums a statement counter through SQLite's profile trace, which calls back as each statement
 * finishes.
 */
#include "support/StatementCounts.h"

#include <sqlite3.h>

SqliteStatementCounts::SqliteStatementCounts(sqlite3* connection, int counter)
    : m_connection(connection)
    , m_counter(counter)
{
    // What the connection's kept statements counted before does not belong to what is measured.
    for (sqlite3_stmt* st = sqlite3_next_stmt(m_connection, nullptr); st; st = sqlite3_next_stmt(m_connection, st))
        sqlite3_stmt_status(st, m_counter, 1);
    sqlite3_trace_v2(m_connection, SQLITE_TRACE_PROFILE, &SqliteStatementCounts::finished, this);
}

SqliteStatementCounts::~SqliteStatementCounts()
{
    // The trace holds a pointer to this object, so it must be off before the object goes.
    sqlite3_trace_v2(m_connection, 0, nullptr, nullptr);
}

int SqliteStatementCounts::finished(unsigned, void* self, void* statement, void*)
{
    auto* counts = static_cast<SqliteStatementCounts*>(self);
    // Reading also resets the counter, so a prepared statement that runs again adds only its new
    // work.
    counts->m_total += sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), counts->m_counter, 1);
    return 0;
}
