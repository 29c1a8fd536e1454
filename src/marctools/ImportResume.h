#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class MarcImportLog;
struct MarcRecord;

// Where a piece of a file stands: its place among the pieces the reader hands out (from 1) and the line it
// stands on. A file another system wrote without line breaks holds all its records on line 1: a run goes
// on after an earlier one by the piece, never by the line.
struct FilePlace
{
    int piece = 0;
    qint64 line = 0;
};

// What a file held when a run read it: its size and the SHA-256 of its bytes ("<size>字节 SHA-256 <hex>"),
// so that a file written anew under the same name is not taken for the one an earlier run read. Empty
// when the file cannot be read.
QString ImportFileContent(const QString& path);

// A path as a log line holds it (JobLog::LineBytes): the form a log's path is matched in, so that a name GBK
// cannot write, or one holding a line break, is found again.
QString LoggedPathText(const QString& path);

// A failed record's bytes as its log line holds them: a line break among them is written as its number
// ("<0D>", "<0A>"), and so is the first byte when the bytes begin as a line the next run reads ("已存入 记录号…",
// "文件读完：…"): whatever a record holds, it is one line of the log, never read as a record stored or a
// file read. The other bytes stay as read, for the record to be mended from the log.
QByteArray LoggedRecordBytes(const QByteArray& bytes);

// What a record was stored as: a digest of its fields as stored (tags and texts, the number included),
// which the three-family import's logs wrote with each record's line before the runs marked their
// commits (JobRunMarks.h): the last record such a log names is settled by it.
QString StoredRecordDigest(const MarcRecord& record);

// What the logs of import runs that did not end (killed, cut off, stopped) say the runs stored, and
// which files they read whole, for the next run to go on after them. Paths are held as the logs write
// them (LoggedPathText). An entry made with a file's content known holds for the file that has that
// content (its size and SHA-256), whatever it is called now: the file the run read, renamed or fetched
// again under another name, is the same file; a file rewritten under the name is another. An entry of a
// log written before contents were logged holds for its path alone.
struct EarlierImport
{
    struct Stored
    {
        QString path;
        FilePlace place;
        QString recno; // "" for a run's starting point after an earlier run's records
        QString digest; // StoredRecordDigest of the record, in logs written before runs marked their commits
        QString content; // ImportFileContent of the file the run read; "" when not logged
        int log = 0; // its log in logs
        QString key; // "<n> <recno>", the n-th record its log names as stored: the key of the run's mark
    };
    struct Read
    {
        QString path;
        QString content;
        int log = 0;
    };
    // Each log's run: its number, as the log's mark holds it (JobLog::RunOf; "" for a log whose run was
    // not numbered yet), and the key of the last record it logged as stored ("" when none), which the run's
    // mark in the database equals when that record was committed.
    // A run stopped before its end said how many records it had stored ("此前的N条记录已经导入"): savedSaid
    // (-1 when the log says none, and the figure of a settle's correction when one was written since);
    // storedNamed, the records the log names as its run's stored, less those it said not stored, taken over
    // by a later run or not: the settle of the log corrects the figure by it.
    struct Run
    {
        QString id;
        QString lastKey;
        int savedSaid = -1;
        int storedNamed = 0;
    };
    QStringList logs; // the logs read, oldest run first
    QList<Run> runs; // for each log
    QList<Stored> stored; // in the order logged
    QList<Read> read; // files read to their end
    // For each log, the files it holds anything of that no later run has taken over yet: their paths as
    // logged, each with the content logged for it ("" when none was).
    QList<QHash<QString, QString>> openFiles;
    // For each log, what its settle found untrue in it (records it names as stored that were not
    // committed, files it calls read whole whose last records were not): lines the run that takes the
    // log over appends to it (TakeOverEarlierImports), so that a kept log never goes on saying "已存入"
    // of a record the database never kept.
    QList<QStringList> settling;
    // The logs whose run's mark in the database is gone (its row deleted, or never made), though they name
    // records as stored: what they say cannot be settled by the mark, and the operator is asked.
    QStringList markless;
    // Of the records those logs name, the ones whose numbers hold a record: stored by that run or by
    // another save, which nothing tells apart.
    int unsureRecords = 0;

