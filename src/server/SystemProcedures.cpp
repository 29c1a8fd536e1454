#include "server/SystemProcedures.h"

#include "platform/db/Procedures.h"

namespace server {

bool ServerDateTime(db::Connection& conn, QString* dateTime)
{
    // Asked at every save of a record: the format is a parameter, so the statement stays prepared.
    const bool pg = conn.backend() == db::Backend::Postgres;
    const QString sql = pg ? QStringLiteral("SELECT to_char(localtimestamp, ?)")
                           : QStringLiteral("SELECT strftime(?, 'now', 'localtime')");
    const QString format = pg ? QStringLiteral("YYYY-MM-DD HH24:MI:SS") : QStringLiteral("%Y-%m-%d %H:%M:%S");
    db::RowSet rs;
    if (!conn.query(sql, rs, { format }))
        return false;
    *dateTime = rs.rows.value(0).value(0).toString();
    return true;
}

void RegisterSystemProcedures()
{
    db::ProcedureRegistry::instance().add(QStringLiteral("SYS_GetServerDate"), 1, [](db::ProcContext& ctx) {
        QString now;
        if (!ServerDateTime(ctx.db(), &now))
            return false;
        ctx.setOut(0, now);
        return true;
    });
}

} // namespace server
