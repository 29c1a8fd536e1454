#include "locations/LocationLists.h"

#include "core/LocationNames.h"
#include "core/ResultShape.h"
#include "locations/LocationSortRecord.h"

namespace {

// A list read by reader; emptied first, so that a window shows no list it could not read.
short loadNamed(short (*reader)(ResultShape&), QList<NamedLocation>& locations)
{
    locations.clear();
    ResultShape rows;
    if (reader(rows) < 0)
        return -1;
    locations = CodesAndNamesOf(rows);
    return 0;
}

} // namespace

short LoadLocationNames(QList<NamedLocation>& locations)
{
    return loadNamed(LoadEveryLocation, locations);
}

short LoadCirculationLocations(QList<NamedLocation>& locations)
{
    static_assert(Business::Circulation == 3, "LoadCirculationOrderLocations reads the list of business 3");
    return loadNamed(LoadCirculationOrderLocations, locations);
}
