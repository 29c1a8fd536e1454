#include "locations/LocationLists.h"

#include "core/LocationNames.h"
#include "core/ResultShape.h"
#include "locations/LocationSortRecord.h"

short LoadLocationNames(QList<NamedLocation>& locations)
{
    // The list is emptied first: a window shows no list it could not read.
    locations.clear();
    ResultShape rows;
    if (LoadEveryLocation(rows) < 0)
        return -1;
    locations = CodesAndNamesOf(rows);
    return 0;
}

short LoadCirculationLocations(QList<NamedLocation>& locations)
{
    static_assert(Business::Circulation == 3, "LoadCirculationOrderLocations reads the list of business 3");
    // The list is emptied first: a window shows no list it could not read.
    locations.clear();
    ResultShape rows;
    if (LoadCirculationOrderLocations(rows) < 0)
        return -1;
    locations = CodesAndNamesOf(rows);
    return 0;
}
