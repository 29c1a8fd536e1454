/*
 * Reads the ordered location list of one business from location_sort and replaces changed lists
 * whole. A save builds its DELETE and INSERT texts first, then gives WriteChecked two steps: a
 * check that takes the locks and compares the stored rows with the loaded ones, and the run of the
 * statements. The comparison rests on the rows LoadBusinessOrder kept, so a change must carry the
 * order it started from.
 */
#include "locations/LocationSortRecord.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "locations/LocationDetails.h"

namespace {

QString businessOrderSelect(int business)
{
    return QStringLiteral(" SELECT location,sequence FROM location_sort WHERE oper_type =")
        + QuoteSqlText(QString::number(business)) + QStringLiteral(" ORDER BY sequence");
}

// The statements that rewrite the lists, in the order of the changes.
QStringList businessOrderWrites(const QList<BusinessOrderChange>& changes)
{
    QStringList writes;
    for (const BusinessOrderChange& change : changes) {
        const QString business = QuoteSqlText(QString::number(change.business));
        const QStringList& codes = change.codes;
        // Deleting first means that a change with no codes leaves the business without rows.
        writes << QStringLiteral("DELETE FROM location_sort WHERE oper_type=") + business;
        for (int k = 0; k < codes.size(); ++k)
            writes << QStringLiteral("INSERT INTO location_sort (location,oper_type,sequence) VALUES(")
                    + QuoteSqlText(codes.at(k)) + QStringLiteral(",") + business + QStringLiteral(",")
                    + QuoteSqlText(LocationSortSequence(k, codes.size())) + QStringLiteral(")");
    }
    return writes;
}

// A return of 0 covers both a pass and a refusal; only refusal tells them apart, while -1 is a
// database error.
short checkOrdersAsLoaded(const QList<BusinessOrderChange>& changes, WriteRefusal& refusal)
{
    if (LockTableForCheck(QStringLiteral("location_lst")) < 0 || LockTableForCheck(QStringLiteral("location_sort")) < 0)
        return -1;
    QStringList listed;
    for (const BusinessOrderChange& change : changes) {
        BusinessOrder stored;
        if (LoadBusinessOrder(change.business, stored) < 0)
            return -1;
        // The rows hold the sequence too, so a list renumbered elsewhere counts as changed even if
        // its order is the same.
        if (stored.rows != change.loaded.rows) {
            refusal = RefuseWith(ChangedElsewhereMessage(QStringLiteral("业务馆藏地顺序")));
            return 0;
        }
        // The codes this save puts into the list; those it already held stay as another client left them.
        for (const QString& code : change.codes) {
            if (!change.loaded.codes.contains(code))
                listed << code;
        }
    }
    QStringList missing;
    if (MissingLocations({ listed.join(QLatin1Char(',')) }, missing) < 0)
        return -1;
    if (!missing.isEmpty())
        refusal = RefuseWith(DeletedElsewhereMessage(QStringLiteral("馆藏地“%1”").arg(missing.first())));
    return 0;
}

} // namespace

QString LocationSortSequence(int position, int count)
{
    // Position 7 gives "007" in a list of 12 and "0007" in a list of 1200; unpadded, "10" would
    // sort before "7".
    return QStringLiteral("%1").arg(position, count >= 1000 ? 4 : 3, 10, QLatin1Char('0'));
}

short LoadBusinessOrder(int business, BusinessOrder& order)
{
    // Cleared before the query, so that a failed load does not leave the previous list in order.
    order = BusinessOrder {};
    ResultShape rows;
    if (LIB_DB_SelectAsStored(businessOrderSelect(business), rows) < 0)
        return -1;
    order.rows = RowsAsStored(rows);
    for (int i = 0; i < rows.recordCount(); ++i)
        order.codes << rows.value(0, i).toString();
    return 0;
}

GuardedWrite SaveBusinessOrders(const QList<BusinessOrderChange>& changes)
{
    const QStringList writes = businessOrderWrites(changes);
    return WriteChecked([&](WriteRefusal& refusal) { return checkOrdersAsLoaded(changes, refusal); },
        [&] { return ExecuteEach(writes); });
}
