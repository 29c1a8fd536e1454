#pragma once

#include "core/FileJobPaths.h"
#include "core/StoppedJob.h"
#include "marc/MarcRecord.h"
#include "platform/files/JobLogs.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The work of the three-family ISO 2709 import without its window: the files of a run, the stamps of
// a family, one record stamped, numbered and saved in a transaction of its own, and the run's log.

// What every imported record of a run carries.
struct MarcImportStamp
{
    short kind = 0; // 0 bibliographic, 1 copy-cataloguing, 2 authority
    QString marcType; // "C", "U"; "c", "u" for authority records
    QString lang; // "chi", "eng"
    QString country; // "CN", "US"
    QString docType;
    QString oper; // the operator, cut to 4 characters
    bool pinyin = false; // chkPY: 0x1F "9" becomes 0x1F "A", and the 905 fields go
};

// The stamp of the family option (0 bibliographic, 1 copy-cataloguing, 2 authority) and the type
// option (0 CN MARC, 1 US MARC).
MarcImportStamp ImportStamp(int familyOption, int typeOption, const QString& docType, const QString& oper, bool pinyin);

// The family's highest stored record number ("SELECT max(marc_rec_no) FROM marc"); 0 for an empty
// family, -1 when the select failed (the error record says why, nothing is reported).
qint64 HighestStoredNumber(short kind);

// The record text as the run parses it: with pinyin, every 0x1F "9" becomes 0x1F "A".
QByteArray ImportRecordBytes(QByteArray bytes, bool pinyin);

// Stamps a parsed record and gives it the number (ten digits, in recno and as its one 001 in place of
// the first 001 it held): a CN authority record keeps its old 001 text in a new 015; the fields are
// sorted by tag; with pinyin the 905 fields go. 0, or -1 when an editor refused (reported).
short StampImportedRecord(MarcRecord& record, const MarcImportStamp& stamp, qint64 number);

// Saves one parsed record under the next number: the larger of previous + 1 and the register's next
// number, the register raised to it in the record's own transaction, so a workstation numbering
// meanwhile never collides. *number receives the number the record took (previous + 1 when the
// register could not be read). 0 saved and committed; -1 failed, reported and rolled back.
//
// beforeCommit, when given, is called with the number once the record is written and before its commit:
// the run logs the record there, so that the log names every record a kill may leave stored. False from
// it (the log did not take the line) rolls the record back.
short SaveImportedRecord(MarcRecord& record, const MarcImportStamp& stamp, qint64 previous, qint64* number,
    const std::function<bool(qint64)>& beforeCommit = {});

// At the end of a run the register holds at least the last number used, never less than it held.
// 0, or -1 when it failed (rolled back, reported).
short RaiseRegisterAfterImport(short kind, qint64 lastNumber);

// Where a piece of a file stands: its place among the pieces the reader hands out (from 1) and the line it
// stands on. A file another system wrote without line breaks holds all its records on line 1: a run goes
// on after an earlier one by the piece, never by the line.
struct FilePlace
{
    int piece = 0;
    qint64 line = 0;
};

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
    void file(const QString& path);
    // The files of the chosen folder passed over: those the run writes itself, and the database's.
    void passedOver(const JobInputs& inputs);
    // A record that was not imported: the head, the reasons, the record's bytes as read, the dashes.
    void failure(const QString& head, const QStringList& reasons, const QByteArray& recordBytes);
    // The run ran to its end: the log is on the disk and no longer marked as a run's that did not end.
    void finish();
    // Closed as the log of a run that stopped before its end: the next run keeps it beside.
    void close();
    QString path() const { return m_path; }
    // Where the open kept the log of an earlier run that did not finish; "" when there was none.
    const QString& keptEarlier() const { return m_log.keptEarlier(); }
    // Whether every line so far reached the file; fault() says why the first that did not.
    bool written() const { return m_fault.isEmpty(); }
    const QString& fault() const { return m_fault; }
    // A record written under its number, logged before its commit; notStored when that commit failed
    // afterwards and the record was rolled back.
    void stored(const QString& path, FilePlace place, const QString& recno);
    void notStored(const QString& recno);
    // The file was read to its end.
    void fileRead(const QString& path);
    // The run takes the file up after the records an earlier run stored.
    void resumedAfter(const QString& path, FilePlace place);
    // One line of text; the bytes of a record as read, as one line.
    void line(const QString& text);
    void bytesLine(const QByteArray& bytes);

    static QString LogPath();
    // The TMP folder, ending in "/" (the system's temporary folder when none is set).
    static QString TmpFolder();

private:
    void write(const QByteArray& bytes);

    JobLog m_log;
    QString m_path;
    QString m_fault;
};

// What the log of an import run that did not end (killed, cut off, stopped) says the run stored.
struct EarlierImport
{
    struct Stored
    {
        QString path;
        FilePlace place;
        QString recno; // "" for a run's starting point after an earlier run's records
    };
    QStringList logs; // the logs read
    QList<Stored> stored; // in the order logged
    QStringList filesRead; // read to their end

    // Whether the earlier run stored or read anything of these files.
    bool touches(const QStringList& files) const;
    // The place of the last piece of the file the run stored (or went on after); piece 0 when none.
    FilePlace lastPlace(const QString& path) const;
    // The earlier runs of another log added to this one's.
    void add(const EarlierImport& other);
};

// Reads TMP/log.txt (or the log at path) when the run that wrote it did not end; empty otherwise.
EarlierImport ReadEarlierImport(const QString& path = MarcImportLog::LogPath());
// When the earlier runs stored or read any of the files, asks the operator (a box titled title) whether
// to go on after what they stored (Yes: earlier stays as read), to import the files whole (No: earlier
// is emptied; wholeAgain says what that does to the records stored already) or not at all (Cancel:
// false).
bool AskToGoOnAfterEarlierImport(
    EarlierImport& earlier, const QStringList& files, const QString& title, const QString& wholeAgain);
// The last record logged as stored was logged before its commit: a kill between leaves it logged and
// not stored. Dropped from earlier when the family holds no record of its number. 0, or -1 when the
// check could not be made (the error record says why).
short SettleLastStored(EarlierImport& earlier, short kind);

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
