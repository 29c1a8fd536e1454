#include "jobjournal/JobJournal.h"

#include "core/JobRunMarks.h"

#include <QDir>

#include <utility>

bool JobJournal::open(const QString& path, QString* why)
{
    m_fault.clear();
    m_marked = false;
    if (!m_log.open(path, why))
        return false;
    // Held while the run goes on: the next run reads this run's mark only once nothing of it is at work.
    releaseRunLock();
    m_lockedRun = m_log.runId();
    HoldRunLock(m_lockedRun);
    return true;
}

void JobJournal::failed()
{
    m_fault = QDir::toNativeSeparators(m_log.path()) + QStringLiteral("：") + m_log.errorString();
}

bool JobJournal::write(const QByteArray& bytes, bool durably)
{
    if (!m_fault.isEmpty() && m_afterFault == AfterFault::WriteNothing)
        return false;
    if (durably ? m_log.writeDurably(bytes) : m_log.write(bytes))
        return m_fault.isEmpty() || m_afterFault == AfterFault::LineByLine;
    failed();
    return false;
}

bool JobJournal::line(const QString& text, bool durably)
{
    return write(JobLog::LineBytes(text) + "\r\n", durably);
}

bool JobJournal::sync()
{
    if (!m_fault.isEmpty() && m_afterFault == AfterFault::WriteNothing)
        return false;
    if (m_log.sync())
        return m_fault.isEmpty() || m_afterFault == AfterFault::LineByLine;
    failed();
    return false;
}

short JobJournal::mark(const QString& key)
{
    if (WriteRunMark(m_log.runId(), key) < 0)
        return -1;
    m_marked = true;
    return 0;
}

bool JobJournal::finish(JobJournal* beside)
{
    if (!m_log.finish()) {
        if (m_fault.isEmpty())
            failed();
        return false;
    }
    if (beside && !beside->finish())
        return false;
    // Only once the log is no longer read as a run's that did not end: a kill before leaves the mark
    // its log is settled by.
    if (m_marked)
        RemoveRunMark(m_log.runId());
    releaseRunLock();
    return true;
}

void JobJournal::close()
{
    releaseRunLock();
    m_log.close();
}

void JobJournal::releaseRunLock()
{
    if (!m_lockedRun.isEmpty())
        ReleaseRunLock(std::exchange(m_lockedRun, QString()));
}

bool JobJournal::OutcomeUnknown(bool sentWithMark)
{
    return sentWithMark && CommitAnswerLost();
}

QString JobJournal::UnknownOutcomeLine(const QString& item, const QString& verb, const QString& then)
{
    return item + CommitAnswerLostWords() + QStringLiteral("，是否") + verb + QStringLiteral("不明") + then;
}

int JobJournal::MarkedItem(const QString& mark)
{
    return mark.section(u' ', 0, 0).toInt();
}

bool JobJournal::Settle(const QString& path, const QStringList& lines, QString* why)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += JobLog::LineBytes(line) + "\r\n";
    return bytes.isEmpty() || JobLog::AppendToUnfinished(path, bytes, why);
}

bool JobJournal::TakeUp(const QString& path, const QString& run)
{
    if (!JobLog::TakenUp(path))
        return false;
    // Nothing reads that log again: its run's mark goes too.
    RemoveRunMark(run);
    return true;
}
