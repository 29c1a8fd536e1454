/*
 * Both readings return the status of LIB_DB_SelectAsStored unchanged and give the same two
 * columns, code then name; they differ in rows and order. The note and its label serve a
 * circulation list without rows.
 */
#include "core/LocationNames.h"

#include "core/LibDb.h"

#include <QLabel>

short LoadEveryLocation(ResultShape& locations)
{
    return LIB_DB_SelectAsStored(
        QStringLiteral("SELECT location,location_name FROM location_lst ORDER BY location"), locations);
}

short LoadCirculationOrderLocations(ResultShape& locations)
{
    // The join leaves out a location with no oper_type '3' row in location_sort.
    return LIB_DB_SelectAsStored(QStringLiteral("SELECT location_lst.location,location_lst.location_name"
                                                " FROM location_lst,location_sort"
                                                " WHERE location_sort.oper_type='3'"
                                                " AND location_lst.location=location_sort.location"
                                                " ORDER BY location_sort.sequence"),
        locations);
}

QString NoCirculationLocationsNote()
{
    return QStringLiteral(
        "流通馆藏地顺序中没有馆藏地：请在“业务馆藏地调整”的“流通”页把馆藏地加入“已使用的馆藏地”并保存，"
        "再重新打开本功能。");
}

QLabel* NewNoCirculationLocationsLabel()
{
    // Created without a parent, so the caller owns the label until a layout or parent widget takes
    // it.
    auto* label = new QLabel(NoCirculationLocationsNote());
    label->setObjectName(QStringLiteral("lblNoCirculationLocations"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b00000;"));
    label->hide();
    return label;
}
