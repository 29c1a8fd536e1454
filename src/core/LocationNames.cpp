#include "core/LocationNames.h"

#include "core/LibDb.h"

short LoadEveryLocation(ResultShape& locations)
{
    return LIB_DB_SelectAsStored(
        QStringLiteral("SELECT location,location_name FROM location_lst ORDER BY location"), locations);
}

short LoadCirculationOrderLocations(ResultShape& locations)
{
    return LIB_DB_SelectAsStored(QStringLiteral("SELECT location_lst.location,location_lst.location_name"
                                                " FROM location_lst,location_sort"
                                                " WHERE location_sort.oper_type='3'"
                                                " AND location_lst.location=location_sort.location"
                                                " ORDER BY location_sort.sequence"),
        locations);
}
