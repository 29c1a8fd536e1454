#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Many records' work in one transaction: a job whose work on a record may be done twice without harm
// (the index rebuild) gives a batch of records one BEGIN, one COMMIT and one wait for the disk instead of
// one each. A batch closes once it holds kBatchRecords records or has worked kBatchMs, so that another
// workstation's save of a record it holds (or, on the embedded database, any save) waits at most one batch.
// Between two batches the run makes way for such a save (Connection::makeWayForWaitingWriters): the
// embedded database's write lock has no queue, and a batch begun at once would take it again first.
//
// Inside each batch, before its commit, the run writes its mark (JobRunMarks.h): the key of the batch's
// last record. The records are walked in the order of their keys, so the mark says that every record up to
// it was worked on and committed; a run killed in a batch loses that batch whole and nothing else, and the
// next run goes on after the mark.
//
// A record that fails is undone alone and the batch goes on; a record another workstation holds locked is
// not waited for inside the batch: the batch is committed first and the record then done alone, in a
// transaction of its own. The records of a batch are worked on without a savepoint each (a savepoint costs
// a record two statements more, and on the server two round trips): the batch's transaction is undone whole
// when one fails or is held, and the records before it are done again, each behind a savepoint
// (WorkOnRecordInBatch), before the batch goes on as it would have.
class RecordBatches
{
public:
    static constexpr int kBatchRecords = 500;
    static constexpr qint64 kBatchMs = 1000;

    // run: the run's name in the marks ("" for a run that keeps none). inBatch works on a record inside the
    // batch (WorkOnRecordInBatch); alone works on it in a transaction of its own, for a record another
    // workstation holds.
    RecordBatches(QString run, std::function<short(const QString&)> inBatch, std::function<short(const QString&)> alone);
    ~RecordBatches(); // a batch still open is rolled back

    RecordBatches(const RecordBatches&) = delete;
    RecordBatches& operator=(const RecordBatches&) = delete;

    // Works on one record in the open batch (opening one when none is), and closes the batch when it is
    // full. Returns the record's status as its work gave it, or -1 when the batch could not be begun or
    // committed (the error record says why): the records the batch held before are then lost
    // (lostRecords()).
    short work(const QString& key);
    // Commits the open batch with the mark of its last record: 0 (nothing open is 0 too), or -1 with the
    // error record filled, the batch's records lost.
    short close();
    // Rolls the open batch back: its records are lost.
    void abandon();
    bool isOpen() const { return m_open; }
    // Records counted done (their work gave 0) that a batch which did not commit took with it since the
    // last call; the run counts them failed.
    int takeLostRecords();
    // The key of the last record the run committed; "" before its first commit.
    const QString& lastCommitted() const { return m_committedKey; }

    // For the tests: the batches' size in records, which then ends a batch alone, never the time it worked
    // (0 gives kBatchRecords and kBatchMs back), and a probe called after
    // each record worked on in a batch with the number of records the batch then holds.
    static void SetBatchRecords(int records);
    static void SetBatchProbe(std::function<void(int inBatch)> probe);

private:
    short begin(bool undoWhole);
    short settle(const QString& key, short status, bool counted);
    short redoBefore();
    bool full() const;
    bool rolledBackUnderIt() const;

    QString m_run;
    std::function<short(const QString&)> m_inBatch;
    std::function<short(const QString&)> m_alone;
    bool m_undoWhole = false; // the open batch's records have no savepoint each
    bool m_redoing = false; // its records before a failed one done again
    QStringList m_keys; // the open batch's records, in order
    QList<short> m_statuses; // and what their work gave
    bool m_open = false;
    int m_records = 0; // records in the open batch
    int m_done = 0; // of them, those whose work gave 0
    int m_lost = 0;
    QString m_lastKey; // the last record of the open batch
    QString m_committedKey;
    bool m_committedOne = false; // a batch of the run was committed
    QElapsedTimer m_since;
};