    // The files of the run that goes on after these: a file among them that is, under its own name, the
    // file an entry was logged for keeps that entry to itself, also when another of them holds the same
    // bytes.
    void setRunFiles(const QStringList& files);
    // Whether the earlier runs stored or read anything of these files as they now are.
    bool touches(const QStringList& files) const;
    // Whether an earlier run read the file, as it now is, to its end.
    bool wasRead(const QString& path) const;
    // The place of the last piece of the file, as it now is, the runs stored (or went on after); piece 0
    // when none. A place an older release logged by its line alone is counted in the file: when the file
    // cannot be read up to that line, the place is not known, and *unknown (when given) says why (the file,
    // how far it was read, the system's reason); what is returned then is no place to go on after.
    FilePlace lastPlace(const QString& path, QString* unknown = nullptr) const;
    // Why the place of one of the files cannot be told (lastPlace); "" when each can.
    QString placeUnknown(const QStringList& files) const;
    // The name under which the earlier runs logged the file, as it now is, when it is another than its
    // own (LoggedPathText form); "" when they logged it under its own name, or not at all.
    QString earlierName(const QString& path) const;
    // Whether a file the log logged (its path and content as logged) is one of these files as they now
    // are, by its name or its content: a run of these files takes it over.
    bool handles(const QString& loggedPath, const QString& content, const QStringList& files) const;
    // What the runs stored and read is set aside (the operator chose to read the files whole); which
    // logs hold which files stays, for the run to take them over.
    void forget();
    // The earlier runs of other logs added to these.
    void add(const EarlierImport& other);

private:
    bool matches(const QString& loggedPath, const QString& content, const QString& path) const;
    bool holds(const QString& path, const QString& content) const;
    // The records of the file that begin at or before the line (a place logged by its line alone); why
    // filled when the file could not be read that far.
    struct Counted
    {
        int pieces = 0;
        QString why;
    };
    Counted piecesUpToLine(const QString& path, qint64 line) const;
    mutable QHash<QString, QString> m_contents; // path → ImportFileContent, read once
    mutable QHash<QString, Counted> m_piecesUpToLine; // "path\nline" → pieces, counted once
    QHash<QString, QString> m_runFiles; // LoggedPathText → path, of the run's files
};

// What one import log says (its bytes, GBK with CR LF), as the log of the run numbered log among those
// read. Lines the reader does not know are passed over; a last line a kill cut short is no line.
EarlierImport ParseImportLog(const QByteArray& bytes, int log = 0);

// The records the log numbered log names as stored after the one its run's mark names (mark: the key of
// the last record the run committed, "" when it committed none) are taken out of earlier: a run commits
// its records in the order its log names them, each moving the mark to itself, so a record named after
// the mark's (named ahead of a commit that a kill or a power cut kept from it) was not committed.
// A file the log calls read whole is not read whole when any record of it the log names was not
// committed: its "文件读完" line is settled with its records. What was taken out is kept in
// earlier.settling, for the log itself to say it.
void SettleByRunMark(EarlierImport& earlier, int log, const QString& mark);

// The records the log numbered log names as stored for which notCommitted says true are taken out of
// earlier, and so is every file it calls read whole that holds one of them; each taken out is said in
// earlier.settling with why (the line's tail, after the record number): "没有存入 记录号…", or with unsure
// "未确认存入 记录号…" (its commit is not known; the next run reads the record again). The log's files whose records
// are all kept keep their "read whole". A stopped run's count of the records it stored that the settle
// finds untrue (a record whose commit's answer was lost, committed; a commit a power cut lost) is corrected
// by a line of its own after the others ("核对后：这个日志的运行实际导入了M条记录…"). The settle
// SettleByRunMark and the settles without a mark share.
void SettleNamedRecords(EarlierImport& earlier, int log,
    const std::function<bool(const EarlierImport::Stored&)>& notCommitted, const QString& why, bool unsure = false);

// Reads the logs in folder of the job (nameFilters: "log.txt", "Import*.txt" ...) left by runs that did
// not end and not yet taken over by later runs, oldest first (JobLog::Unfinished). A log another program
// holds open is its run, going on, and is left out.
EarlierImport ReadEarlierImports(const QString& folder, const QStringList& nameFilters);

// The run that opened log now handles files: what the earlier runs did of them is this run's from now on.
// Its log first says what it goes on after (the files read whole, the last piece stored of each: what
// earlier holds, empty after the operator chose to read the files whole), on the disk; then each earlier
// log says that a later run took over these files, and a log all of whose files are taken over loses its
// mark (JobLog::TakenUp). Before that, each earlier log gets the lines its settle found (earlier.settling),
// on the disk: a kept log names as stored only what its run committed. A log this run's open kept beside (the earlier
// run's log under this run's name) is found under its kept name. False, the reason in *why, when a log could not be
// written.
bool TakeOverEarlierImports(const EarlierImport& earlier, const QStringList& files, MarcImportLog& log, QString* why);
