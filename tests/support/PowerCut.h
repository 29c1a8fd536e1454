#pragma once

#include <QString>

#include <cerrno>
#include <memory>

// What a power cut leaves of the embedded database's files. While a PowerCut lives, every file the
// database layer opens (the database, its log, their journals) is written through a recorder beneath the
// file layer in use (the program's own, or SQLite's unix layer): each file keeps the bytes it held at its
// last sync, and the writes made since. A cut then rebuilds, in another folder, the files as the disk
// could hold them after the power went: the synced bytes, with none, some or all of the later writes in
// the order they were made, the last of them torn. The shared-memory index is left out, as the next
// start rebuilds it. Made while no database connection is open; the connections must be closed before
// it ends.
//
// It also makes the disk fail, once, as disks and the kernel do (fail): a sync that fails and drops the
// writes it would have put on the disk, so that the next sync succeeds without them; a write that fails
// (a broken disk, or one with no room left), one that comes back short, or a disk full from some write on.
class PowerCut
{
public:
    enum class Fault
    {
        None,
        Sync, // the sync fails (EIO); the file's writes since its last sync never reach the disk
        Write, // the write fails, nothing written (EIO, or with ENOSPC a disk with no room left)
        ShortWrite, // the first half of the write goes to the file, then the disk has no room left
        DiskFull, // the write and every later one fail for want of room, until clearFault()
    };

    PowerCut();
    ~PowerCut();
    PowerCut(const PowerCut&) = delete;
    PowerCut& operator=(const PowerCut&) = delete;

    // The writes made since the last sync, over every file recorded.
    int unsyncedWrites() const;
    // Writes into folder (which must exist) every recorded file under its own name, as the disk holds it
    // after a cut now: the synced bytes, then the first `kept` writes made since (in the order made),
    // then the first tornBytes bytes of the next one.
    // With removalsLost, a database's log its close removed without a sync of its folder is there again as
    // the disk last held it (the rollback journal of the database's making is left out: the database
    // was made before the test's cut).
    bool cutInto(const QString& folder, int kept = 0, int tornBytes = 0, bool removalsLost = false) const;

    // The fault comes at the call of its kind (a sync for Sync, a write for the others) after `after` more
    // of them, counted over the files recorded; systemError is what the system says (EIO, ENOSPC).
    void fail(Fault fault, int after, int systemError = EIO);
    // The disk works again, with room on it.
    void clearFault();
    // Whether the fault asked for has come.
    bool faultCame() const;
    // The syncs and the writes made so far, over the files recorded: which one to fail in turn.
    int syncs() const;
    int writes() const;

private:
    struct Recorder;
    std::unique_ptr<Recorder> m_recorder;
};
