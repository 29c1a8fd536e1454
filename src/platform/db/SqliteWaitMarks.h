#pragma once

#include <QFile>
#include <QString>

namespace db {

// The embedded database's write lock keeps no queue: a writer that runs many transactions one after
// another (the index rebuild's batches) and leaves the lock free for a moment between two of them lets
// another workstation's save in only if that save happens to try the lock in that moment, and a waiter
// woken late on a busy machine misses the moment batch after batch until its whole wait is gone.
//
// So a connection that waits for the write lock marks itself waiting, with a shared flock on a small
// file of its own beside the database ("<database>-waiting"), which every connection to the same file
// sees, in this process (each connection opens the file itself, and flocks of separate opens conflict)
// or in another one. The first writer that makes way makes the file; a waiter marks itself only in a file
// that is there. A writer making way waits, after its pause, while any connection is marked: the
// waiter takes the lock before the writer's next transaction. Where the mark cannot be made (a folder
// that may only be read, a file system without flock) the pause alone makes way, as it did; no
// statement ever fails for the mark.
class LockWaitMark
{
public:
    // The mark of a connection to databaseFile; "" (a database in memory) makes none.
    explicit LockWaitMark(const QString& databaseFile);

    // At every try of a wait: marks the connection waiting, when it is not yet.
    void take();
    // The statement that waited has its answer (the lock, or the wait given up).
    void letGo();
    // After the writer's pause: waits while another connection is marked, up to kLongestHandOverMs.
    void waitForMarkedWaiters();

private:
    // Opens the file, made when make says so (the writer); false where there is none to mark in.
    bool opened(bool make);

    QFile m_file;
    bool m_tried = false; // the file was opened, or could not be
    bool m_held = false;
};

// How long a writer making way waits at most for a marked waiter to take the lock. A waiter sees the
// lock free within one try once it wakes, so this only has to cover a busy machine's late wake-ups,
// tens of milliseconds; a waiter still marked after two seconds waits for another connection's lock,
// and the writer should not stand still for it at every batch.
constexpr int kLongestHandOverMs = 2000;

// How many times a writer making way found a waiter marked and waited for it, from the start.
unsigned long SqliteHandOvers();

} // namespace db
