#include "locations/LocationLists.h"

#include "core/LibDb.h"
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
    return loadNamedLocations(
        QStringLiteral("SELECT location,location_name FROM location_lst ORDER BY location"), locations);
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
