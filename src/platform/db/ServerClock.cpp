/*
 * Gives the program's local time, which a test can pin, and decides how long the date of one
 * server clock reading may be reused. HeldServerDate::take keeps the date and second of the day
 * and starts a timer; holds adds the elapsed time to that second through ServerDateHolds.
 */
#include "platform/db/ServerClock.h"

#include <QTime>

#include <atomic>
#include <limits>

namespace db {

namespace {

constexpr qint64 kComputersClock = std::numeric_limits<qint64>::min();
std::atomic<qint64> gInstantForTest { kComputersClock };

} // namespace

QDateTime ProgramLocalNow()
{
    const qint64 instant = gInstantForTest.load();
    if (instant == kComputersClock)
        return QDateTime::currentDateTime();
    return QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime);
}

void SetProgramClockForTest(const QDateTime& instant)
{
    gInstantForTest = instant.isValid() ? instant.toMSecsSinceEpoch() : kComputersClock;
}

qint64 ClockSecondsOfDay(const QString& clock)
{
    const QTime time = QTime::fromString(clock.mid(11, 8), QStringLiteral("hh:mm:ss"));
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : -1;
}

bool ServerDateHolds(qint64 secondsOfDay, qint64 elapsedMs, qint64 lastSecond)
{
    return secondsOfDay >= 0 && elapsedMs >= 0 && secondsOfDay + elapsedMs / 1000 < lastSecond;
}

void HeldServerDate::take(const QString& clock)
{
    m_since.start();
    m_date = clock.left(10);
    m_secondsOfDay = ClockSecondsOfDay(clock);
}

bool HeldServerDate::holds() const
{
    constexpr qint64 kDay = 24 * 60 * 60;
    constexpr qint64 kMargin = 5;
    // A clock taken at 23:59:50 is second 86390: it holds at 4999 ms (86394) and ends at 5000 ms
    // (86395).
    return m_since.isValid() && ServerDateHolds(m_secondsOfDay, m_since.elapsed(), kDay - kMargin);
}

} // namespace db
