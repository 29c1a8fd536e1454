#pragma once

#include "core/GuardedWrite.h"
#include "locations/OpenCloseRules.h"

#include <QList>
#include <QString>
#include <QStringList>

// The closing periods of the circulation locations (close_day) as the closing-day tab and its dialog
// load and write them, and the extension of the loans falling due in a new period.

// The locations of the closing-day list: entry i of the list is codes[i] and names[i]. A listed
// code that has no location row stands as an empty entry, with an empty code.
struct CloseDayLocations
{
    QStringList codes;
    QStringList names;
};
// The circulation locations in the circulation order, with their names. 0, or -1 with the error record
// filled.
short LoadCloseDayLocationList(CloseDayLocations& locations);

// A closing period as stored, each column by its name (NULL as an empty text, the extension days in
// plain digits), and the row itself exactly as stored, which a change or a delete compares and
// addresses by its location and begin day.
struct ClosingPeriod
{
    QString location;
    QString beginDay;
    QString endDay;
    QString extDays;
    QString remark;
    LoadedRow row;
};
// The periods of a location, by begin day. 0, or -1 with the error record filled.
short LoadClosingPeriods(const QString& location, QList<ClosingPeriod>& periods);
// Period i of those read; one the list does not hold is a period not found.
ClosingPeriod ClosingPeriodAt(const QList<ClosingPeriod>& periods, int i);

// The writes below are each one transaction and show no box but a refusal's; the window shows the busy
// pointer around them and reads what changed again.

enum class CloseDayAddResult
{
    Added,
    LocationGone, // a location was deleted by another workstation: said so, nothing written
    BeginDayTaken, // a location has a period of that begin day already: said so, nothing written
    Failed, // rolled back and reported
};
// A new period for each of the locations, all or none. Under the lock of location_lst (taken first, as
// in every write of the locations) each location must still be stored, or the period would hang on a
// code no location has; and under the lock of close_day none of them may have a period of the same
// begin day already, which the procedure would overwrite (one another workstation stored since the
// grid was read counts too). added: the periods as written, read back in the transaction.
CloseDayAddResult AddClosingPeriods(
    const CloseDayLocations& locations, const CloseDayInput& input, int days, QList<ClosingPeriod>& added);

enum class CloseDayModifyResult
{
    Modified,
    Gone, // deleted or changed by another workstation since it was read: said so, nothing written
    BeginDayTaken, // the new begin day is another period's: said so, nothing written
    Failed, // rolled back and reported
};
// Changes the period where the operator changed it (edits), by its key as stored, every other value
// kept. Under the lock of close_day (after location_lst's): the period must still be as read, and a new
// begin day must not be another period's.
CloseDayModifyResult ModifyClosingPeriod(
    const ClosingPeriod& loaded, const CloseDayInput& input, const CloseDayEdits& edits, int days);

enum class CloseDayDeleteResult
{
    Deleted,
    PeriodChanged, // a period shown was deleted or changed meanwhile: said so, nothing deleted
    Failed, // rolled back and reported
};
// Deletes the periods the grid showed, each as it was read (one another workstation changed or deleted
// meanwhile is not deleted over that); with everywhere, every period of their begin days at every
// location.
CloseDayDeleteResult DeleteShownPeriods(const QList<ClosingPeriod>& shown, bool everywhere);
// Deletes every period of the locations (codes as stored), whatever they hold.
CloseDayDeleteResult DeleteEveryPeriodOf(const QStringList& locations);

enum class LoanExtensionResult
{
    Extended,
    PeriodChanged, // a period was changed or deleted meanwhile (with its location, say): said so, nothing extended
    PastLastDay, // the new due day would be past 9999-12-31: said so, nothing extended
    Failed, // rolled back and reported
};
// Extends the loans of the periods' locations falling due in the period to its end day plus the
// extension days, all or none, while the periods are still as they were written (under the lock of
// location_lst). A new due day past the last day a day column holds is refused before anything is
// written.
LoanExtensionResult ExtendLoansOverPeriods(
    const QList<ClosingPeriod>& periods, const QString& beginDay, const QString& endDay, int days);
