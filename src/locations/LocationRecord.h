#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"
#include "locations/LocationDetails.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// The writes of the location editor without its widgets: the save of one location, and the virtual
// branches (loca_group) with the move of a location between them. Every one of them locks location_lst
// first (the branch's row after it), so that two of them never wait for each other.

// What a save of the detail boxes writes.
struct LocationEntry
{
    short mode = LocationMode::New;
    QString code; // New: the code typed, trimmed; else the code as stored
    QString name; // trimmed
    // New: the branch it goes under, which must still be stored; the stored procedure's arguments
    // (the name of campus "00" is read by the save).
    QString branchId;
    QString branchName;
    LocationSaveArgs args;
    // Modify and Repair: the row as the window showed it, and the columns of the boxes written with
    // their stored values (nothing else is written, so what another client stored in the others stays).
    LoadedRow shown;
    QStringList columns;
    QVariantList values;
    bool nameWritten = false;
    // The stored lists the save writes, each without the location's own code: every location they
    // name must still be stored.
    QStringList lists;
};

enum class LocationSaveResult
{
    Saved,
    Duplicate, // another location holds the code or the name: nothing written, the edit goes on
    Gone, // the location, its branch or a location its lists name was deleted or changed meanwhile: said so
    Failed, // reported; the edit goes on
};

// Checks and saves the location in one transaction. A new location goes through the stored procedure
// with every box, then into its branch and to every system operator; a change writes the columns given
// and the operator who wrote them. A code or a name another location holds is refused with no box
// shown (the window says so): a name is checked for a new code, and on a change when it is written.
LocationSaveResult SaveLocationEntry(const LocationEntry& entry);

// The branches as stored, by id: an id addresses its row, and a rename or a delete compares the row
// shown. 0, or -1 with the error record filled.
short LoadLocationBranches(ResultShape& branches);
// The branch of that id as the branches were read (group_id, group_name as stored): what a rename or a
// delete compares under its lock. An id the branches do not hold is one not found.
LoadedRow BranchRowAsShown(const ResultShape& branches, const QString& id);

// The writes below are each one transaction, and show no box but a refusal's; the window shows the
// busy pointer around them.
// Stores a new branch under the id proposed from the branches the window read: when another
// workstation made one of that id since, it is kept and the write refused.
GuardedWrite NewLocationBranch(const QString& id, const QString& name);
// Renames the branch the window showed, unless another workstation deleted or renamed it meanwhile.
GuardedWrite RenameLocationBranch(const LoadedRow& shown, const QString& name);
// Deletes the branch the window showed with its loan limits (a branch made later under the id starts
// without them), unless a location is in it (refused with inUse) or it is gone or changed (*gone).
GuardedWrite DeleteLocationBranch(const QString& id, const LoadedRow& shown, const WriteRefusal& inUse, bool* gone);
// Moves the location (its row as shown) into the branch (empty: none), which must still be stored and
// stays so until the commit.
GuardedWrite MoveLocationToBranch(
    const LoadedRow& location, const QString& locationName, const QString& branchId, const QString& branchName);
