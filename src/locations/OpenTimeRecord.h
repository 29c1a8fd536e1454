#pragma once

#include "locations/OpenCloseRules.h"

#include <QList>
#include <QString>
#include <QStringList>

// The weekly opening times of a circulation location (open_time) as the opening-times tab loads and
// saves them.

// A stored weekday: its code ("MON" ...) and its six times (morning open, morning close, afternoon
// open, afternoon close, evening open, evening close), NULL as an empty text.
struct StoredWeekday
{
    QString week;
    QStringList times;
};
// A location's week as stored, by weekday code.
struct StoredWeek
{
    QList<StoredWeekday> days;
    QList<QStringList> rows; // the rows as stored (RowsAsStored), which a save compares
};
// 0, or -1 with the error record filled.
short LoadLocationWeek(const QString& location, StoredWeek& week);

// What a save writes: the weekdays of the shown location the operator changed, and with "apply to all"
// the whole week of every other location.
struct OpenTimeEntry
{
    QString location; // the location shown, its code as stored
    QList<WeekdayTimes> week; // as the grid holds it
    QList<WeekdayTimes> shown; // as the grid showed it after the load
    QList<bool> changed; // the weekdays changed since the load
    QStringList others; // "apply to all": the other locations' codes as stored; else none
    QList<QStringList> loaded; // the shown location's rows as the load read them
};

enum class OpenTimeSaveResult
{
    Saved,
    NothingToSave, // no weekday changed and no other location: nothing written
    LocationGone, // a location written was deleted by another workstation: said so, nothing written
    Changed, // the shown location's week was changed by another workstation: said so, nothing written
    Failed, // rolled back and reported
};

// Saves in one transaction. The times hang on their location: under the lock of location_lst (taken
// first, as in every write of the locations) each location written must still be stored, or its times
// would outlive a delete made meanwhile by another workstation; then, under the lock of open_time, the
// shown location's week must still be as read. The other locations' rows go first; then a changed
// weekday that is stored gets the times the operator changed, into its row as stored, every other time
// kept as another client stored it; a weekday without a row, and the other locations' week, go through
// XT_open_time.
OpenTimeSaveResult SaveLocationWeek(const OpenTimeEntry& entry);
