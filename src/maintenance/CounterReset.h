#pragma once

#include <QList>
#include <QString>

// The yearly circulation counters that the counter reset sets back to zero, in the order of its
// boxes and of the reset.
struct YearlyCounter
{
    QString caption;
    QString sql;
};
const QList<YearlyCounter>& YearlyCounters();

// Resets the ticked counters (one flag per counter, in order) in one transaction. 0, or -1 when a
// statement or the commit failed: then nothing of the run remains.
short ResetYearlyCounters(const QList<bool>& ticked);
