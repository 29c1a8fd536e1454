#pragma once

namespace db {

// SQLite guards its files (the database, its -shm) with the system's record locks, which the system
// drops for the whole process as soon as the process closes any descriptor of the same file: a file
// list that reads the database to choose its icon, a print dialog that tries the file it is to write,
// a job that reads a file the operator picked. With the locks gone another program sees no reader,
// checkpoints and deletes the log under this one, and what is saved afterwards is lost.
//
// Installed once, before the first database file is opened, this makes SQLite's locks of each file
// go through one open file of their own, whose locks no other close in the process can drop. They
// keep every other rule of the system's locks: they conflict with other programs' locks of either
// kind, a file's locks are one set for the whole process, and they are all let go when SQLite itself
// closes a descriptor of the file. True when the locks are kept so (on Linux); false where the system
// has no such locks, and SQLite's own locking is left as it is.
bool KeepSqliteLocksThroughCloses();

} // namespace db
