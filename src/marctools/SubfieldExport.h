#pragma once

#include "core/FileDialogs.h"
#include "marc/MarcRecord.h"

#include <QFile>
#include <QString>
#include <QStringList>

// What the two subfield export tools share: the list of subfields to export, the value rule, the save
// box and the file and line format ("|"-separated, one line per record, GBK, CR LF).

// The subfields of the text as typed ("200a,200f"), read by position: (length + 1) / 5 of them,
// rounded, subfield k being the four characters from 5k (so any one character separates them, and a
// blank after the comma shifts the rest).
QStringList ReadFieldSpecs(const QString& text);

// The first value of the subfield (tag and code, "200a") in the record (the whole field for a tag up
// to "009"), empty when the record has none. A "|" or a line break in it becomes a blank, so the line
// keeps its columns.
QString SubfieldExportValue(const MarcRecord& record, const QString& spec);

// The header: the first cell, then "MARC" and each subfield in upper case.
QString SubfieldHeaderLine(const QString& first, const QStringList& specs);
// A record's line: the first cell, then each subfield's value.
QString SubfieldRecordLine(const QString& first, const MarcRecord& record, const QStringList& specs);

// The save box of a tool: its caption as title, the TMP folder, text files, the previous run's file.
FileDialogRequest SubfieldExportRequest(const QString& title, const QString& previousFile);

// The output file, created or emptied when opened: text lines in GBK, each ended by CR LF (the subfield
// export and the export wizard's files). A CR or LF inside a text line is written as a blank, so a value
// never splits its line; a record's ISO 2709 bytes are written as stored, a line break in a value
// included: a reader takes a record by its leader's length and its 0x1D, never by the line. The first
// line goes to the file at once, so that a file that takes nothing is found at the first line; later
// lines are gathered and written kBufferBytes at a time, and a failure is found at the line whose
// write failed or at close. A job that counts its records marks the end of each (endRecord): a record
// whose lines were gathered and lost with a write that failed is counted in lostRecords.
class SubfieldExportFile
{
public:
    static constexpr qsizetype kBufferBytes = 256 * 1024;

    // False, with why, when the file cannot be opened for writing or is one of the database's files
    // (which it leaves untouched).
    // A file of the program's own naming (ownName: a location's file under TMP) is opened only as a plain
    // file, never through a link planted at its name; a file the operator chose may be a link of theirs.
    bool open(const QString& path, QString* why, bool ownName = false);
    // False, with why when given, once a write has failed (a full disk, a file gone).
    bool writeLine(const QString& line, QString* why = nullptr);
    // A record's ISO 2709 text, already in GBK bytes, as one line.
    bool writeBytesLine(QByteArrayView bytes, QString* why = nullptr);
    // The lines of a record are all given.
    void endRecord();
    // Records whose lines were given and then lost with a write that failed.
    int lostRecords() const { return m_lostRecords; }
    bool isOpen() const { return m_file.isOpen(); }
    const QString& fileName() const { return m_path; }
    // False, with why, when something could not be written.
    bool close(QString* why);
    // Closes the file and removes it when it holds nothing (a run that wrote no line), so that no empty
    // output is left behind to pass for one. False, with why, as close.
    bool closeAndRemoveIfEmpty(QString* why);

private:
    bool appendLine(QByteArrayView bytes, QString* why);
    bool writeGathered(QString* why);

    QFile m_file;
    QString m_path;
    QByteArray m_gathered;
    bool m_wroteFirst = false;
    int m_pendingRecords = 0; // ended records whose lines are gathered, not yet written
    bool m_recordGathered = false; // the record being given has lines gathered, not yet written
    int m_lostRecords = 0;
};
