#include "server/SystemProcedures.h"

#include "platform/db/Procedures.h"

namespace server {

void RegisterSystemProcedures()
{
    db::ProcedureRegistry::instance().add(QStringLiteral("SYS_GetServerDate"), 1, [](db::ProcContext& ctx) {
        const QString sql = ctx.db().backend() == db::Backend::Postgres
            ? QStringLiteral("SELECT to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')")
            : QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')");
        db::RowSet rs;
        if (!ctx.db().query(sql, rs))
            return false;
        ctx.setOut(0, rs.rows.value(0).value(0).toString());
        return true;
    });
}

} // namespace server
