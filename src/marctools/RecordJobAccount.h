#pragma once

#include "platform/files/JobLogs.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The account of a batch job that changes stored records in place and would do its change a second time
// to a record it has done (a field added twice): which records a run has done, kept in a job log in the
// TMP folder (JobLog), so that a run killed, cut off or stopped before its end is gone on after by the
// next run with the same change, and no record gets it twice.
//
// Each record's line goes to the disk before the record's commit ("处理 记录号…"), and its end after it:
// done ("已处理"), or rolled back ("没有改动"). A record whose line has no end was worked on when the run
// was killed: its commit may or may not have come. The next run settles it by what that commit would
// have written (the job's own change found in the record, RecordTurn::unsettled), never by the record
// as a whole, which a cataloguer may have changed since.
//
// A run that goes on after earlier ones first writes what they did into its own log, on the disk, then
// takes their marks away (JobLog::TakenUp): however many runs were killed in a row, the newest log names
// every record done.

// What a job asks of the work on one record when it keeps an account.
struct RecordTurn
{
    // An earlier run logged the record before a commit whose end it never logged: the record may hold
    // the change already, and the work gives 1 (nothing to do) when it does.
    bool unsettled = false;
    // The record's line, on the disk; called once the record is written and before its commit. False
    // (the log did not take it) rolls the record back.
    std::function<bool()> beforeCommit;
};

// What the logs of earlier runs of the same change that did not end say they did.
struct EarlierRecordJob
{
    QStringList logs; // oldest run first
    QSet<QString> done; // committed
    QSet<QString> unsettled; // logged before a commit whose end was never logged
    bool any() const { return !done.isEmpty() || !unsettled.isEmpty(); }
};

// What one log of the job says; change is the line of the change the run made ("" when the log has none).
EarlierRecordJob ParseRecordJobLog(const QByteArray& bytes, QByteArray* change = nullptr);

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
    // The record's line, on the disk: before its commit.
    bool working(const QString& recno);
    // The record's end, after its commit (status 0 done, 1 nothing to do for it, which the change holds
    // already) or its rollback (-1).
    void ended(const QString& recno, short status);
    // The run ran to its end (the database waited for first): the log is no longer marked.
    bool finish();
    // The run stopped before its end: the log stays marked for the next run.
    void close();

    bool written() const { return m_fault.isEmpty(); }
    const QString& fault() const { return m_fault; }
    QString path() const;
    static QString FolderPath();

private:
    bool write(const QString& line, bool durably);

    QString m_stem;
    QString m_job;
    QString m_change;
    JobLog m_log;
    QString m_fault;
};
