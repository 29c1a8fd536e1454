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

// The rows of one record in a select's answer that may hold other records' rows too: answer rows
// first to first+count-1, read as the record's own answer rows 0 to count-1. A row outside them reads
// as an empty cell, as it would in an answer of the record alone. Valid while the answer lives.
class HoldingsRows
{
public:
    HoldingsRows() = default;
    // Every row of the answer.
    HoldingsRows(const ResultShape& answer) // NOLINT(google-explicit-constructor): any answer is one
        : HoldingsRows(answer, 0, answer.recordCount())
    {
    }
    HoldingsRows(const ResultShape& answer, int first, int count)
        : m_answer(&answer)
        , m_first(first)
        , m_count(count)
    {
    }

    int recordCount() const { return m_count; }
    QString text(int col, int i) const
    {
        return m_answer && i >= 0 && i < m_count ? m_answer->text(col, m_first + i) : QString();
    }
    // The same text as ResultShape::textView gives it: no string is made for it where it can be viewed.
    QStringView textView(int col, int i, QString& scratch) const
    {
        return m_answer && i >= 0 && i < m_count ? m_answer->textView(col, m_first + i, scratch) : QStringView();
    }

private:
    const ResultShape* m_answer = nullptr;
    int m_first = 0;
    int m_count = 0;
};

// The holdings rows (call numbers, copies) of the records an export writes, read a batch of records
// at a time. Each record's rows are those of its own select, in the order it gives them, as they were
// when it was read alone. On SQLite a batch is one select of all its records' rows, in the order of
// their numbers and then the record's own order: one statement instead of one a record, and one answer
// to fill. The shared server gets the select of one record, prepared once and run for each record of
// the batch, all answered in one round trip.
class HoldingsBatch
{
public:
    // The select of one record's rows: "SELECT columns FROM table WHERE marc_rec_no=? orderBy", orderBy
    // empty or " ORDER BY ...".
    HoldingsBatch(const QString& columns, const QString& table, const QString& orderBy = QString());

    // The record numbers in the order the run asks for their rows (column 0 of list): a batch is the
    // next records of the list. Without a list, or for a record not in it, a batch is that record.
    void setRecordList(const ResultShape& list);
    // The rows of the record into rows, valid until the next read. False when the select failed: the
    // error record is filled (naming the statement) and rows is left alone.
    bool read(const QString& recno, HoldingsRows& rows);

    // How many records a batch holds at most.
    static constexpr int kBatchRecords = RecordListBatches::kBatchRecords;

private:
    bool readBatch(const QString& recno);
    // One select for all the numbers; false when its answer cannot be told apart by record (then the
    // records are read one select each).
    bool readTogether(const QStringList& numbers, bool* failed);
    bool readEach(const QStringList& numbers);

    QString m_sql; // the select of one record
    QString m_columns;
    QString m_table;
    QString m_orderBy;
    RecordListBatches m_batches;
    QHash<QString, ResultShape> m_rowsOf; // the answer of each record of the batch, read one by one
    ResultShape m_current; // the answer of the record last read one by one
    ResultShape m_together; // the answer of the batch read in one select
    QHash<QString, std::pair<int, int>> m_rangeOf; // each record's first row and row count in it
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
