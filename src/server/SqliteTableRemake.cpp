#include "server/SqliteTableRemake.h"

#include <QRegularExpression>
#include <QStringList>

namespace server {

bool RemakeSqliteTable(db::Connection& conn, const QString& table, const std::function<void(QString&)>& change)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"), rs,
            { table }))
        return false;
    if (rs.rows.isEmpty())
        return true;
    const QString before = rs.rows[0][0].toString();
    QString definition = before;
    change(definition);
    if (definition == before)
        return true;
    // The table's drop takes its indexes and triggers with it: both are made again on the new table
    // (the triggers after the rows are copied, which are not new rows to them).
    db::RowSet indexes;
    if (!conn.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') "
                                   "AND lower(tbl_name) = lower(?) AND sql IS NOT NULL ORDER BY type"),
            indexes, { table }))
        return false;
    const QString remade = table + QStringLiteral("_remade");
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(IF\\s+NOT\\s+EXISTS\\s+)?[\\w\"]+"),
        QRegularExpression::CaseInsensitiveOption);
    definition.replace(head, QStringLiteral("CREATE TABLE ") + remade);
    if (!conn.exec(definition) || !conn.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(remade, table))
        || !conn.exec(QStringLiteral("DROP TABLE %1").arg(table))
        || !conn.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(remade, table)))
        return false;
    for (const QVariantList& index : std::as_const(indexes.rows)) {
        if (!conn.exec(index.value(0).toString()))
            return false;
    }
    return true;
}

} // namespace server
