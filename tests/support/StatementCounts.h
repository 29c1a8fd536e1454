#pragma once

#include <QtGlobal>

struct sqlite3;

// Sums one of SQLite's statement counters (SQLITE_STMTSTATUS_FULLSCAN_STEP for the rows stepped in
// reads of whole tables, SQLITE_STMTSTATUS_VM_STEP for all the database's work...) over every statement
// the connection finishes while the object lives: what a job asked of the embedded database, whichever
// statements it ran.
class SqliteStatementCounts
{
public:
    SqliteStatementCounts(sqlite3* connection, int counter);
    ~SqliteStatementCounts();
    SqliteStatementCounts(const SqliteStatementCounts&) = delete;
    SqliteStatementCounts& operator=(const SqliteStatementCounts&) = delete;

    qint64 total() const { return m_total; }

private:
    static int finished(unsigned, void* self, void* statement, void*);

    sqlite3* m_connection;
    int m_counter;
    qint64 m_total = 0;
};
