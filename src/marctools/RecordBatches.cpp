#include "marctools/RecordBatches.h"

#include "core/ErrorRecord.h"
#include "core/JobRunMarks.h"
#include "core/LibDb.h"
#include "marc/RecordInBatch.h"
#include "platform/db/Connection.h"

namespace {

int gBatchRecords = 0; // 0: RecordBatches::kBatchRecords
std::function<void(int)> gProbe;

} // namespace

RecordBatches::RecordBatches(QString run)
    : m_run(std::move(run))
{
}

RecordBatches::~RecordBatches()
{
    if (m_open)
        abandon();
}

void RecordBatches::SetBatchRecords(int records)
{
    gBatchRecords = records;
}

void RecordBatches::SetBatchProbe(std::function<void(int)> probe)
{
    gProbe = std::move(probe);
}

bool RecordBatches::full() const
{
    // A size the tests set ends a batch by its count alone: which commit comes where then does not depend on
    // the machine's speed.
    if (gBatchRecords > 0)
        return m_records >= gBatchRecords;
    return m_records >= kBatchRecords || m_since.elapsed() >= kBatchMs;
}

// The transaction ended without the batch (a run-time error's unwinding rolled it back): its records are
// lost.
bool RecordBatches::rolledBackUnderIt() const
{
    return !gOraDatabase || !gOraDatabase->connection().inTransaction();
}

short RecordBatches::begin()
{
    // Another workstation's save that waited for the batch before takes the write lock now, not after
    // the whole run.
    if (m_committedOne && gOraDatabase)
        gOraDatabase->connection().makeWayForWaitingWriters();
    if (LIB_DB_BeginTrans() != 0)
        return -1;
    m_open = true;
    m_records = m_done = 0;
    m_lastKey.clear();
    m_since.start();
    return 0;
}

short RecordBatches::work(
    const QString& key, const std::function<short()>& inBatch, const std::function<short()>& alone)
{
    if (m_open && rolledBackUnderIt()) {
        m_open = false;
        m_lost += m_done;
    }
    if (!m_open && begin() < 0)
        return -1;
    const short status = inBatch();
    if (status == kRecordHeldElsewhere) {
        // Its holder may be waiting for a record of this batch: the batch goes first, then the record
        // is waited for with nothing else held.
        if (close() < 0)
            return -1;
        return alone();
    }
    ++m_records;
    if (status == 0)
        ++m_done;
    m_lastKey = key;
    if (gProbe)
        gProbe(m_records);
    // A record that failed ends its batch at once: what the failure said (a lost connection, a full
    // disk) is then told with no transaction open, and the records before it are kept when they can be.
    if (status >= 0 && !full())
        return status;
    const ErrorRecord failure = CurrentErrorRecord();
    if (close() < 0) {
        if (status == 0)
            --m_lost; // the record itself fails: it is no record counted done
        return -1;
    }
    if (status < 0)
        RestoreErrorRecord(failure);
    return status;
}

short RecordBatches::close()
{
    if (!m_open)
        return 0;
    m_open = false;
    if (rolledBackUnderIt()) { // nothing to commit, and no mark to write outside the batch
        m_lost += m_done;
        return -1;
    }
    // The mark is committed with the batch's records, or lost with them.
    if ((!m_run.isEmpty() && !m_lastKey.isEmpty() && WriteRunMark(m_run, m_lastKey) < 0)
        || LIB_DB_CommitTrans() != 0) {
        const ErrorRecord failure = CurrentErrorRecord();
        LIB_DB_Rollback();
        RestoreErrorRecord(failure);
        m_lost += m_done;
        return -1;
    }
    m_committedOne = true;
    if (!m_lastKey.isEmpty())
        m_committedKey = m_lastKey;
    return 0;
}

void RecordBatches::abandon()
{
    if (!m_open)
        return;
    m_open = false;
    const ErrorRecord failure = CurrentErrorRecord();
    LIB_DB_Rollback();
    RestoreErrorRecord(failure);
    m_lost += m_done;
}

int RecordBatches::takeLostRecords()
{
    const int lost = m_lost;
    m_lost = 0;
    return lost;
}
