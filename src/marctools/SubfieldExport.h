#pragma once

#include "core/FileDialogs.h"
#include "marc/MarcRecord.h"
#include "platform/files/UnfinishedWrites.h"
#include "platform/files/WholeFiles.h"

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

// The output file: text lines in GBK, each ended by CR LF (the subfield export, the export wizard's files
// and the MARC file tools' outputs). A CR or LF inside a text line is written as a blank, so a value
// never splits its line; a record's ISO 2709 bytes are written as stored, a line break in a value
// included: a reader takes a record by its leader's length and its 0x1D, never by the line. The first
// line goes to the disk at once, so that a file that takes nothing is found at the first line; later
// lines are gathered and written kBufferBytes at a time, and a failure is found at the line whose
// write failed or at close. A job that counts its records marks the end of each (endRecord).
//
// The lines go to a file beside the chosen one (WholeFileWriter), which close puts in its place, synced,
// before the job says it has ended: until then a file of that name (an earlier export) stays as it was,
// and a job killed midway leaves it whole, never a file cut short at a line's end that reads as a
// finished export. A write that fails drops the run's file and keeps the earlier one: every record given
// to it is then counted in lostRecords. A device chosen as the output (a printer's, a null device) is
// written straight, as it cannot be replaced.
class SubfieldExportFile
{
public:
    static constexpr qsizetype kBufferBytes = 256 * 1024;

    // False, with why, when the file cannot be made for writing or is one of the database's files
    // (which it leaves untouched).
    // A file of the program's own naming (ownName: a location's file under TMP) is made only as a plain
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
    bool isOpen() const { return m_whole.isOpen() || m_device.isOpen(); }
    const QString& fileName() const { return m_path; }
    // Writes what is gathered and puts the file in place, on the disk when it returns. False, with why,
    // when something could not be written: the file of that name is then as it was before the run.
    bool close(QString* why);
    // The same, but a run that wrote no line leaves no file at the name, so that no empty output, nor an
    // earlier run's, passes for this one. False, with why, as close.
    bool closeAndRemoveIfEmpty(QString* why);
    // The lines are all given: what is gathered is written and synced, and the file left beside its name
    // without being put in place (released names it): the caller puts it in place (PutReleasedFileInPlace)
    // or removes it. A run of many files (a split export) so keeps no buffer of them, and puts none in place
    // before the last is whole. False, with why when given, when the disk did not take it: nothing is left beside
    // the name, and its records count in lostRecords. The sealed file stays under its writer's lock
    // (takeHold) so that no clean-up takes it for a dead writer's before it is put in place or removed.
    bool seal(QString* why);
    const QString& released() const { return m_released; }
    // The sealed file's lock, for the one who puts it in place or removes it to hold till then.
    HeldUnfinishedName takeHold() { return std::move(m_held); }
    // Records whose lines were all given.
    int endedRecords() const { return m_endedRecords; }
    // Closes without putting the file in place: the file of that name stays as it was before the run
    // (a run stopped by a fault). Every record given to it counts in lostRecords; a device keeps what
    // it took.
    void drop();

private:
    bool appendLine(QByteArrayView bytes, QString* why);
    bool writeGathered(QString* why);
    bool put(QByteArrayView bytes, QString* why);

    WholeFileWriter m_whole;
    QFile m_device;
    QString m_path;
    QString m_released; // the sealed file beside m_path
    HeldUnfinishedName m_held; // its lock, from sealing on
    QByteArray m_gathered;
    bool m_wroteFirst = false;
    bool m_failed = false;
    int m_endedRecords = 0; // every record ended so far
    int m_pendingRecords = 0; // ended records whose lines are gathered, not yet written
    bool m_recordGathered = false; // the record being given has lines gathered, not yet written
    int m_lostRecords = 0;
};
