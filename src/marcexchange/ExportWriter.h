#pragma once

#include <QString>

class ResultShape;

#include <functional>
#include <memory>

// A writer of the export run (step 6): the internal-format writer and the standard-format writer
// plug in here. The run frame does the rest: it selects and counts the records, shows the progress,
// stops when the window is closed, logs and counts the records that failed and ends the run.
//
// The run calls, in this order: openFiles once; recordListSql once (the select is run by the frame);
// writeRecord for each record number in order, until the list ends or the run stops; closeFiles once,
// whatever happened after openFiles succeeded.
class MarcExportWriter
{
public:
    // writeRecord's status that ends the run (a failed select of the call numbers or the copies, a file
    // the disk does not take): stopReason says why, and the records written until then stay in the
    // files.
    static constexpr short kStopRun = -2;

    virtual ~MarcExportWriter();

    // Opens the files written before the first record (an existing file is overwritten). False when
    // one cannot be opened: the writer has reported it and closed what it opened.
    virtual bool openFiles(const QString& chosenFile) = 0;
    // The select of the record numbers, one column. By default the form MarcExchangeParam.JoinKind
    // names with FullCond behind WHERE; the internal writer selects a handover batch instead.
    virtual QString recordListSql() const;
    // The record numbers of the run (column 0 of list) in the order writeRecord will get them, given
    // once before the first: a writer may read what it needs of many records at once. By default
    // nothing is done with them.
    virtual void setRecordList(const ResultShape& list);
    // Loads, completes and writes one record: 0 written, 1 nothing to write, -1 failed (its reasons
    // reported through ReportMarcError; the run logs it, counts it and goes on), kStopRun.
    virtual short writeRecord(const QString& recno) = 0;
    // Closes the files; a file that holds no record is removed. A write that fails here sets stopReason.
    virtual void closeFiles() = 0;

    // Why the run stopped or its files were not written whole; empty while all went well.
    const QString& stopReason() const { return m_stopReason; }
    // Records counted written whose lines a write that failed lost afterwards.
    virtual int lostRecords() const { return 0; }

protected:
    // The run stops for why (the first reason stays).
    short stopRun(const QString& why)
    {
        if (m_stopReason.isEmpty())
            m_stopReason = why;
        return kStopRun;
    }

private:
    QString m_stopReason;
};

// The record numbers of a run, in the order it writes them: the writer's select (recordListSql), a
// record found under several index terms once when the run goes through the index. 0, or -1 with the
// error record filled and the list empty.
short LoadExportRecordList(const MarcExportWriter& writer, ResultShape& list);

// Makes the writer of an export type (0 internal, 1 standard); nullptr when there is none, and the
// Export click then writes nothing.
using ExportWriterFactory = std::function<std::unique_ptr<MarcExportWriter>(qint16 exportType)>;
// Installs the factory the Export click uses; returns the one installed before.
ExportWriterFactory SetExportWriterFactory(ExportWriterFactory factory);
std::unique_ptr<MarcExportWriter> CreateExportWriter(qint16 exportType);
