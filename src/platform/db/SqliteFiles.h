#pragma once

namespace db {

// The file layer every embedded database connection opens its files through: the system's own, except
// that the pages a transaction appends to the write-ahead log are collected and written in one call
// when the transaction commits (or sooner: before the log is read, synced, sized, cut, closed or
// unlocked, when the pages stop following each other, or past a fixed size). Registered on first use;
// the name is what sqlite3_open_v2 takes.
const char* SqliteFileLayer();

// For tests: the next count writes of collected log pages fail as a full or broken disk would, leaving
// the file untouched.
void FailLogWritesForTest(int count);

} // namespace db
