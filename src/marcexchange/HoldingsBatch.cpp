/*
 * Serves the holdings rows and stored MARC records of a run from batches fetched ahead. A request
 * not already in memory makes batchFrom pick the next numbers of the list, and the whole batch is
 * read at once. For holdings, readBatch fills either m_rangeOf, ranges within the one answer
 * m_together, or m_rowsOf, one answer per record, and read looks in both. Requests in list order
 * are the cheap case; others cost a search and a new batch.
 */
#include "marcexchange/HoldingsBatch.h"

#include "core/LibDb.h"

#include <QSet>

// The words ORDER BY are added here, so orderBy holds just the sort columns. The parts are also
// kept separately because readTogether builds its own statement from them.
HoldingsBatch::HoldingsBatch(const QString& columns, const QString& table, const QString& orderBy)
    : m_sql(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table
        + QStringLiteral(" WHERE marc_rec_no=?")
        + (orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderBy))
    , m_columns(columns)
    , m_table(table)
    , m_orderBy(orderBy)
{
}

void RecordListBatches::setRecordList(const ResultShape& list)
{
    m_list = list;
    m_next = 0;
}

QStringList RecordListBatches::batchFrom(const QString& recno)
{
    // In list order the row at m_next already matches, which spares the search. With 250 different
    // numbers, the first batch takes rows 0 to 99 and leaves m_next at 100.
    int at = m_next < m_list.recordCount() && m_list.text(0, m_next) == recno ? m_next : m_list.findRow(0, recno);
    if (at < 0)
        return { recno };
    QStringList numbers;
    QSet<QString> taken;
    for (; at < m_list.recordCount() && numbers.size() < kBatchRecords; ++at) {
        QString next = m_list.text(0, at);
        if (!taken.contains(next)) {
            taken.insert(next);
            numbers << std::move(next);
        }
    }
    m_next = at;
    return numbers;
}

void HoldingsBatch::setRecordList(const ResultShape& list)
{
    m_batches.setRecordList(list);
    m_rowsOf.clear();
    m_rangeOf.clear();
}

bool HoldingsBatch::readEach(const QStringList& numbers)
{
    QVector<QVariantList> args;
    args.reserve(numbers.size());
    for (const QString& n : numbers)
        args.append(QVariantList { n });
    QVector<ResultShape> answers;
    if (LIB_DB_SelectEach(m_sql, args, answers) < 0)
        return false;
    for (qsizetype i = 0; i < numbers.size(); ++i)
        m_rowsOf.insert(numbers[i], std::move(answers[i]));
    return true;
}

// False with *failed unset lets readBatch fall back to readEach; with *failed set the select
// itself failed and there is no second try.
bool HoldingsBatch::readTogether(const QStringList& numbers, bool* failed)
{
    *failed = false;
    // A number with trailing blanks would come back trimmed, and could not be told from another.
    QVariantList args;
    args.reserve(numbers.size());
    for (const QString& n : numbers) {
        if (n.endsWith(u' '))
            return false;
        args.append(n);
    }
    // The index on the record number gives each record's rows in the order its own select gives them,
    // and the rows of the order sorted within each record as they are when it is read alone.
    const QString key = m_table + QStringLiteral(".marc_rec_no");
    QString marks = QStringLiteral("?");
    for (qsizetype i = 1; i < numbers.size(); ++i)
        marks += QStringLiteral(",?");
    // The key goes last so the caller's column indexes stay the same, and sorting by it first
    // keeps each record's rows adjacent.
    const QString sql = QStringLiteral("SELECT ") + m_columns + u',' + key + QStringLiteral(" FROM ") + m_table
        + QStringLiteral(" WHERE ") + key + QStringLiteral(" IN (") + marks + QStringLiteral(") ORDER BY ") + key
        + (m_orderBy.isEmpty() ? QString() : u',' + m_orderBy);
    QVector<ResultShape> answers;
    if (LIB_DB_SelectEach(sql, { args }, answers) < 0) {
        *failed = true;
        return false;
    }
    m_together = std::move(answers[0]);
    m_rangeOf.reserve(numbers.size());
    // A record without rows keeps this zero count, so read gives it an empty result instead of
    // fetching it again.
    for (const QString& n : numbers)
        m_rangeOf.insert(n, { 0, 0 });
    const int keyColumn = m_together.fieldCount() - 1;
    // Keys A, A, B give A the range {0, 2} and B {2, 1}.
    for (int row = 0; row < m_together.recordCount();) {
        const QString recno = m_together.text(keyColumn, row);
        int end = row + 1;
        while (end < m_together.recordCount() && m_together.text(keyColumn, end) == recno)
            ++end;
        auto it = m_rangeOf.find(recno);
        if (it == m_rangeOf.end() || it->second > 0) { // not asked for, or its rows not together
            // Ranges entered so far must go, since read prefers them to the answers readEach will
            // fetch.
            m_rangeOf.clear();
            return false;
        }
        *it = { row, end - row };
        row = end;
    }
    return true;
}

bool HoldingsBatch::readBatch(const QString& recno)
{
    const QStringList numbers = m_batches.batchFrom(recno);
    m_rowsOf.clear();
    m_rangeOf.clear();
    if (gOraDatabase && gOraDatabase->connection().backend() == db::Backend::Sqlite) {
        bool failed = false;
        if (readTogether(numbers, &failed))
            return true;
        if (failed)
            return false;
    }
    return readEach(numbers);
}

bool HoldingsBatch::read(const QString& recno, HoldingsRows& rows)
{
    if (!m_rowsOf.contains(recno) && !m_rangeOf.contains(recno) && !readBatch(recno))
        return false;
    if (const auto range = m_rangeOf.constFind(recno); range != m_rangeOf.constEnd()) {
        rows = HoldingsRows(m_together, range->first, range->second);
        // Each entry is handed out once; asking for the record again starts a new batch at it.
        m_rangeOf.erase(range);
        return true;
    }
    // Kept in a member because rows only points at the answer.
    m_current = m_rowsOf.take(recno);
    rows = HoldingsRows(m_current);
    return true;
}

MarcRecord MarcRecordBatch::load(const QString& recno)
{
    if (!m_stored.holds(recno))
        m_stored.readAhead(m_batches.batchFrom(recno));
    return m_stored.take(recno);
}
