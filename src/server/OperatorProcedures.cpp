#include "server/OperatorProcedures.h"

#include "platform/db/Procedures.h"

namespace server {

void RegisterOperatorProcedures()
{
    auto& registry = db::ProcedureRegistry::instance();
    registry.add(QStringLiteral("XT_loca_comp_lst"), 3, 4, [](db::ProcContext& ctx) {
        const QVariantList row { ctx.value(0), ctx.value(1), ctx.value(2) };
        const bool newOnly = ctx.argCount() > 3 && ctx.text(3) == QLatin1String("1");
        if (!newOnly) {
            qint64 changed = 0;
            if (!ctx.db().exec(QStringLiteral("UPDATE loca_comp_lst SET location = ?, comp_ip = ? WHERE comp_name = ?"),
                    { ctx.value(0), ctx.value(2), ctx.value(1) }, &changed))
                return false;
            if (changed > 0)
                return true;
        }
        return ctx.db().exec(
            QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES (?, ?, ?)"), row);
    });
}

} // namespace server
