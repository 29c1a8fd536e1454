#pragma once

namespace db {

// The file layer every embedded database connection opens its files through: the system's own, except
// that the pages a transaction appends to the write-ahead log are collected and written in one call
// when the transaction commits (or sooner: before the log is read, synced, sized, cut, closed or
// unlocked, when the pages stop following each other, or past a fixed size). Registered on first use;
// the name is what sqlite3_open_v2 takes. With OSTREL_SQLITE_UNIX_FILES=1 in the environment it is left
// out (null: SQLite's own unix layer), so that a fault in it can be told from one in SQLite.
const char* SqliteFileLayer();
// Whether the connections open their files through the layer (not left out, and registered).
bool SqliteFileLayerInUse();

// For tests: after writesBefore more writes of collected log pages, the next one fails as a broken disk
// would (or, with diskFull, as a disk with no room left), leaving the file untouched (once; -1 takes it
// back).
void FailLogWriteForTest(int writesBefore, bool diskFull = false);

} // namespace db
