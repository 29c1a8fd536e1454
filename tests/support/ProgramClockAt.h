#pragma once

#include "platform/db/ServerClock.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <ctime>

// Puts the program in a time zone (TZ, as a library's computer is set) and its clock at an instant, for
// the life of the object; then gives the zone and the computer's clock back.
class ProgramClockAt
{
public:
    ProgramClockAt(const QByteArray& zone, const QDateTime& instant)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_zone(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
        db::SetProgramClockForTest(instant);
    }
    ~ProgramClockAt()
    {
        db::SetProgramClockForTest(QDateTime());
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        tzset();
    }
    ProgramClockAt(const ProgramClockAt&) = delete;
    ProgramClockAt& operator=(const ProgramClockAt&) = delete;

private:
    bool m_hadZone;
    QByteArray m_zone;
};

// An instant, written in UTC ("2100-02-28T19:00:00Z").
inline QDateTime UtcInstant(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The instants a library's clock passes where a stand-in year's rules give another day: the zones'
// summer time past 2037, and the day after 28 February 2100 (no leap day that year).
struct ClockCase
{
    const char* zone;
    const char* utc;
    const char* local; // "yyyy-MM-dd hh:mm:ss" by the zone's own rules
};

inline constexpr ClockCase kClockCases[] = {
    { "America/New_York", "2038-03-15T04:30:00Z", "2038-03-15 00:30:00" }, // summer time from 14 March
    { "America/New_York", "2100-11-01T04:30:00Z", "2100-11-01 00:30:00" }, // summer time until 7 November
    { "Europe/Berlin", "2100-10-30T22:30:00Z", "2100-10-31 00:30:00" }, // summer time until 31 October
    { "Europe/Berlin", "2100-03-28T22:30:00Z", "2100-03-29 00:30:00" }, // summer time from 28 March
    { "Asia/Shanghai", "2100-02-28T19:00:00Z", "2100-03-01 03:00:00" }, // no 29 February in 2100
    { "Asia/Shanghai", "2200-12-31T16:00:00Z", "2201-01-01 00:00:00" },
};
