/*
 * Saves publishers and book-number maxima through procedures registered by name. The publisher
 * statements are built from one column list, which also sets the argument counts, so statement and
 * arguments stay in step. Updates ask for the number of changed rows and turn zero into an error;
 * inserts and the delete report only whether the statement ran.
 */
#include "server/CatalogAidProcedures.h"

#include "platform/db/Procedures.h"

#include <QStringList>

namespace server {

namespace {

// The order here is the order in which callers pass the values. A column added or moved changes
// both statements and the argument count at once, so the callers must change with it.
const QStringList& pressColumns()
{
    static const QStringList columns { "press_code", "press_name", "press_address", "press_postcode", "press_tele",
        "press_fax", "press_ftp", "url", "press_email", "cont_address", "reg_date", "country_code", "area_code",
        "remark" };
    return columns;
}

QVariantList argumentValues(const db::ProcContext& ctx, int count)
{
    QVariantList values;
    for (int i = 0; i < count; ++i)
        values.append(ctx.value(i));
    return values;
}

QString insertPressSql()
{
    // Makes one placeholder per column, fourteen for the present list.
    const QStringList marks(pressColumns().size(), QStringLiteral("?"));
    return QStringLiteral("INSERT INTO press (%1) VALUES (%2)")
        .arg(pressColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

// Takes sixteen values: the fourteen new ones, then the old code and old name for the condition.
// Code and name are also among the columns set, so a publisher can be renamed, which is why the
// row is sought by the old pair.
QString updatePressSql()
{
    QStringList sets;
    for (const QString& column : pressColumns())
        sets.append(column + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE press SET %1 WHERE press_code = ? AND press_name = ?")
        .arg(sets.join(QStringLiteral(", ")));
}

void registerMaximaProcedures(db::ProcedureRegistry& registry)
{
    registry.add(QStringLiteral("INSERT_max_class_serial"), 5, [](db::ProcContext& ctx) {
        return ctx.db().exec(QStringLiteral("INSERT INTO max_class_serial "
                                            "(doc_type_code, cls_id, cls_no, class_prefix, max_serial) "
                                            "VALUES (?, ?, ?, ?, ?)"),
            argumentValues(ctx, 5));
    });
    // The old maximum is no condition: a dialog opened for Add passes an empty one.
    registry.add(QStringLiteral("UPDATE01_max_class_serial"), 6, [](db::ProcContext& ctx) {
        // Stays 0 when no row has the three keys; the statement itself succeeds then, so only this
        // count reveals the missing row.
        qint64 changed = 0;
        if (!ctx.db().exec(QStringLiteral("UPDATE max_class_serial SET class_prefix = ?, max_serial = ? "
                                          "WHERE doc_type_code = ? AND cls_id = ? AND cls_no = ?"),
                { ctx.value(3), ctx.value(5), ctx.value(0), ctx.value(1), ctx.value(2) }, &changed))
            return false;
        return changed > 0
            || ctx.fail(20002,
                QStringLiteral("book-number maximum (%1, %2, %3) not found")
                    .arg(ctx.text(0), ctx.text(1), ctx.text(2)));
    });
    // The count of deleted rows is not asked for, so deleting a maximum that is already gone is no
    // error here.
    registry.add(QStringLiteral("DELETE01_max_class_serial"), 3, [](db::ProcContext& ctx) {
        return ctx.db().exec(
            QStringLiteral("DELETE FROM max_class_serial WHERE doc_type_code = ? AND cls_id = ? AND cls_no = ?"),
            argumentValues(ctx, 3));
    });
}

} // namespace

void RegisterCatalogAidProcedures()
{
    auto& registry = db::ProcedureRegistry::instance();
    const int columns = int(pressColumns().size());
    // The lambda keeps its own copy of the SQL text, built once at registration and reused by each
    // call.
    registry.add(QStringLiteral("insert_press"), columns, [sql = insertPressSql(), columns](db::ProcContext& ctx) {
        return ctx.db().exec(sql, argumentValues(ctx, columns));
    });
    registry.add(
        QStringLiteral("update01_press"), columns + 2, [sql = updatePressSql(), columns](db::ProcContext& ctx) {
            qint64 changed = 0;
            if (!ctx.db().exec(sql, argumentValues(ctx, columns + 2), &changed))
                return false;
            // Arguments 14 and 15, the two after the new values, hold the old pair, so the message
            // names the publisher as the caller last knew it.
            return changed > 0
                || ctx.fail(20001,
                    QStringLiteral("publisher (%1, %2) not found: changed or deleted meanwhile")
                        .arg(ctx.text(columns), ctx.text(columns + 1)));
        });
    registerMaximaProcedures(registry);
}

} // namespace server
