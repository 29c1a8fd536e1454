#pragma once

#include "core/ResultShape.h"
#include "marc/RecordLoading.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The record numbers of a run taken a batch at a time, in the order the run asks for them.
class RecordListBatches
{
public:
    // The numbers in the order the run asks for them (column 0 of list).
    void setRecordList(const ResultShape& list);
    // The batch that begins with recno: the next records of the list from it, each once, at most
    // kBatchRecords; recno alone when the list does not hold it.
    QStringList batchFrom(const QString& recno);

    static constexpr int kBatchRecords = 100;

private:
    ResultShape m_list;
    int m_next = 0; // where in the list the next batch is expected to begin
};

// The holdings rows (call numbers, copies) of the records an export writes, read a batch of records
// at a time: the select of one record, its number bound and its statement prepared once, run for the
// next records of the run together, which the shared server answers in one round trip. Each record's
// rows are the answer of its own select, as they were when it was read alone.
class HoldingsBatch
{
public:
    // The select of one record's rows: "SELECT columns FROM table WHERE marc_rec_no=? orderBy", orderBy
    // empty or " ORDER BY ...".
    HoldingsBatch(const QString& columns, const QString& table, const QString& orderBy = QString());

    // The record numbers in the order the run asks for their rows (column 0 of list): a batch is the
    // next records of the list. Without a list, or for a record not in it, a batch is that record.
    void setRecordList(const ResultShape& list);
    // The rows of the record into rows. False when the select failed: the error record is filled, gSql
    // holds the statement and rows is left alone.
    bool read(const QString& recno, ResultShape& rows);

    // How many records a batch holds at most.
    static constexpr int kBatchRecords = RecordListBatches::kBatchRecords;

private:
    bool readBatch(const QString& recno);

    QString m_sql;
    RecordListBatches m_batches;
    QHash<QString, ResultShape> m_rowsOf; // the rows of each record of the batch
};

// The stored records of a run (LoadMarc's), read a batch of the list at a time.
class MarcRecordBatch
{
public:
    void setRecordList(const ResultShape& list) { m_batches.setRecordList(list); }
    // The record as LoadMarc(recno) gives it.
    MarcRecord load(const QString& recno);

private:
    RecordListBatches m_batches;
    StoredMarcBatch m_stored;
};
