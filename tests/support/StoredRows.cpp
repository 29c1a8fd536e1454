/*
 * Turns the rows of tables into lines of text, so that tests can compare stored contents as string
 * lists. The overloads taking a TestDatabase open a connection and hand over to those that work on
 * one. A failed connection or query comes back as a line in angle brackets, which shows up in the
 * comparison instead of passing for an empty table.
 */
#include "support/StoredRows.h"

#include <algorithm>

namespace {

// Texts are quoted and nulls are not, so a null differs from the text "<NULL>" and the number 7
// from the text '7'.
QString storedValue(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("<NULL>");
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toString();
    case QMetaType::Double:
        // Seventeen significant digits tell any two different doubles apart; 0.1 reads
        // 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return QStringLiteral("x'") + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('\'');
    default:
        return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
    }
}

} // namespace

QStringList StoredRows(const TestDatabase& database, const QString& table, const QString& condition)
{
    const std::unique_ptr<db::Connection> connection = database.openConnection();
    if (!connection)
        return { QStringLiteral("<no connection>") };
    return StoredRows(*connection, table, condition);
}

QStringList StoredRows(db::Connection& connection, const QString& table, const QString& condition)
{
    db::RowSet rows;
    const QString sql = QStringLiteral("SELECT * FROM ") + table
        + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
    if (!connection.query(sql, rows))
        return { QStringLiteral("<failed: ") + connection.lastError() + QLatin1Char('>') };
    QStringList texts;
    texts.reserve(rows.rows.size());
    for (const QVector<QVariant>& row : rows.rows) {
        QStringList values;
        for (const QVariant& value : row)
            values.append(storedValue(value));
        texts.append(values.join(QStringLiteral(" | ")));
    }
    // A select without ORDER BY promises no order, so sorting the lines makes equal contents
    // compare equal.
    std::sort(texts.begin(), texts.end());
    return texts;
}

QStringList StoredTables(const TestDatabase& database, const QStringList& tables)
{
    const std::unique_ptr<db::Connection> connection = database.openConnection();
    if (!connection)
        return { QStringLiteral("<no connection>") };
    return StoredTables(*connection, tables);
}

QStringList StoredTables(db::Connection& connection, const QStringList& tables)
{
    QStringList texts;
    for (const QString& table : tables) {
        texts.append(QLatin1Char('[') + table + QLatin1Char(']'));
        texts.append(StoredRows(connection, table));
    }
    return texts;
}
