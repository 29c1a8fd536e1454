#include "marcexchange/HoldingsBatch.h"

#include "core/LibDb.h"

#include <QSet>

HoldingsBatch::HoldingsBatch(const QString& columns, const QString& table, const QString& orderBy)
    : m_sql(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table
        + QStringLiteral(" WHERE marc_rec_no=?") + orderBy)
{
}

void RecordListBatches::setRecordList(const ResultShape& list)
{
    m_list = list;
    m_next = 0;
}

QStringList RecordListBatches::batchFrom(const QString& recno)
{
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
}

bool HoldingsBatch::readBatch(const QString& recno)
{
    const QStringList numbers = m_batches.batchFrom(recno);
    QVector<QVariantList> args;
    args.reserve(numbers.size());
    for (const QString& n : std::as_const(numbers))
        args.append(QVariantList { n });
    QVector<ResultShape> answers;
    if (LIB_DB_SelectEach(m_sql, args, answers) < 0) {
        gSql = m_sql;
        m_rowsOf.clear();
        return false;
    }
    m_rowsOf.clear();
    for (qsizetype i = 0; i < numbers.size(); ++i)
        m_rowsOf.insert(numbers[i], answers[i]);
    return true;
}

bool HoldingsBatch::read(const QString& recno, ResultShape& rows)
{
    if (!m_rowsOf.contains(recno) && !readBatch(recno))
        return false;
    rows = m_rowsOf.take(recno);
    return true;
}

MarcRecord MarcRecordBatch::load(const QString& recno)
{
    if (!m_stored.holds(recno))
        m_stored.readAhead(m_batches.batchFrom(recno));
    return m_stored.take(recno);
}
