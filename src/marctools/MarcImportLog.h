#pragma once

#include "core/ErrorRecord.h"
#include "core/FileJobPaths.h"
#include "core/NamedSlice.h"
#include "core/StoppedJob.h"
#include "jobjournal/JobJournal.h"
#include "marctools/ImportResume.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The log of an import run, the three-family import's and the import wizard's alike: a user of the job's
// journal (JobJournal.h) that names the records stored, the files read and the records not imported, and
// reads its kept logs back (ImportLogSettle.cpp).

// "log.txt" in the TMP folder, written anew by each run (a JobLog: the log of a run that did not end is
// kept beside): the files read, the records stored and those not imported, GBK with CR LF. The import wizard keeps its
// own day's log in the same form (openAt). Each line goes straight to the file: one the device does not take (a full
// disk) is known at once, and the run stops after the record in hand rather than go on with failures nobody could find
// afterwards. After such a line nothing more is written, so the log never has a gap in its middle. The log's lock
// (SharedFileLock.h) is held from its opening to its closing: a run on another workstation working in
// the same program folder that would replace the log meanwhile is refused (its open fails, saying who
// holds the log), rather than cut this run's log short under it.
class MarcImportLog
{
public:
    // False when the log cannot be written (why says so).
    bool open(QString* why);
    // The same for another file of the TMP folder (its folder is made when missing).
    bool openAt(const QString& path, QString* why);
    // The file the run reads next: its name, and what it holds (ImportFileContent).
    void file(const QString& path);
    // What the file holds, for the next run to know it again.
    void content(const QString& path);
    // The file was read whole by an earlier run and is passed over.
    void skippedAsRead(const QString& path);
    // The files of the chosen folder passed over: those the run writes itself, and the database's.
    void passedOver(const JobInputs& inputs);
    // A record that was not imported: the head, the reasons, the record's bytes as read (LoggedRecordBytes),
    // the dashes.
    void failure(const QString& head, const QStringList& reasons, const QByteArray& recordBytes);
    // The run ran to its end: the log is on the disk and no longer marked as a run's that did not end; the
    // run's mark in the database goes after it.
    void finish();
    // Closed as the log of a run that stopped before its end: the next run keeps it beside.
    void close();
    QString path() const { return m_journal.path(); }
    // Where the open kept the log of an earlier run that did not finish; "" when there was none.
    const QString& keptEarlier() const { return m_journal.keptEarlier(); }
    // Whether every line so far reached the file; fault() says why the first that did not.
    bool written() const { return m_journal.written(); }
    const QString& fault() const { return m_journal.fault(); }
    // A record written under its number (digest: StoredRecordDigest, or empty), logged before its commit and
    // on the disk before it; notStored when that commit failed afterwards and the record was rolled back.
    // A record named ahead (storedAhead) as the one stored next is on the disk already: nothing is written.
    void stored(const QString& path, FilePlace place, const QString& recno, const QString& digest = QString());
    // In the transaction of the record last logged as stored, before its commit: the run's mark in the
    // database (JobRunMarks.h) names that record as the last the run committed, so that the next run
    // knows whether the commit came, whatever was done to the record since. 0, or -1 (the error record
    // says why; the caller rolls back).
    short markStored();
    // This run's number (JobLog::runId), which the log's mark holds.
    const QString& runId() const { return m_journal.runId(); }
    void notStored(const QString& recno);
    // The commit of the record logged as stored was sent and its answer lost (CommitAnswerLost): the line
    // says its outcome is unknown, and leaves the record named, for the run's mark to settle.
    void outcomeUnknown(const QString& recno);
    // The records of a slice are named as stored ahead of their commits, their lines synced together
    // (sync), and then committed one by one in the order named, each calling stored() before its commit:
    // the slice waits for the disk once instead of once a record. A record named ahead that does not come
    // to its commit in its turn (not read, refused, a number other than the one named) is said not stored
    // (notStored's line) before the next commit, and on the disk before it; a record committed out of the
    // order named (stored() for a record that is not the next named) first says so of every record still
    // named ahead, and is logged alone. So the log names every record a kill or a power cut may leave
    // stored; the records it names after the last one committed (the run's mark) were not.
    void storedAhead(const QString& path, FilePlace place, const QString& recno);
    // The records named ahead not yet stored.
    int namedAhead() const { return int(m_ahead.size()); }
    bool namesAhead(const QString& recno) const;
    // Every record still named ahead is said not stored: the run will not commit it in its turn (its file
    // ended, the run ends).
    void dropAhead();
    // The record the last stored() took in its turn from those named ahead was not committed and is tried
    // again under the same number: it stands first among them again, as its slice named it, so that its
    // next try keeps the slice's order. Any other record is said not stored (notStored).
    void takeBack(const QString& recno);
    // The records a slice names ahead at most.
    static constexpr int kSliceRecords = kNamedSliceItems;
    // The file was read to its end.
    void fileRead(const QString& path);
    // The run takes the file up after the records an earlier run stored.
    void resumedAfter(const QString& path, FilePlace place);
    // The lines written are on the disk; false (fault() says why) when they could not be put there.
    bool sync();
    // One line of text; the bytes of a record as read, as one line (LoggedRecordBytes).
    void line(const QString& text);
    void bytesLine(const QByteArray& bytes);

