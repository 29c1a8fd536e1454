#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"

#include <QString>

// The workstation registry (loca_comp_lst) without its windows: its load, the saves of its dialog and
// the delete of its list. Every write locks location_lst first, as every write of the locations does,
// so that a location delete and a workstation write never wait for each other.

// The registry (location, comp_name, comp_ip) by name, as stored: a name addresses its workstation
// exactly, and a change compares the row shown. The locations it names come from LoadEveryLocation
// (core/LocationNames.h), which the operator editor reads too. 0, or -1 with the error record filled.
short LoadWorkstationList(ResultShape& workstations);
// Row i of that registry list (0-based) as a change or a delete compares it; found is false for a row
// the list does not hold.
LoadedRow WorkstationAsListed(const ResultShape& workstations, int i);

// What the dialog saves.
struct WorkstationEntry
{
    QString name; // New: trimmed and in upper case, as the login compares names
    QString location; // the code of the location chosen
    QString locationName; // as the list shows it, for the refusal when it is gone
    QString ip;
    // A change: what the operator changed, and the row as the list showed it.
    bool locationChanged = true;
    bool ipChanged = true;
    LoadedRow loaded;
};

enum class WorkstationSaveResult
{
    Saved,
    Refused, // the name is registered already (EXT101): nothing written
    Vanished, // a change of a workstation another workstation deleted or changed: said so
    LocationGone, // the location chosen was deleted by another workstation: said so
    Failed, // rolled back and reported
    FailedClose, // as Failed, and the report asks the dialog to close
};

// A new workstation, granted at once to every system operator in the same transaction. The login finds
// a workstation whatever the letter case, so no name may be there twice in two cases; the check runs
// under the lock of the registry, so that a name another workstation registers meanwhile counts.
WorkstationSaveResult SaveNewWorkstation(const WorkstationEntry& entry);
// A change of the workstation the list showed, by its name as stored: under its row's lock it must
// still be as shown; only what the operator changed is written.
WorkstationSaveResult SaveWorkstationChange(const WorkstationEntry& entry);

// Deletes the workstation as the list showed it, with its grants. The row is locked before its grants
// are deleted: an operator save granting the workstation locks it too, so its grant is committed before
// and deleted here, or refused once the row is gone.
GuardedWrite DeleteWorkstationAsShown(const LoadedRow& shown);
