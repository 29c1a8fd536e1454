#include "locations/LocationLists.h"

#include "core/LibDb.h"
#include "core/LocationNames.h"
#include "core/ResultShape.h"
#include "locations/LocationSortRecord.h"

namespace {

// The list is emptied first: a window shows no list it could not read.
short loadNamedLocations(const QString& sql, QList<NamedLocation>& locations)
{
    locations.clear();
    return SelectCodesAndNames(sql, true, locations) < 0 ? -1 : 0;
}

} // namespace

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
    const QString sql = QStringLiteral(" SELECT location_lst.location,location_lst.location_name ")
        + QStringLiteral(" FROM location_lst,location_sort ") + QStringLiteral(" WHERE location_sort.oper_type=")
        + QuoteSqlText(QString::number(Business::Circulation))
        + QStringLiteral(" AND location_lst.location=location_sort.location ")
        + QStringLiteral(" ORDER BY location_sort.sequence");
    return loadNamedLocations(sql, locations);
}
