#pragma once

#include "platform/db/Connection.h"

#include <QDateTime>
#include <QElapsedTimer>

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

// The seconds since midnight of a server clock's text ("yyyy-mm-dd hh:mm:ss"); -1 when it holds no time.
qint64 ClockSecondsOfDay(const QString& clock);
// Whether the date of a server clock read at secondsOfDay, elapsedMs ago, is still the server's date:
// while the clock so moved on stays before lastSecond of the day (a few seconds before its end, for the
// time the answer took and the seconds its text leaves out). An unknown time never holds.
bool ServerDateHolds(qint64 secondsOfDay, qint64 elapsedMs, qint64 lastSecond);

// The server's date ("yyyy-mm-dd") of a clock read once, for the rows a run writes one after another: it
// holds while that clock, moved on by the time since, stays a few seconds before the day's end, so a run
// asks the server again only near midnight and never stamps a row with a day that has ended.
class HeldServerDate
{
public:
    // clock as the server gave it ("yyyy-mm-dd hh:mm:ss"), just now.
    void take(const QString& clock);
    bool holds() const;
    // Empty until a clock is taken.
    const QString& date() const { return m_date; }

private:
    QString m_date;
    qint64 m_secondsOfDay = -1;
    QElapsedTimer m_since;
};

} // namespace db
