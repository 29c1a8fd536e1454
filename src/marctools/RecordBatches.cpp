#include "marctools/RecordBatches.h"

#include "core/ErrorRecord.h"
#include "core/JobRunMarks.h"
#include "core/LibDb.h"
#include "marc/RecordInBatch.h"
#include "platform/db/Connection.h"

#include <algorithm>
#include <utility>

namespace {

int gBatchRecords = 0; // 0: RecordBatches::kBatchRecords
std::function<void(int)> gProbe;

} // namespace

RecordBatches::RecordBatches(
    QString run, std::function<short(const QString&)> inBatch, std::function<short(const QString&)> alone)
    : m_run(std::move(run))
    , m_inBatch(std::move(inBatch))
    , m_alone(std::move(alone))
{
    if (gOraDatabase)
        gOraDatabase->connection().holdLargePageCache(true);
}

RecordBatches::~RecordBatches()
{
    if (m_open)
        abandon();
    if (gOraDatabase)
        gOraDatabase->connection().holdLargePageCache(false);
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

short RecordBatches::begin(bool undoWhole)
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
    m_keys.clear();
    m_statuses.clear();
    m_undoWhole = undoWhole;
    if (undoWhole)
        gOraDatabase->connection().undoWholeTransactionOnFailure();
    m_since.start();
    return 0;
}

short RecordBatches::work(const QString& key)
{
    if (m_open && rolledBackUnderIt()) {
        m_open = false;
        m_lost += m_done;
    }
    if (!m_open && begin(true) < 0)
        return -1;
    const short status = m_inBatch(key);
    // Without its savepoint the record's part-done writes are the batch's (on the server its transaction
    // refuses everything after the failure): the batch is undone and its records before it done again.
    // A transaction that ended under the record (its connection gone) is lost as it would have been.
    if (m_undoWhole && status != 0 && status != kRowLeftSelection && !rolledBackUnderIt()
        && !gOraDatabase->connection().isBroken() && redoBefore() < 0)
        return -1;
    return settle(key, status, true);
}

// The batch undone after a record that failed or is held without a savepoint of its own: the records
// before it are done again in a batch whose records each have one, and its failure (told already, by its
// work) kept for the caller. A record that the caller was told is done and now is not, its own failure
// told by its work, is counted lost. -1 when the batch could not be begun again: the records before it
// are lost.
short RecordBatches::redoBefore()
{
    const ErrorRecord failure = CurrentErrorRecord();
    const QStringList keys = std::exchange(m_keys, {});
    const QList<short> statuses = std::exchange(m_statuses, {});
    m_open = false;
    LIB_DB_Rollback();
    for (qsizetype i = 0; i <= keys.size(); ++i) {
        if (!m_open && begin(false) < 0) {
            m_lost += int(std::count(statuses.cbegin() + i, statuses.cend(), short(0)));
            return -1;
        }
        if (i == keys.size())
            break;
        const bool told = statuses[i] == 0;
        m_redoing = true;
        const short again = settle(keys[i], m_inBatch(keys[i]), told);
        m_redoing = false;
        if (told && again != 0)
            ++m_lost;
    }
    RestoreErrorRecord(failure);
    return 0;
}

// What follows the work on a record in the open batch: a record another workstation holds is done alone
// after the batch, the batch is closed when the record failed or it is full. countsDone: the record counts
// among the batch's records done (lost with it) when its work gave 0.
short RecordBatches::settle(const QString& key, short status, bool countsDone)
{
    if (status == kRecordHeldElsewhere) {
        // Its holder may be waiting for a record of this batch: the batch goes first, then the record
        // is waited for with nothing else held.
        if (close() < 0)
            return -1;
        return m_alone(key);
    }
    const bool done = status == 0 && countsDone;
    ++m_records;
    if (done)
        ++m_done;
    m_lastKey = key;
    m_keys << key;
    m_statuses << status;
    if (gProbe && !m_redoing)
        gProbe(m_records);
    // A record that failed ends its batch at once: what the failure said (a lost connection, a full
    // disk) is then told with no transaction open, and the records before it are kept when they can be.
    if (status >= 0 && !full())
        return status;
    const ErrorRecord failure = CurrentErrorRecord();
    if (close() < 0) {
        if (done)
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
