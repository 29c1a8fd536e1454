#pragma once

#include "support/PowerCut.h"

#include <QString>

#include <memory>

// The program's embedded database on a disk that fails (PowerCut's recorder and faults): the program's
// connection is let go and made again over the recorder, and given back as it was when this ends. A cut
// puts the database's files as the disk holds them after the power went, with every write since the
// last sync lost (and the log's removal too, under the stricter name rule), and connects the program to them again, as its next start
// after the power came back would.
class FailingDisk
{
public:
    FailingDisk();
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    // The program is connected over the recorder (false: the test failed).
    bool connected() const { return m_connected; }
    PowerCut& power() { return *m_power; }
    // The cut, then the program connected again to what it left; false when that failed. With
    // removalsLost (a name lasts only once its folder is synced) a log the close removed without a sync of
    // its folder is there again; without it (a name lasts with its file) the removal reached the disk.
    bool cutAndConnectAgain(bool removalsLost = true);
    // What PRAGMA integrity_check says of the program's database: "ok" when it is whole.
    static QString integrity();

private:
    QString m_file; // the database file
    std::unique_ptr<PowerCut> m_power;
    bool m_connected = false;
};
