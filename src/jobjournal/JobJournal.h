#pragma once

#include "platform/files/JobLogs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The durable bookkeeping of a job that changes the database item by item and keeps a log of its run
// (the imports, the field tool, the property-number repair job): one rule for all of them.
//
// - Name ahead: an item's line is in the log, on the disk, before its commit (line(.., durably), or the
//   lines of a slice written and then synced once: sync()); a kill or a power cut never leaves an item
//   committed that the log does not name.
// - Commit with the mark: inside the item's own transaction the run's mark in the database
//   (JobRunMarks.h) names the item's key ("<n> <id>", the n-th item the log names: NamedSlice.h), so the
//   mark is committed with the item and rolled back with it (mark()).
// - A lost answer: an item whose commit went out with the mark and whose answer was lost
//   (OutcomeUnknown) is neither done nor failed: its line says "是否…不明" (UnknownOutcomeLine), and the
//   next run settles it by the mark.
// - Settle: a kept log of a run that did not end names its items in the order of their commits; those
//   named after the marked one (MarkedItem) were not committed. What the settle finds untrue in the kept
//   log is added to it, on the disk (Settle), before the log stops being marked and its run's mark goes
//   (TakeUp).
// - Keep or end: a run that stops closes its journal (close): the log stays marked, its mark stays, for
//   the next run. A run that ran to its end finishes it (finish): the log is no longer marked, and only
//   then does the run's mark go.
// - At rest before read: from its open to its end the run's connection holds the run's lock on the shared
//   server (HoldRunLock), and a settle reads the mark only once no session holding it is at work: a
//   killed program's last transaction, sent with its COMMIT, may still wait there for another
//   workstation's lock, and commits after it.
//
// What a job gives it: the log's path, the text of each line, each item's key, and what its settle found.
// What a line says and how a job reads its kept logs back stay the job's.
class JobJournal
{
public:
    // What follows a line the log did not take: nothing more is written (a log with no gap in its
    // middle), or, for a log whose lines stand each alone (LineByLine), each later line is tried.
    enum class AfterFault
    {
        WriteNothing,
        LineByLine,
    };
    explicit JobJournal(AfterFault afterFault = AfterFault::WriteNothing)
        : m_afterFault(afterFault)
    {
    }
    JobJournal(const JobJournal&) = delete;
    JobJournal& operator=(const JobJournal&) = delete;

    // Opens this run's log at path (the log of an earlier run that did not end is kept beside): nothing
    // written yet, nothing marked. False with the reason in *why.
    bool open(const QString& path, QString* why);
    bool isOpen() const { return m_log.isOpen(); }

    // One line (JobLog::LineBytes, CR LF); durably: on the disk when it returns. False when the log did
    // not take it, or (WriteNothing) an earlier line: fault() says why.
    bool line(const QString& text, bool durably = false);
    // Bytes as they stand (a line made elsewhere), as line.
    bool write(const QByteArray& bytes, bool durably = false);
    // Every line written is on the disk: the lines of a slice named ahead, before the first of their commits.
    bool sync();
    // Whether every line so far reached the disk's file; fault() says why the first that did not
    // ("<the log>：<the system's words>").
    bool written() const { return m_fault.isEmpty(); }
    const QString& fault() const { return m_fault; }

    // Inside the item's transaction, before its commit: the run's mark names the item keyed key. 0, or -1
    // (the error record says why; the caller rolls back).
    short mark(const QString& key);
    // Whether the run has written its mark (the database may hold a row of it).
    bool marked() const { return m_marked; }

    // The run ran to its end: the log is on the disk and no longer marked (then beside, a second log of the
    // same run, when given), and then the run's mark goes. False (fault() says why) when a log could not be
    // finished: it stays marked (beside is not finished after this log failed), and so does the run.
    bool finish(JobJournal* beside = nullptr);
    // The run stopped before its end: the log stays marked, and the run's mark stays, for the next run.
    void close();

    const QString& path() const { return m_log.path(); }
    const QString& runId() const { return m_log.runId(); }
    // Where the open kept the log of an earlier run that did not finish; "" when there was none.
    const QString& keptEarlier() const { return m_log.keptEarlier(); }
    QString errorString() const { return m_log.errorString(); }

    // Whether an item whose commit went out with the run's mark (sentWithMark) and did not come back
    // done has an unknown outcome: the answer was lost, and the mark settles it.
    static bool OutcomeUnknown(bool sentWithMark);
    // "<item><why the answer was lost>，是否<verb>不明<then>": the line of an item of unknown outcome.
    static QString UnknownOutcomeLine(const QString& item, const QString& verb, const QString& then);
    // The place among the items a log names of the one the run's mark names ("<n> <id>": n); 0 for a
    // mark that names none.
    static int MarkedItem(const QString& mark);
    // Adds the lines a settle found to the kept log at path, on the disk (a line a kill cut short ended
    // first). True at once when there are none; false with the reason in *why.
    static bool Settle(const QString& path, const QStringList& lines, QString* why);
    // The kept log at path has been taken over whole: it is no longer marked, and then its run's mark goes
    // (none for a log without, ""). False when the log could not be unmarked: the mark stays with it.
    static bool TakeUp(const QString& path, const QString& run);

private:
    void failed();
    void releaseRunLock();

    AfterFault m_afterFault;
    JobLog m_log;
    QString m_fault;
    bool m_marked = false;
    QString m_lockedRun; // the run whose lock this program's connection holds (JobRunMarks.h)
};
