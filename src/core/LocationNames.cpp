#include "core/LocationNames.h"

#include "core/LibDb.h"

short LoadEveryLocation(ResultShape& locations)
{
    return LIB_DB_SelectAsStored(
        QStringLiteral("SELECT location,location_name FROM location_lst ORDER BY location"), locations);
}
