#pragma once

struct sqlite3;
struct sqlite3_vfs;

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
// Sets where SQLite keeps a statement's undo record (a savepoint's, or that of a statement it may have to
// undo alone) inside a transaction; once, before the first database is opened. Through the layer the
// record is a file of the layer's own, in memory up to a few megabytes and past them in a temporary
// file of any size; left out, it is SQLite's own, in memory up to SQLite's default size.
void SetStatementUndoFiles();
// Waits until every transaction the connection committed is on the disk (its log synced): for the
// connection with synchronous commits turned off for a bulk job. False when the sync failed, with the
// system's error number in systemError (0 when the system gave none).
bool SyncCommittedLog(sqlite3* connection, int* systemError = nullptr);
// What the system said of the connection's last failed call (errno): SQLite's own note of it, or, when that
// was overwritten since (a failed sync is followed by unlocks and a rollback), what the log or the
// database file kept of its last failure. 0 when neither knows.
int LastSystemError(sqlite3* connection);

// For tests: after writesBefore more writes of collected log pages, the next one fails as a broken disk
// would (or, with diskFull, as a disk with no room left), leaving the file untouched (once; -1 takes it
// back).
void FailLogWriteForTest(int writesBefore, bool diskFull = false);

// For tests: the files opened from now on go through `files` in place of the system's own layer (null:
// the system's again), beneath this layer when it is in use, or as SQLite's default layer when it is left
// out. Only while no database is open.
void PlaceFilesBeneathForTest(sqlite3_vfs* files);

} // namespace db
