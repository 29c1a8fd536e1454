#include "server/CatalogAidProcedures.h"

#include "platform/db/Procedures.h"

#include <QStringList>

namespace server {

namespace {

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
    const QStringList marks(pressColumns().size(), QStringLiteral("?"));
    return QStringLiteral("INSERT INTO press (%1) VALUES (%2)")
        .arg(pressColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QString updatePressSql()
{
    QStringList sets;
    for (const QString& column : pressColumns())
        sets.append(column + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE press SET %1 WHERE press_code = ? AND press_name = ?")
        .arg(sets.join(QStringLiteral(", ")));
}

} // namespace

void RegisterCatalogAidProcedures()
{
    auto& registry = db::ProcedureRegistry::instance();
    const int columns = int(pressColumns().size());
    registry.add(QStringLiteral("insert_press"), columns, [sql = insertPressSql(), columns](db::ProcContext& ctx) {
        return ctx.db().exec(sql, argumentValues(ctx, columns));
    });
    registry.add(
        QStringLiteral("update01_press"), columns + 2, [sql = updatePressSql(), columns](db::ProcContext& ctx) {
            qint64 changed = 0;
            if (!ctx.db().exec(sql, argumentValues(ctx, columns + 2), &changed))
                return false;
            return changed > 0
                || ctx.fail(20001,
                    QStringLiteral("publisher (%1, %2) not found: changed or deleted meanwhile")
                        .arg(ctx.text(columns), ctx.text(columns + 1)));
        });
}

} // namespace server
