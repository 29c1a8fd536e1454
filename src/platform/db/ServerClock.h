#pragma once

#include "platform/db/Connection.h"

namespace db {

// The server's local date and time as "yyyy-mm-dd hh:mm:ss", as an expression of the backend's SQL
// that takes its format as one bound parameter (so statements holding it stay prepared).
struct ServerClockSql
{
    QString expression;
    QString format;
};

inline ServerClockSql serverClockSql(Backend backend)
{
    if (backend == Backend::Postgres)
        return { QStringLiteral("to_char(localtimestamp, ?)"), QStringLiteral("YYYY-MM-DD HH24:MI:SS") };
    return { QStringLiteral("strftime(?, 'now', 'localtime')"), QStringLiteral("%Y-%m-%d %H:%M:%S") };
}

} // namespace db
