/*
 * Reads the database's clock with the expression and format that fit the connection's backend. The
 * registered procedure wraps the function other procedures can call directly, so both give the
 * same text.
 */
#include "server/SystemProcedures.h"

#include "platform/db/Procedures.h"
#include "platform/db/ServerClock.h"

namespace server {

bool ServerDateTime(db::Connection& conn, QString* dateTime)
{
    // Asked often: the format is a parameter, so the statement stays prepared.
    const db::ServerClockSql clock = db::serverClockSql(conn.backend());
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT ") + clock.expression, rs, { clock.format }))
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
        // Reached only after a successful query; a failure leaves the out parameter unset.
        ctx.setOut(0, now);
        return true;
    });
}

} // namespace server