    static QString LogPath();
    // The names the three-family import's logs have in the TMP folder, kept ones included.
    static QStringList LogNames();
    // The TMP folder, ending in "/" (the system's temporary folder when none is set).
    static QString TmpFolder();

private:
    void write(const QByteArray& bytes, bool durably = false);
    void denyAhead();

    struct Ahead
    {
        QString path;
        FilePlace place;
        QString recno;
    };

    JobJournal m_journal;
    QString m_lastKey; // "<n> <recno>" of the last record logged as stored (EarlierImport::Stored::key)
    NamedSlice<Ahead> m_ahead; // the records logged as stored, those named ahead of their commits in order
    // The record the last stored() took from m_ahead (its key m_lastKey), until the next change.
    std::optional<Ahead> m_taken;
    bool m_unsyncedDenial = false; // a line saying a named record was not stored is not on the disk yet
};

// The three-family import's step before a record's commit (SaveImportedRecord's beforeCommit): the record
// numbered recno, read at place of path, is logged as stored, on the disk, and marked as the run's last in
// its transaction (MarcImportLog::markStored). 0, or -1 reported (the log did not take the line, the mark
// was refused): the caller rolls the record back.
short LogAndMarkImported(MarcImportLog& log, const QString& path, FilePlace place, const QString& recno);

// Where and why an import run stopped before its end, and what it did of its input: the records
// stored (new or already present), failed, and never tried (those left in the file and the files
// after it). where is empty for a run that ran to its end.
struct ImportStop
{
    QString why;
    QString where; // "<file>第<n>行", "<file>第<n>行之后" after the record in hand, "读<file>之前" before a file
    JobTally tally;
    bool stopped() const { return !where.isEmpty(); }
};

// The message that ends an import run of job (the window's title): ICM300, ICM301 when records failed
// (their details in the log); a run that stopped says it stopped, why, where and the counts
// (StoppedJobText); a log that could not be written is named, never the promise of a log.
QString ImportEndMessage(const QString& job, const MarcImportLog& log, bool failures, const ImportStop& stop);

// What the logs of the three-family import's runs that did not end say (ReadEarlierImports over
// MarcImportLog::LogNames()); with path, only that one log, when its run did not end.
EarlierImport ReadEarlierImport();
EarlierImport ReadEarlierImport(const QString& path);
// When the earlier runs stored or read any of the files, asks the operator (a box titled title) whether
// to go on after what they stored (Yes: earlier stays as read), to import the files whole (No: earlier
// is forgotten; wholeAgain says what that does to the records stored already) or not at all (Cancel:
// false). Earlier runs that stored or read nothing of the files as they now are ask nothing and are
// forgotten too.
bool AskToGoOnAfterEarlierImport(
    EarlierImport& earlier, const QStringList& files, const QString& title, const QString& wholeAgain);
// The last records each log names as stored were logged before their commits: a kill between leaves them
// logged and not stored, and their numbers free for a save meanwhile to take. Each is dropped from
// earlier when it comes after the record the run's mark in the database (JobRunMarks.h) names, which each
// commit moved to its record (SettleByRunMark): whatever a batch tool or a cataloguer did to the records
// since, and whatever another save put under their numbers.
// A log written before runs marked their commits is settled as its import did then (unmarked). 0, or -1
// when the check could not be made (the error record says why).
enum class UnmarkedLast
{
    ByDigest, // kept when the family holds the record under its number (its digest, when logged, equal)
    ReadAgain, // dropped: the run reads it again, and finds it stored (the wizard's records keep their numbers)
};
short SettleLastStored(EarlierImport& earlier, short kind, UnmarkedLast unmarked = UnmarkedLast::ByDigest);

// A record's save in one transaction failed (failure, as its report was held back) and the record is tried
// again step by step: a failure of the database's storage (a full disk, a write the disk refused) goes to
// the day's log with the disk's reason, the job (its caption) and what (the record) named, so that a fault
// the second try got past is never silent. The error record is left as it was.
void LogStorageFaultBeforeRetry(const ErrorRecord& failure, const QString& job, const QString& what);
