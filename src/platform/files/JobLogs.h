#pragma once

#include "platform/files/SharedFileLock.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

// The log of a job run (TMP/log.txt of an import, TMP/success.txt and fail.txt of a repair job ...): one
// file per job, which each run writes anew. A run that is killed, or loses its power, never gets to say
// what it did anywhere else, so the log of a run that did not finish is the only record of it: the next
// run keeps it beside, never writes over it.
//
// A run marks its log as running with a file beside it ("<log>.running", holding the moment the run
// began and the run's number) before it writes the log, and takes the mark away only when it has ended (finish). A log
// whose mark is still there when the next run opens it is renamed to "<name>.unfinished-<when it began>.<suffix>"
// first, its mark with it; its text stays as the killed run left it. A kept log stays marked until a
// later run has taken over all it did (TakenUp): a job that goes on after a killed run finds every such
// log (Unfinished), however many runs came between.
//
// A line that says a record is stored goes to the disk before the record's commit (writeDurably), and the
// mark goes only after the log, and the database before it, are on the disk: a power cut leaves a log
// that names every record the database holds and says "finished" only of a run whose records are all
// there.
//
// Lines go straight to the file, one write each: a kill loses no line the job has written, and a line the
// device does not take is known at once. The log is opened only as the program's own plain file
// (OpenOwnFile), and its lock is held while it is open: a run on another workstation working in the same
// folder is refused the log rather than write over this one.
class JobLog
{
public:
    JobLog() = default;
    ~JobLog(); // closes without finishing: the log stays marked as the log of a run that did not end
    JobLog(const JobLog&) = delete;
    JobLog& operator=(const JobLog&) = delete;

    // Opens the log at path for this run, its folder made when missing. False with the reason in *why
    // (the lock's refusal, a planted link, the system's reason).
    bool open(const QString& path, QString* why);
    bool isOpen() const { return m_file.isOpen(); }
    // Writes the bytes as they stand; false when the file did not take them all.
    bool write(const QByteArray& bytes);
    // Writes the bytes and waits until the log is on the disk: the line of a record goes there before
    // the record's commit.
    bool writeDurably(const QByteArray& bytes);
    // Waits until every line written is on the disk.
    bool sync();
    // The run has ended: the log is synced and its mark taken away; then closed.
    bool finish();
    // Closed, the mark left: the log of a run that stopped before its end is kept by the next run.
    void close();

    const QString& path() const { return m_path; }
    // Why the last write, sync or finish failed, in the system's words (a sync's too, which QFile never
    // learns of); "" when none did.
    QString errorString() const;
    // Where this run's open kept the log of an earlier run that did not finish; "" when there was none.
    const QString& keptEarlier() const { return m_keptEarlier; }
    // This run's number, new at each open (a random UUID, 36 characters): kept in the log's mark, and the
    // name the job gives its run wherever else it leaves a mark (JobRunMarks.h), so that the next run finds
    // the marks of the run whose log it reads (RunOf), and no other's.
    const QString& runId() const { return m_runId; }

    // A text as one line of a log holds it: GBK, a character GBK lacks as its number ("<U+00E7>"), and
    // each CR and line feed as its number ("<0D>", "<0A>"). Whatever a text holds (a file's name with a
    // line break, a server's message over several lines, a value another client stored), it ends no line
    // early and starts none the next run would act on. A NUL is written as its number ("<00>") too: a line
    // holding one is torn (IsCutShort). Without the line's end.
    static QByteArray LineBytes(QStringView text);

    // The mark of the log at path.
    static QString RunningMarkPath(const QString& path);
    // Whether a file's name is one a log puts beside itself (a mark, a kept log of a run that did not
    // finish, a lock file, its turn file, the file the lock's take-over from a dead holder locks by,
    // ".rmlock"): never an input a job should read, whatever folder it lies in.
    static bool IsBesideALog(const QString& fileName);
    // Whether a file in the folder of the jobs' logs is the log of a job (any job's, kept ones too), by
    // its name: never an input of another job.
    static bool IsJobLogName(const QString& fileName);
    // Whether the log at path was left by a run that did not finish (its mark is there).
    static bool LeftUnfinished(const QString& path);
    // The number of the run that left the log at path unfinished (runId), as its mark holds it, kept with
    // the log under its kept name too; "" when the log is not marked, or its mark was written before runs
    // were numbered.
    static QString RunOf(const QString& path);
    // The logs in folder whose names match one of nameFilters ("log.txt", "Import*.txt") left by runs that
    // did not finish, and not yet taken over, kept ones included: oldest run first.
    static QStringList Unfinished(const QString& folder, const QStringList& nameFilters);
    // Adds lines to the log of a run that did not finish (what a later run took over of it), on the disk
    // when it returns. A last line the kill or the power cut left without its end is ended first with
    // CutShortEnd, so that neither it nor the lines added read as a line the run wrote whole. False, the
    // reason in *why, when it could not.
    static bool AppendToUnfinished(const QString& path, const QByteArray& bytes, QString* why = nullptr);
    // What ends a line a run was cut off in the middle of, once a later run adds lines after it: whatever
    // the part written says (a record stored, a copy named), it is no line of the run's account.
    static const QString& CutShortEnd();
    // Whether a line of a log as the file holds it (its GBK bytes, without the line end) is one a run was
    // cut off in the middle of: ended as cut short by a later run after a kill, or torn by a power cut,
    // which leaves zeros where bytes written last had not reached the disk (a line holding a NUL, which
    // no run writes: LineBytes gives none). Such a line is dropped whole, never read for the part that
    // looks whole, and the lines after it are read on. Every reader of a kept log asks this of a line
    // before it reads it.
    static bool IsCutShort(QByteArrayView line);
    // The log at path, left by a run that did not finish, has been taken over whole by later runs: its
    // mark goes, its text stays as it is. False when another program holds the log, or the mark could not
    // be taken away.
    static bool TakenUp(const QString& path);

private:
    // False, with the reason of a log that is not open kept as its fault.
    bool closedFault();
    std::unique_ptr<SharedFileLock> m_lock;
    QFile m_file;
    QString m_fault; // the system's words for the last write or sync that failed
    QString m_path;
    QString m_keptEarlier;
    QString m_runId;
};
