#pragma once

#include "core/NamedSlice.h"
#include "jobjournal/JobJournal.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// The account of a batch job that changes stored records in place and would do its change a second time
// to a record it has done (a field added twice): which records a run has done, kept in a job log in the
// TMP folder (JobLog), so that a run killed, cut off or stopped before its end is gone on after by the
// next run with the same change, and no record gets it twice.
//
// The run knows its records in advance: once its mark is in the database, it names the next slice of them
// as worked on ("处理 记录号…", up to kSliceRecords lines) and waits once for the disk, before the first of
// their commits; each record's end follows its commit: done ("已处理"), or rolled back ("没有改动", on the
// disk before the next commit). Inside each record's own transaction the run writes its mark in the
// database (JobRunMarks.h): the key of the record's line ("<n> <recno>", the n-th record the log names). A
// killed or cut run's commits are then told by its mark alone: every record named up to the marked one and
// not rolled back was committed, none named after it was, whatever a cataloguer changed in the records since.
//
// The mark is made with the run's first record's commit (a commit of its own before would make the run wait
// for another workstation's lock before its first record). Until a commit of the run is on the disk (the
// database waits for it once), each record is named alone, in its transaction, once it is read: its line says whether
// the record showed the change before this run's edit ("（改动前记录中已有这次的改动）"). A cut that loses that first
// commit leaves a log naming those records alone and no mark; what each holds then tells whether its commit came, but
// for one that showed the change before, which the next run changes again.
//
// A log written before runs kept marks (no "提交标记" line), or one whose run's mark could not be read or is
// not there (the run was cut before its first commit, or the row was deleted since), is settled as it was
// then: a record named without an end may or may not have had its commit, and the next run settles it by
// what that commit would have written (the job's own change found in the record, RecordTurn::unsettled).
//
// A run that goes on after earlier ones first writes what they did into its own log, on the disk, then
// takes their marks away (JobLog::TakenUp, and their marks in the database): however many runs were
// killed in a row, the newest log names every record done.

// What a job asks of the work on one record when it keeps an account.
struct RecordTurn
{
    // An earlier run logged the record before a commit whose end it never logged: the record may hold
    // the change already, and the work gives 1 (nothing to do) when it does.
    bool unsettled = false;
    // The record's line on the disk and the run's mark: called once the record is written and before its
    // commit, in its transaction, with whether the record showed the change before this edit. False (the
    // log or the mark did not take it) rolls the record back.
    std::function<bool(bool heldBefore)> beforeCommit;
};

// What the logs of earlier runs of the same change that did not end say they did.
struct EarlierRecordJob
{
    QStringList logs; // oldest run first
    QStringList runs; // each log's run number, as its "提交标记" line gives it; "" for a log without marks
    QSet<QString> done; // committed
    QSet<QString> unsettled; // logged before a commit whose end was never logged
    // For each log, the lines its settle by the run's mark adds to it when a later run takes it over: each
    // record it names after the marked one was not committed ("没有改动 记录号…"), so that a kept log never
    // goes on saying "已处理" of a record the database does not hold changed.
    QList<QStringList> settling;
    // The logs whose run's mark is gone from the database although they name records: settled by what
    // each record holds (unsettled), never read as a run that committed nothing.
    QStringList markless;
    bool any() const { return !done.isEmpty() || !unsettled.isEmpty(); }
};

// What one log of the job says; change is the line of the change the run made ("" when the log has none),
// run the number of a run that kept marks ("" for a log written without). With mark (the key the run's
// mark holds, "" when it committed nothing), the records the log names up to the marked one are done
// unless rolled back, and those named after it are neither done nor unsettled; without, a record named
// without an end is unsettled.
EarlierRecordJob ParseRecordJobLog(
    const QByteArray& bytes, QByteArray* change = nullptr, QString* run = nullptr, const QString* mark = nullptr);

class RecordJobAccount
{
public:
    // The job's log is TMP/<logStem>.txt (a name JobLog::IsJobLogName knows); job is its caption, change
    // the text of what the run does to each record (the same text for the same change).
    RecordJobAccount(QString logStem, QString job, QString change);

    // The logs in TMP of earlier runs of the same change that did not end and that no other program holds
    // open (a run under way elsewhere), with what they did.
    EarlierRecordJob readEarlier() const;
    // Asks whether to go on after the earlier runs (a box titled with the job): Yes skips the records
    // they did, No does every record again, Cancel runs nothing. With no earlier run it asks nothing and
    // gives Yes.
    short ask(const EarlierRecordJob& earlier) const;

    // Opens this run's log (the log of an earlier run that did not end is kept beside) and writes the
    // change; then takes the earlier runs over: when goOn, what they did goes into this log, on the disk;
    // either way their marks go. False, why saying so, when a log could not be opened or written.
    bool open(const EarlierRecordJob& earlier, bool goOn, QString* why);
    // How many records a slice names at most: one wait for the disk each.
    static constexpr int kSliceRecords = kNamedSliceItems;
    // Before the work on records[from]: when no record is named ahead and a commit of the run is on the
    // disk (its mark is in the database), the next slice of records from there is named as worked on, with
    // one wait for the disk. Records named earlier that never came to their commit are passed over. False
    // when the log did not take the lines.
    bool nameAhead(const QStringList& records, qsizetype from);
    // Inside the record's transaction, before its commit: the run's mark names the record. A record not
    // named ahead is named here, on the disk, first, with whether it showed the change before (heldBefore).
    bool working(const QString& recno, bool heldBefore);
    // The record's end, after its commit (status 0 done, 1 nothing to do for it, which the change holds
    // already) or its rollback (-1, on the disk before another record's commit). A record whose commit was
    // sent and whose answer was lost (CommitAnswerLost) is neither: its line says its outcome is unknown,
    // for the run's mark to settle, and MarcJobRun::kOutcomeUnknown is given for it; otherwise status.
    short ended(const QString& recno, short status);
    // The run ran to its end (the database waited for first): the log is no longer marked, nor the run in
    // the database.
    bool finish();
    // The run stopped before its end: the log stays marked for the next run.
    void close();

    // The database's wait for the disk after the run's first commit failed (ended): the run stops, and
    // its account and mark stay for the next run. The connection's error, with the disk's reason; "" when
    // none failed.
    const QString& diskFault() const { return m_diskFault; }
    bool written() const { return m_journal.written(); }
    const QString& fault() const { return m_journal.fault(); }
    QString path() const;
    static QString FolderPath();

private:
    QString m_stem;
    QString m_job;
    QString m_change;
    JobJournal m_journal;
    QString m_diskFault;
    // The records named ahead and not yet come to their commit, in order, each with its key.
    NamedSlice<QString> m_ahead;
    bool m_markKept = false; // a commit of the run, its mark with it, is on the disk
    QString m_working; // the record whose mark working() wrote last, in its transaction
};
