#include "platform/db/SqliteWaitMarks.h"

#include "platform/files/OwnerOnlyFiles.h"

#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/file.h>

namespace db {
namespace {

std::atomic<unsigned long> handOvers { 0 };

constexpr int kMarkPollMs = 2;

} // namespace

LockWaitMark::LockWaitMark(const QString& databaseFile)
{
    if (databaseFile.isEmpty())
        m_tried = true;
    else
        m_file.setFileName(databaseFile + QStringLiteral("-waiting"));
}

bool LockWaitMark::opened(bool make)
{
    if (!m_tried) {
        // Only a writer making way makes the file: a program that only reads, or a tool that writes nothing
        // before its checks have passed, leaves nothing beside the database by waiting for it.
        if (!make && !QFileInfo::exists(m_file.fileName()))
            return false;
        m_tried = true;
        // Never through a link planted at the name, readable by the owner only as the database is; the
        // file holds nothing, its locks are all it is for.
        QString why;
        OpenOwnFile(m_file, QIODevice::ReadWrite, &why);
    }
    return m_file.isOpen();
}

void LockWaitMark::take()
{
    if (m_held || !opened(false))
        return;
    // Refused only for a moment, while a writer looks whether anyone is marked: the next try marks.
    m_held = ::flock(m_file.handle(), LOCK_SH | LOCK_NB) == 0;
}

void LockWaitMark::letGo()
{
    if (!m_held)
        return;
    ::flock(m_file.handle(), LOCK_UN);
    m_held = false;
}

void LockWaitMark::waitForMarkedWaiters()
{
    if (!opened(true))
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kLongestHandOverMs);
    bool counted = false;
    for (;;) {
        if (::flock(m_file.handle(), LOCK_EX | LOCK_NB) == 0) {
            ::flock(m_file.handle(), LOCK_UN);
            return;
        }
        if (errno != EWOULDBLOCK || Clock::now() >= until)
            return;
        if (!counted) {
            counted = true;
            handOvers.fetch_add(1, std::memory_order_relaxed);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kMarkPollMs));
    }
}

unsigned long SqliteHandOvers()
{
    return handOvers.load(std::memory_order_relaxed);
}

} // namespace db
