#pragma once

#include "platform/db/Connection.h"

#include <QDateTime>

namespace db {

// The program's local date and time now: this computer's clock in its time zone, as Qt works it out from
// the zone database, right in every year (SQLite's own 'localtime' works out the zone's offset in a
// stand-in year outside 1970-2037 and can be an hour or a day wrong there).
QDateTime ProgramLocalNow();

// For tests: the program's clock reads the instant given from now on; an invalid one gives it back to
// this computer's clock.
void SetProgramClockForTest(const QDateTime& instant);

// The SQL function of the embedded database that gives the program's local time, in the Qt format of its
// one argument (the server functions register it on each connection).
inline constexpr const char* kProgramLocalTimeFunction = "program_local_time";

// The database's local date and time as "yyyy-mm-dd hh:mm:ss", as an expression of the backend's SQL
// that takes its format as one bound parameter (so statements holding it stay prepared): the shared
// server's clock in the server's time zone, or on the embedded database the program's own local time.
struct ServerClockSql
{
    QString expression;
    QString format;
};

inline ServerClockSql serverClockSql(Backend backend)
{
    if (backend == Backend::Postgres)
        return { QStringLiteral("to_char(localtimestamp, ?)"), QStringLiteral("YYYY-MM-DD HH24:MI:SS") };
    return { QLatin1String(kProgramLocalTimeFunction) + QStringLiteral("(?)"), QStringLiteral("yyyy-MM-dd hh:mm:ss") };
}

} // namespace db
