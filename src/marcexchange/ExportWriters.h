#pragma once

#include "marc/MarcRecord.h"
#include "marcexchange/ExportWriter.h"
#include "marcexchange/HoldingsBatch.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ResultShape;
class SplitExportFiles;
class SubfieldExportFile;

// The two writers of the export wizard and the work they do on one record, over the MARC engine and
// the holdings tables. Neither needs a window: the run frame of step 6 drives them record by record.

// --- The internal format: the record with one 905 per call number and one 906 per copy ---

// "2000-" becomes "2000" everywhere, left to right, the search going on behind each replacement
// ("2000-2000-A1" gives "20002000A1").
QString ExportPropertyNumber(const QString& propNo);

// One 906 per row of a copy select (the 906 columns); only the rows at location when it is given.
std::vector<MarcField> CopyFields(const HoldingsRows& copies, const QString* location = nullptr);
// One 906 per copy at a chosen location: the rows in order and, for each, the locations in order.
std::vector<MarcField> CopyFieldsAt(const HoldingsRows& copies, const QStringList& locations);

// A name from the database made one plain file-name component: no folder separator or character a
// file system refuses, no leading "." (no hidden file, never ".."); empty when nothing usable is left.
QString SafeFileNameComponent(const QString& name);
// The files of an export per location, in the order of the codes: the folder, the location's name
// (its code when the name is empty or unusable), "_", the date and ".mrc"; two equal names are told
// apart by "(2)", "(3)" ... behind the name. Every file lies directly inside the folder.
QStringList LocationFilePaths(
    const QString& folder, const QStringList& codes, const QStringList& names, const QString& date);

// --- The standard format: the stream with a holdings summary, or the line text ---

// A copy's status that does not count as available ("33" to "39", "3A", "3B", compared exactly).
bool IsUnavailableStatus(const QString& status);
// The class part and the book-number part of a call number, split at its first "/".
std::pair<QString, QString> SplitCallNumber(const QString& callNo);
// The holdings summary field of a standard export from the copy rows (call_no, book_stat_code):
// 905 for marcType "C", 852 for "U"; none for any other type.
std::optional<MarcField> HoldingsSummaryField(const QString& marcType, const HoldingsRows& copies);
// The line text of a record: the first value of each spec, "|" inside a value becoming a blank, the
// values joined by "|".
QString LineTextOf(const MarcRecord& record, const QStringList& specs);
// The n-th file of a split export: the chosen path, "." and n with at least three digits.
QString SplitFileName(const QString& chosenFile, int n);
// The split files of the chosen path that exist now, by name.
QStringList SplitFilesOnDisk(const QString& chosenFile);

// The writer of the internal format (export type 0).
class ExportInternalMarc : public MarcExportWriter
{
public:
    ExportInternalMarc();
    ~ExportInternalMarc() override;
    bool openFiles(const QString& chosenFile) override;
    KeySelection recordSelection() const override;
    void setRecordList(const ResultShape& list) override;
    short writeRecord(const QString& recno) override;
    void closeFiles() override;
    void dropFiles() override;
    int lostRecords() const override { return m_lost; }

private:
    short writeTo(int file, const MarcRecord& record);
    void closeLocationFiles();

    // The call numbers of a record, each with the number of copies that carry it (of every record),
    // and its copies (the 906 columns) by location.
    HoldingsBatch m_callNumbers;
    HoldingsBatch m_copies;
    MarcRecordBatch m_records;

    std::vector<std::unique_ptr<SubfieldExportFile>> m_files;
    bool m_perLocation = false;
    QString m_locationSet; // the name the locations' files are swapped by (SplitSwapListName)
    int m_written = 0; // record lines given to the files
    int m_lost = 0;
};

// The writer of standard MARC and line text (export type 1).
class ExportStandardMarc : public MarcExportWriter
{
public:
    ExportStandardMarc();
    ~ExportStandardMarc() override;
    bool openFiles(const QString& chosenFile) override;
    void setRecordList(const ResultShape& list) override;
    short writeRecord(const QString& recno) override;
    void closeFiles() override;
    void dropFiles() override;
    int lostRecords() const override { return m_lost; }

private:
    // A split run asks before it starts whether the split files of an earlier run of the same path may go
    // (a longer run leaves files this one would not replace); false when the operator says no or one is
    // a database's file. They go only once this run's files are all whole (SplitExportFiles): a run
    // stopped by a fault leaves the earlier set whole.
    bool askAboutEarlierSplitFiles(const QString& chosenFile);
    // The split file being written is whole: it is synced and closed, and waits for the run's end. False
    // when the disk did not take its last lines: the run's files are dropped and the run stops.
    bool sealSplitFile();
    // Drops the run's files (dropFiles); false, the run stopped with the disk's reason, when the sealed
    // files' removal could not be synced: a run that wrote nothing then leaves the earlier set as it was.
    bool dropAll();

    HoldingsBatch m_copyStatus; // call_no and book_stat_code of each copy of a record
    MarcRecordBatch m_records;
    std::unique_ptr<SubfieldExportFile> m_file;
    std::unique_ptr<SplitExportFiles> m_sealed; // the run's earlier split files, not yet in place
    QStringList m_earlier; // an earlier run's split files, to go at the end
    QString m_chosenFile;
    int m_perFile = 0;
    int m_index = 0; // records begun
    int m_nextFile = 0;
    int m_written = 0; // record lines given to the files
    int m_lost = 0;
};

// The writers the Export click runs: 0 internal, 1 standard, nullptr for any other type.
std::unique_ptr<MarcExportWriter> MakeExportWriter(ExportKind kind);
