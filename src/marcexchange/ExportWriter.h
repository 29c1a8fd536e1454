#pragma once

#include "core/JobPages.h"
#include "marcexchange/MarcExchangeParam.h"

#include <QString>

#include <functional>
#include <memory>

// A writer of the export run (step 6): the internal-format writer and the standard-format writer
// plug in here. The run frame does the rest: it selects and counts the records, shows the progress,
// stops when the window is closed, logs and counts the records that failed and ends the run.
//
// The run calls, in this order: openFiles once; recordSelection once (the frame counts and walks it, a
// page of record numbers at a time); setRecordList with each page, then writeRecord for each record
// number of the page in order, until the selection ends or the run stops; closeFiles once, whatever
// happened after openFiles succeeded.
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
    // The record numbers of the run, written in their order, each once. By default the form
    // MarcExchangeParam.JoinKind names with FullCond as its condition; the internal writer selects a
    // handover batch instead.
    virtual KeySelection recordSelection() const;
    // The next page of record numbers (column 0 of page, as stored) in the order writeRecord will get
    // them, given before the first of them: a writer may read what it needs of many records at once. By
    // default nothing is done with them.
    virtual void setRecordList(const ResultShape& page);
    // Loads, completes and writes one record: 0 written, 1 nothing to write, -1 failed (its reasons
    // reported through ReportMarcError; the run logs it, counts it and goes on), kRowLeftSelection for a
    // record deleted since its page was read (nothing written, no failure), kStopRun.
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

// Walks the record numbers of a run without a window (JobPages.h): each page goes to the writer's
// setRecordList before its first record; visit returns false to stop. 0, or -1 with the error record
// filled when a page could not be read.
short ForEachExportRecord(MarcExportWriter& writer, const std::function<bool(const QString& recno)>& visit);

// Makes the writer of an export kind; nullptr when there is none, and the Export click then writes
// nothing.
using ExportWriterFactory = std::function<std::unique_ptr<MarcExportWriter>(ExportKind kind)>;
// Installs the factory the Export click uses; returns the one installed before.
ExportWriterFactory SetExportWriterFactory(ExportWriterFactory factory);
std::unique_ptr<MarcExportWriter> CreateExportWriter(ExportKind kind);
