#pragma once

#include "core/GuardedWrite.h"

#include <QList>
#include <QString>
#include <QStringList>

// The order of the locations of each business (location_sort), without widgets: a business's list as
// stored, and the save of the lists the operator changed.

// The businesses by code: 0 acquisition, 1 cataloguing, 2 holdings, 3 circulation, 4 serials, 5 the
// public catalogue. The circulation list also decides which locations the opening times and the
// closing days offer.
namespace Business {
constexpr int Count = 6;
constexpr int Circulation = 3;
} // namespace Business

// The position of entry k (from 0) of a business's list in location_sort.sequence: three digits, or
// four for every entry of a list of 1000 entries or more, so that the text order stays the list order.
QString LocationSortSequence(int position, int count);

// A business's list as stored, in its order.
struct BusinessOrder
{
    QStringList codes; // the locations' codes as stored: each addresses its location exactly
    QList<QStringList> rows; // the rows (location, sequence) as stored (RowsAsStored), which a save compares
};
// 0, or -1 with the error record filled.
short LoadBusinessOrder(int business, BusinessOrder& order);

// A list the operator changed: the business, its list as loaded and the codes it now holds, in order.
struct BusinessOrderChange
{
    int business = 0;
    BusinessOrder loaded;
    QStringList codes;
};

// Rewrites the lists in one transaction; the others keep their rows as they are stored, whoever stored
// them. A rewrite would undo what another workstation stored in a list since the load, or add a
// location deleted meanwhile: location_lst is locked first, as every write of the locations does, then
// location_sort, before either is read, so that no other workstation deletes a location listed, or
// rewrites a list, between the comparison and the commit (two rewrites at once would leave rows twice).
// Refused (said so) when a list written is no longer as loaded or names a location deleted meanwhile:
// the window reads the lists again.
GuardedWrite SaveBusinessOrders(const QList<BusinessOrderChange>& changes);
