/*
 * Saves and deletes rows of location_lst through two registered procedures. The column array
 * drives the save twice: saveSql turns it into column names, markers and update assignments, and
 * saveLocation walks it again to bind the arguments. The values therefore land in the right
 * columns only while both keep the array's order, with the operator last. The statement text is
 * built once, at registration, and the handler keeps its own copy.
 */
#include "server/LocationProcedures.h"

#include "platform/db/Procedures.h"

namespace server {

namespace {

// The columns of XT_location_lst's arguments 1 to 14, in order; argument 18 is resp_wkr.
const char* const kColumns[] = { "location", "location_name", "short_loca_name", "location_address", "location_tele",
    "location_fax", "location_email", "contact", "location_dept", "lend_location", "ret_location", "fine_location",
    "location_property", "circ_type" };
// Zero-based, so argument 18 is index 17; indexes 14 to 16 are never read.
constexpr int kOperatorArg = 17;

QString saveSql()
{
    QStringList columns;
    QStringList marks;
    QStringList updates;
    for (const char* name : kColumns) {
        const QString column = QString::fromLatin1(name);
        columns.append(column);
        marks.append(QStringLiteral("?"));
        if (column == QLatin1String("location"))
            continue;
        // For these two columns a NULL argument falls back to the stored value; in the other
        // columns a NULL overwrites what is stored.
        const bool campus = column == QLatin1String("location_dept") || column == QLatin1String("location_property");
        updates.append(campus ? QStringLiteral("%1 = COALESCE(excluded.%1, location_lst.%1)").arg(column)
                              : QStringLiteral("%1 = excluded.%1").arg(column));
    }
    columns.append(QStringLiteral("resp_wkr"));
    marks.append(QStringLiteral("?"));
    updates.append(QStringLiteral("resp_wkr = excluded.resp_wkr"));
    return QStringLiteral("INSERT INTO location_lst (%1) VALUES (%2) ON CONFLICT (location) DO UPDATE SET %3")
        .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), updates.join(QStringLiteral(", ")));
}

bool saveLocation(db::ProcContext& ctx, const QString& sql)
{
    if (ctx.isNull(0))
        return ctx.fail(1400, QStringLiteral("cannot insert NULL into (\"LOCATION_LST\".\"LOCATION\")"));
    QVariantList params;
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        params.append(ctx.isNull(i) ? QVariant() : QVariant(ctx.text(i)));
    // Bound last because saveSql appends resp_wkr after the array's columns: 14 values and this
    // one fill the 15 markers.
    params.append(ctx.isNull(kOperatorArg) ? QVariant() : QVariant(ctx.text(kOperatorArg)));
    return ctx.db().exec(sql, params);
}

} // namespace

void RegisterLocationProcedures()
{
    auto& registry = db::ProcedureRegistry::instance();
    registry.add(QStringLiteral("XT_location_lst"), 18,
        [sql = saveSql()](db::ProcContext& ctx) { return saveLocation(ctx, sql); });
    registry.add(QStringLiteral("LT_DEL01_location_lst"), 1, [](db::ProcContext& ctx) {
        return ctx.db().exec(QStringLiteral("DELETE FROM location_lst WHERE location = ?"), { ctx.text(0) });
    });
}

} // namespace server
