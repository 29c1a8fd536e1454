#pragma once

#include <QString>

#include <memory>

// What a power cut leaves of the embedded database's files. While a PowerCut lives, every file the
// database layer opens (the database, its log, their journals) is written through a recorder beneath the
// file layer in use (the program's own, or SQLite's unix layer): each file keeps the bytes it held at its
// last sync, and the writes made since. A cut then rebuilds, in another folder, the files as the disk
// could hold them after the power went: the synced bytes, with none, some or all of the later writes in
// the order they were made, the last of them torn. The shared-memory index is left out, as the next
// start rebuilds it. Made while no database connection is open; the connections must be closed before
// it ends.
class PowerCut
{
public:
    PowerCut();
    ~PowerCut();
    PowerCut(const PowerCut&) = delete;
    PowerCut& operator=(const PowerCut&) = delete;

    // The writes made since the last sync, over every file recorded.
    int unsyncedWrites() const;
    // Writes into folder (which must exist) every recorded file under its own name, as the disk holds it
    // after a cut now: the synced bytes, then the first `kept` writes made since (in the order made),
    // then the first tornBytes bytes of the next one.
    bool cutInto(const QString& folder, int kept = 0, int tornBytes = 0) const;

private:
    struct Recorder;
    std::unique_ptr<Recorder> m_recorder;
};
