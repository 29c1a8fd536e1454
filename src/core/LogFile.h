#pragma once

#include <QString>

// Appends one line to today's log, LOG/yyyy-mm-dd_Log.log: "yyyy-mm-dd hh:mm:ss;text". A line
// break inside the text is written as a blank, so an entry stays one line; a character the GBK log
// cannot hold is written as its number ("<U+1F600>"), never as "?". The caption is not
// written. Returns 0, or -1 with the error record filled (kind 1007) when the file cannot be written.
short LIB_WriteLogFile(const QString& caption, const QString& text, short mode = 0);

// The text with every secret a statement may carry masked: a quoted value given to a password
// column ("password='...'", "pwd = '...'") and any quoted password hash. Log lines and the shared SQL
// buffer hold only masked text.
QString MaskSecrets(const QString& text);

// Today's log file.
QString LogFileName();
