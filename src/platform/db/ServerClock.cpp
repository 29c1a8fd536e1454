#include "platform/db/ServerClock.h"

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

} // namespace db
