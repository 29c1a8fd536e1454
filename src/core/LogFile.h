#pragma once

#include <QString>

// How LIB_WriteLogFile writes its line. A line waited for costs ten to a hundred times one handed to the
// system (bench_logfile: 4.9 ms against 0.5 ms in the sanitized build, 0.05 ms without it), and a job writes
// one for every record that fails: only the line that records an outcome waits, and with it every line
// written before.
enum LogMode : short
{
    kLogLine = 0, // handed to the system, on the disk when it writes it back or at the next outcome's wait
    kLogOutcome = 1, // on the disk, with the lines before it, when the call returns
};

// Appends one line to today's log, LOG/yyyy-mm-dd_Log.log: "yyyy-mm-dd hh:mm:ss;text". A line
// break inside the text is written as a blank, so an entry stays one line; a character the GBK log
// cannot hold is written as its number ("<U+1F600>"), never as "?". The caption is not
// written. Returns 0, or -1 with the error record filled (kind 1007, the system's reason) when the file
// cannot be written, or (kLogOutcome) the disk did not take it.
short LIB_WriteLogFile(const QString& caption, const QString& text, short mode = kLogLine);
// Waits until the lines written to today's log are on the disk: a job that wrote lines says it is done
// only then. 0, or -1 with the error record filled as for a write that failed.
short LIB_SyncLogFile();

// What a job says, in its end box, when today's log did not take all of its lines (a write, or the wait for
// them to reach the disk, failed: reason): the details the box sends its user to may be missing.
QString LogNotWrittenWords(const QString& reason);

// The text with every secret a statement may carry masked: a quoted value given to a password
// column ("password='...'", "pwd = '...'") and any quoted password hash. Log lines and the shared SQL
// buffer hold only masked text.
QString MaskSecrets(const QString& text);

// Today's log file.
QString LogFileName();
