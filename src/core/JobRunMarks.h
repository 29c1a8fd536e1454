#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// What a job's run last committed, kept in the database by the run itself: a job that logs each record
// before its commit (JobLog) cannot tell from its log alone whether a kill came before or after the
// commit of the last record it names, and the record itself may be changed since by anyone (a batch
// tool, a cataloguer's save) or stand under a number another save took meanwhile. So the run writes its
// mark, inside each record's own transaction: committed with the record, rolled back with it.
//
// One row per run (table job_run_mark), keyed by the run's number (JobLog::runId) and holding the key
// the run gave its last committed record ("0" before it committed any, for the jobs that make their row
// before their log names anything); only the jobs that keep a log read or write it. A log that names items
// while its run has no row is never read as a run that committed nothing: its run was killed before its
// first commit, or the row was deleted since, and what the items hold settles it or the operator is asked. The row goes
// when the run ends cleanly, or when a later run has taken over the run's log whole (JobLog::TakenUp); a row left by a
// kill is what the next run settles that run's log by, and must stay until then.

// Why a job that marks its runs cannot start, "" when it can: the program's role may not read and write
// the marks (a workstation's role not granted again after an upgrade that added their table). Asked before
// the first record, so that such a job stops at once, with the fix, instead of failing every record and
// leaving nothing stored. "" too when the look-up itself failed: the job's first statement then reports it.
QString RunMarkRightsRefusal();

// Within the caller's open transaction (or batch): the run's last committed record is the one keyed
// key. 0, or -1 with the error record filled (the caller rolls back).
short WriteRunMark(const QString& run, const QString& key);

// The key of the last record the run committed; "" when it committed none. Nothing when the database
// could not be read (the error record says why).
// On the shared server a killed program's session may still be working when the next run reads the mark:
// its last transaction, sent whole with its COMMIT, waits for a lock another workstation holds and commits
// once that lock goes. A mark read meanwhile would settle that record as not stored while the database
// then keeps it. So a run's connection holds the run's lock for as long as the run goes on (HoldRunLock),
// and this waits, before it reads, until no session that still holds it is at work: one gone, or idle (an
// idle session of a dead program commits nothing more), lets the mark be read.
std::optional<QString> LastRunMark(const QString& run);

// The run's connection takes the run's lock on the shared server (none on the embedded database, where a
// killed program's transaction ends with it), and lets it go (ReleaseRunLock) when the run ends or stops.
// A failure is left to the run's first statement to report.
void HoldRunLock(const QString& run);
void ReleaseRunLock(const QString& run);
// The run's lock on the server (its advisory lock's two keys: the class of the run marks and a number drawn
// from the run's name), the same in every program.
std::pair<qint32, qint32> RunLockKey(const QString& run);
// For tests: called each time LastRunMark finds a session of the run still at work and waits for it.
void SetRunAtWorkProbe(std::function<void(const QString& run)> probe);
// For tests: how long LastRunMark waits for such a session before it fails, saying so (two minutes).
void SetRunAtRestLimit(std::chrono::milliseconds limit);

// The run's mark goes, in a transaction of its own (none for a run without a number, ""). 0, or -1 when
// it could not: the row stays, never read again. The error record is left as it was either way: the
// caller has ended its run, and reports what it did.
short RemoveRunMark(const QString& run);

// Whether a transaction whose commit was sent (or was about to be) ended without the commit's answer: the
// connection to the database is lost, and the server may have committed before it went; or the embedded
// database's wait for the disk failed after the commit's pages were written. The job then says
// the item's outcome is unknown, and the run's mark settles it (the next run reads it); never "not stored",
// which the next run would take at its word and do the item a second time. A transaction the lost
// connection cut before its COMMIT went out is not stored (the server rolls it back): false.
bool CommitAnswerLost();
// What a job's log says of such a commit, before "是否…不明": its answer lost with the connection, or, on
// the embedded database, committed and not written to the disk, with the disk's reason.
QString CommitAnswerLostWords();
// Why the embedded database's connection no longer writes: a wait for the disk failed on it (the error
// naming the file and the system's reason). "" while none did, and always on the shared server.
QString DatabaseDiskFault();
